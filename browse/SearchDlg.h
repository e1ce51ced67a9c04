// CSearchDlg: the modeless "查找" window. It sends the text and direction to the frame of the
// current tab (5057), which searches its own tree and reports a miss itself. While it is open,
// its keys (Tab, Enter, Esc) are taken from the thread's message loop by a filter that is added
// with the first open modeless dialog and removed with the last.
// Threading: user-interface thread only.
#pragma once

#include <string>

#include "platform/gui/Dialog.h"

class CControl;

constexpr int IDC_SEARCH_TEXT = 1044;
constexpr int IDC_SEARCH_UP = 1045;
constexpr int IDC_SEARCH_DOWN = 1046;
constexpr int IDC_SEARCH_NEXT = 1043;

class CSearchDlg : public Dialog {
public:
    CSearchDlg();
    ~CSearchDlg() override;

    // Shows the window (made on first use) owned by `owner`.
    void Show(HWND owner);
    // Closes the window; the next Show makes it again.
    void Close();
    bool IsOpen() const { return Handle() != nullptr; }
    // The frame that receives the search requests (none: they go nowhere).
    void SetTarget(CControl* target) { m_target = target; }
    CControl* Target() const { return m_target; }

    // Registration of modeless dialogs with the thread's message loop (shared with other
    // modeless dialogs of the player).
    static void RegisterModeless(HWND dlg);
    static void UnregisterModeless(HWND dlg);

protected:
    INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void FindNext();

    CControl* m_target = nullptr;
    HWND m_registered = nullptr;
};
