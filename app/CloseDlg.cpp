// The close dialog: its template and the reading of the choices on "确定".
// User-interface thread only.
#include "app/CloseDlg.h"

namespace {

// exit_chosen decides which of the two radio buttons starts checked; the never-ask box always
// starts clear.
DialogTemplate CloseTemplate(bool exit_chosen) {
    return DialogTemplate{
        u"关闭提示",
        {{dlg::Label(u"您点击了关闭按钮，您希望：")},
         {dlg::Radio(CCloseDlg::kHideChoice, u"隐藏到任务栏，不退出程序", exit_chosen ? 0 : DlgControl::kChecked)},
         {dlg::Radio(CCloseDlg::kExitChoice, u"关闭程序", exit_chosen ? DlgControl::kChecked : 0)},
         {dlg::Check(CCloseDlg::kNeverAsk, u"不再提醒")}},
        {dlg::DefaultButton(IDOK, u"确定"), dlg::Button(IDCANCEL, u"取消")}};
}

}  // namespace

CCloseDlg::CCloseDlg(bool exit_chosen) : Dialog(CloseTemplate(exit_chosen)) {}

// The answer is reset before each run, so any way out other than 确定 returns it exactly as reset.
CloseDialogAnswer CCloseDlg::Ask(HWND owner) {
    answer_ = {};
    DoModal(owner);
    return answer_;
}

INT_PTR CCloseDlg::DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The choices are read while the controls still exist, before the base procedure handles IDOK.
    if (msg == WM_COMMAND && LoWord(wParam) == IDOK) {
        answer_.ok = true;
        answer_.exit_chosen = IsDlgButtonChecked(Handle(), kExitChoice) == BST_CHECKED;
        answer_.never_ask = IsDlgButtonChecked(Handle(), kNeverAsk) == BST_CHECKED;
    }
    return Dialog::DialogProc(msg, wParam, lParam);
}
