// The shell stand-ins with recording stand-ins for xdg-open and dbus-send: what they are asked to
// open, the file-manager call and its fallback, the trash layout, the desktop folder and shortcut.
#include "platform/Shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/Text.h"
#include "tests/support/TestSupport.h"

namespace {
// A script that appends its arguments, one per line, to `log` and exits with `code`.
std::string Recorder(const std::string& dir, const std::string& name, const std::string& log, int code) {
    const std::string path = dir + "/" + name;
    // Appending with >> keeps every call's arguments in one log. The log path is single-quoted in
    // the script.
    testsupport::WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\nexit " +
                                     std::to_string(code) + "\n");
    // Made executable so it can be run by path or found on PATH.
    chmod(path.c_str(), 0755);
    return path;
}

// The command may run asynchronously, so the log is polled until it has text. The text read last
// is returned, which is empty if the wait gave up first.
std::string WaitForLog(const std::string& log) {
    std::string text;
    testsupport::WaitUntil([&] {
        text = testsupport::ReadFile(log);
        return !text.empty();
    });
    return text;
}
}  // namespace

TEST(ShellTest, OpensPagesAndFoldersWithTheDefaultApplication) {
    const std::string bin = testsupport::MakeTempDir("open-bin");
    const std::string log = bin + "/open.log";
    // The opener named in this variable is run instead of the default one.
    setenv("LOXANRADIO_OPEN_COMMAND", Recorder(bin, "fake-open", log, 0).c_str(), 1);
    ASSERT_TRUE(ShellOpen(u"https://example.org/电台?a=1&b=2"));
    // The URL reaches the opener as one argument, unchanged, with its non-ASCII text and
    // ampersands intact.
    EXPECT_EQ(WaitForLog(log), "https://example.org/电台?a=1&b=2\n");
    setenv("LOXANRADIO_OPEN_COMMAND", "/nonexistent/opener", 1);
    // A missing opener and an empty target both report failure.
    EXPECT_FALSE(ShellOpen(u"/tmp"));
    EXPECT_FALSE(ShellOpen(u""));
    unsetenv("LOXANRADIO_OPEN_COMMAND");
}

TEST(ShellTest, ShowsAFileSelectedOrFallsBackToItsFolder) {
    const std::string root = testsupport::MakeTempDir("录音 files");
    const std::string file = root + "/歌 1.mp3";
    testsupport::WriteFile(file, "x");
    const std::string path = std::getenv("PATH");
    // The fake dbus-send exits with 0 (a file manager answered) or 1 (none answered).
    for (int answer : {0, 1}) {
        const std::string bin = testsupport::MakeTempDir("fm-bin" + std::to_string(answer));
        const std::string bus_log = bin + "/bus.log", open_log = bin + "/open.log";
        Recorder(bin, "dbus-send", bus_log, answer);
        setenv("LOXANRADIO_OPEN_COMMAND", Recorder(bin, "fake-open", open_log, 0).c_str(), 1);
        // Putting the fake's folder first on PATH makes it the dbus-send that is found.
        setenv("PATH", (bin + ":" + path).c_str(), 1);
        ASSERT_TRUE(ShowInFileManager(Utf8ToUtf16(file)));
        const std::string call = WaitForLog(bus_log);
        EXPECT_NE(call.find("org.freedesktop.FileManager1.ShowItems\n"), std::string::npos);
        // The part from the non-ASCII folder onward is compared percent-encoded; the temp prefix
        // before it is compared as is.
        EXPECT_NE(call.find("array:string:file://" + root.substr(0, root.find("录音")) +
                            "%E5%BD%95%E9%9F%B3%20files/%E6%AD%8C%201.mp3\n"),
                  std::string::npos)
            << call;
        // With a file manager answering, no folder fallback is expected.
        if (answer == 0) continue;
        // No file manager answered: the folder is opened.
        EXPECT_EQ(WaitForLog(open_log), root + "\n");
    }
    setenv("PATH", path.c_str(), 1);
    unsetenv("LOXANRADIO_OPEN_COMMAND");
}

TEST(ShellTest, MovesFilesToTheTrashWithRestoreInformation) {
    const std::string dir = testsupport::MakeTempDir("to trash");
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    // The second round trashes a file with the same name, which must land under a new name with .2
    // before the extension.
    for (const char* expected : {"a b.mp3", "a b.2.mp3"}) {
        testsupport::WriteFile(dir + "/a b.mp3", expected);
        std::u16string error;
        ASSERT_TRUE(MoveToTrash(Utf8ToUtf16(dir + "/a b.mp3"), &error)) << Utf16ToUtf8(error);
        struct stat st;
        // The original file must be gone.
        EXPECT_NE(stat((dir + "/a b.mp3").c_str(), &st), 0);
        EXPECT_EQ(testsupport::ReadFile(trash + "/files/" + expected), expected);
        const std::string info = testsupport::ReadFile(trash + "/info/" + expected + ".trashinfo");
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
        // The restore path is percent-encoded, and the DeletionDate key follows it directly.
        EXPECT_NE(info.find("/to%20trash/a%20b.mp3\nDeletionDate=20"), std::string::npos) << info;
    }
    std::u16string error;
    EXPECT_FALSE(MoveToTrash(Utf8ToUtf16(dir + "/missing.mp3"), &error));
    // A failed move leaves an error message.
    EXPECT_FALSE(error.empty());
}

TEST(ShellTest, DesktopFolderAndShortcut) {
    const std::string home = std::getenv("HOME");
    // With no variable set and no user-dirs file, the folder is HOME plus /Desktop.
    unsetenv("XDG_DESKTOP_DIR");
    EXPECT_EQ(DesktopFolder(), Utf8ToUtf16(home + "/Desktop"));
    // A user-dirs.dirs file in XDG_CONFIG_HOME overrides the default, with $HOME expanded to the
    // real home.
    testsupport::WriteFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs",
                           "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    EXPECT_EQ(DesktopFolder(), Utf8ToUtf16(home + "/桌面"));

    const std::u16string link = DesktopFolder() + u"/洛新网络收音机.desktop";
    ASSERT_TRUE(WriteDesktopShortcut(link, u"洛新网络收音机", u"/opt/my $radio/loxanradio", u"loxanradio"));
    const std::string path = Utf16ToUtf8(link);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The shortcut must be executable by its owner.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    const std::string text = testsupport::ReadFile(path);
    EXPECT_NE(text.find("Name=洛新网络收音机\n"), std::string::npos);
    // The program path has a space and a dollar sign, so it is quoted, the dollar sign is escaped
    // with backslashes, and the %F field code follows.
    EXPECT_NE(text.find("Exec=\"/opt/my \\\\$radio/loxanradio\" %F\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Icon=loxanradio\n"), std::string::npos);
}
