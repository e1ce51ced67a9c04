// Native windows offscreen: Qt input becomes the original platform's messages (hit test, cursor
// request, client message; key codes and modifier flags), sizes reach the procedure, and the Qt
// pump serves Qt events and cross-thread posts while our loop waits.
#include "platform/gui/NativeWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <thread>
#include <vector>

#include "platform/gui/DragDrop.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/Input.h"
#include "tests/support/TestSupport.h"

namespace {
// One message exactly as the procedure received it, kept so tests can check the packed wParam and
// lParam fields.
struct Logged {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Records every message in arrival order and answers WM_NCHITTEST with `hit`, so a test decides
// whether a press counts as client area or as caption or frame. Every other message returns 0.
class RecordingProc : public IWindowProc {
public:
    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) override {
        log.push_back({msg, wParam, lParam});
        if (msg == WM_NCHITTEST) return hit;
        // Returning 0 here means the procedure set no cursor, so the window picks one from the
        // hit-test code; the caption test checks that HTBOTTOMRIGHT gives SizeNWSE.
        if (msg == WM_SETCURSOR) return 0;
        return 0;
    }
    // Returns a copy of the matching entries in arrival order, so later changes to the log leave
    // the result alone.
    std::vector<Logged> Of(UINT msg) const {
        std::vector<Logged> out;
        for (const Logged& l : log)
            if (l.msg == msg) out.push_back(l);
        return out;
    }
    std::vector<Logged> log;
    // HTCLIENT by default, so presses reach the procedure as client mouse messages.
    LRESULT hit = HTCLIENT;
};

// Finds the Qt top-level widget behind a native window by its title and returns the first match,
// or nullptr if none has that title.
QWidget* WidgetTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title) return w;
    return nullptr;
}

// Each test gets a shown 200 x 100 window at (50, 60) whose procedure is `proc`.
class NativeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Qt application has to exist before any window is created.
        EnsureGuiApplication();
        hwnd = CreateMessageWindow(&proc);
        window = std::make_unique<NativeWindow>(hwnd);
        window->SetTitle(u"native-test");
        window->SetGeometry({50, 60, 200, 100});
        window->Show();
        widget = WidgetTitled("native-test");
        ASSERT_TRUE(widget);
        // Waits until the window is exposed, so the synthetic input that follows reaches a mapped
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        // Drops the messages caused by creating, sizing and showing the window, so each test sees
        // only its own.
        proc.log.clear();
    }
    void TearDown() override {
        // The wrapper is released before the handle it was built on is destroyed.
        window.reset();
        DestroyWindow(hwnd);
    }
    RecordingProc proc;
    HWND hwnd = nullptr;
    std::unique_ptr<NativeWindow> window;
    QWidget* widget = nullptr;
};
}  // namespace

