// The close dialog driven through its control ids while its modal loop runs: the choices read on
// "确定", nothing on "取消", and the stored choice preselected.
#include <gtest/gtest.h>

#include <functional>

#include "app/CloseDlg.h"

namespace {

// Runs `action` on the open dialog from inside its modal loop.
class Driver : public IWindowProc {
public:
    explicit Driver(std::function<void(HWND)> action) : action_(std::move(action)) {
        hwnd_ = CreateMessageWindow(this);
        PostMessage(hwnd_, WM_USER, 0, 0);
    }
    ~Driver() { DestroyWindow(hwnd_); }
    LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_USER) {
            HWND dlg = GetActiveModalDialog();
            if (dlg) {
                action_(dlg);
            } else {
                PostMessage(hwnd_, WM_USER, 0, 0);  // not open yet
            }
        }
        return 0;
    }

private:
    std::function<void(HWND)> action_;
    HWND hwnd_ = nullptr;
};

}  // namespace

TEST(CloseDlg, ChoicesAreReadOnOkOnly) {
    struct Case {
        bool stored_exit;
        int choose;  // 0: leave the preselection
        bool tick;
        int button;
        CloseDialogAnswer expected;
    } cases[] = {
        {false, CCloseDlg::kExitChoice, true, IDOK, {true, true, true}},
        {true, CCloseDlg::kHideChoice, false, IDOK, {true, false, false}},
        {true, 0, false, IDOK, {true, true, false}},    // the stored choice is preselected
        {false, 0, false, IDOK, {true, false, false}},
        {false, CCloseDlg::kExitChoice, true, IDCANCEL, {false, false, false}},
    };
    for (const Case& c : cases) {
        bool preselected_exit = false;
        Driver driver([&](HWND dlg) {
            preselected_exit = IsDlgButtonChecked(dlg, CCloseDlg::kExitChoice) == BST_CHECKED;
            if (c.choose) CheckRadioButton(dlg, CCloseDlg::kHideChoice, CCloseDlg::kExitChoice, c.choose);
            if (c.tick) CheckDlgButton(dlg, CCloseDlg::kNeverAsk, BST_CHECKED);
            SendMessage(dlg, WM_COMMAND, static_cast<WPARAM>(c.button), 0);
        });
        CCloseDlg dialog(c.stored_exit);
        const CloseDialogAnswer a = dialog.Ask(nullptr);
        EXPECT_EQ(preselected_exit, c.stored_exit);
        EXPECT_EQ(a.ok, c.expected.ok);
        EXPECT_EQ(a.exit_chosen, c.expected.exit_chosen);
        EXPECT_EQ(a.never_ask, c.expected.never_ask);
    }
}
