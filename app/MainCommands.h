// The main window's command ids (menu items, buttons, hot keys) and its own message numbers.
// Threading: plain values.
#pragma once

#include "platform/Message.h"

namespace cmd {
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kPrevious = 303;
constexpr int kNext = 304;
constexpr int kRecordButton = 305;
constexpr int kSpeedTest = 321;
constexpr int kCycleTab = 600;
constexpr int kRecord = 601;
constexpr int kRecordPlans = 602;
constexpr int kOpenFiles = 604;
constexpr int kOpenFolder = 605;
constexpr int kOpenAddress = 606;
constexpr int kMute = 611;
constexpr int kVolumeUp = 612;
constexpr int kVolumeDown = 613;
constexpr int kNextItem = 614;
constexpr int kPlay = 615;
constexpr int kPause = 616;
constexpr int kStop = 617;
constexpr int kPreviousItem = 618;
constexpr int kShutdownDialog = 621;
constexpr int kShutdownNow = 622;
constexpr int kTopmost = 630;
constexpr int kProxy = 631;
constexpr int kSettings = 632;
constexpr int kAbout = 660;
constexpr int kHide = 661;
constexpr int kExit = 662;
constexpr int kFeedback = 663;
constexpr int kStartRecord = 670;
constexpr int kStopRecord = 671;
constexpr int kPositionSlider = 700;
constexpr int kMuteButton = 701;
constexpr int kVolumeBar = 702;
// Hot keys arrive as 800 + their index in the configured table.
constexpr int kHotKeyBase = 800;
constexpr int kHotKeyActions = 11;
}  // namespace cmd

// Messages of the main window (senders in MainDlg.h).
namespace mainmsg {
constexpr UINT kTray = 6025;              // tray callback (lParam mouse message) or 24 from a second copy
constexpr UINT kCommandLine = 5032;       // files waiting in the shared block
constexpr UINT kPlayItem = 5024;          // wParam TreeNode*: play it
constexpr UINT kAddFavourite = 5030;      // wParam: station for the favourites
constexpr UINT kItemSelected = 5033;      // wParam TreeNode*
constexpr UINT kToggleMute = 5034;
constexpr UINT kSkinChosen = 5043;        // wParam const char16_t* path
constexpr UINT kMinimise = 5049;
constexpr UINT kWheelVolume = 5055;       // wParam wheel notches (signed)
constexpr UINT kLateInit = 5056;
constexpr UINT kOpacity = 5059;           // lParam 0: wParam is the opacity, else 255
constexpr UINT kRecognise = 5060;
constexpr UINT kSearch = 5026;
constexpr UINT kPopupClosed = 13043;
constexpr UINT kTooltipText = 13060;
// Tray callback mouse messages and the restore request of a second copy.
constexpr LPARAM kTrayLeftDown = 513;
constexpr LPARAM kTrayLeftDouble = 515;
constexpr LPARAM kTrayRightUp = 517;
constexpr LPARAM kRestoreRequest = 24;
}  // namespace mainmsg
