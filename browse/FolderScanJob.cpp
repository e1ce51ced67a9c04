// The folder scan of the local file lists: a worker walks the folder tree and posts its progress
// and result to a message window of the starting (user-interface) thread.
#include "browse/FolderScanJob.h"

#include <algorithm>
#include <filesystem>

#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

bool Matches(const std::u16string& name, const std::vector<std::u16string>& extensions) {
    // The extension is the text after the last dot, so "a.tar.mp3" gives "mp3". A name with no dot
    // never matches, and "A.MP3" does not match "mp3".
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos) return false;
    const std::u16string_view ext = std::u16string_view(name).substr(dot + 1);
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// Deeper folders than this are skipped (counted as unreadable): the walk recurses.
constexpr int kMaxDepth = 256;

void Walk(const fs::path& folder, const std::vector<std::u16string>& extensions, const std::atomic<bool>& cancel,
          std::atomic<size_t>& found, FolderScanJob::Result& result, int depth) {
    // The roots are walked at depth 0, so folders up to 256 levels below a root are read. Anything
    // deeper only adds one to skippedFolders.
    if (depth > kMaxDepth) {
        ++result.skippedFolders;
        return;
    }
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) {
        ++result.skippedFolders;
        return;
    }
    std::vector<fs::directory_entry> entries;
    // All entries are read first so they can be sorted. A read error partway keeps the entries
    // already read and counts the folder as skipped.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec || cancel) break;
        entries.push_back(*it);
    }
    if (ec) ++result.skippedFolders;
    // Byte order of the names puts "B.mp3" before "a.mp3", and it makes the order the same on
    // every run.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path().filename().native() < b.path().filename().native();
              });
    for (const fs::directory_entry& e : entries) {
        if (cancel) return;
        const std::string& raw = e.path().native();
        const std::u16string path = Utf8ToUtf16(raw);
        // A name whose UTF-8 does not survive the round trip through UTF-16 is skipped.
        if (Utf16ToUtf8(path) != raw) continue;
        std::error_code sec;
        // symlink_status does not follow links, so a link to a folder is not a directory here and
        // is never entered. A link to a file passes the status check below and is kept.
        const fs::file_status link = e.symlink_status(sec);
        if (sec) continue;
        if (fs::is_directory(link)) {
            Walk(e.path(), extensions, cancel, found, result, depth + 1);
            continue;
        }
        const fs::file_status target = e.status(sec);
        if (sec || !fs::is_regular_file(target)) continue;
        if (!Matches(Utf8ToUtf16(e.path().filename().native()), extensions)) continue;
        result.paths.push_back(path);
        // result is shared across all roots, so `found` is the total count so far, not the count
        // for one folder.
        found.store(result.paths.size(), std::memory_order_relaxed);
    }
}

}  // namespace

const std::vector<std::u16string>& FolderScanJob::AudioExtensions() {
    // This is a function-local static, built once on the first call.
    static const std::vector<std::u16string> list = {u"mp3", u"wav", u"wma", u"flac", u"ogg", u"opus", u"m4a", u"aac"};
    return list;
}

FolderScanJob::FolderScanJob() = default;

FolderScanJob::~FolderScanJob() {
    // Setting cancel makes Walk stop at its next check, so Join returns soon. Destroying the
    // window afterwards drops any pending done message, so no callback runs.
    m_cancel = true;
    Join();
    if (m_window) DestroyWindow(m_window);
}

void FolderScanJob::Join() {
    // Joining a thread that is not joinable is skipped, so Join is harmless to call twice.
    if (m_worker.joinable()) m_worker.join();
}

FolderScanJob::Result FolderScanJob::Scan(const std::vector<std::u16string>& folders,
                                          const std::vector<std::u16string>& extensions,
                                          const std::atomic<bool>& cancel, std::atomic<size_t>& found) {
    Result result;
    for (std::u16string root : folders) {
        if (cancel) break;
        while (root.size() > 1 && root.back() == u'/') root.pop_back();
        std::error_code ec;
        const fs::path path(Utf16ToUtf8(root));
        if (!fs::is_directory(path, ec)) {
            ++result.skippedFolders;
            continue;
        }
        Walk(path, extensions, cancel, found, result, 0);
    }
    // cancelled is set when the flag was raised at any point, even after the last folder had
    // finished.
    result.cancelled = cancel;
    return result;
}

bool FolderScanJob::Start(std::vector<std::u16string> folders, std::vector<std::u16string> extensions,
                          ProgressFn progress, DoneFn done) {
    // A second Start while a scan runs returns false and leaves the running scan alone.
    if (m_running) return false;
    if (!m_window) m_window = CreateMessageWindow(this);
    if (!m_window) return false;
    // The previous worker must be joined before m_worker is assigned a new thread, because
    // assigning to a joinable std::thread terminates the program.
    Join();
    m_cancel = false;
    m_found = 0;
    m_progress = std::move(progress);
    m_done = std::move(done);
    m_running = true;
    const HWND window = m_window;
    // The worker copies the window handle and owns its folder and extension lists. Through `this`
    // it touches only m_cancel, m_found and, under m_lock, m_result.
    m_worker = std::thread([this, window, roots = std::move(folders), ext = std::move(extensions)] {
        Result result = Scan(roots, ext, m_cancel, m_found);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_result = std::move(result);
        }
        PostMessage(window, kMsgDone, 0, 0);
    });
    // Progress is read from the counter on the window's timer, so a fast worker never floods
    // the queue.
    ::SetTimer(m_window, 1, 100);
    return true;
}

LRESULT FolderScanJob::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    // Each tick of timer 1 (every 100 ms) reports the current count while a scan runs.
    if (msg == WM_TIMER && m_running) {
        if (m_progress) m_progress(m_found.load(std::memory_order_relaxed));
        return 0;
    }
    // The m_running check ignores a done message that arrives when no scan is active.
    if (msg == kMsgDone && m_running) {
        ::KillTimer(hwnd, 1);
        // The worker posts kMsgDone as its last step, so this join waits at most for the thread to
        // exit.
        Join();
        Result result;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            result = std::move(m_result);
            m_result = {};
        }
        // A cancel the user gave before the result arrived counts, even when the worker had
        // already finished.
        result.cancelled = result.cancelled || m_cancel;
        // The state is cleared and both callbacks are moved out before `done` runs, so `done` may
        // call Start again without its new callbacks being cleared here.
        m_running = false;
        DoneFn done = std::move(m_done);
        m_done = nullptr;
        m_progress = nullptr;
        if (done) done(std::move(result));
        return 0;
    }
    return 0;
}
