// The real player on a private X server: its window "洛新收音机" is mapped at the skin's size and
// shows the skin; SIGTERM, and "退出" chosen from the main menu with real clicks and keys, end it
// the orderly way with the configuration saved.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/gfx/Bitmap.h"
#include "storage/CppSQLite3DB.h"
#include "platform/Text.h"
#include "tests/app/ChildProcess.h"
#include "tests/app/XServer.h"
#include "tests/support/TestSupport.h"

namespace {

// The window id of the first mapped window titled "洛新收音机", or "" after the time-out.
std::string WaitForWindow(const XServer& x) {
    std::string id;
    testsupport::WaitUntil(
        [&] {
            id = x.Run("xdotool search --onlyvisible --name '^洛新收音机$' 2>/dev/null | head -n1");
            while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
            return !id.empty();
        },
        20000);
    return id;
}

}  // namespace

TEST(MainWindowX11, ShowsTheSkinnedWindowAndSavesOnSigterm) {
    XServer x;
    ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
    const std::string appdata = testsupport::TempRoot() + "/x11";
    ChildProcess player;
    ASSERT_TRUE(player.Start("loxanradio", {}, {"DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb", "APPDATA=" + appdata}));
    const std::string id = WaitForWindow(x);
    ASSERT_FALSE(id.empty()) << player.Output();
    ASSERT_TRUE(player.WaitForOutput("MainDlg: first frame painted")) << player.Output();

    const std::string geometry = x.Run("xdotool getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Geometry: 320x640"), std::string::npos) << geometry;

    // What is on the screen is the skin, not an empty window: the picture has light and dark parts.
    // The X server shows the painted frame a moment after it was painted.
    const std::string shot = testsupport::TempRoot() + "/x11-window.png";
    uint32_t lightest = 0, darkest = 0xFFFFFFFF;
    int width = 0;
    testsupport::WaitUntil(
        [&] {
            x.Run("import -window " + id + " " + shot);
            const std::string bytes = testsupport::ReadFile(shot);
            const std::unique_ptr<Bitmap> picture = Bitmap::Decode(bytes.data(), bytes.size());
            if (!picture) return false;
            width = picture->Width();
            lightest = 0;
            darkest = 0xFFFFFFFF;
            for (int y = 0; y < picture->Height(); y += 4) {
                for (int x0 = 0; x0 < picture->Width(); x0 += 4) {
                    const uint32_t p = picture->Pixel(x0, y) & 0xFFFFFF;
                    const uint32_t sum = (p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF);
                    lightest = std::max(lightest, sum);
                    darkest = std::min(darkest, sum);
                }
            }
            return lightest > 600 && darkest < 450;
        },
        10000);
    EXPECT_EQ(width, 320);
    EXPECT_GT(lightest, 600u);
    EXPECT_LT(darkest, 450u);

    player.Kill(SIGTERM);
    ASSERT_TRUE(player.WaitExit()) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0);
    CppSQLite3DB db;
    db.Open(Utf8ToUtf16(appdata + "/LoxanRadio/LXRadio.db"));
    EXPECT_EQ(db.QueryScalar(u"select count(*) from config;"), 43);
}

TEST(MainWindowX11, ExitFromTheMainMenuSavesTheConfiguration) {
    XServer x;
    ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
    const std::string appdata = testsupport::TempRoot() + "/x11-menu";
    ChildProcess player;
    ASSERT_TRUE(player.Start("loxanradio", {}, {"DISPLAY=" + x.Display(), "QT_QPA_PLATFORM=xcb", "APPDATA=" + appdata}));
    const std::string id = WaitForWindow(x);
    ASSERT_FALSE(id.empty()) << player.Output();
    ASSERT_TRUE(player.WaitForOutput("MainDlg: first frame painted")) << player.Output();
    ASSERT_TRUE(player.WaitForOutput("MainDlg: late initialisation")) << player.Output();
    // The logo button (22, 19 in the window) opens the main menu; Up reaches its last item, "退出".
    x.Run("eval $(xdotool getwindowgeometry --shell " + id + "); xdotool mousemove $((X + 22)) $((Y + 19)) click 1; "
          "sleep 0.7; xdotool key Up; sleep 0.3; xdotool key Return");
    ASSERT_TRUE(player.WaitExit()) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0);
    EXPECT_EQ(player.Count("MainDlg: exit"), 1u) << player.Output();
    CppSQLite3DB db;
    db.Open(Utf8ToUtf16(appdata + "/LoxanRadio/LXRadio.db"));
    EXPECT_EQ(db.QueryScalar(u"select count(*) from config;"), 43);
}