// For keypad keys the flag picks the numpad codes: Key_5 gives VK_NUMPAD0 + 5 with it and '5'
// without it. Key_Exclam maps to the key that types it, '1', and an unknown key maps to 0.
TEST(InputTest, QtKeysMapToVirtualKeyCodes) {
    const struct {
        int key;
        bool keypad;
        uint32_t vk;
    } cases[] = {
        {Qt::Key_A, false, 'A'},         {Qt::Key_Z, false, 'Z'},          {Qt::Key_5, false, '5'},
        {Qt::Key_5, true, VK_NUMPAD0 + 5}, {Qt::Key_F1, false, VK_F1},     {Qt::Key_F12, false, VK_F1 + 11},
        {Qt::Key_Return, false, VK_RETURN}, {Qt::Key_Enter, true, VK_RETURN}, {Qt::Key_Escape, false, VK_ESCAPE},
        {Qt::Key_Space, false, VK_SPACE}, {Qt::Key_Left, false, VK_LEFT},  {Qt::Key_PageDown, false, VK_NEXT},
        {Qt::Key_Delete, false, VK_DELETE}, {Qt::Key_Control, false, VK_CONTROL}, {Qt::Key_Alt, false, VK_MENU},
        {Qt::Key_Exclam, false, '1'},     {Qt::Key_Plus, false, VK_OEM_PLUS}, {Qt::Key_Plus, true, VK_ADD},
        {Qt::Key_Comma, false, VK_OEM_COMMA}, {Qt::Key_MediaNext, false, VK_MEDIA_NEXT_TRACK},
        {Qt::Key_VolumeUp, false, VK_VOLUME_UP}, {Qt::Key_unknown, false, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromQtKey(c.key, c.keypad), c.vk) << std::hex << c.key;
    // A negative x and a y of 4464 (70000 masked to 15 bits) both survive being packed into the
    // two halves of an lParam.
    EXPECT_EQ(PointFromLParam(MakePointLParam(-3, 70000 & 0x7FFF)), (Point{-3, 70000 & 0x7FFF}));
}

// One press gives three messages in this order: the hit test, the cursor request, then the client
// message.
TEST_F(NativeWindowTest, MousePressBecomesHitTestCursorRequestAndClientMessage) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::ControlModifier, QPoint(12, 34));
    ASSERT_GE(proc.log.size(), 3u);
    EXPECT_EQ(proc.log[0].msg, WM_NCHITTEST);
    // The hit test carries screen coordinates: the window origin (50, 60) plus the local point
    // (12, 34) gives (62, 94).
    EXPECT_EQ(PointFromLParam(proc.log[0].lParam), (Point{50 + 12, 60 + 34}));  // screen point
    EXPECT_EQ(proc.log[1].msg, WM_SETCURSOR);
    // The low word holds the hit-test code and the high word holds the mouse message that caused
    // the request.
    EXPECT_EQ(proc.log[1].lParam, static_cast<LPARAM>(HTCLIENT | (WM_LBUTTONDOWN << 16)));
    EXPECT_EQ(proc.log[2].msg, WM_LBUTTONDOWN);
    // wParam holds the buttons and modifiers that are down, here the left button plus Control.
    EXPECT_EQ(proc.log[2].wParam, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(PointFromLParam(proc.log[2].lParam), (Point{12, 34}));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(15, 30));
    const auto up = proc.Of(WM_LBUTTONUP);
    ASSERT_EQ(up.size(), 1u);
    // After the release no button or modifier is down, so wParam is 0.
    EXPECT_EQ(up[0].wParam, 0u);
    EXPECT_EQ(PointFromLParam(up[0].lParam), (Point{15, 30}));
}

// When the hit test reports the caption, the window system takes the press and the procedure gets
// no WM_LBUTTONDOWN.
TEST_F(NativeWindowTest, PressesOnTheCaptionOrFrameGoToTheWindowSystem) {
    proc.hit = HTCAPTION;
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(proc.Of(WM_LBUTTONDOWN).empty());
    proc.hit = HTBOTTOMRIGHT;
    // (198, 98) is just inside the bottom-right corner of the 200 x 100 window.
    QTest::mouseMove(widget, QPoint(198, 98));
    EXPECT_EQ(window->GetCursor(), CursorShape::SizeNWSE);  // the procedure set no cursor
}

