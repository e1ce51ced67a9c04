// The write queue: order, one transaction per flush, skipped statements, kept batches, the
// writer thread and the last flush at destruction.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <thread>

#include "platform/Paths.h"
#include "storage/CppSQLite3Exception.h"
#include "storage/SqlWriteQueue.h"
#include "tests/storage/StorageTestUtil.h"

namespace {

using storagetest::CountRows;
using storagetest::FreshDatabase;

// The UNIQUE on n lets a repeated insert fail with a constraint error.
void CreateLog(const std::u16string& path) {
    CppSQLite3DB db;
    db.Open(path);
    db.Execute(std::string("create table log(n integer UNIQUE, tag text);"));
}

// Ordering by rowid gives the numbers in the order they were written.
std::vector<int> LoggedNumbers(const std::u16string& path) {
    CppSQLite3DB db;
    db.Open(path);
    std::vector<int> out;
    for (CppSQLite3Query q = db.Query(u"select n from log order by rowid"); !q.AtEnd(); q.NextRow()) {
        out.push_back(q.IntField(u"n"));
    }
    return out;
}

TEST(SqlWriteQueue, TenStatementsInOrderInOneTransactionOneFailing) {
    const std::u16string path = FreshDatabase("ten");
    CreateLog(path);
    // No writer thread is started, so only the explicit Flush calls write.
    SqlWriteQueue queue(path);

    // Count the commits the queue's connection makes.
    CppSQLite3DB probe;
    probe.Open(path);
    const int before = probe.QueryScalar(u"PRAGMA data_version");

    for (int i = 1; i <= 10; ++i) {
        if (i == 4) {
            // Statement 4 fails, yet the other nine are still committed.
            queue.Enqueue(u"insert into no_such_table values(4)");
        } else {
            queue.Enqueue(Format(u"insert into log(n) values(%d)", i));
        }
    }
    // The failing statement is counted as pending until the flush.
    EXPECT_EQ(queue.PendingCount(), 10u);
    queue.Flush();
    EXPECT_EQ(queue.PendingCount(), 0u);
    EXPECT_EQ(LoggedNumbers(path), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(probe.QueryScalar(u"PRAGMA data_version"), before + 1);  // one commit
}

TEST(SqlWriteQueue, ConstraintFailureIsSkippedToo) {
    const std::u16string path = FreshDatabase("constraint");
    CreateLog(path);
    SqlWriteQueue queue(path);
    queue.Enqueue(u"insert into log(n) values(1)");
    queue.Enqueue(u"insert into log(n) values(1)");
    queue.Enqueue(u"insert into log(n) values(2)");
    queue.Flush();
    EXPECT_EQ(LoggedNumbers(path), (std::vector<int>{1, 2}));
}

TEST(SqlWriteQueue, QueuedWritesSurviveDestructionWithoutWriter) {
    const std::u16string path = FreshDatabase("shutdown");
    CreateLog(path);
    {
        // The destructor flushes the five inserts even though no writer was ever started.
        SqlWriteQueue queue(path);
        for (int i = 0; i < 5; ++i) queue.Enqueue(Format(u"insert into log(n) values(%d)", i));
    }
    EXPECT_EQ(LoggedNumbers(path), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(SqlWriteQueue, InstanceTearDownWritesWhatIsQueued) {
    const std::u16string path = FreshDatabase("instance");
    CreateLog(path);
    // Instance uses the process database path that FreshDatabase set, and DestroyInstance writes
    // what is still queued.
    SqlWriteQueue::Instance().StartWriter();
    SqlWriteQueue::Instance().Enqueue(u"insert into log(n, tag) values(7, 'it''s')");
    SqlWriteQueue::DestroyInstance();
    EXPECT_EQ(LoggedNumbers(path), (std::vector<int>{7}));
}

TEST(SqlWriteQueue, WriterThreadFlushesPeriodically) {
    const std::u16string path = FreshDatabase("writer");
    CreateLog(path);
    // The second argument is passed on to the writer thread; no test here calls Flush.
    SqlWriteQueue queue(path, 20);
    EXPECT_TRUE(queue.StartWriter());
    // Only one writer per queue: the second start is refused.
    EXPECT_FALSE(queue.StartWriter());
    queue.Enqueue(u"insert into log(n) values(1)");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return CountRows(path, u"log") == 1; }));
    queue.Enqueue(u"insert into log(n) values(2)");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return CountRows(path, u"log") == 2; }));
}

TEST(SqlWriteQueue, LockedDatabaseKeepsTheBatchQueued) {
    const std::u16string path = FreshDatabase("locked");
    CreateLog(path);
    SqlWriteQueue queue(path);
    // A short busy timeout, so the flush against the held lock fails quickly instead of waiting.
    queue.SetBusyTimeout(20);

    CppSQLite3DB holder;
    holder.Open(path);
    // Another connection holds an exclusive lock until its commit below.
    holder.Execute(std::string("begin exclusive transaction;"));
    queue.Enqueue(u"insert into log(n) values(1)");
    queue.Enqueue(u"insert into log(n) values(2)");
    EXPECT_THROW(queue.Flush(), CppSQLite3Exception);
    EXPECT_EQ(queue.PendingCount(), 2u);
    // Queued behind the two kept statements, so the order stays 1, 2, 3.
    queue.Enqueue(u"insert into log(n) values(3)");
    holder.Execute(std::string("commit transaction;"));

    queue.Flush();
    EXPECT_EQ(queue.PendingCount(), 0u);
    EXPECT_EQ(LoggedNumbers(path), (std::vector<int>{1, 2, 3}));
}

