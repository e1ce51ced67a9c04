// Popup menus on a real X server (a private Xvfb started by the test, real input through
// xdotool): a click on an item chooses it, a click outside closes the menu without a command,
// and keys typed into the owner window move through the menu.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "directui/PopMenu.h"
#include "directui/SkinLoader.h"
#include "platform/gui/GuiApplication.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"
#include "tests/directui/ControlsTestSupport.h"

using controlstest::RecordingHost;

namespace {

pid_t g_xvfb = -1;

int Xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

// Runs an action from inside the running loop after `delay_ms` (time for the window to map).
class Later : public IWindowProc {
public:
    Later(uint32_t delay_ms, std::function<void()> action) : action_(std::move(action)), hwnd_(CreateMessageWindow(this)) {
        ::SetTimer(hwnd_, 1, delay_ms);
    }
    ~Later() { DestroyWindow(hwnd_); }
    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM) override {
        if (msg != WM_TIMER) return 0;
        ::KillTimer(hwnd, 1);
        action_();
        return 0;
    }

private:
    std::function<void()> action_;
    HWND hwnd_;
};

class MenuX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        g_xvfb = fork();
        if (g_xvfb == 0) {
            for (int fd = 3; fd < 256; ++fd) {
                if (fd != fds[1]) close(fd);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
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
        EnsureGuiApplication();
        InstallQtPump();
    }
    static void TearDownTestSuite() {
        if (g_xvfb > 0) {
            kill(g_xvfb, SIGTERM);
            waitpid(g_xvfb, nullptr, 0);
        }
    }
    void SetUp() override {
        ASSERT_TRUE(owner.CreateHostWindow(nullptr, {0, 0, 400, 300}));
        owner.GetNativeWindow()->Show(true);
        menu.AppendItem(101, u"播放");
        menu.AppendSeparator();
        menu.AppendItem(102, u"删除");
        menu.AppendItem(103, u"静音");
        menu.EnableItem(102, false);
    }
    // The menu's own items in screen coordinates.
    Point ItemCentre(int index) {
        const Rect item = menu.Menu().Items()[index].rect;
        const Rect at = menu.Placement();
        return {at.x + item.x + item.width / 2, at.y + item.y + item.height / 2};
    }
    RecordingHost owner;
    CDirectUIPopMenu menu;
    CSkinLoader loader;
    // Never hang: a menu still open after 8 s is closed.
    Later guard{8000, [this] {
                    if (menu.IsOpen()) PostMessage(menu.GetHwnd(), WM_CANCELMODE, 0, 0);
                }};
};

}  // namespace

TEST_F(MenuX11Test, AClickOnAnItemChoosesItAndAClickOutsideChoosesNothing) {
    Later click(400, [this] {
        const Point p = ItemCentre(3);
        Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    });
    EXPECT_EQ(menu.TrackPopup(50, 50, 0, &owner, &loader), 103);
    EXPECT_EQ(owner.Codes(DUI_COMMAND), std::vector<int32_t>{1});
    // A click on the disabled item does nothing; then one outside the menu closes it.
    Later disabled(400, [this] {
        const Point p = ItemCentre(2);
        Xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    });
    Later outside(900, [] { Xdo("mousemove 380 280 click 1"); });
    EXPECT_EQ(menu.TrackPopup(50, 50, 0, &owner, &loader), 0);
    EXPECT_EQ(owner.Codes(DUI_COMMAND).size(), 1u);
}

TEST_F(MenuX11Test, KeysTypedIntoTheOwnerMoveThroughTheMenu) {
    Later keys(400, [] { Xdo("key Down Down Return"); });
    EXPECT_EQ(menu.TrackPopup(50, 50, CDirectUIPopMenu::kReturnCommand, &owner, &loader), 103);
    Later escape(400, [] { Xdo("key Down Escape"); });
    EXPECT_EQ(menu.TrackPopup(50, 50, 0, &owner, &loader), 0);
    EXPECT_TRUE(owner.Codes(DUI_COMMAND).empty());
}
