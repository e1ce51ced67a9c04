/*
 * Tests UnzipToFolder, which extracts a zip archive into a folder and reports success by its
 * result. Archives are built with WriteZip and checked by reading files back: nested entries,
 * folder entries and backslash separators are written, while climbing or absolute entries,
 * unreadable archives, blocked paths and planted symlinks make it return false. The climb cases
 * also show that extraction stops at the bad entry, keeping the earlier ones.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "storage/UnzipToFolder.h"
#include "tests/storage/StoresFixtures.h"
#include "tests/support/TestSupport.h"

using storesfixtures::WriteZip;
using testsupport::MakeTempDir;
using testsupport::ReadFile;

namespace {
std::u16string U(const std::string& s) {
    return Utf8ToUtf16(s);
}
}  // namespace

TEST(UnzipToFolder, WritesEntriesInFoldersAndFolderEntries) {
    const std::string dir = MakeTempDir("unzip-folders");
    const std::string zip = dir + "/p.zip";
    const std::string big(200000, 'x');  // more than one 64 KiB block
    // empty/ ends in a slash and must become a folder; win\c.txt uses a backslash, which is taken
    // as a separator, as win/c.txt below shows.
    WriteZip(zip, {{"empty/", ""}, {"a.txt", "A"}, {"sub/deeper/b.txt", big}, {"win\\c.txt", "C"}});
    const std::string out = dir + "/out";
    ASSERT_TRUE(UnzipToFolder(U(zip), U(out)));
    EXPECT_TRUE(IsDirectory(U(out + "/empty")));
    EXPECT_EQ(ReadFile(out + "/a.txt"), "A");
    // Getting the whole contents back means every block was written, the last holding 200000 - 3 *
    // 65536 = 3392 bytes.
    EXPECT_EQ(ReadFile(out + "/sub/deeper/b.txt"), big);
    EXPECT_EQ(ReadFile(out + "/win/c.txt"), "C");
}

TEST(UnzipToFolder, RefusesEntriesThatLeaveTheFolder) {
    struct Case {
        const char* entry;
        const char* escapee;  // where the entry would land, relative to the case folder
    };
    // Relative climbs name the file they would create beside out; absolute and drive paths have
    // none, and /ABS is checked at the root after the loop.
    const Case cases[] = {
        {"../evil.txt", "evil.txt"}, {"sub/../../evil.txt", "evil.txt"}, {"..\\evil.txt", "evil.txt"},
        {"/ABS", nullptr},           {"C:/evil.txt", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string dir = MakeTempDir("unzip-climb-" + std::to_string(n++));
        const std::string zip = dir + "/p.zip";
        // The bad entry sits between two good ones: first.txt is written, then extraction stops,
        // so last.txt never appears.
        WriteZip(zip, {{"first.txt", "1"}, {c.entry, "evil"}, {"last.txt", "3"}});
        const std::string out = dir + "/out";
        EXPECT_FALSE(UnzipToFolder(U(zip), U(out)));
        EXPECT_EQ(ReadFile(out + "/first.txt"), "1");
        EXPECT_FALSE(PathExists(U(out + "/last.txt")));
        if (c.escapee) {
            // Both ../evil.txt and sub/../../evil.txt resolve from dir/out to dir/evil.txt.
            EXPECT_FALSE(PathExists(U(dir + "/" + c.escapee)));
        }
    }
    EXPECT_FALSE(PathExists(u"/ABS"));
}

TEST(UnzipToFolder, FailsOnAnArchiveThatCannotBeOpened) {
    const std::string dir = MakeTempDir("unzip-bad");
    testsupport::WriteFile(dir + "/not.zip", "this is no zip archive");
    EXPECT_FALSE(UnzipToFolder(U(dir + "/not.zip"), U(dir + "/out")));
    EXPECT_FALSE(UnzipToFolder(U(dir + "/missing.zip"), U(dir + "/out")));
}

TEST(UnzipToFolder, FailsWhenAnEntryCannotBeWritten) {
    const std::string dir = MakeTempDir("unzip-blocked");
    const std::string zip = dir + "/p.zip";
    WriteZip(zip, {{"blocker/x.txt", "x"}});
    const std::string out = MakeTempDir("unzip-blocked/out");
    // A file named blocker stands where the folder that x.txt needs would go.
    testsupport::WriteFile(out + "/blocker", "a file where a folder should be");
    EXPECT_FALSE(UnzipToFolder(U(zip), U(out)));
}

TEST(UnzipToFolder, NeverWritesThroughALinkAlreadyThere) {
    struct Case {
        const char* link;   // planted inside the target folder
        bool to_folder;     // the link points at a folder (else at a file)
        const char* entry;  // the archive entry that would go through it
    } cases[] = {
        {"a.txt", false, "a.txt"},
        {"sub", true, "sub/b.txt"},
        {"sub", true, "sub/deeper/"},
        {"out-link", true, nullptr},  // the target folder itself is a link
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string dir = MakeTempDir("unzip-link-" + std::to_string(n++));
        // victim takes n after the increment, so case 0 pairs unzip-link-0 with unzip-victim-1;
        // the names still differ per case.
        const std::string victim = MakeTempDir("unzip-victim-" + std::to_string(n));
        testsupport::WriteFile(victim + "/file", "precious");
        const std::string zip = dir + "/p.zip";
        std::string out = dir + "/out";
        ASSERT_TRUE(EnsureDirectory(U(out)));
        if (c.entry) {
            const std::string target = c.to_folder ? victim : victim + "/file";
            ASSERT_EQ(symlink(target.c_str(), (out + "/" + c.link).c_str()), 0);
            WriteZip(zip, {{c.entry, "evil"}});
        } else {
            // Here the target folder itself is the link, and the archive's file entry would
            // overwrite the victim's file through it.
            ASSERT_EQ(symlink(victim.c_str(), (dir + "/" + c.link).c_str()), 0);
            out = dir + "/" + c.link;
            WriteZip(zip, {{"file", "evil"}});
        }
        EXPECT_FALSE(UnzipToFolder(U(zip), U(out)));
        // The victim keeps its bytes and gains neither the file nor the folder that a case aims
        // at.
        EXPECT_EQ(ReadFile(victim + "/file"), "precious");
        EXPECT_FALSE(PathExists(U(victim + "/b.txt")));
        EXPECT_FALSE(PathExists(U(victim + "/deeper")));
    }
}
