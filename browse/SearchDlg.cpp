// The modeless search window and the message-loop filter that gives modeless dialogs their keys.
// Runs on the user-interface thread.
#include "browse/SearchDlg.h"

#include <algorithm>
#include <vector>

#include "browse/BrowseMessages.h"
#include "browse/RadioDlgForm.h"
#include "directui/Control.h"
#include "platform/gui/Window.h"

namespace {

// One filter serves every registered modeless dialog: each message is offered to the dialogs in
// registration order and is consumed by the first one that takes it as a dialog message.
class ModelessFilter final : public IMessageFilter {
public:
    bool PreTranslateMessage(MSG* msg) override {
        for (HWND dlg : dialogs) {
            if (IsDialogMessage(dlg, msg)) return true;
        }
        return false;
    }
    // Registered handles, without duplicates. The loop field is the loop the filter was added to;
    // it stays null while nothing is registered, or when the thread had no loop.
    std::vector<HWND> dialogs;
    MessageLoop* loop = nullptr;
};

// A function-local static, so the filter is built on first use and its address stays fixed for
// AddMessageFilter and RemoveMessageFilter.
ModelessFilter& Filter() {
    static ModelessFilter filter;
    return filter;
}

const DialogTemplate kSearchTemplate{
    u"查找",
    {{dlg::Label(u"查找内容:"), dlg::Edit(IDC_SEARCH_TEXT, 24)},
     {dlg::Group(u"方向", {{dlg::Radio(IDC_SEARCH_UP, u"向上"), dlg::Radio(IDC_SEARCH_DOWN, u"向下", DlgControl::kChecked)}})}},
    {dlg::DefaultButton(IDC_SEARCH_NEXT, u"查找下一个"), dlg::Button(IDCANCEL, u"取消")},
    0,
    0};

}  // namespace

void CSearchDlg::RegisterModeless(HWND dlg) {
    ModelessFilter& f = Filter();
    // A null handle and an already listed handle are ignored, so the filter is never added twice.
    if (!dlg || std::find(f.dialogs.begin(), f.dialogs.end(), dlg) != f.dialogs.end()) return;
    // The filter joins the calling thread's loop only when the first dialog is registered. Without
    // a loop the dialog is still listed, but no keys are filtered.
    if (f.dialogs.empty()) {
        f.loop = MessageLoop::ForCurrentThread();
        if (f.loop) f.loop->AddMessageFilter(&f);
    }
    f.dialogs.push_back(dlg);
}

void CSearchDlg::UnregisterModeless(HWND dlg) {
    ModelessFilter& f = Filter();
    std::erase(f.dialogs, dlg);
    // The filter leaves the loop when the last dialog goes, and the loop is cleared so the next
    // registration adds it again.
    if (f.dialogs.empty() && f.loop) {
        f.loop->RemoveMessageFilter(&f);
        f.loop = nullptr;
    }
}

CSearchDlg::CSearchDlg() : Dialog(kSearchTemplate) {}

// Closing here takes the handle out of the shared filter before the window goes away, so the
// filter never keeps a destroyed handle.
CSearchDlg::~CSearchDlg() { Close(); }

void CSearchDlg::Show(HWND owner) {
    if (!Handle()) {
        Create(owner);
        // The handle that was registered is kept, so Close unregisters exactly that one.
        m_registered = Handle();
        RegisterModeless(m_registered);
    }
    ShowWindow(Handle(), SW_SHOW);
}

void CSearchDlg::Close() {
    // Unregister first, then destroy.
    if (m_registered) UnregisterModeless(m_registered);
    m_registered = nullptr;
    if (Handle()) DestroyDialog();
}

void CSearchDlg::FindNext() {
    if (!m_target) return;
    // The search goes down only when Down is checked and Up is not; every other combination
    // searches up.
    const bool down = IsDlgButtonChecked(Handle(), IDC_SEARCH_DOWN) == BST_CHECKED &&
                      IsDlgButtonChecked(Handle(), IDC_SEARCH_UP) != BST_CHECKED;
    const std::u16string text = RadioDlgForm::Clip(Text(IDC_SEARCH_TEXT));
    if (text.empty()) return;
    // wParam is 1 for down and 0 for up; lParam points into the local string, which lives only
    // until this function returns.
    SendControlMessage(m_target, WM_BROWSE_FIND_NEXT, down ? 1 : 0, reinterpret_cast<LPARAM>(text.c_str()));
}

INT_PTR CSearchDlg::DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only button clicks on Next and Cancel are handled here, and they return 1 so the base
    // procedure does not also act on them.
    if (msg == WM_COMMAND && HiWord(wParam) == BN_CLICKED) {
        if (LoWord(wParam) == IDC_SEARCH_NEXT) {
            FindNext();
            return 1;
        }
        if (LoWord(wParam) == IDCANCEL) {
            Close();
            return 1;
        }
    }
    // The close box destroys the window like Cancel does, so the next Show builds it again.
    if (msg == WM_CLOSE) {
        Close();
        return 1;
    }
    return Dialog::DialogProc(msg, wParam, lParam);
}
