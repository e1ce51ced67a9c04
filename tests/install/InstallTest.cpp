// The install layout: this build installed with DESTDIR into a temporary folder must give every
// file in its standard place, and the installed player must find its engine, skins and bundled
// catalogue from its own path. Also the lookup rules of ResourceFolderOf/EngineFolderOf.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/support/TestSupport.h"

namespace {

struct RunResult {
    int code = -1;
    std::string output;  // stdout and stderr
};

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs `command` through the shell with stderr folded into the output.
RunResult Shell(const std::string& command) {
    RunResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) r.output.append(buf, n);
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool HasProgram(const std::string& name) { return Shell("command -v " + Quote(name)).code == 0; }

bool Exists(const std::string& path) { return PathExists(Utf8ToUtf16(path)); }

// A silent 16-bit mono WAV of `frames` samples at 8000 Hz.
std::string SilentWav(uint32_t frames) {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const uint32_t bytes = frames * 2;
    return "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) +
           u16(16) + "data" + u32(bytes) + std::string(bytes, '\0');
}

class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override {
        destdir_ = testsupport::MakeTempDir("destdir");
        const RunResult r = Shell("DESTDIR=" + Quote(destdir_) + " " + Quote(LX_CMAKE_COMMAND) + " --install " +
                                Quote(LX_BUILD_DIR) + " --prefix /usr");
        ASSERT_EQ(r.code, 0) << r.output;
        prefix_ = destdir_ + "/usr";
    }

    // The installed player with the test's private APPDATA/HOME/XDG_* and no sound device.
    RunResult Player(const std::string& args, const std::string& env = {}) const {
        return Shell("env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy " + env + " " +
                   Quote(prefix_ + "/bin/loxanradio") + " " + args);
    }

    std::string destdir_;
    std::string prefix_;
};

TEST_F(InstalledTree, EveryFileIsInItsStandardPlace) {
    std::vector<std::string> files = {
        "bin/loxanradio",
        "bin/lxplay",
        "lib/loxanradio/libLXPlayer.so",
        "share/loxanradio/skin/default.zip",
        "share/loxanradio/skin/dark.zip",
        "share/loxanradio/data/radio_resource.zip",
        "share/applications/loxanradio.desktop",
        "share/metainfo/io.github.loxanradio.LoxanRadio.metainfo.xml",
        "share/man/man1/loxanradio.1",
        "share/icons/hicolor/scalable/apps/loxanradio.svg",
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string s = std::to_string(size);
        files.push_back("share/icons/hicolor/" + s + "x" + s + "/apps/loxanradio.png");
    }
    for (const std::string& f : files) EXPECT_TRUE(Exists(prefix_ + "/" + f)) << f;
    // The engine lives only in its private folder, never beside the programs or in the search path.
    for (const char* f : {"bin/libLXPlayer.so", "lib/libLXPlayer.so", "bin/skin", "bin/data"})
        EXPECT_FALSE(Exists(prefix_ + "/" + f)) << f;
}

TEST_F(InstalledTree, ProgramsRunFromThePrefix) {
    const RunResult version = Player("--version");
    EXPECT_EQ(version.code, 0) << version.output;
    EXPECT_EQ(version.output.rfind("loxanradio ", 0), 0u) << version.output;

    // lxplay links the engine: it starts only when its run path leads to lib/loxanradio.
    const RunResult lxplay = Shell(Quote(prefix_ + "/bin/lxplay") + " --help");
    EXPECT_NE(lxplay.output.find("usage: lxplay"), std::string::npos) << lxplay.output;
    EXPECT_EQ(lxplay.output.find("error while loading shared libraries"), std::string::npos) << lxplay.output;
}

TEST_F(InstalledTree, InstalledSkinLoads) {
    const RunResult r = Player("--check-skin " + Quote(prefix_ + "/share/loxanradio/skin/default.zip"));
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("\"loaded\": true"), std::string::npos) << r.output;
}

