// Dialog templates offscreen, driven by control ids as the player's dialogs are: init, commands
// and notifications, the dialog functions, message boxes, the file choosers, the property sheet,
// modeless dialogs with IsDialogMessage; and while a modal dialog, a message box or a popup is
// open, timers, posted messages and sends from another thread keep being served.
#include "platform/gui/Dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Text.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"
#include "platform/gui/WidgetRegistry.h"
#include "platform/gui/Window.h"
#include "tests/support/TestSupport.h"

namespace {
// Control ids count up from 100 (kApply is 111); the template, GetDlgItem and the recorded
// commands all refer to controls by these numbers, so they must stay distinct from IDOK and
// IDCANCEL.
enum : int { kName = 100, kUrl, kPassword, kFav, kRadioA, kRadioB, kKind, kList, kProgress, kHotKey, kDate, kApply };

// Runs `f` once from the thread's queue (inside whatever loop is running then).
class Later final : public IWindowProc {
public:
    // Owns a message-only window; each posted job runs when whatever loop is pumping the thread's
    // queue reaches it, for example DoModal's or MessageBox's loop, so a test can act from inside
    // a modal call that has not yet returned.
    Later() : hwnd_(CreateMessageWindow(this)) {}
    ~Later() { DestroyWindow(hwnd_); }
    void Post(std::function<void()> f) {
        jobs_.push_back(std::move(f));
        // The message's wParam carries the job's index; jobs are never removed, so an index stays
        // valid for the whole life of the Later.
        PostMessage(hwnd_, WM_USER, jobs_.size() - 1, 0);
    }
    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM) override {
        if (msg == WM_USER) jobs_[wParam]();
        return 0;
    }

private:
    HWND hwnd_;
    std::vector<std::function<void()>> jobs_;
};

// Saves a picture of the widget when LOXANRADIO_SHOT_DIR names a folder (for looking at them).
void Shot(HWND h, const char* name) {
    const char* dir = std::getenv("LOXANRADIO_SHOT_DIR");
    QWidget* w = WidgetOf(h);
    // Grabs the top-level window, so passing a control's handle still saves a picture of the whole
    // dialog.
    if (dir && w) w->window()->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Each inner list is one row of controls and the last list is the button row; the drop list starts
// with two entries, and radio A starts checked.
const DialogTemplate kStation{
    u"添加电台",
    {{dlg::Label(u"名称："), dlg::Edit(kName, 30)},
     {dlg::Label(u"地址："), dlg::Edit(kUrl, 30)},
     {dlg::Label(u"密码："), dlg::Password(kPassword)},
     {dlg::Label(u"类型："), dlg::DropList(kKind, {u"音乐", u"新闻"})},
     {dlg::Group(u"关闭主面板时", {{dlg::Radio(kRadioA, u"最小化到系统托盘", DlgControl::kChecked)},
                                   {dlg::Radio(kRadioB, u"退出程序")}})},
     {dlg::Check(kFav, u"加入收藏")},
     {dlg::ListView(kList, {u"电台", u"速度"}, {160, 60}, DlgControl::kCheckBoxes, 4)},
     {dlg::Label(u"进度："), dlg::Progress(kProgress)},
     {dlg::Label(u"热键："), dlg::HotKey(kHotKey)},
     {dlg::Label(u"日期："), dlg::Date(kDate)},
     {dlg::Label(u"名称不能为空", IDC_STATIC, 0xFFFF0000)}},
    {dlg::Button(kApply, u"应用"), dlg::DefaultButton(IDOK, u"确定"), dlg::Button(IDCANCEL, u"取消")}};

// Records every WM_COMMAND as (control id, notification code) and every WM_NOTIFY as (sender id,
// code), then hands the message on to Dialog. The edit text is captured when IDOK arrives, because
// the controls are gone once DoModal returns.
class StationDialog : public Dialog {
public:
    StationDialog() : Dialog(kStation) {}
    std::vector<std::pair<int, UINT>> commands;
    std::vector<std::pair<int, UINT>> notes;
    std::function<void(HWND)> on_init;
    std::u16string name_at_ok;

protected:
    INT_PTR DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case WM_INITDIALOG:
            SetDlgItemText(Handle(), kName, u"新电台");
            SendDlgItemMessage(Handle(), kKind, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"体育"));
            // Index 2 selects the entry just added, after the two from the template.
            SendDlgItemMessage(Handle(), kKind, CB_SETCURSEL, 2, 0);
            // on_init runs after the fills above, so the checks it makes see the third drop-list
            // entry and the preset name.
            if (on_init) on_init(Handle());
            return 1;
        case WM_COMMAND:
            commands.push_back({static_cast<int>(LoWord(wParam)), HiWord(wParam)});
            if (LoWord(wParam) == IDOK) name_at_ok = GetDlgItemText(Handle(), kName);
            break;
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            notes.push_back({static_cast<int>(hdr->idFrom), hdr->code});
            // Every notification's sender handle must be the same control that its id resolves to.
            EXPECT_EQ(hdr->hwndFrom, GetDlgItem(Handle(), static_cast<int>(hdr->idFrom)));
            break;
        }
        default: break;
        }
        return Dialog::DialogProc(msg, wParam, lParam);
    }
};

