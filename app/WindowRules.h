// The main window's small decisions, kept apart from the window so that each rule reads as the
// user meets it: what closing does, what a tray click does, which action a hot-key command runs,
// and how a tip fades.
// Threading: plain functions, called on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/Message.h"

// The close button: close the program, minimise (or hide to the tray), or nothing (cancelled).
enum class CloseAction { Exit, Minimise, Nothing };

// The close dialog's answer: "确定" with its two choices, or "取消".
struct CloseDialogAnswer {
    bool ok = false;
    bool exit_chosen = false;    // "关闭程序" rather than "隐藏到任务栏，不退出程序"
    bool never_ask = false;      // "不再提醒"
};

// Without the dialog (IsCloseTip off) IsClose decides; with it, "确定" stores the choices into
// `is_close`/`close_tip` and the choice decides; "取消" changes nothing and does nothing.
CloseAction DecideClose(int& is_close, int& close_tip, const CloseDialogAnswer* answer);

enum class TrayAction { None, Restore, Menu };
// The tray callback's mouse message (or the 24 of a second copy) with IsOnlyClick.
TrayAction TrayClickAction(LPARAM mouse_message, bool only_click);

// What a hot-key command (800 + index) runs; None outside the configured count and for indices
// without an action (above 10).
enum class HotKeyAction { None, Settings, PlayButton, Next, Previous, Stop, CycleTab, VolumeUp, VolumeDown, Mute,
                          AddFiles, Search };
HotKeyAction HotKeyActionOf(int command, int configured_count);

// A tip's fading: a timer every IntervalMs(seconds); tick k (1..255) sets opacity 255 - k and
// tick 256 closes the tip, so a notice of s seconds fades out evenly over s seconds.
struct TipFade {
    static constexpr int kSteps = 255;
    // trunc(1000 / (255 / seconds)); at least 1 ms.
    static uint32_t IntervalMs(int seconds);
    // The opacity after tick k, or -1 when the tip closes at this tick.
    static int OpacityAfterTick(int tick);
};

// Late initialisation's shortcut offer: EverOpen below 2 is counted up; the question is asked
// when the count reaches 2 (the second start) and the desktop has no shortcut yet. Returns
// whether to ask; `ever_open` is updated.
bool ShouldOfferShortcut(int& ever_open, bool shortcut_exists);
