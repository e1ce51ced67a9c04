// The main window's decisions on closing, tray clicks, hot-key commands and tip fading.
// User-interface thread.
#include "app/WindowRules.h"

#include "app/MainCommands.h"

CloseAction DecideClose(int& is_close, int& close_tip, const CloseDialogAnswer* answer) {
    if (answer) {
        // Cancel returns before either setting is written.
        if (!answer->ok) return CloseAction::Nothing;
        is_close = answer->exit_chosen ? 1 : 0;
        // close_tip becomes 0 when never_ask is set, otherwise 1.
        close_tip = answer->never_ask ? 0 : 1;
    }
    return is_close ? CloseAction::Exit : CloseAction::Minimise;
}

TrayAction TrayClickAction(LPARAM mouse_message, bool only_click) {
    switch (mouse_message) {
    // With IsOnlyClick a single left press restores; without it a double click does.
    case mainmsg::kTrayLeftDown: return only_click ? TrayAction::Restore : TrayAction::None;
    case mainmsg::kTrayLeftDouble: return only_click ? TrayAction::None : TrayAction::Restore;
    case mainmsg::kTrayRightUp: return TrayAction::Menu;
    case mainmsg::kRestoreRequest: return TrayAction::Restore;
    default: return TrayAction::None;
    }
}

HotKeyAction HotKeyActionOf(int command, int configured_count) {
    static constexpr HotKeyAction kActions[cmd::kHotKeyActions] = {
        HotKeyAction::Settings, HotKeyAction::PlayButton, HotKeyAction::Next,       HotKeyAction::Previous,
        HotKeyAction::Stop,     HotKeyAction::CycleTab,   HotKeyAction::VolumeUp,   HotKeyAction::VolumeDown,
        HotKeyAction::Mute,     HotKeyAction::AddFiles,   HotKeyAction::Search};
    const int index = command - cmd::kHotKeyBase;
    // The index must be below both the configured count and the table size; e.g. kHotKeyBase + 3
    // with a count of 11 gives Previous.
    if (index < 0 || index >= configured_count || index >= cmd::kHotKeyActions) return HotKeyAction::None;
    return kActions[index];
}

uint32_t TipFade::IntervalMs(int seconds) {
    if (seconds <= 0) return 1;
    // For 10 seconds, 255/10 = 25.5 and 1000/25.5 = 39.2, so a tick every 39 ms.
    const uint32_t ms = static_cast<uint32_t>(1000.0 / (255.0 / seconds));
    return ms == 0 ? 1 : ms;
}

int TipFade::OpacityAfterTick(int tick) {
    // Tick 256 is the first past kSteps and closes the tip.
    if (tick > kSteps) return -1;
    return kSteps - tick;
}

bool ShouldOfferShortcut(int& ever_open, bool shortcut_exists) {
    // Once the count reaches 2 it stops changing, so the offer can come only at that second start.
    if (ever_open >= 2) return false;
    ++ever_open;
    return ever_open == 2 && !shortcut_exists;
}
