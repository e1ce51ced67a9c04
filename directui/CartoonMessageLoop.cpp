// CCartoonMessageLoop: accelerators before the filters, the modal run that ends on 13058, and the
// thread's 30 ms tick that runs only while a handler asks for it. User-interface thread only.
#include "directui/CartoonMessageLoop.h"

#include <algorithm>

#include "directui/ControlMessages.h"
#include "platform/Sync.h"
#include "platform/gui/Input.h"

namespace {
// Timer id on the hidden window; WindowProc ignores timer messages carrying any other id.
constexpr UINT_PTR kTickTimer = 1;

// The thread's tick: a hidden window whose timer runs while any handler wants ticks.
class Ticker : public IWindowProc {
public:
    // Registered handlers in the order they were added; AddAnimationHandler keeps each pointer at
    // most once.
    std::vector<IAnimationIdle*> handlers;
    HWND window = nullptr;
    // True only while the platform timer is set. Start takes it from SetTimer's answer, so a
    // failed window or timer leaves it false and a later RequestTick tries again.
    bool running = false;
    uint64_t ticks = 0;

    // Does nothing while running. The message window is created once and reused across stop and
    // start cycles until the last handler is removed.
    void Start() {
        if (running) return;
        if (!window) window = CreateMessageWindow(this);
        running = window && ::SetTimer(window, kTickTimer, CCartoonMessageLoop::kTickMs) != 0;
    }
    void Stop() {
        if (running && window) ::KillTimer(window, kTickTimer);
        running = false;
    }
    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM) override {
        if (msg != WM_TIMER || wParam != kTickTimer) return 0;
        // Counts every tick, including the last one, in which no handler asks for more and the
        // timer stops.
        ++ticks;
        const uint32_t now = GetTickCount();
        bool more = false;
        // Copy: handlers come and go while being called.
        const std::vector<IAnimationIdle*> snapshot = handlers;
        for (IAnimationIdle* h : snapshot) {
            // Skips a handler that an earlier handler removed during this same tick, so it is not
            // called after removal.
            if (std::find(handlers.begin(), handlers.end(), h) == handlers.end()) continue;
            // Uses |= rather than a short-circuit so every handler still gets its tick after one
            // has already asked for more.
            more |= h->OnAnimationTick(now);
        }
        if (!more) Stop();
        return 0;
    }
};

// One ticker per thread, so the handlers, window and counters of one user-interface thread never
// mix with another thread's.
thread_local Ticker t_ticker;
}  // namespace

void CCartoonMessageLoop::AddAnimationHandler(IAnimationIdle* handler) {
    if (std::find(t_ticker.handlers.begin(), t_ticker.handlers.end(), handler) == t_ticker.handlers.end()) {
        t_ticker.handlers.push_back(handler);
    }
}

// Removing the last handler also destroys the message window. A later AddAnimationHandler followed
// by RequestTick creates a new one.
void CCartoonMessageLoop::RemoveAnimationHandler(IAnimationIdle* handler) {
    std::erase(t_ticker.handlers, handler);
    if (t_ticker.handlers.empty()) {
        t_ticker.Stop();
        if (t_ticker.window) DestroyWindow(t_ticker.window);
        t_ticker.window = nullptr;
    }
}

void CCartoonMessageLoop::RequestTick() {
    // With no handlers the request is dropped, so the timer never runs with nobody to call.
    if (!t_ticker.handlers.empty()) t_ticker.Start();
}

bool CCartoonMessageLoop::IsTicking() { return t_ticker.running; }

uint64_t CCartoonMessageLoop::TickCount() { return t_ticker.ticks; }

void CCartoonMessageLoop::SetAccelerators(std::vector<Accelerator> table, HWND window) {
    m_accelerators = std::move(table);
    m_acceleratorWindow = window;
}

// Only the three low modifier bits count, and they must equal the held set exactly, so an Alt
// accelerator does not fire on Ctrl+Alt. The first matching table entry wins.
const Accelerator* CCartoonMessageLoop::Match(const MSG& msg, bool ctrl, bool alt, bool shift) const {
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP && msg.message != WM_SYSKEYDOWN &&
        msg.message != WM_SYSKEYUP) {
        return nullptr;
    }
    const uint8_t held = static_cast<uint8_t>((alt ? Accelerator::kAlt : 0) | (ctrl ? Accelerator::kCtrl : 0) |
                                              (shift ? Accelerator::kShift : 0));
    for (const Accelerator& a : m_accelerators) {
        if (a.key == msg.wParam && (a.modifiers & 7) == held) return &a;
    }
    return nullptr;
}

bool CCartoonMessageLoop::PreTranslateMessage(MSG* msg) {
    // Sets the flag RunModal watches; the message still goes on to accelerator matching and the
    // filters.
    if (m_watchClose && msg->message == DUI_CLOSE) m_closeSeen = true;
    if (const Accelerator* a =
            Match(*msg, IsKeyDown(VK_CONTROL), IsKeyDown(VK_MENU), IsKeyDown(VK_SHIFT))) {
        // Every matching key message is swallowed, including key up and system key up, which send
        // nothing; only key down and system key down dispatch the command.
        if (msg->message == WM_KEYDOWN) {
            SendMessage(m_acceleratorWindow, WM_COMMAND, MakeWParam(a->command, 1), 0);
        } else if (msg->message == WM_SYSKEYDOWN) {
            SendMessage(m_acceleratorWindow, WM_SYSCOMMAND, a->command, 0);
        }
        return true;
    }
    return MessageLoop::PreTranslateMessage(msg);
}

bool CCartoonMessageLoop::RunModalUntilClose() {
    // Saves the outer run's state so nested modal runs each wait for their own close. When an
    // inner run ends on DUI_CLOSE, the outer run gets back its watch flag and its own unseen
    // close.
    const bool outerWatch = m_watchClose, outerSeen = m_closeSeen;
    m_watchClose = true;
    m_closeSeen = false;
    const bool ended = RunModal(&m_closeSeen);
    m_watchClose = outerWatch;
    m_closeSeen = outerSeen;
    return ended;
}
