// The notification-area icon (the shell's notify icon): add, modify, remove; clicks reach the
// owner window as its callback message with wParam = the icon's id and lParam = the mouse message
// (513 left button down, 515 left double click, 517 right button up, 519 middle button down).
// Desktops without a tray (GNOME without an extension) are reported, so that the caller never
// hides its window with no way back.
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Message.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Rect.h"

constexpr UINT NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4;
constexpr size_t kTrayTipMax = 127;  // units of tip text kept (a 128-unit buffer with its terminator)

struct NotifyIconData {
    HWND hwnd = nullptr;          // owner: receives the callback message
    UINT id = 0;                  // the icon's identifier within the owner
    UINT flags = 0;               // which of the fields below are given (NIF_*)
    UINT callback_message = 0;
    const Bitmap* icon = nullptr; // copied; nullptr: the application icon
    std::u16string tip;           // longer tips are cut to kTrayTipMax units
};

// Whether the desktop shows tray icons at all.
bool IsTrayAvailable();
// NIM_ADD, NIM_MODIFY, NIM_DELETE. False when there is no tray (NIM_ADD), when the icon to
// modify or delete does not exist, or when an icon with this owner and id exists already.
bool ShellNotifyIcon(UINT action, const NotifyIconData& data);
// The icon's screen rectangle; true when the desktop told it exactly. Otherwise false and the
// fallback: a 40 x 20 rectangle at the bottom-right corner of the work area, its left edge moved
// 16 pixels to the left.
bool FindTrayIconRect(HWND hwnd, UINT id, Rect* rect);
// The tip currently shown for the icon (empty when there is no such icon).
std::u16string GetTrayTip(HWND hwnd, UINT id);
