/*
 * Checks the path helpers: where the application data folder comes from (APPDATA, then
 * XDG_DATA_HOME, then HOME), fresh private temp folders, temp file paths under TMPDIR, creating
 * and removing directory trees, and string rules that accept both slash and backslash. Tests that
 * change an environment variable put back the value read at their start before returning, so later
 * tests see the original environment.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/support/TestSupport.h"

TEST(Paths, FoldersFollowTheEnvironment) {
    const std::u16string appdata = FromNativePath(getenv("APPDATA"));
    EXPECT_EQ(AppDataPath(), appdata + u"/LoxanRadio");
    EXPECT_EQ(AppDataPath(u"LXRadio.db"), appdata + u"/LoxanRadio/LXRadio.db");
    EXPECT_EQ(CompanionDataPath(u"net_option.ini"), appdata + u"/Loxan8/net_option.ini");
    EXPECT_EQ(CompanionPackageFile(), appdata + u"/Loxan8//AppStore/24/radio_resource.zip");

    const std::string saved = getenv("APPDATA");
    unsetenv("APPDATA");
    // Without APPDATA the folder comes from XDG_DATA_HOME.
    EXPECT_EQ(AppDataPath(), FromNativePath(getenv("XDG_DATA_HOME")) + u"/LoxanRadio");
    const std::string xdg = getenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_HOME");
    // Without XDG_DATA_HOME it falls back to HOME plus .local/share.
    EXPECT_EQ(AppDataPath(), FromNativePath(getenv("HOME")) + u"/.local/share/LoxanRadio");
    const std::string home = getenv("HOME");
    unsetenv("HOME");
    // With none of the three set, even a file path comes back empty.
    EXPECT_EQ(AppDataPath(u"x"), u"");
    // Restored in reverse order of removal.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("APPDATA", saved.c_str(), 1);
}

TEST(Paths, PrivateTempFoldersAreFreshAndOnlyOurs) {
    const std::u16string tmp = FromNativePath(getenv("TMPDIR"));
    const std::u16string a = MakePrivateTempFolder(u"lx-own-");
    const std::u16string b = MakePrivateTempFolder(u"lx-own-");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(ParentPath(a), tmp);
    // rfind with position 0 is a starts-with check on the prefix.
    EXPECT_EQ(FileNameOf(a).rfind(u"lx-own-", 0), 0u);
    struct stat st;
    // lstat reports a symbolic link as itself, so a link to a folder would fail the directory
    // check.
    ASSERT_EQ(lstat(NativePath(a).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    RemoveDirectoryTree(a);
    RemoveDirectoryTree(b);
}

TEST(Paths, TempFilePathIsEmptyWhenTheFolderCannotBeRead) {
    const std::string saved = getenv("TMPDIR");
    const std::u16string tmp = FromNativePath(saved);
    EXPECT_EQ(TempFilePath(u"radio_resource.zip"), tmp + u"/radio_resource.zip");
    setenv("TMPDIR", (saved + "/does-not-exist").c_str(), 1);
    // Once the folder cannot be read, both forms give an empty path instead of one inside it.
    EXPECT_EQ(TempFilePath(u"x"), u"");
    EXPECT_EQ(TempFilePath(), u"");
    setenv("TMPDIR", saved.c_str(), 1);
}

TEST(Paths, EnsureDirectoryCreatesMissingParents) {
    const std::u16string root = FromNativePath(testsupport::TempRoot());
    const std::u16string deep = root + u"/a/b/录音";
    EXPECT_TRUE(EnsureDirectory(deep));
    EXPECT_TRUE(IsDirectory(deep));
    // Calling it again on an existing folder still succeeds.
    EXPECT_TRUE(EnsureDirectory(deep));  // existing folder left alone
    testsupport::WriteFile(testsupport::TempRoot() + "/file", "x");
    // A plain file in the way fails, whether it is the target itself or one of its parents.
    EXPECT_FALSE(EnsureDirectory(root + u"/file"));
    EXPECT_FALSE(EnsureDirectory(root + u"/file/sub"));
    EXPECT_FALSE(EnsureDirectory(u""));
}

TEST(Paths, RemoveDirectoryTree) {
    const std::u16string root = FromNativePath(testsupport::MakeTempDir("tree/x/y"));
    testsupport::WriteFile(testsupport::TempRoot() + "/tree/x/y/f.txt", "data");
    EXPECT_TRUE(RemoveDirectoryTree(FromNativePath(testsupport::TempRoot()) + u"/tree"));
    EXPECT_FALSE(PathExists(root));
    // Removing a path that never existed counts as success.
    EXPECT_TRUE(RemoveDirectoryTree(FromNativePath(testsupport::TempRoot()) + u"/never-there"));
}

TEST(Paths, PathRulesWorkOnBothSeparators) {
    EXPECT_EQ(ParentPath(u"C:\\music\\a.mp3"), u"C:\\music");
    EXPECT_EQ(ParentPath(u"/home/u/a.mp3"), u"/home/u");
    EXPECT_EQ(ParentPath(u"a.mp3"), u"");
    // The name starts after the last separator of either kind, here the backslash.
    EXPECT_EQ(FileNameOf(u"/x/y\\Don't Stop.mp3"), u"Don't Stop.mp3");
    // A dot inside a folder name is not an extension.
    EXPECT_EQ(ExtensionOf(u"/x.y/name"), u"");
    // Only the part after the last dot counts, and its case is kept.
    EXPECT_EQ(ExtensionOf(u"/x/a.b.WMA"), u"WMA");
    // A trailing separator on the base is not doubled.
    EXPECT_EQ(JoinPath(u"/x/", u"y"), u"/x/y");
    EXPECT_EQ(JoinPath(u"/x", u"y"), u"/x/y");
}