TEST(SqlWriteQueue, AReaderNeitherBlocksNorSeesAFlushInProgress) {
    // The write-ahead log: a read transaction on the UI thread keeps its snapshot, and the
    // writer's commit does not wait for it.
    const std::u16string path = FreshDatabase("reader");
    CreateLog(path);
    SqlWriteQueue queue(path);
    queue.SetBusyTimeout(20);
    CppSQLite3DB reader;
    reader.Open(path);
    // The reader's snapshot begins with its first select and lasts until its commit.
    reader.Execute(std::string("begin transaction;"));
    EXPECT_EQ(reader.QueryScalar(u"select count(*) from log"), 0);
    queue.Enqueue(u"insert into log(n) values(1)");
    EXPECT_NO_THROW(queue.Flush());
    EXPECT_EQ(queue.PendingCount(), 0u);
    // The reader's snapshot still shows no rows after the queue's commit.
    EXPECT_EQ(reader.QueryScalar(u"select count(*) from log"), 0);
    reader.Execute(std::string("commit transaction;"));
    EXPECT_EQ(LoggedNumbers(path), (std::vector<int>{1}));
    CppSQLite3Query mode = reader.Query(u"pragma journal_mode");
    // The journal mode is read from the database file through the reader's own connection.
    EXPECT_EQ(std::u16string(mode.FirstFieldText()), u"wal");
}

TEST(SqlWriteQueue, MissingFolderKeepsStatementsUntilItExists) {
    const std::string dir = testsupport::TempRoot() + "/later";
    const std::u16string path = Utf8ToUtf16(dir + "/LXRadio.db");
    SqlWriteQueue queue(path);
    queue.Enqueue(u"create table log(n integer UNIQUE, tag text)");
    queue.Enqueue(u"insert into log(n) values(1)");
    // The database file cannot be opened while its folder is missing, so both statements,
    // including the table creation, stay queued.
    EXPECT_THROW(queue.Flush(), CppSQLite3Exception);
    EXPECT_EQ(queue.PendingCount(), 2u);
    ASSERT_TRUE(EnsureDirectory(Utf8ToUtf16(dir)));
    queue.Flush();
    EXPECT_EQ(LoggedNumbers(path), (std::vector<int>{1}));
}

TEST(SqlWriteQueue, ThreadsEnqueueWhileTheWriterFlushes) {
    const std::u16string path = FreshDatabase("threads");
    CreateLog(path);
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    {
        // The writer runs alongside the four enqueuing threads, and leaving this scope writes
        // whatever remains.
        SqlWriteQueue queue(path, 2);
        queue.StartWriter();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&queue, t] {
                for (int i = 0; i < kEach; ++i) {
                    queue.Enqueue(Format(u"insert into log(n, tag) values(%d, '%d')", t * kEach + i, t));
                }
            });
        }
        for (std::thread& th : threads) th.join();
    }
    // Nothing lost, and each thread's statements in its own order.
    const std::vector<int> numbers = LoggedNumbers(path);
    ASSERT_EQ(numbers.size(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> last(kThreads, -1);
    for (int n : numbers) {
        // n / kEach recovers the thread index: n = 650 gives 650 / 300 = 2, so thread 2's numbers
        // must keep rising.
        EXPECT_GT(n, last[static_cast<size_t>(n / kEach)]);
        last[static_cast<size_t>(n / kEach)] = n;
    }
}

TEST(SqlWriteQueue, LongStatementsAreWrittenWhole) {
    const std::u16string path = FreshDatabase("long");
    CreateLog(path);
    // A 5000-unit tag, to check that a statement is never cut short.
    const std::u16string tag(5000, u'长');
    {
        SqlWriteQueue queue(path);
        queue.Enqueue(Format(u"insert into log(n, tag) values(1, '%s')", tag));
    }
    CppSQLite3DB db;
    db.Open(path);
    EXPECT_EQ(db.Query(u"select tag from log").TextField(u"tag"), tag);
}

}  // namespace

TEST(SqlWriteQueue, AFlushNeverWritesPartOfABatch) {
    const std::u16string path = FreshDatabase("batch");
    CreateLog(path);
    SqlWriteQueue queue(path);
    queue.Enqueue(u"insert into log(n) values(1)");
    {
        SqlWriteQueue::Batch outer(queue);
        queue.Enqueue(u"insert into log(n) values(2)");
        {
            // Batches nest, and closing the inner one releases nothing while the outer one is
            // open.
            SqlWriteQueue::Batch inner(queue);
            queue.Enqueue(u"insert into log(n) values(3)");
        }
        // Only the statement queued before the outer batch is written; 2 and 3 stay pending.
        queue.Flush();  // as the writer thread may do in the middle of a batch
        EXPECT_EQ(LoggedNumbers(path), (std::vector<int>{1}));
        EXPECT_EQ(queue.PendingCount(), 2u);
        // Joins the still-open outer batch, so all of 2, 3 and 4 reach the file in the next flush.
        queue.Enqueue(u"insert into log(n) values(4)");
    }
    queue.Flush();
    EXPECT_EQ(LoggedNumbers(path), (std::vector<int>{1, 2, 3, 4}));
}
