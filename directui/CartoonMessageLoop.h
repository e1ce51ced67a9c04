// CCartoonMessageLoop: the user-interface thread's message loop. Before the filters it applies
// the accelerator table (exact Ctrl/Alt/Shift match; key down sends WM_COMMAND (id | 1 << 16) to
// the accelerator window, system key down WM_SYSCOMMAND). It also owns the thread's 30 ms tick:
// animation handlers (the hosts) are called every 30 ms only while one of them asks for it (an
// effect runs, a framework timer lives); with nothing to do the thread sleeps without wake-ups.
// The tick is a platform timer, so it keeps running inside nested modal loops too.
// Threading: one loop per user-interface thread; everything on that thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Message.h"

// An accelerator: key code, modifiers (kAlt 1, kCtrl 2, kShift 4), command id.
struct Accelerator {
    static constexpr uint8_t kAlt = 1;
    static constexpr uint8_t kCtrl = 2;
    static constexpr uint8_t kShift = 4;
    uint16_t key = 0;
    uint8_t modifiers = 0;
    uint16_t command = 0;
};

// Called on every tick with the tick count; true asks for more ticks.
class IAnimationIdle {
public:
    virtual bool OnAnimationTick(uint32_t now) = 0;

protected:
    ~IAnimationIdle() = default;
};

class CCartoonMessageLoop : public MessageLoop {
public:
    static constexpr uint32_t kTickMs = 30;

    CCartoonMessageLoop() = default;
    ~CCartoonMessageLoop() override = default;

    // Animation handlers are kept per thread, so that hosts made before the loop (or in tests
    // without one) tick too. A handler may remove itself or others while being called.
    static void AddAnimationHandler(IAnimationIdle* handler);
    static void RemoveAnimationHandler(IAnimationIdle* handler);
    // Starts the 30 ms tick unless it runs; it stops by itself when no handler asks for more.
    static void RequestTick();
    static bool IsTicking();
    // Ticks run on this thread so far (for tests and measurements).
    static uint64_t TickCount();

    // Replaces the table; commands go to `window`.
    void SetAccelerators(std::vector<Accelerator> table, HWND window);
    // Runs until 13058 (DUI_CLOSE) is taken from the queue, or WM_QUIT (posted again, false).
    bool RunModalUntilClose();

    // The accelerator match of a key message (modifier states given); nullptr when none matches.
    const Accelerator* Match(const MSG& msg, bool ctrl, bool alt, bool shift) const;

protected:
    bool PreTranslateMessage(MSG* msg) override;

private:
    std::vector<Accelerator> m_accelerators;
    HWND m_acceleratorWindow = nullptr;
    bool m_closeSeen = false;
    bool m_watchClose = false;
};
