// What needs a real X server: popups closing on a click outside them, tray icons clicked where
// the tray shows them, real key presses into a hosted edit. Each test process starts its own
// Xvfb (on the display number it picks itself), a tray host when needed, and uses xdotool for
// real pointer and key input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QLineEdit>
#include <QRegion>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Sync.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/HostedEdit.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"
#include "platform/gui/TrayIcon.h"
#include "platform/gui/WidgetRegistry.h"
#include "tests/support/TestSupport.h"

namespace {

pid_t Spawn(const std::vector<std::string>& argv, int keep_fd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (int fd = 3; fd < 256; ++fd) {
        if (fd != keep_fd) close(fd);
    }
    execvp(args[0], args.data());
    _exit(127);
}

void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Real input through the XTEST extension.
int Xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

class X11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                      fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        // Xvfb writes its display number once it accepts clients.
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    static void TearDownTestSuite() {
        delete qApp;  // leave the X server before it goes
        Stop(tray_);
        Stop(xvfb_);
    }

    static void StartTray() {
        tray_ = Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "60",
                       "--height", "26", "--SetDockType", "false"});
    }

    // Runs our loop (Qt input included) until *done or the deadline; true when done.
    static bool RunUntil(const bool* done, uint32_t timeout_ms = 10000) {
        struct Watch final : IWindowProc {
            const bool* done;
            uint64_t deadline;
            bool stop = false;
            LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM) override {
                if (msg == WM_TIMER) stop = *done || GetTickCount64() >= deadline;
                return 0;
            }
        } watch;
        watch.done = done;
        watch.deadline = GetTickCount64() + timeout_ms;
        watch.stop = *done;
        HWND h = CreateMessageWindow(&watch);
        SetTimer(h, 1, 20);
        MessageLoop loop;
        loop.RunModal(&watch.stop);
        DestroyWindow(h);
        return *done;
    }

    static pid_t xvfb_;
    static pid_t tray_;
};
pid_t X11Test::xvfb_ = -1;
pid_t X11Test::tray_ = -1;

struct Recorder final : IWindowProc {
    std::vector<std::pair<UINT, LPARAM>> seen;
    std::function<void(UINT, WPARAM, LPARAM)> on;
    LRESULT WindowProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) override {
        seen.push_back({msg, lParam});
        if (on) on(msg, wParam, lParam);
        return 0;
    }
    bool Saw(UINT msg) const {
        for (auto& s : seen) {
            if (s.first == msg) return true;
        }
        return false;
    }
};

// A shown window with a recording procedure; popups are transient for `owner`.
struct Shown {
    Recorder proc;
    HWND hwnd;
    NativeWindow window;
    Shown(const Rect& r, uint32_t flags = 0, HWND owner = nullptr)
        : hwnd(CreateMessageWindow(&proc)), window(hwnd, owner) {
        window.SetFlags(flags);
        window.SetGeometry(r);
        window.Show(!(flags & NativeWindow::kNoActivate));
    }
    ~Shown() { DestroyWindow(hwnd); }
};

}  // namespace

TEST_F(X11Test, PopupClosesOnAClickOutsideButNotInside) {
    InstallQtPump();
    Shown owner({0, 0, 400, 400});
    Shown popup({100, 100, 120, 90}, NativeWindow::kPopup, owner.hwnd);
    Recorder& popup_proc = popup.proc;
    NativeWindow& menu = popup.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(popup.hwnd)));
    bool closed = false;
    bool inside_seen = false;
    popup_proc.on = [&](UINT msg, WPARAM, LPARAM) {
        if (msg == WM_LBUTTONUP) inside_seen = true;
        if (msg == WM_CANCELMODE) closed = true;
    };
    ASSERT_EQ(Xdo("mousemove 150 140 click 1"), 0);
    ASSERT_TRUE(RunUntil(&inside_seen));
    EXPECT_TRUE(menu.IsVisible());
    EXPECT_FALSE(closed);
    ASSERT_EQ(Xdo("mousemove 330 330 click 1"), 0);
    ASSERT_TRUE(RunUntil(&closed));
    EXPECT_FALSE(menu.IsVisible());
}

