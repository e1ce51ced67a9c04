// The close dialog (218, "关闭提示"): hide to the tray or close the program, and whether to ask
// again. Shown by the close button while IsCloseTip is set.
// Threading: user-interface thread only.
#pragma once

#include "app/WindowRules.h"
#include "platform/gui/Dialog.h"

class CCloseDlg : public Dialog {
public:
    static constexpr int kHideChoice = 1001;
    static constexpr int kExitChoice = 1002;
    static constexpr int kNeverAsk = 1003;

    // `exit_chosen` preselects "关闭程序" (the stored IsClose).
    explicit CCloseDlg(bool exit_chosen);

    // Runs the dialog over `owner` and returns the user's answer.
    CloseDialogAnswer Ask(HWND owner);

protected:
    INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    CloseDialogAnswer answer_;
};