TEST_F(NativeWindowTest, KeysCarryVirtualKeyCodesAndCharacters) {
    QTest::keyClicks(widget, "A");
    const auto down = proc.Of(WM_KEYDOWN);
    ASSERT_FALSE(down.empty());
    // Only the last key-down is checked, and it carries the letter's virtual key. Any earlier
    // key-downs are not checked.
    EXPECT_EQ(down.back().wParam, static_cast<WPARAM>('A'));
    const auto chars = proc.Of(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('A'));
    const auto up = proc.Of(WM_KEYUP);
    ASSERT_FALSE(up.empty());
    // Bit 31 is the transition state, which is set on a key release.
    EXPECT_NE(up.back().lParam & (LPARAM{1} << 31), 0);
    proc.log.clear();
    QTest::keyClick(widget, Qt::Key_X, Qt::AltModifier);
    // Alt itself, then X: both system keys carrying the Alt context bit.
    const auto sys = proc.Of(WM_SYSKEYDOWN);
    ASSERT_EQ(sys.size(), 2u);
    EXPECT_EQ(sys[0].wParam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(sys[1].wParam, static_cast<WPARAM>('X'));
    // Bit 29 is the context code, which is set while Alt is held.
    EXPECT_NE(sys[1].lParam & (LPARAM{1} << 29), 0);
    // An Alt combination produces no character message.
    EXPECT_TRUE(proc.Of(WM_CHAR).empty());
}

TEST_F(NativeWindowTest, SizeSurfaceFlagsAndShape) {
    window->SetGeometry({50, 60, 300, 120});
    const auto sizes = proc.Of(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    // WM_SIZE packs the width and height the way a point is packed, so PointFromLParam reads (300,
    // 120).
    EXPECT_EQ(PointFromLParam(sizes.back().lParam), (Point{300, 120}));
    EXPECT_EQ(window->GetSurface().Width(), 300);
    EXPECT_EQ(window->GetSurface().Height(), 120);
    window->SetFlags(NativeWindow::kTopmost | NativeWindow::kTool);
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->IsVisible());
    window->SetOpacity(128);
    // An opacity of 128 out of 255 is about 0.502.
    EXPECT_NEAR(widget->windowOpacity(), 0.5, 0.01);
    window->SetShape(NativeWindow::Shape::Region);
    window->SetRegion({{0, 0, 10, 10}});
    EXPECT_EQ(widget->mask().boundingRect(), QRect(0, 0, 10, 10));
    // An empty region removes the mask entirely.
    window->SetRegion({});
    EXPECT_TRUE(widget->mask().isEmpty());
    window->Minimize();
    EXPECT_TRUE(window->IsMinimized());
    window->Restore();
    EXPECT_FALSE(window->IsMinimized());
}

TEST_F(NativeWindowTest, PresentedAreasReachTheScreenAndLostOnesAreAskedFor) {
    // Serves the paints still pending from setup, so the check below sees only what Present
    // causes.
    QApplication::processEvents();
    proc.log.clear();
    // Fills the whole surface but presents only the 20 x 20 corner.
    window->GetSurface().Fill({0, 0, 200, 100}, 0xFF00FF00);
    window->Present({0, 0, 20, 20});
    QApplication::processEvents();
    // Presented: on the screen without asking the procedure to paint again.
    EXPECT_TRUE(proc.Of(WM_PAINT).empty());
    const QImage screen = widget->grab(QRect(0, 0, 40, 40)).toImage();
    // (5, 5) lies inside the presented corner, so its colour must already be on screen.
    EXPECT_EQ(screen.pixel(5, 5), 0xFF00FF00u);
    // An area the window system lost is asked for, with its rectangle.
    widget->update(QRect(30, 30, 10, 10));
    // The paint request arrives asynchronously, so Qt events are processed until it appears or
    // 5000 ms pass.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            QApplication::processEvents();
            return !proc.Of(WM_PAINT).empty();
        },
        5000));
    // The move puts the pointer inside the window before the Leave event, which must yield exactly
    // one WM_MOUSELEAVE.
    QTest::mouseMove(widget, QPoint(10, 10));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    EXPECT_EQ(proc.Of(WM_MOUSELEAVE).size(), 1u);
}

// With the Qt pump installed, a blocking wait on our queue has to run Qt's loop and also wake when
// another thread posts.
TEST(QtPumpTest, OurWaitsServeQtEventsAndWakeForPostsFromOtherThreads) {
    InstallQtPump();
    RecordingProc proc;
    HWND hwnd = CreateMessageWindow(&proc);
    bool qtTimerRan = false;
    QTimer::singleShot(10, [&] { qtTimerRan = true; });
    // Nothing of ours is queued: the wait runs Qt's loop until the timer and then the post.
    std::thread poster([&] {
        while (!qtTimerRan) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Posting only after the Qt timer has run shows that GetMessage served Qt events while
        // blocked, then woke for the cross-thread post.
        PostMessage(hwnd, WM_USER + 1, 7, 0);
    });
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg));
    // Joined after GetMessage returns, because the post that ends the wait comes from this thread.
    poster.join();
    EXPECT_TRUE(qtTimerRan);
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 7u);
    // A nested modal loop inside a Qt event handler still gets our messages.
    bool done = false;
    // The zero-delay timer fires inside the WaitUntil below, so the nested loop runs within a Qt
    // event handler.
    QTimer::singleShot(0, [&] {
        // Posted before RunModal starts, so the message is already queued when the inner loop
        // begins.
        PostMessage(hwnd, WM_USER + 2, 0, 0);
        MessageLoop inner;
        struct Quit : IMessageFilter {
            bool* done;
            // Sees the message before it is dispatched. It sets `done`, which ends RunModal, and
            // returns false so dispatch still goes ahead.
            bool PreTranslateMessage(MSG* m) override {
                if (m->message == WM_USER + 2) *done = true;
                return false;
            }
        } filter;
        filter.done = &done;
        inner.AddMessageFilter(&filter);
        inner.RunModal(&done);
    });
    // WaitUntil processes Qt events, which lets the timer and its nested loop run.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return done; }, 5000));
    // Removes the pump so later tests get the default waits.
    SetThreadPump(nullptr);
    DestroyWindow(hwnd);
}