class DialogTest : public ::testing::Test {
protected:
    // Creates the GUI application before each test; the widgets behind the dialogs need it.
    void SetUp() override { EnsureGuiApplication(); }
};
}  // namespace

TEST_F(DialogTest, ControlsAnswerByIdAndReportUserActions) {
    StationDialog d;
    d.on_init = [&](HWND h) {
        // Everything below runs inside the dialog's own loop, as the user's actions would.
        SetTimer(h, 5, 10);
        EXPECT_EQ(GetDlgItemText(h, kName), u"新电台");
        EXPECT_EQ(SendDlgItemMessage(h, kKind, CB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(SendDlgItemMessage(h, kKind, CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(IsDlgButtonChecked(h, kRadioA), BST_CHECKED);
        CheckRadioButton(h, kRadioA, kRadioB, kRadioB);
        EXPECT_EQ(IsDlgButtonChecked(h, kRadioA), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(h, kRadioB), BST_CHECKED);
        CheckDlgButton(h, kFav, BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(h, kFav), BST_CHECKED);
        SetDlgItemInt(h, kUrl, 42);
        bool ok = false;
        EXPECT_EQ(GetDlgItemInt(h, kUrl, &ok), 42);
        EXPECT_TRUE(ok);
        HWND list = GetDlgItem(h, kList);
        EXPECT_EQ(ListViewInsertItem(list, -1, u"音乐台", 7), 0);
        // Inserting at -1 appends at row 0; inserting "新闻台" at row 0 then pushes "音乐台" down to row
        // 1, which is why row 1 has data 7.
        EXPECT_EQ(ListViewInsertItem(list, 0, u"新闻台", 8), 0);
        ListViewSetItemText(list, 1, 1, u"12 KB/s");
        EXPECT_EQ(ListViewGetItemText(list, 1, 0), u"音乐台");
        EXPECT_EQ(ListViewGetItemText(list, 1, 1), u"12 KB/s");
        EXPECT_EQ(ListViewGetItemData(list, 1), 7);
        ListViewSetCheckState(list, 1, true);
        EXPECT_TRUE(ListViewGetCheckState(list, 1));
        EXPECT_FALSE(ListViewGetCheckState(list, 0));
        EXPECT_EQ(GetDlgCtrlID(list), kList);
        // The range 0..200 travels packed into the lParam through MakeWParam(low, high).
        SendDlgItemMessage(h, kProgress, PBM_SETRANGE, 0, MakeWParam(0, 200));
        SendDlgItemMessage(h, kProgress, PBM_SETPOS, 150, 0);
        EXPECT_EQ(SendDlgItemMessage(h, kProgress, PBM_GETPOS, 0, 0), 150);
        SYSTEMTIME st;
        st.wYear = 2024, st.wMonth = 3, st.wDay = 5;
        EXPECT_TRUE(DateTimeSet(GetDlgItem(h, kDate), st));
        SYSTEMTIME back;
        EXPECT_TRUE(DateTimeGet(GetDlgItem(h, kDate), &back));
        EXPECT_EQ(back.wYear, 2024);
        EXPECT_EQ(back.wDay, 5);
        EnableWindow(GetDlgItem(h, kApply), false);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, kApply)));
        // None of the programmatic changes above, and no click on the disabled button, may add any
        // entry to `commands`.
        SendDlgItemMessage(h, kApply, BM_CLICK, 0, 0);  // disabled: no command
        EXPECT_TRUE(d.commands.empty());  // programmatic changes notify nobody
    };
    Later later;
    later.Post([&] {
        HWND h = d.Handle();
        Shot(h, "dialog-station");
        // Typing the two characters appends to the preset name and gives two kName EN_CHANGE
        // notifications, which is why name_at_ok ends in "FM".
        QTest::keyClicks(WidgetOf(GetDlgItem(h, kName)), "FM");
        // Focus changes need the dialog to be the active window, so the test waits for that before
        // moving the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(h)));
        SetFocus(GetDlgItem(h, kHotKey));
        EXPECT_EQ(GetFocus(), GetDlgItem(h, kHotKey));
        QTest::keyClick(WidgetOf(GetDlgItem(h, kHotKey)), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        // The low byte holds the key and the next byte holds the modifier flags: 'K' |
        // ((HOTKEYF_CONTROL | HOTKEYF_ALT) << 8).
        EXPECT_EQ(SendDlgItemMessage(h, kHotKey, HKM_GETHOTKEY, 0, 0),
                  static_cast<LRESULT>('K' | ((HOTKEYF_CONTROL | HOTKEYF_ALT) << 8)));
        EXPECT_EQ(GetDlgItemText(h, kHotKey), u"Ctrl + Alt + K");
        // A simulated click toggles kFav, which on_init had checked, and unlike CheckDlgButton it
        // sends BN_CLICKED.
        SendDlgItemMessage(h, kFav, BM_CLICK, 0, 0);
        EXPECT_EQ(IsDlgButtonChecked(h, kFav), BST_UNCHECKED);
        QWidget* list = WidgetOf(GetDlgItem(h, kList));
        list->setFocus();  // the hot-key field loses the focus
        // Down in the list moves the current item; the resulting LVN_ITEMCHANGED must be the first
        // notification recorded.
        QTest::keyClick(list, Qt::Key_Down);
        SetFocus(GetDlgItem(h, kUrl));
        QTest::keyClick(WidgetOf(GetDlgItem(h, kUrl)), Qt::Key_Return);  // Enter presses the default button
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.name_at_ok, u"新电台FM");
    const std::vector<std::pair<int, UINT>> expected_commands{
        {kName, EN_CHANGE}, {kName, EN_CHANGE}, {kHotKey, EN_CHANGE}, {kFav, BN_CLICKED}, {kHotKey, EN_KILLFOCUS},
        {IDOK, BN_CLICKED}};
    std::vector<std::pair<int, UINT>> got;
    for (auto& c : d.commands) {
        // Only kHotKey's EN_KILLFOCUS is kept, so kill-focus notifications from other edits do not
        // enter the comparison.
        if (c.second != EN_KILLFOCUS || c.first == kHotKey) got.push_back(c);
    }
    EXPECT_EQ(got, expected_commands);
    ASSERT_FALSE(d.notes.empty());
    EXPECT_EQ(d.notes.front(), (std::pair<int, UINT>{kList, LVN_ITEMCHANGED}));
    EXPECT_EQ(d.Handle(), nullptr);  // the controls and handle are gone after DoModal
}

TEST_F(DialogTest, EscapeAndCloseCancel) {
    // Both ways out, Esc in an edit control and closing the window, must end the dialog with
    // IDCANCEL.
    for (bool use_close : {false, true}) {
        StationDialog d;
        Later later;
        later.Post([&] {
            if (use_close) {
                WidgetOf(d.Handle())->close();
            } else {
                QTest::keyClick(WidgetOf(GetDlgItem(d.Handle(), kName)), Qt::Key_Escape);
            }
        });
        EXPECT_EQ(d.DoModal(), IDCANCEL) << use_close;
    }
}

// A press of 0 means Esc: a box with only OK returns IDOK for it, while an OK/Cancel box returns
// IDCANCEL.
TEST_F(DialogTest, MessageBoxesReturnTheButtonPressed) {
    const struct {
        UINT type;
        int press;        // button id pressed, or 0 for Esc
        int expected;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK, IDOK},
        {MB_OK, 0, IDOK},  // Esc closes a box with only OK
        {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL, IDCANCEL},
        {MB_OKCANCEL, 0, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO},
        {MB_YESNO | MB_ICONQUESTION, IDYES, IDYES},
    };
    for (const auto& c : cases) {
        Later later;
        later.Post([&] {
            // The job runs inside MessageBox's own loop, so the box is the active modal dialog at
            // that point.
            HWND box = GetActiveModalDialog();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(GetWindowText(box), u"提示");
            if (c.type == (MB_YESNO | MB_ICONQUESTION) && c.press == IDNO) Shot(box, "messagebox-yesno");
            if (c.press) {
                SendDlgItemMessage(box, c.press, BM_CLICK, 0, 0);
            } else {
                QTest::keyClick(WidgetOf(box), Qt::Key_Escape);
            }
        });
        EXPECT_EQ(MessageBox(nullptr, u"确定要删除选中的电台吗？", u"提示", c.type), c.expected) << c.type;
    }
}

TEST_F(DialogTest, YesNoBoxIgnoresEscape) {
    Later later;
    later.Post([&] {
        HWND box = GetActiveModalDialog();
        // A Yes/No box has no cancel button, so Esc must leave it open; the Yes click then ends
        // it.
        QTest::keyClick(WidgetOf(box), Qt::Key_Escape);
        EXPECT_EQ(GetActiveModalDialog(), box);  // still open
        SendDlgItemMessage(box, IDYES, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(MessageBox(nullptr, u"退出洛新收音机？", u"提示", MB_YESNO), IDYES);
}

TEST_F(DialogTest, FileAndFolderChoosers) {
    const std::string dir = testsupport::MakeTempDir("choose");
    testsupport::WriteFile(dir + "/a.mp3", "x");
    testsupport::WriteFile(dir + "/b.mp3", "x");
    Later later;
    later.Post([&] {
        auto* d = qobject_cast<QFileDialog*>(WidgetOf(GetActiveModalDialog()));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
        // The ";"-separated patterns must appear in the filter text separated by spaces, after the
        // description.
        EXPECT_TRUE(d->nameFilters().front().startsWith(QString::fromUtf8("音频文件 (*.mp3 *.wma)")));
        d->selectFile("\"a.mp3\" \"b.mp3\"");
        QMetaObject::invokeMethod(d, "accept");
    });
    std::vector<std::u16string> files;
    ASSERT_TRUE(GetOpenFileNames(nullptr, u"添加文件", {{u"音频文件", u"*.mp3;*.wma"}, {u"所有文件", u"*"}},
                                 Utf8ToUtf16(dir), true, &files));
    // Sorted so that the comparison does not depend on the order in which the chooser returns the
    // files.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::u16string>{Utf8ToUtf16(dir + "/a.mp3"), Utf8ToUtf16(dir + "/b.mp3")}));

    later.Post([&] { qobject_cast<QFileDialog*>(WidgetOf(GetActiveModalDialog()))->reject(); });
    // A rejected chooser returns false; this call also asks for single selection and passes no
    // filters.
    EXPECT_FALSE(GetOpenFileNames(nullptr, u"添加文件", {}, Utf8ToUtf16(dir), false, &files));

    later.Post([&] {
        auto* d = qobject_cast<QFileDialog*>(WidgetOf(GetActiveModalDialog()));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("选择录音文件夹"));
        d->selectFile(QString::fromStdString(dir));
        QMetaObject::invokeMethod(d, "accept");
    });
    std::u16string folder;
    ASSERT_TRUE(BrowseForFolder(nullptr, u"选择录音文件夹", Utf8ToUtf16(dir), &folder));
    EXPECT_EQ(folder, Utf8ToUtf16(dir));
}

TEST_F(DialogTest, PropertySheetAppliesEveryPageOnOk) {
    // Counts WM_INITDIALOG and PSN_APPLY messages; a page made with refuse_once answers its first
    // apply with PSNRET_INVALID, and every other message gets PSNRET_NOERROR.
    class Page : public Dialog {
    public:
        Page(std::u16string title, bool refuse_once) : Dialog(DialogTemplate{title, {{dlg::Check(kFav, u"开机启动")}}, {}}), refuse_(refuse_once) {}
        int inits = 0, applies = 0;

    protected:
        INT_PTR DialogProc(UINT msg, WPARAM, LPARAM lParam) override {
            if (msg == WM_INITDIALOG) ++inits;
            if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
                ++applies;
                if (refuse_) {
                    refuse_ = false;
                    return PSNRET_INVALID;
                }
            }
            return PSNRET_NOERROR;
        }

    private:
        bool refuse_;
    };
    Page general(u"常规", false), record(u"录音", true);
    Later later;
    later.Post([&] {
        HWND sheet = GetActiveModalDialog();
        // The box is checked before the refused OK and must still be checked afterwards, so a
        // refusal keeps the open pages and their state.
        CheckDlgButton(record.Handle(), kFav, BST_CHECKED);
        Shot(sheet, "property-sheet");
        SendDlgItemMessage(sheet, IDOK, BM_CLICK, 0, 0);  // the second page refuses once
        EXPECT_EQ(GetActiveModalDialog(), sheet);
        EXPECT_EQ(IsDlgButtonChecked(record.Handle(), kFav), BST_CHECKED);
        SendDlgItemMessage(sheet, IDOK, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(PropertySheet(nullptr, u"设置", {&general, &record}), IDOK);
    // Each page is initialised only once, even though the sheet stayed open across two OK presses.
    EXPECT_EQ(general.inits, 1);
    EXPECT_EQ(record.inits, 1);
    // Each page is applied twice: on the first OK, where the record page refuses, and again on the
    // second OK, which closes the sheet.
    EXPECT_EQ(general.applies, 2);
    EXPECT_EQ(record.applies, 2);
}

TEST_F(DialogTest, ModelessDialogKeepsItsKeysFromTheAccelerators) {
    // The main loop's filter: the modeless dialog first (IsDialogMessage), then an accelerator on A.
    struct MainFilter : IMessageFilter {
        HWND dialog = nullptr;
        int accelerators = 0;
        bool PreTranslateMessage(MSG* msg) override {
            // IsDialogMessage gets the first look, so keys meant for the dialog's controls are
            // claimed before the accelerator check sees them.
            if (IsDialogMessage(dialog, msg)) return true;
            if (msg->message == WM_KEYDOWN && msg->wParam == 'A') {
                ++accelerators;
                return true;
            }
            return false;
        }
    } filter;
    StationDialog d;
    filter.dialog = d.Create();
    ASSERT_NE(filter.dialog, nullptr);
    struct Proc : IWindowProc {
        std::vector<UINT> keys;
        LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM) override {
            if (msg == WM_KEYDOWN) keys.push_back(static_cast<UINT>(wParam));
            return 0;
        }
    } proc;
    // A plain message window shown as a 100×100 window, so it can receive the A and B key presses.
    HWND main = CreateMessageWindow(&proc);
    NativeWindow window(main);
    window.SetGeometry({0, 0, 100, 100});
    window.Show();
    MessageLoop loop;
    loop.AddMessageFilter(&filter);
    bool done = false;
    Later later;
    later.Post([&] {
        QTest::keyClicks(WidgetOf(GetDlgItem(filter.dialog, kUrl)), "a");
        QTest::keyClick(WidgetOf(main), Qt::Key_A);
        QTest::keyClick(WidgetOf(main), Qt::Key_B);
        // Esc in the modeless dialog is IDCANCEL, which hides it.
        QTest::keyClick(WidgetOf(GetDlgItem(filter.dialog, kUrl)), Qt::Key_Escape);
        done = true;
    });
    // Runs the loop, with the filter applied, until the posted job sets `done`.
    loop.RunModal(&done);
    EXPECT_EQ(GetDlgItemText(filter.dialog, kUrl), u"a");
    // Of the two A presses, only the one on the main window reached the accelerator; the one typed
    // into kUrl stayed in the edit, and the B press went on to the window proc.
    EXPECT_EQ(filter.accelerators, 1);
    EXPECT_EQ(proc.keys, (std::vector<UINT>{'B'}));
    EXPECT_FALSE(IsWindowVisible(filter.dialog));
    d.DestroyDialog();
    // After DestroyDialog, the old handle no longer resolves any control.
    EXPECT_EQ(GetDlgItem(filter.dialog, kUrl), nullptr);
    DestroyWindow(main);
}

// While a modal dialog, a message box or a popup menu waits for the user, the program goes on:
// its timers fire, posted messages (worker results) are handled and a worker's SendMessage gets
// its answer.
TEST_F(DialogTest, MessagesKeepFlowingWhileModal) {
    // Counts timer ticks and posted messages, and answers WM_USER + 2 with 4711 so the sending
    // thread can tell the reply came from this proc.
    struct Worker : IWindowProc {
        int ticks = 0;
        int posts = 0;
        LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
            if (msg == WM_TIMER) ++ticks;
            if (msg == WM_USER + 1) ++posts;
            if (msg == WM_USER + 2) return 4711;
            return 0;
        }
    } worker;
    HWND w = CreateMessageWindow(&worker);
    struct Owner : IWindowProc {
        LRESULT WindowProc(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    } owner_proc;
    HWND owner = CreateMessageWindow(&owner_proc);
    NativeWindow owner_window(owner);
    owner_window.SetGeometry({0, 0, 200, 200});
    owner_window.Show();

    // Checks the flow from inside the open modal thing, then closes it with `close`.
    auto check_then = [&](std::function<void()> close) {
        const int ticks = worker.ticks, posts = worker.posts;
        SetTimer(w, 1, 5);
        std::atomic<LRESULT> answer{0};
        std::thread t([&] {
            PostMessage(w, WM_USER + 1, 0, 0);
            answer = SendMessage(w, WM_USER + 2, 0, 0);
        });
        const bool flowed = testsupport::WaitUntil(
            [&] { return worker.ticks >= ticks + 3 && worker.posts == posts + 1 && answer == 4711; }, 10000);
        // The thread is joined before `answer` and the other locals go out of scope, and before
        // the modal thing is closed.
        t.join();
        KillTimer(w, 1);
        EXPECT_TRUE(flowed);
        close();
    };

    Later later;
    StationDialog d;
    later.Post([&] { check_then([&] { EndDialog(d.Handle(), IDOK); }); });
    EXPECT_EQ(d.DoModal(owner), IDOK);

    later.Post([&] { check_then([&] { SendDlgItemMessage(GetActiveModalDialog(), IDOK, BM_CLICK, 0, 0); }); });
    EXPECT_EQ(MessageBox(owner, u"已添加", u"提示", MB_OK), IDOK);

    // A popup menu: a popup window shown at a screen point, run until it is closed.
    struct Menu : IWindowProc {
        bool closed = false;
        LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
            // The loop below ends on `closed`, so closing the popup widget has to deliver
            // WM_CANCELMODE to this proc.
            if (msg == WM_CANCELMODE) closed = true;
            return 0;
        }
    } menu;
    HWND m = CreateMessageWindow(&menu);
    NativeWindow popup(m, owner);
    popup.SetFlags(NativeWindow::kPopup);
    popup.SetGeometry({40, 40, 120, 80});
    popup.Show();
    later.Post([&] { check_then([&] { WidgetOf(m)->close(); }); });
    MessageLoop loop;
    ASSERT_TRUE(loop.RunModal(&menu.closed));
    EXPECT_FALSE(popup.IsVisible());
    DestroyWindow(m);
    DestroyWindow(owner);
    DestroyWindow(w);
}

TEST_F(DialogTest, WindowsCarryTheApplicationIcon) {
    StationDialog d;
    Later later;
    later.Post([&] {
        const QIcon icon = WidgetOf(d.Handle())->windowIcon();
        const QList<QSize> sizes = icon.availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
        EXPECT_TRUE(sizes.contains(QSize(256, 256)));
        const QImage small = icon.pixmap(16, 16).toImage();
        EXPECT_EQ(small.width(), 16);
        // A centre pixel with alpha above 200 shows that the 16×16 image is actually drawn.
        EXPECT_GT(qAlpha(small.pixel(8, 8)), 200);  // drawn, not an empty icon
        EndDialog(d.Handle(), IDOK);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
}

TEST_F(DialogTest, ClosedDialogsFreeTheirWidgets) {
    QPointer<QWidget> window;
    {
        StationDialog d;
        Later later;
        later.Post([&] {
            window = WidgetOf(d.Handle());
            EndDialog(d.Handle(), IDOK);
        });
        EXPECT_EQ(d.DoModal(), IDOK);
    }
    // The QPointer becomes null once the widget is deleted; the test waits up to 5000 ms, so the
    // deletion does not have to happen inside DoModal itself.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return window.isNull(); }, 5000));
}