// The main window as at start: its skin comes from share/loxanradio/skin (the configured one, and
// one named with --skin).
TEST_F(InstalledTree, MainWindowLoadsTheInstalledSkins) {
    const std::string out = testsupport::MakeTempDir("shots");
    const RunResult plain = Player("--screenshot " + Quote(out + "/default.png"), "LOXANRADIO_TRACE=1");
    EXPECT_EQ(plain.code, 0) << plain.output;
    EXPECT_EQ(plain.output.find("no skin could be loaded"), std::string::npos) << plain.output;
    EXPECT_TRUE(Exists(out + "/default.png"));
    const RunResult dark = Player("--screenshot " + Quote(out + "/dark.png") + " --skin dark.zip");
    EXPECT_EQ(dark.code, 0) << dark.output;
    EXPECT_TRUE(Exists(out + "/dark.png"));
}

TEST_F(InstalledTree, PlayerFindsItsEngineFromItsOwnPath) {
    const std::string wav = testsupport::MakeTempDir("media") + "/silence.wav";
    testsupport::WriteFile(wav, SilentWav(1600));
    // Nothing else leads to the engine: no LD_LIBRARY_PATH, no run path, no companion install.
    const RunResult r = Player("--play " + Quote(wav) + " --null-audio --seconds 10");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("could not be loaded"), std::string::npos) << r.output;
}

TEST_F(InstalledTree, FirstStartImportsTheInstalledCatalogue) {
    const RunResult r = Player("--print-catalogue");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("\"url\""), std::string::npos) << r.output;
}

// Which folder holds skin/ and data/, and where the engine of an installed tree is.
TEST(ResourceFolder, FollowsTheLayoutAroundTheProgram) {
    const std::string root = testsupport::MakeTempDir("layouts");
    struct Case {
        const char* name;
        std::vector<std::string> folders;  // made under root/<name>
        std::string program;               // the program's folder, under root/<name>
        std::string expected;              // the resource folder, under root/<name>
    };
    const Case cases[] = {
        {"build", {"bin/skin", "bin/data"}, "bin", "bin"},
        {"build_data_only", {"bin/data"}, "bin", "bin"},
        {"installed", {"bin", "share/loxanradio/skin"}, "bin", "share/loxanradio"},
        {"installed_trailing", {"bin", "share/loxanradio"}, "bin/", "share/loxanradio"},
        {"beside_wins", {"bin/skin", "share/loxanradio"}, "bin", "bin"},
        {"neither", {"bin"}, "bin", "bin"},
    };
    for (const Case& c : cases) {
        const std::string base = root + "/" + c.name;
        for (const std::string& f : c.folders) ASSERT_TRUE(EnsureDirectory(Utf8ToUtf16(base + "/" + f)));
        EXPECT_EQ(Utf16ToUtf8(ResourceFolderOf(Utf8ToUtf16(base + "/" + c.program))), base + "/" + c.expected)
            << c.name;
        EXPECT_EQ(Utf16ToUtf8(EngineFolderOf(Utf8ToUtf16(base + "/" + c.program))), base + "/lib/loxanradio")
            << c.name;
    }
}

// The desktop's own validators accept the desktop file and the AppStream metainfo.
TEST(DesktopData, ValidatorsAccept) {
    const std::string dir = testsupport::SourceDir() + "/data/desktop";
    if (!HasProgram("desktop-file-validate") || !HasProgram("appstreamcli"))
        GTEST_SKIP() << "desktop-file-validate or appstreamcli is missing (packages desktop-file-utils, appstream)";
    const RunResult desktop = Shell("desktop-file-validate " + Quote(dir + "/loxanradio.desktop"));
    EXPECT_EQ(desktop.code, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "") << "warnings count too";
    const RunResult meta =
        Shell("appstreamcli validate --no-net " + Quote(dir + "/io.github.loxanradio.LoxanRadio.metainfo.xml"));
    EXPECT_EQ(meta.code, 0) << meta.output;
}

}  // namespace
