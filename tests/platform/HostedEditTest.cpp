// The hosted edit offscreen: typed text, input-method commits, undo and clipboard, and the
// notifications the skinned controls rely on (change, Enter, Esc, focus loss); its keys pass the
// loop's filters first; it may be deleted from inside its own notification.
#include "platform/gui/HostedEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/GuiApplication.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"
#include "platform/gui/WidgetRegistry.h"
#include "platform/gui/Window.h"
#include "tests/support/TestSupport.h"

namespace {
class Host : public IWindowProc {
public:
    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_COMMAND) {
            codes.push_back(HiWord(wParam));
            EXPECT_EQ(LoWord(wParam), 77u);
            EXPECT_NE(lParam, 0);
            if (on_command) on_command(HiWord(wParam));
        }
        return 0;
    }
    size_t Count(UINT code) const { return std::count(codes.begin(), codes.end(), code); }
    std::vector<UINT> codes;
    std::function<void(UINT)> on_command;
};

class HostedEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        hwnd = CreateMessageWindow(&host);
        window = std::make_unique<NativeWindow>(hwnd);
        window->SetGeometry({10, 10, 300, 80});
        window->Show();
        edit = std::make_unique<HostedEdit>(hwnd, hwnd, 77);
        edit->SetRect({10, 10, 200, 24});
        edit->SetFont({u"宋体", 10.0f, 0});
        edit->SetColours(0xFF202020, 0xFFFFFFF0);
        edit->Show(true);
        line = qobject_cast<QLineEdit*>(WidgetOf(edit->Handle()));
        ASSERT_TRUE(line);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(line->window()));
        edit->SetFocus();
        host.codes.clear();
    }
    void TearDown() override {
        edit.reset();
        window.reset();
        DestroyWindow(hwnd);
    }
    Host host;
    HWND hwnd = nullptr;
    std::unique_ptr<NativeWindow> window;
    std::unique_ptr<HostedEdit> edit;
    QLineEdit* line = nullptr;
};
}  // namespace

TEST_F(HostedEditTest, TypingInputMethodUndoAndClipboard) {
    edit->SetText(u"旧");
    EXPECT_EQ(host.Count(EN_CHANGE), 0u);  // the program's own text is no user change
    edit->SetSel(0, -1);
    QTest::keyClicks(line, "ab");
    EXPECT_EQ(edit->GetText(), u"ab");
    EXPECT_EQ(host.Count(EN_CHANGE), 2u);

    // Pinyin composing shows preedit text; the commit puts the characters in.
    QInputMethodEvent composing("zhong", {});
    QApplication::sendEvent(line, &composing);
    EXPECT_EQ(edit->GetText(), u"ab");
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("中文"));
    QApplication::sendEvent(line, &commit);
    EXPECT_EQ(edit->GetText(), u"ab中文");
    EXPECT_EQ(host.Count(EN_CHANGE), 3u);

    // Undo takes back the whole burst of typing, back to the program's text.
    ASSERT_TRUE(edit->CanUndo());
    edit->Undo();
    EXPECT_EQ(edit->GetText(), u"旧");

    edit->SetText(u"abc");
    edit->SetSel(0, 1);
    int s = -1, e = -1;
    edit->GetSel(&s, &e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 1);
    edit->Copy();
    edit->SetSel(3, 3);
    edit->Paste();
    EXPECT_EQ(edit->GetText(), u"abca");
    edit->SetSel(0, 0);
    const size_t changes = host.Count(EN_CHANGE);
    edit->ReplaceSel(u"电台");
    EXPECT_EQ(host.Count(EN_CHANGE), changes + 1);
    EXPECT_EQ(edit->GetText(), u"电台abca");
    EXPECT_EQ(GetWindowText(edit->Handle()), u"电台abca");
}

TEST_F(HostedEditTest, EnterEscapeAndFocusLossAreNotified) {
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_EQ(host.codes, (std::vector<UINT>{EN_RETURN, EN_ESCAPE}));
    edit->SetLimitText(3);
    QTest::keyClicks(line, "abcdef");
    EXPECT_EQ(edit->GetText(), u"abc");

    QLineEdit other(line->window());
    other.setGeometry(10, 40, 100, 24);
    other.show();
    other.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(host.Count(EN_KILLFOCUS), 1u);
    EXPECT_FALSE(edit->HasFocus());
}

TEST_F(HostedEditTest, MayBeDeletedFromItsOwnNotification) {
    host.on_command = [&](UINT code) {
        if (code == EN_RETURN) edit.reset();  // the label edit ends on Enter
    };
    QPointer<QLineEdit> widget = line;
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_FALSE(edit);
    // Hidden at once, freed by the pump once its key event has returned.
    ASSERT_FALSE(widget.isNull());
    EXPECT_FALSE(widget->isVisible());
    InstallQtPump();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return widget.isNull(); }, 5000));
}

TEST_F(HostedEditTest, KeysPassTheLoopFiltersFirst) {
    // An accelerator table takes Q; other letters go on to the edit.
    struct Accelerators : IMessageFilter {
        bool PreTranslateMessage(MSG* msg) override {
            if (msg->message != WM_KEYDOWN) return false;
            keys.push_back(static_cast<uint32_t>(msg->wParam));
            return msg->wParam == 'Q';
        }
        std::vector<uint32_t> keys;
    } accelerators;
    MessageLoop loop;
    loop.AddMessageFilter(&accelerators);
    bool done = false;
    struct Driver : IWindowProc {
        std::function<void()> run;
        LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
            if (msg == WM_USER) run();
            return 0;
        }
    } driver;
    driver.run = [&] {
        QTest::keyClick(line, Qt::Key_X);
        QTest::keyClick(line, Qt::Key_Q);
        done = true;
    };
    HWND d = CreateMessageWindow(&driver);
    PostMessage(d, WM_USER, 0, 0);
    loop.RunModal(&done);
    DestroyWindow(d);
    EXPECT_EQ(edit->GetText(), u"x");
    EXPECT_EQ(accelerators.keys, (std::vector<uint32_t>{'X', 'Q'}));
}
