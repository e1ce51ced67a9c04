// The radio, input and search dialogs offscreen, driven by control ids from inside their own
// modal loops, as a user would fill them in.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "browse/BrowseMessages.h"
#include "browse/InPutDlg.h"
#include "browse/RadioDlg.h"
#include "browse/SearchDlg.h"
#include "directui/Control.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/Window.h"
#include "storage/Radio.h"

namespace {

// Runs queued jobs one by one from the thread's queue, inside whatever loop runs then.
class Later final : public IWindowProc {
public:
    // Each job runs only when some message loop, such as a dialog's modal loop, dispatches the
    // posted WM_USER.
    Later() : m_hwnd(CreateMessageWindow(this)) {}
    ~Later() { DestroyWindow(m_hwnd); }
    // Jobs are never removed, so the index sent as wParam keeps naming the same job.
    void Post(std::function<void()> f) {
        m_jobs.push_back(std::move(f));
        PostMessage(m_hwnd, WM_USER, m_jobs.size() - 1, 0);
    }
    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM) override {
        if (msg == WM_USER) m_jobs[wParam]();
        return 0;
    }

private:
    HWND m_hwnd;
    std::vector<std::function<void()>> m_jobs;
};

void Click(HWND dlg, int id) { SendDlgItemMessage(dlg, id, BM_CLICK, 0, 0); }

// The GUI application is ensured before each test body, which creates and runs the dialogs.
class BrowseDialogs : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
    Later later;
};

}  // namespace

// The job is queued before DoModal and runs inside its modal loop, reading the message line after
// each step. The steps are: 31 characters refused, the listed name "已有" unavailable, an apostrophe
// in the name refused, the emoji name available, a blank link refused, an apostrophe in the
// homepage refused, and finally an accepted OK.
TEST_F(BrowseDialogs, RadioDialogShowsProblemsInItsMessageLine) {
    RadioDlgForm form({u"已有"});
    CRadioDlg dlg(form);
    std::vector<std::u16string> messages;
    later.Post([&] {
        HWND h = dlg.Handle();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetActiveModalDialog(), h);
        // One character more than the 30 the message allows.
        SetDlgItemText(h, IDC_RADIO_NAME, std::u16string(31, u'x'));
        Click(h, IDC_RADIO_OK);
        messages.push_back(dlg.MessageText());
        SetDlgItemText(h, IDC_RADIO_NAME, u"已有");
        // The name check runs on leaving the field, so the focus-loss notification is sent by
        // hand.
        SendMessage(h, WM_COMMAND, MakeWParam(IDC_RADIO_NAME, EN_KILLFOCUS), 0);
        messages.push_back(dlg.MessageText());
        SetDlgItemText(h, IDC_RADIO_NAME, u"Bob's");
        SetDlgItemText(h, IDC_RADIO_URL, u"http://radio.test/live");
        Click(h, IDC_RADIO_OK);
        messages.push_back(dlg.MessageText());
        SetDlgItemText(h, IDC_RADIO_NAME, u"新台 \U0001F4FB");
        SendMessage(h, WM_COMMAND, MakeWParam(IDC_RADIO_NAME, EN_KILLFOCUS), 0);
        messages.push_back(dlg.MessageText());
        EXPECT_TRUE(IsWindowVisible(dlg.Item(IDC_RADIO_MESSAGE_OK)));
        SetDlgItemText(h, IDC_RADIO_URL, u"   ");
        Click(h, IDC_RADIO_OK);
        messages.push_back(dlg.MessageText());
        SetDlgItemText(h, IDC_RADIO_URL, u"http://radio.test/live");
        SetDlgItemText(h, IDC_RADIO_HOMEPAGE, u"http://radio.test/it's");
        Click(h, IDC_RADIO_OK);
        messages.push_back(dlg.MessageText());
        SetDlgItemText(h, IDC_RADIO_HOMEPAGE, u"http://radio.test/");
        CheckDlgButton(h, IDC_RADIO_FAVOURITE, BST_CHECKED);
        // With every field accepted, this click closes the dialog and ends DoModal.
        Click(h, IDC_RADIO_OK);
    });
    // Returns the id of the button that closed the dialog; the form then holds what was typed.
    EXPECT_EQ(dlg.DoModal(), IDC_RADIO_OK);
    EXPECT_EQ(messages, (std::vector<std::u16string>{u"电台名不能超过30个字符!", u"当前电台名不可用",
                                                     u"文件名不能包含以下字符之一： ,'|", u"当前电台名可用", u"链接不能为空!",
                                                     u"主页链接不能包含以下字符之一： |,'"}));
    EXPECT_EQ(form.Result().name, u"新台 \U0001F4FB");
    EXPECT_EQ(form.Result().url, u"http://radio.test/live");
    EXPECT_TRUE(form.Result().addToFavourites);
}

