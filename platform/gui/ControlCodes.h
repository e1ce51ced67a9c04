// The numbers dialogs and controls speak: dialog messages, command ids, notification codes and
// the notification header, in the original platform's values (the player's logic compares them).
// Threading: plain values.
#pragma once

#include <cstdint>

#include "platform/Message.h"

constexpr UINT WM_NOTIFY = 0x004E;      // lParam: const NMHDR* (or a larger record starting with one)
constexpr UINT WM_INITDIALOG = 0x0110;  // sent once the controls exist, before the dialog shows

// Command ids of the standard buttons.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDC_STATIC = -1;  // a control nobody asks for by id

// WM_COMMAND: wParam = id | code << 16, lParam = the control's handle.
constexpr UINT BN_CLICKED = 0;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_RETURN = 0x0F00;  // Enter in a hosted edit (it has no default button to press)
constexpr UINT EN_ESCAPE = 0x0F01;  // Esc in a hosted edit

// Check states.
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// WM_NOTIFY's header; hwndFrom is the control, idFrom its id.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);  // selection or check box of an item changed
constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);
constexpr UINT PSN_APPLY = static_cast<UINT>(-202);       // property sheet OK: each page applies

// The list-view record of NM_CLICK, NM_DBLCLK, NM_RCLICK and LVN_ITEMCHANGED.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;     // -1: no item under the pointer
    int iSubItem = 0;
    UINT uNewState = 0;  // LVIS_* after the change
    UINT uOldState = 0;
};
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CHECKED = 0x2000;  // the check-box state image "checked"

// Hot-key values: low byte the virtual key, high byte these modifier flags.
constexpr uint32_t HOTKEYF_SHIFT = 0x01;
constexpr uint32_t HOTKEYF_CONTROL = 0x02;
constexpr uint32_t HOTKEYF_ALT = 0x04;