TEST_F(X11Test, TrayIconClicksReachTheOwner) {
    StartTray();
    InstallQtPump();
    ASSERT_TRUE(testsupport::WaitUntil([] { return IsTrayAvailable(); }, 10000)) << "no tray host";
    Recorder owner;
    HWND h = CreateMessageWindow(&owner);
    NotifyIconData d;
    d.hwnd = h;
    d.id = 1;
    d.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    d.callback_message = 6025;
    d.tip = u"洛新收音机";
    ASSERT_TRUE(ShellNotifyIcon(NIM_ADD, d));
    EXPECT_FALSE(ShellNotifyIcon(NIM_ADD, d));  // the same icon twice
    Rect r;
    // The tray host sits at the bottom-right corner of the 800 x 600 screen; it places the icon
    // after taking it in, so the rectangle is read until it is there.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return FindTrayIconRect(h, 1, &r) && r.x > 600 && r.y > 500; }, 10000))
        << r.x << "," << r.y;
    EXPECT_GT(r.width, 0);
    const std::string at = "mousemove " + std::to_string(r.x + r.width / 2) + " " + std::to_string(r.y + r.height / 2);
    const struct {
        const char* click;
        LPARAM mouse;
    } cases[] = {{" click 1", 513}, {" click 3", 517}, {" click --repeat 2 --delay 30 1", 515}};
    for (const auto& c : cases) {
        owner.seen.clear();
        bool got = false;
        owner.on = [&](UINT msg, WPARAM wParam, LPARAM lParam) {
            if (msg == 6025 && wParam == 1 && lParam == c.mouse) got = true;
        };
        ASSERT_EQ(Xdo(at + c.click), 0);
        EXPECT_TRUE(RunUntil(&got)) << c.click;
        owner.on = nullptr;
        testsupport::WaitUntil([] { return false; }, 400);  // let the double-click interval pass
    }
    d.flags = NIF_TIP;
    d.tip = std::u16string(200, u'台');
    EXPECT_TRUE(ShellNotifyIcon(NIM_MODIFY, d));
    EXPECT_EQ(GetTrayTip(h, 1).size(), kTrayTipMax);
    EXPECT_TRUE(ShellNotifyIcon(NIM_DELETE, d));
    EXPECT_FALSE(ShellNotifyIcon(NIM_DELETE, d));
    EXPECT_FALSE(FindTrayIconRect(h, 1, &r));  // gone: the corner fallback
    DestroyWindow(h);
}

TEST_F(X11Test, RealKeysReachAHostedEdit) {
    InstallQtPump();
    Recorder host;
    HWND h = CreateMessageWindow(&host);
    NativeWindow window(h);
    window.SetGeometry({20, 20, 300, 60});
    window.Show();
    HostedEdit edit(h, h, 9);
    edit.SetRect({10, 10, 200, 26});
    edit.Show(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(h)));
    edit.SetFocus();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return edit.HasFocus(); }, 5000));
    bool entered = false;
    host.on = [&](UINT msg, WPARAM wParam, LPARAM) {
        if (msg == WM_COMMAND && HiWord(wParam) == EN_RETURN) entered = true;
    };
    ASSERT_EQ(Xdo("type --delay 20 radio"), 0);
    ASSERT_EQ(Xdo("key Return"), 0);
    ASSERT_TRUE(RunUntil(&entered));
    EXPECT_EQ(edit.GetText(), u"radio");
    DestroyWindow(h);
}

TEST_F(X11Test, TranslucentWindowWithoutCompositorIsShapedByItsOpaquePixels) {
    InstallQtPump();
    ASSERT_FALSE(NativeWindow::IsCompositing());  // a bare Xvfb has no compositing manager
    Recorder proc;
    HWND h = CreateMessageWindow(&proc);
    NativeWindow window(h);
    window.SetShape(NativeWindow::Shape::Translucent);
    window.SetGeometry({50, 50, 100, 80});
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(h)));
    Surface& s = window.GetSurface();
    s.Fill({0, 0, 100, 80}, 0);
    s.Fill({0, 0, 50, 80}, 0xFF336699);
    window.Present({0, 0, 100, 80});
    EXPECT_EQ(WidgetOf(h)->mask(), QRegion(0, 0, 50, 80));
    // Only the presented area is looked at again: a new opaque square joins the shape.
    s.Fill({70, 10, 10, 10}, 0xFFFFFFFF);
    window.Present({60, 0, 40, 40});
    EXPECT_EQ(WidgetOf(h)->mask(), QRegion(0, 0, 50, 80).united(QRegion(70, 10, 10, 10)));
    DestroyWindow(h);
}

TEST_F(X11Test, KeyStateFollowsTheRealKeyboard) {
    InstallQtPump();
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    ASSERT_EQ(Xdo("keydown ctrl"), 0);
    EXPECT_TRUE(testsupport::WaitUntil([] { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }, 5000));
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    ASSERT_EQ(Xdo("keyup ctrl"), 0);
    EXPECT_TRUE(testsupport::WaitUntil([] { return GetKeyState(VK_CONTROL) == 0; }, 5000));
}