TEST_F(NativeWindowTest, DroppedFilesReachTheProcedureWhichMayRefuse) {
    struct DropProc final : IWindowProc {
        DWORD answer = DROPEFFECT_COPY;
        std::vector<UINT> msgs;
        std::vector<std::u16string> files;
        Point point;
        LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM lParam) override {
            // Only the drag messages are handled; their constants run from WM_LX_DROP up to
            // WM_LX_DRAGENTER.
            if (msg < WM_LX_DROP || msg > WM_LX_DRAGENTER) return 0;
            msgs.push_back(msg);
            auto* notice = reinterpret_cast<DropNotice*>(lParam);
            // Every notice arrives with the effect set to none, so a procedure that writes nothing
            // refuses.
            EXPECT_EQ(*notice->effect, DROPEFFECT_NONE);
            // A leave carries no data or point to record.
            if (msg == WM_LX_DRAGLEAVE) return 0;
            EXPECT_TRUE(notice->data->HasFormat(CF_HDROP));
            files = notice->data->GetFiles();
            point = notice->point;
            *notice->effect = answer;
            return 0;
        }
    } drop;
    HWND h = CreateMessageWindow(&drop);
    NativeWindow target(h);
    target.SetTitle(u"drop-target");
    target.SetGeometry({300, 60, 200, 100});
    target.SetAcceptDrop(true);
    target.Show();
    QWidget* w = WidgetTitled("drop-target");
    ASSERT_TRUE(w);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/music/a b.mp3"), QUrl("http://example.org/x.mp3"),
                  QUrl::fromLocalFile(QString::fromUtf8("/music/电台.wma"))});
    enum class End { Refused, Left, Dropped };
    for (End end : {End::Refused, End::Left, End::Dropped}) {
        // A refusal comes from the procedure writing DROPEFFECT_NONE; the other two runs accept
        // with a copy.
        const DWORD answer = end == End::Refused ? DROPEFFECT_NONE : DROPEFFECT_COPY;
        drop.answer = answer;
        drop.msgs.clear();
        QDragEnterEvent enter(QPoint(20, 30), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        // Whether Qt accepts the enter event follows the effect the procedure wrote back.
        EXPECT_EQ(enter.isAccepted(), answer != DROPEFFECT_NONE);  // refused: the refusing cursor
        // Only the two local paths arrive, decoded from UTF-8, with the space and non-ASCII name
        // kept.
        EXPECT_EQ(drop.files, (std::vector<std::u16string>{u"/music/a b.mp3", u"/music/电台.wma"}));
        EXPECT_EQ(drop.point.x, 20);
        EXPECT_EQ(drop.point.y, 30);
        if (end == End::Refused) {
            // A refused enter ends the drag, so nothing follows it.
            EXPECT_EQ(drop.msgs, (std::vector<UINT>{WM_LX_DRAGENTER}));
            continue;
        }
        if (end == End::Left) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(w, &leave);
            EXPECT_EQ(drop.msgs, (std::vector<UINT>{WM_LX_DRAGENTER, WM_LX_DRAGLEAVE}));
            continue;
        }
        QDragMoveEvent move(QPoint(25, 35), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent dropped(QPointF(26, 36), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        // The copy effect the procedure wrote becomes Qt::CopyAction.
        EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
        EXPECT_EQ(drop.msgs, (std::vector<UINT>{WM_LX_DRAGENTER, WM_LX_DRAGOVER, WM_LX_DROP}));
        EXPECT_EQ(drop.point.x, 26);
    }
    DestroyWindow(h);
}