TEST_F(BrowseDialogs, ReadOnlyDetailsCloseAtOnce) {
    CRadio station(u"甲台", u"http://a/1", u"http://home", u"", u"", u"中国", u"", u"", u"", u"", 1, 3, 0);
    // As the job checks, this form shows the station's fields, hides the favourite box and has no
    // cancel button.
    RadioDlgForm form(u"电台信息", &station, {}, true, false);
    CRadioDlg dlg(form);
    bool checked = false;
    later.Post([&] {
        HWND h = dlg.Handle();
        EXPECT_EQ(GetDlgItemText(h, IDC_RADIO_NAME), u"甲台");
        EXPECT_EQ(GetDlgItemText(h, IDC_RADIO_COUNTRY), u"中国");
        EXPECT_FALSE(IsWindowVisible(dlg.Item(IDC_RADIO_FAVOURITE)));
        EXPECT_EQ(dlg.Item(IDC_RADIO_CANCEL), nullptr);
        checked = true;
        Click(h, IDC_RADIO_OK);
    });
    EXPECT_EQ(dlg.DoModal(), IDC_RADIO_OK);
    EXPECT_TRUE(checked);

    // An empty list of existing names; cancelling returns the cancel button's id.
    RadioDlgForm add({});
    CRadioDlg cancelled(add);
    later.Post([&] { Click(cancelled.Handle(), IDC_RADIO_CANCEL); });
    EXPECT_EQ(cancelled.DoModal(), IDC_RADIO_CANCEL);
}

TEST_F(BrowseDialogs, InputDialogRefusesWithAMessageBox) {
    CInPutDlg dlg(u"增加分组", u"名称:");
    std::u16string boxTitle;
    // The refusal of "123456789" is checked through the message box it opens.
    later.Post([&] {
        HWND h = dlg.Handle();
        SetDlgItemText(h, IDC_INPUT_EDIT, u"123456789");
        // The refusal opens a message box in a nested loop; this job closes it from inside.
        later.Post([&] {
            HWND box = GetActiveModalDialog();
            ASSERT_NE(box, nullptr);
            EXPECT_NE(box, dlg.Handle());
            boxTitle = GetWindowText(box);
            EndDialog(box, IDOK);
        });
        Click(h, IDOK);
        // Once the box is closed, the click returns with the input dialog still modal.
        EXPECT_EQ(GetActiveModalDialog(), h);  // still open
        SetDlgItemText(h, IDC_INPUT_EDIT, u"摇滚 8字以内");
        Click(h, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(boxTitle, u"提示");
    EXPECT_EQ(dlg.Result(), u"摇滚 8字以内");

    // The third argument pre-fills the edit field, as the job checks.
    CInPutDlg rename(u"重命名", u"新名称:", u"旧名");
    later.Post([&] {
        EXPECT_EQ(GetDlgItemText(rename.Handle(), IDC_INPUT_EDIT), u"旧名");
        Click(rename.Handle(), IDCANCEL);
    });
    EXPECT_EQ(rename.DoModal(), IDCANCEL);
}

namespace {

// Records each find-next request as its wParam and the text at lParam, copied on arrival, and
// passes every other message to CControl.
struct SearchTarget : CControl {
    std::u16string_view GetTypeName() const override { return u"SearchTarget"; }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg != WM_BROWSE_FIND_NEXT) return CControl::ProcessMessage(msg, wParam, lParam, result);
        requests.push_back({static_cast<int>(wParam), reinterpret_cast<const char16_t*>(lParam)});
        result = 0;
        return true;
    }
    std::vector<std::pair<int, std::u16string>> requests;
};

}  // namespace

// The search dialog is modeless, so each click is handled before the next line runs. The expected
// requests show down sent as 1 and up as 0. The click without a target and the one with empty text
// add nothing.
TEST_F(BrowseDialogs, SearchDialogSendsTextAndDirectionToTheTarget) {
    CSearchDlg search;
    SearchTarget target;
    search.Show(nullptr);
    HWND h = search.Handle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(h, IDC_SEARCH_DOWN), BST_CHECKED);
    SetDlgItemText(h, IDC_SEARCH_TEXT, u"音乐");
    Click(h, IDC_SEARCH_NEXT);  // no target yet: nothing happens
    search.SetTarget(&target);
    Click(h, IDC_SEARCH_NEXT);
    CheckRadioButton(h, IDC_SEARCH_UP, IDC_SEARCH_DOWN, IDC_SEARCH_UP);
    Click(h, IDC_SEARCH_NEXT);
    SetDlgItemText(h, IDC_SEARCH_TEXT, u"");
    Click(h, IDC_SEARCH_NEXT);  // an empty text sends nothing
    EXPECT_EQ(target.requests, (std::vector<std::pair<int, std::u16string>>{{1, u"音乐"}, {0, u"音乐"}}));
    // Cancel closes the dialog, and a later Show creates it again.
    Click(h, IDCANCEL);
    EXPECT_FALSE(search.IsOpen());
    search.Show(nullptr);  // made again
    EXPECT_TRUE(search.IsOpen());
}
