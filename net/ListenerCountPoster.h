// Hands listener counts to a window: posts 5046 with a copy of the results (wParam) and the
// group id (lParam). The poster keeps every copy it posted until the window takes it with Take;
// copies whose message never arrives (the window went with 5046 still queued) are freed with
// the poster.
// Threading: OnListenerCounts runs on the listener-count worker; Take and the destructor on the
// window's thread, the destructor only after the worker has stopped calling. lock_ guards posted_.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "net/IUpdateRadioListenerCount.h"
#include "platform/Message.h"

// wParam: the results, taken with ListenerCountPoster::Take; lParam: the group id.
constexpr UINT WM_LISTENER_COUNTS = 5046;

class ListenerCountPoster final : public IUpdateRadioListenerCount {
public:
    explicit ListenerCountPoster(HWND window) : window_(window) {}
    ~ListenerCountPoster() = default;
    ListenerCountPoster(const ListenerCountPoster&) = delete;
    ListenerCountPoster& operator=(const ListenerCountPoster&) = delete;

    void OnListenerCounts(int groupId, const ListenerCountResults& results) override;
    // For the window's handler of 5046: the results posted with `wParam`, now the caller's; null
    // for 0, for a value this poster did not post, or one already taken.
    std::unique_ptr<ListenerCountResults> Take(WPARAM wParam);
    // Results posted and not yet taken.
    size_t Outstanding() const;

private:
    const HWND window_;
    mutable std::mutex lock_;
    // Guarded by lock_: the copies on their way, by the wParam they were posted with.
    std::map<WPARAM, std::unique_ptr<ListenerCountResults>> posted_;
};
