// Without a tray (offscreen, or GNOME without an extension) the caller is told so, and the icon
// rectangle falls back to the corner of the work area.
#include "platform/gui/TrayIcon.h"

#include <gtest/gtest.h>

#include "platform/gui/Desktop.h"
#include "platform/gui/GuiApplication.h"

TEST(TrayIconTest, NoTrayIsReportedAndTheRectangleFallsBack) {
    EnsureGuiApplication();
    ASSERT_FALSE(IsTrayAvailable());
    struct Null final : IWindowProc {
        LRESULT WindowProc(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    } proc;
    HWND h = CreateMessageWindow(&proc);
    NotifyIconData d;
    d.hwnd = h;
    d.id = 3;
    d.flags = NIF_MESSAGE | NIF_TIP;
    d.callback_message = 6025;
    d.tip = u"洛新收音机";
    EXPECT_FALSE(ShellNotifyIcon(NIM_ADD, d));
    EXPECT_FALSE(ShellNotifyIcon(NIM_MODIFY, d));
    EXPECT_FALSE(ShellNotifyIcon(NIM_DELETE, d));
    Rect r;
    EXPECT_FALSE(FindTrayIconRect(h, 3, &r));
    const Rect work = GetWorkArea({0, 0});
    EXPECT_EQ(r.x + r.width, work.x + work.width);
    EXPECT_EQ(r.y + r.height, work.y + work.height);
    EXPECT_EQ(r.width, 56);
    EXPECT_EQ(r.height, 20);
    DestroyWindow(h);
}