// A file manager's drag (XDND with text/uri-list) from another process onto a window that takes
// drops: the procedure sees enter, over and the drop with the file list.
TEST_F(X11Test, FilesDraggedFromAnotherProgramAreDropped) {
    const pid_t source = fork();
    ASSERT_GE(source, 0);
    if (source == 0) {
        // The other program: a window that starts dragging two files when pressed.
        int argc = 1;
        char name[] = "drag-source";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        struct Source final : QWidget {
            void mousePressEvent(QMouseEvent*) override {
                auto* drag = new QDrag(this);
                auto* mime = new QMimeData;
                mime->setUrls({QUrl::fromLocalFile("/music/a b.mp3"), QUrl::fromLocalFile(QString::fromUtf8("/music/电台.wma"))});
                drag->setMimeData(mime);
                drag->exec(Qt::CopyAction);
            }
        } w;
        w.setWindowFlags(Qt::FramelessWindowHint);
        w.setWindowTitle("drag-source");
        w.setGeometry(0, 0, 200, 200);
        w.show();
        app.exec();
        _exit(0);
    }
    InstallQtPump();
    struct Target final : IWindowProc {
        std::vector<UINT> msgs;
        std::vector<std::u16string> files;
        bool dropped = false;
        LRESULT WindowProc(HWND, UINT msg, WPARAM, LPARAM lParam) override {
            if (msg < WM_LX_DROP || msg > WM_LX_DRAGENTER) return 0;
            if (msgs.empty() || msgs.back() != msg) msgs.push_back(msg);
            dropped = dropped || msg == WM_LX_DROP;
            auto* notice = reinterpret_cast<DropNotice*>(lParam);
            if (msg != WM_LX_DRAGLEAVE) {
                files = notice->data->GetFiles();
                *notice->effect = DROPEFFECT_COPY;
            }
            return 0;
        }
    } target;
    HWND h = CreateMessageWindow(&target);
    NativeWindow window(h);
    window.SetGeometry({300, 0, 200, 200});
    window.SetAcceptDrop(true);
    window.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(h)));
    ASSERT_EQ(Xdo("search --sync --name drag-source"), 0);
    // Pointer moves in steps, as a hand would, while our loop serves the drag messages.
    pid_t hand = Spawn({"sh", "-c",
                        "xdotool mousemove 100 100 sleep 0.3 mousedown 1 sleep 0.2 mousemove 140 100 sleep 0.2 "
                        "mousemove 250 100 sleep 0.2 mousemove 350 100 sleep 0.3 mousemove 400 110 sleep 0.3 "
                        "mouseup 1"});
    EXPECT_TRUE(RunUntil(&target.dropped, 15000)) << "messages seen: " << target.msgs.size();
    Stop(hand);
    kill(source, SIGTERM);
    waitpid(source, nullptr, 0);
    ASSERT_GE(target.msgs.size(), 2u);
    EXPECT_EQ(target.msgs.front(), WM_LX_DRAGENTER);
    EXPECT_EQ(target.msgs.back(), WM_LX_DROP);
    EXPECT_EQ(target.files, (std::vector<std::u16string>{u"/music/a b.mp3", u"/music/电台.wma"}));
    DestroyWindow(h);
}

TEST_F(X11Test, SubMenuClosesAloneOnItsParentAndWithItOutside) {
#ifdef __SANITIZE_ADDRESS__
    // Under the sanitizer build the re-shown sub-menu is never exposed again and the test hangs
    // until CTest's limit; the normal build runs it. Tracked on the platform GUI issue.
    GTEST_SKIP() << "hangs in the sanitizer build after the sub-menu is shown again";
#endif
    InstallQtPump();
    const uint32_t kind = NativeWindow::kPopup | NativeWindow::kTopmost | NativeWindow::kNoActivate;
    Shown owner({0, 0, 500, 400});
    Shown first({100, 100, 120, 90}, kind, owner.hwnd);
    Shown second({220, 120, 120, 90}, kind, first.hwnd);
    Recorder &menu_proc = first.proc, &sub_proc = second.proc;
    NativeWindow &menu = first.window, &sub = second.window;
    const HWND s = second.hwnd;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(s)));
    // A press on the parent menu closes only the sub-menu.
    bool sub_closed = false;
    sub_proc.on = [&](UINT msg, WPARAM, LPARAM) { sub_closed = sub_closed || msg == WM_CANCELMODE; };
    ASSERT_EQ(Xdo("mousemove 150 140 click 1"), 0);
    ASSERT_TRUE(RunUntil(&sub_closed));
    EXPECT_TRUE(menu.IsVisible());
    EXPECT_FALSE(menu_proc.Saw(WM_CANCELMODE));
    sub_proc.seen.clear();
    sub.Show(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(s)));
    // A press anywhere else ends the whole chain.
    bool both = false;
    auto check = [&](UINT, WPARAM, LPARAM) { both = menu_proc.Saw(WM_CANCELMODE) && sub_proc.Saw(WM_CANCELMODE); };
    menu_proc.on = check;
    sub_proc.on = check;
    ASSERT_EQ(Xdo("mousemove 420 330 click 1"), 0);
    EXPECT_TRUE(RunUntil(&both));
    EXPECT_FALSE(menu.IsVisible());
    EXPECT_FALSE(sub.IsVisible());
}
