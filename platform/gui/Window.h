// Handle functions of the original platform for every window the GUI layer shows: native
// windows, dialogs, their controls and hosted edits.
// Threading: user-interface thread only (the thread of the handles).
#pragma once

#include <string>
#include <string_view>

#include "platform/Message.h"

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;  // shown without taking the focus
constexpr int SW_RESTORE = 9;

// Each returns false (or an empty value) for a handle without a window on the screen.
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
bool ShowWindow(HWND hwnd, int command);
bool IsWindowVisible(HWND hwnd);
// The caption of a window, the text of a control.
bool SetWindowText(HWND hwnd, std::u16string_view text);
std::u16string GetWindowText(HWND hwnd);
// Gives the keyboard focus to the window or control; GetFocus names the one that has it.
bool SetFocus(HWND hwnd);
HWND GetFocus();
