// Posting listener counts to the main window (5046) from the listener-count worker, and handing
// them over on the window's thread. The poster owns each copy until the window takes it.
#include "net/ListenerCountPoster.h"

void ListenerCountPoster::OnListenerCounts(int groupId, const ListenerCountResults& results) {
    auto copy = std::make_unique<ListenerCountResults>(results);
    const auto key = reinterpret_cast<WPARAM>(copy.get());
    std::lock_guard<std::mutex> lock(lock_);
    posted_.emplace(key, std::move(copy));
    // A window that is gone cannot take them: they are freed here instead.
    if (!PostMessage(window_, WM_LISTENER_COUNTS, key, static_cast<LPARAM>(groupId))) posted_.erase(key);
}

std::unique_ptr<ListenerCountResults> ListenerCountPoster::Take(WPARAM wParam) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto it = posted_.find(wParam);
    if (it == posted_.end()) return nullptr;
    std::unique_ptr<ListenerCountResults> results = std::move(it->second);
    posted_.erase(it);
    return results;
}

size_t ListenerCountPoster::Outstanding() const {
    std::lock_guard<std::mutex> lock(lock_);
    return posted_.size();
}
