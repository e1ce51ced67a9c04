// The process-wide write queue: stores hand it the statements that the user's changes cause, and
// its writer thread commits them on the queue's own connection every 3000 ms, one transaction
// per flush, in queue order. A statement that fails on its own is skipped; when the transaction
// cannot begin or commit, or the database fails (busy, locked, read-only, full), the whole batch
// stays queued for the next flush. Destroying the queue writes whatever is still queued.
// Threading: Enqueue, Flush, WriteBatch, PendingCount and SetBusyTimeout may be called from any
// thread; StartWriter and the destructor on the owner's thread (the user-interface thread for
// Instance). list_lock_ guards pending_, batch_depth_ and batch_start_; flush_lock_ guards db_ and every transaction on it (a
// flush by the writer and a direct Flush or WriteBatch never overlap). Lock order: flush_lock_
// before list_lock_. Enqueue takes only list_lock_, so it never waits for a running transaction.
// stop_event_ and writer_ need no lock (the event is thread-safe; writer_ is touched only by the
// owner's thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Sync.h"
#include "storage/CppSQLite3DB.h"

class SqlWriteQueue {
public:
    static constexpr uint32_t kFlushIntervalMs = 3000;

    // The queue on DatabasePath(), made on the first call (which creates the database file on a
    // first run). A database that cannot be opened now is opened again at each flush.
    static SqlWriteQueue& Instance();
    // Tear-down: deletes the queue made by Instance (if any), which writes what is still queued.
    static void DestroyInstance();

    // A queue of its own on `db_path` (tests and benchmarks); `flush_interval_ms` is the writer's period.
    explicit SqlWriteQueue(std::u16string_view db_path, uint32_t flush_interval_ms = kFlushIntervalMs);
    SqlWriteQueue(const SqlWriteQueue&) = delete;
    SqlWriteQueue& operator=(const SqlWriteQueue&) = delete;
    ~SqlWriteQueue();

    // Appends a copy of the statement; never touches the database.
    void Enqueue(std::u16string_view sql);

    // While a Batch lives, statements queued meanwhile (by any thread) wait for its end: a
    // flush never writes part of it, so "DELETE FROM map" and the inserts that rebuild the map
    // reach the file in one transaction, and a kill in between loses the change, not the list.
    // Batches nest; keep them short (no waiting inside).
    class Batch {
    public:
        explicit Batch(SqlWriteQueue& queue) : queue_(queue) { queue_.BeginBatch(); }
        ~Batch() { queue_.EndBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SqlWriteQueue& queue_;
    };
    // Writes every queued statement (but those of a Batch still open) in one transaction. Throws CppSQLite3Exception when the
    // database cannot be opened or the transaction cannot begin or commit; the statements then
    // stay queued, in order, ahead of any queued meanwhile.
    void Flush();
    // Writes what is queued and then `batch` in one transaction on the queue's connection, after
    // `prepare` (schema work on the same connection, may be empty). All or nothing for the batch:
    // when the database fails (busy, locked, read-only, full, not a database) the transaction is
    // rolled back, the batch is dropped, the queued statements stay queued and the result is
    // false (traced). A statement that fails on its own is skipped as in Flush. Never throws.
    bool WriteBatch(const std::vector<std::u16string>& batch,
                    const std::function<void(CppSQLite3DB&)>& prepare = {});
    // Starts the writer thread once; false when it already runs.
    bool StartWriter();
    bool WriterStarted() const { return writer_.joinable(); }
    size_t PendingCount() const;
    // How long the queue's connection waits for a lock held by another one (60000 ms by default).
    void SetBusyTimeout(int timeout_ms);

private:
    void WriterLoop();
    void BeginBatch();
    void EndBatch();
    // The statements a flush may write now: all, or those queued before an open Batch began.
    std::vector<std::u16string> TakeReady();
    // Runs `queued`, then `prepare` and `batch`, in one transaction on db_; throws on a database
    // failure after rolling back. Called with flush_lock_ held.
    void Commit(const std::vector<std::u16string>& queued, const std::vector<std::u16string>* batch,
                const std::function<void(CppSQLite3DB&)>* prepare);
    // Puts a batch that could not be written back in front of what was queued meanwhile.
    void Requeue(std::vector<std::u16string>&& batch);

    const std::u16string path_;
    const uint32_t flush_interval_ms_;
    Event stop_event_{false, false};
    std::thread writer_;  // started and joined on the owner's thread

    CriticalSection flush_lock_;
    // Guarded by flush_lock_:
    CppSQLite3DB db_;

    mutable CriticalSection list_lock_;
    // Guarded by list_lock_:
    std::vector<std::u16string> pending_;
    int batch_depth_ = 0;     // open Batches
    size_t batch_start_ = 0;  // while one is open: statements of pending_ queued before it
};
