// The real player on a private X server: its window "洛新收音机" is mapped at the skin's size and
// shows the skin; SIGTERM ends it the orderly way with the configuration saved.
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
    const std::string shot = testsupport::TempRoot() + "/x11-window.png";
    x.Run("import -window " + id + " " + shot);
    const std::string bytes = testsupport::ReadFile(shot);
    const std::unique_ptr<Bitmap> picture = Bitmap::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(picture) << "no screenshot";
    ASSERT_EQ(picture->Width(), 320);
    uint32_t lightest = 0, darkest = 0xFFFFFFFF;
    for (int y = 0; y < picture->Height(); y += 4) {
        for (int x0 = 0; x0 < picture->Width(); x0 += 4) {
            const uint32_t p = picture->Pixel(x0, y) & 0xFFFFFF;
            const uint32_t sum = (p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF);
            lightest = std::max(lightest, sum);
            darkest = std::min(darkest, sum);
        }
    }
    EXPECT_GT(lightest, 600u);
    EXPECT_LT(darkest, 450u);

    player.Kill(SIGTERM);
    ASSERT_TRUE(player.WaitExit()) << player.Output();
    EXPECT_EQ(player.ExitCode(), 0);
    CppSQLite3DB db;
    db.Open(Utf8ToUtf16(appdata + "/LoxanRadio/LXRadio.db"));
    EXPECT_EQ(db.QueryScalar(u"select count(*) from config;"), 43);
}
