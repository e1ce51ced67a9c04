// FolderScanJob: collects the audio files of a folder and its subfolders on a worker thread, so
// that a large folder never freezes the window. Progress and the result come back to the
// thread that started the job as posted messages; the job can be cancelled at any time.
// Unreadable folders are skipped, links to folders are not followed (no loops), names that are
// not valid UTF-8 are skipped (they could not be opened again from their UTF-16 form).
// Threading: Start, Cancel and the destructor on the starting (user-interface) thread; the
// callbacks run there too. The worker reads only its own copies; `m_lock` guards m_found.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Message.h"

class FolderScanJob final : private IWindowProc {
public:
    struct Result {
        std::vector<std::u16string> paths;  // in scan order: names sorted within a folder,
                                            // subfolders entered where they are met
        size_t skippedFolders = 0;          // folders that could not be read
        bool cancelled = false;
    };
    using ProgressFn = std::function<void(size_t found)>;
    using DoneFn = std::function<void(Result result)>;

    // The extensions the player opens (exact, case-sensitive match of the text after the last ".").
    static const std::vector<std::u16string>& AudioExtensions();

    FolderScanJob();
    // Cancels and waits for the worker; no callback runs afterwards.
    ~FolderScanJob();
    FolderScanJob(const FolderScanJob&) = delete;
    FolderScanJob& operator=(const FolderScanJob&) = delete;

    // Starts scanning `folders` one after the other; `progress` is called now and then with the
    // count found so far, `done` once at the end (also after Cancel, with what was found). False
    // while a scan runs.
    bool Start(std::vector<std::u16string> folders, std::vector<std::u16string> extensions, ProgressFn progress,
               DoneFn done);
    // Asks the worker to stop; `done` still comes, with cancelled set.
    void Cancel() { m_cancel = true; }
    bool Running() const { return m_running; }

    // The scan itself, on the calling thread; `found` counts as it goes; stops when `cancel` is set.
    static Result Scan(const std::vector<std::u16string>& folders, const std::vector<std::u16string>& extensions,
                       const std::atomic<bool>& cancel, std::atomic<size_t>& found);

private:
    static constexpr UINT kMsgDone = WM_USER + 2;

    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Join();

    HWND m_window = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<size_t> m_found{0};
    bool m_running = false;
    ProgressFn m_progress;
    DoneFn m_done;
    std::mutex m_lock;
    // Guarded by m_lock: the worker's result, until the done message takes it.
    Result m_result;
};
