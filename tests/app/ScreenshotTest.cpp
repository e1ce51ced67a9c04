// `loxanradio --screenshot` against reference pictures (fresh user data: the bundled catalogue),
// with a tolerance for anti-aliasing; and its refusals. To accept a new look on purpose, make the
// references again with the same commands: loxanradio --screenshot tests/app/data/main-window-default.png
// and ... --tab 1 --skin dark.zip tests/app/data/main-window-dark-tab1.png (from an empty APPDATA).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gfx/Bitmap.h"
#include "tests/app/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

std::unique_ptr<Bitmap> Load(const std::string& path) {
    const std::string bytes = testsupport::ReadFile(path);
    return Bitmap::Decode(bytes.data(), bytes.size());
}

// Share of pixels whose channels all lie within `tolerance` of the reference.
double Matching(const Bitmap& a, const Bitmap& b, int tolerance) {
    int same = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
            bool near = true;
            for (int s = 0; s < 32; s += 8) near &= std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)) <= tolerance;
            same += near;
        }
    }
    return static_cast<double>(same) / (a.Width() * a.Height());
}

}  // namespace

TEST(Screenshot, MatchesTheReferencePictures) {
    struct Case {
        std::vector<std::string> options;
        const char* reference;
    } cases[] = {
        {{}, "main-window-default.png"},
        {{"--tab", "1", "--skin", "dark.zip"}, "main-window-dark-tab1.png"},
    };
    for (const Case& c : cases) {
        const std::string out = testsupport::TempRoot() + "/" + c.reference;
        std::vector<std::string> args{"--screenshot", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ChildProcess p;
        ASSERT_TRUE(p.Start("loxanradio", args, {"APPDATA=" + testsupport::MakeTempDir("shot")}));
        ASSERT_TRUE(p.WaitExit()) << p.Output();
        ASSERT_EQ(p.ExitCode(), 0) << p.Output();
        const auto got = Load(out);
        const auto want = Load(testsupport::SourceDir() + "/tests/app/data/" + c.reference);
        ASSERT_TRUE(got && want) << c.reference;
        ASSERT_EQ(got->Width(), want->Width());
        ASSERT_EQ(got->Height(), want->Height());
        EXPECT_GT(Matching(*got, *want, 24), 0.98) << c.reference;
    }
}

TEST(Screenshot, RefusesBadArguments) {
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"--screenshot"}, 2},
        {{"--screenshot", "a.png", "--tab", "3"}, 2},
        {{"--screenshot", "a.png", "--bogus"}, 2},
        {{"--screenshot", "a.png", "--skin", "no-such-skin.zip"}, 1},
        {{"--screenshot", "/nonexistent-folder/a.png"}, 1},
    };
    for (const Case& c : cases) {
        ChildProcess p;
        ASSERT_TRUE(p.Start("loxanradio", c.args, {"APPDATA=" + testsupport::MakeTempDir("shot-bad")}));
        ASSERT_TRUE(p.WaitExit()) << p.Output();
        EXPECT_EQ(p.ExitCode(), c.code) << p.Output();
    }
}
