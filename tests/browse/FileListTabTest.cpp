// The local tab's logic over the real local file store, real files in a temporary folder and rows
// in memory: groups, adding by chooser, drop and folder scan, removal, trash, rename, moves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "BrowseFakes.h"
#include "browse/BrowseMessages.h"
#include "browse/FileListLogic.h"
#include "browse/RadioTreeRows.h"
#include "platform/Text.h"
#include "storage/FileDataManagement.h"
#include "storage/Group.h"
#include "storage/MyFile.h"
#include "tests/support/TestSupport.h"

using namespace browsetest;
namespace fs = std::filesystem;

namespace {

// Each test gets an empty file store, its own temporary folder named after the test, and the group
// list loaded once, which starts with the default group.
class FileListTab : public ::testing::Test {
protected:
    void SetUp() override {
        UseFreshDatabase();
        dir = testsupport::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        logic.Load();
    }
    // Creates any missing folders on the way and writes a small file, so the path exists on disk;
    // returns the path as UTF-16.
    std::u16string MakeFile(const std::string& name) {
        const std::string path = dir + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        testsupport::WriteFile(path, "ID3");
        return Utf8ToUtf16(path);
    }
    TreeNode* FirstGroup() { return store.First(); }
    // Adds a group through the input dialog using the given name and returns the last group in the
    // store, the one just added.
    Group* AddGroup(const char16_t* name) {
        ui.inputText = name;
        EXPECT_TRUE(logic.AddGroup());
        TreeNode* g = store.First();
        while (g && g->GetNext()) g = g->GetNext();
        return static_cast<Group*>(g);
    }
    std::vector<std::u16string> FileNames() { return files.Names(nullptr); }

    std::string dir;
    CFileDataManagement store;
    MemoryRowTree groups, files;
    ScriptedUi ui;
    std::vector<std::pair<UINT, WPARAM>> sent;
    // The value each message to the main window returns; 0 makes the main window refuse.
    LRESULT answer = 1;
    FileListLogic logic{groups, files, store, ui, [this](UINT m, WPARAM w) {
                            sent.push_back({m, w});
                            return answer;
                        }};
};

}  // namespace

TEST_F(FileListTab, FirstGroupCannotBeRemoved) {
    EXPECT_EQ(groups.Names(nullptr), std::vector<std::u16string>{u"默认分组"});
    Group* second = AddGroup(u"第二组");
    ASSERT_NE(second, nullptr);
    // The first argument chooses the group list rather than the file list.
    MenuPlan menu = logic.ContextMenu(true, RowOf(FirstGroup()));
    EXPECT_FALSE(menu.Find(ID_MENU_REMOVE)->enabled);
    EXPECT_FALSE(menu.Find(ID_MENU_RENAME)->enabled);
    menu = logic.ContextMenu(true, RowOf(second));
    EXPECT_TRUE(menu.Find(ID_MENU_REMOVE)->enabled);
    EXPECT_TRUE(menu.Find(ID_MENU_RENAME)->enabled);
    // The Delete key on both groups stops at the first group.
    logic.RemoveByKey(true, {RowOf(FirstGroup()), RowOf(second)});
    EXPECT_EQ(groups.Names(nullptr), (std::vector<std::u16string>{u"默认分组", u"第二组"}));
    // A group the main window refuses (recording plan) stays, with the message.
    answer = 0;
    logic.RemoveByKey(true, {RowOf(second)});
    EXPECT_EQ(ui.boxes.back().text, u"当前分组正在录音计划使用中，暂不能删除");
    answer = 1;
    logic.RemoveByKey(true, {RowOf(second)});
    EXPECT_EQ(groups.Names(nullptr), std::vector<std::u16string>{u"默认分组"});
    // After the removal the first group is selected.
    EXPECT_EQ(groups.selected, std::vector<RowHandle>{RowOf(FirstGroup())});
}

TEST_F(FileListTab, GroupNamesAndRenames) {
    // A nine-character name is refused when adding a group but accepted as a rename, while "a:b"
    // is accepted as a new group and refused as a rename.
    ui.inputText = u"123456789";
    EXPECT_FALSE(logic.AddGroup());
    ui.inputText = u"a:b";
    EXPECT_TRUE(logic.AddGroup());
    Group* g = static_cast<Group*>(FirstGroup()->GetNext());
    logic.ContextMenu(true, RowOf(g));
    ui.inputText = u"123456789";
    EXPECT_TRUE(logic.Rename());
    EXPECT_EQ(groups.GetRowText(RowOf(g), 0), u"123456789");
    ui.inputText = u"a:b";
    EXPECT_FALSE(logic.Rename());
    EXPECT_EQ(ui.inputTitles.back(), u"重命名");
}

TEST_F(FileListTab, AddingAFileTwiceAddsNothing) {
    const std::u16string a = MakeFile("a.mp3"), b = MakeFile("b.wav");
    ui.files = {a, b};
    logic.AddFiles();
    // Rows show the file name without its extension.
    EXPECT_EQ(FileNames(), (std::vector<std::u16string>{u"a", u"b"}));
    ui.files = {b, a};
    logic.AddFiles();
    EXPECT_EQ(FileNames(), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(logic.CountFiles(), 2u);
    // The file chosen last becomes current and is the only selected row.
    EXPECT_EQ(logic.Current(), logic.FindFileByPath(b));
    EXPECT_EQ(files.selected, std::vector<RowHandle>{RowOf(logic.FindFileByPath(b))});
}

TEST_F(FileListTab, DropsTakeAudioNamesInOrder) {
    const std::u16string a = MakeFile("a.mp3"), upper = MakeFile("b.MP3"), text = MakeFile("c.txt");
    // The capitalised .MP3 and the .txt file are both left out; only a.mp3 is added.
    logic.DropFiles({a, upper, text}, nullptr);
    EXPECT_EQ(FileNames(), std::vector<std::u16string>{u"a"});
    // Dropped onto the first row, x and y go before it in the order they were dropped.
    const std::u16string x = MakeFile("x.mp3"), y = MakeFile("y.mp3");
    logic.DropFiles({x, y}, files.ChildRows(nullptr).front());
    EXPECT_EQ(FileNames(), (std::vector<std::u16string>{u"x", u"y", u"a"}));
    // Without a target they are appended in the order they were dropped.
    const std::u16string p = MakeFile("p.ogg"), q = MakeFile("q.flac");
    logic.DropFiles({p, q}, nullptr);
    EXPECT_EQ(FileNames(), (std::vector<std::u16string>{u"x", u"y", u"a", u"p", u"q"}));
    // The order is stored.
    FlushWrites();
    CFileDataManagement reloaded;
    reloaded.Load();
    std::vector<std::u16string> stored;
    for (TreeNode* f = reloaded.First()->GetFirstChild(); f; f = f->GetNext()) stored.push_back(f->GetName());
    EXPECT_EQ(stored, (std::vector<std::u16string>{u"x", u"y", u"a", u"p", u"q"}));
}

TEST_F(FileListTab, MenuForSeveralFilesAndMovingThem) {
    const std::u16string a = MakeFile("a.mp3"), b = MakeFile("b.mp3"), c = MakeFile("c.mp3");
    ui.files = {a, b, c};
    logic.AddFiles();
    Group* other = AddGroup(u"其他");
    logic.SelectNode(logic.FindFileByPath(a));
    files.Select({RowOf(logic.FindFileByPath(c)), RowOf(logic.FindFileByPath(a))});
    // The selection was made as c then a, so the menu is built for a's row with two files
    // selected. The groups list in the menu shows each group under ID_MENU_GROUP_BASE plus its id.
    const MenuPlan menu = logic.ContextMenu(false, files.selected.back());
    for (int id : {ID_MENU_REMOVE, ID_MENU_DELETE_FILES, ID_MENU_MOVE_TO, ID_MENU_LOCATE}) {
        EXPECT_TRUE(menu.Find(id)->enabled) << id;
    }
    for (int id : {ID_MENU_PLAY, ID_MENU_ADD_FILES, ID_MENU_ADD_FOLDER, ID_MENU_FIND, ID_MENU_RENAME}) {
        EXPECT_FALSE(menu.Find(id)->enabled) << id;
    }
    ASSERT_NE(menu.Find(ID_MENU_GROUP_BASE + other->id), nullptr);
    EXPECT_EQ(menu.Find(ID_MENU_GROUP_BASE + other->id)->text, u"其他");

    // Moving to their own group appends them at its end in selection order.
    logic.OnCommand(ID_MENU_GROUP_BASE + FirstGroup()->id);
    EXPECT_EQ(FileNames(), (std::vector<std::u16string>{u"b", u"c", u"a"}));
    files.Select({RowOf(logic.FindFileByPath(c)), RowOf(logic.FindFileByPath(b))});
    logic.ContextMenu(false, files.selected.back());
    logic.OnCommand(ID_MENU_GROUP_BASE + other->id);
    // The file list now shows the other group holding c then b, while a stays alone in the first
    // group.
    EXPECT_EQ(FileNames(), (std::vector<std::u16string>{u"c", u"b"}));
    EXPECT_EQ(logic.FindFileByPath(c)->GetParent(), other);
    EXPECT_EQ(FirstGroup()->GetFirstChild()->GetName(), u"a");
}

TEST_F(FileListTab, FilesChangedOutsideTheProgram) {
    const std::u16string a = MakeFile("song.mp3");
    ui.files = {a};
    logic.AddFiles();
    MyFile* file = logic.FindFileByPath(a);
    ASSERT_NE(file, nullptr);
    fs::remove(Utf16ToUtf8(a));
    // Playing a vanished file says so and keeps the item.
    logic.OnActivated(false, RowOf(file));
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](auto& s) { return s.first == WM_BROWSE_PLAY; }), 0);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_NE(ui.boxes.back().text.find(u"可能已被移动"), std::u16string::npos);
    EXPECT_EQ(logic.FindFileByPath(a), file);
    // Renaming it fails with a message and changes nothing.
    logic.ContextMenu(false, RowOf(file));
    ui.inputText = u"new";
    EXPECT_FALSE(logic.Rename());
    EXPECT_NE(ui.boxes.back().text.find(u"无法重命名文件"), std::u16string::npos);
    // The failed rename leaves the stored path unchanged.
    EXPECT_EQ(file->GetUrl(), a);
    // It can still be taken off the list.
    logic.ContextMenu(false, RowOf(file));
    files.Select({RowOf(file)});
    EXPECT_TRUE(logic.RemoveSelected());
    EXPECT_EQ(logic.CountFiles(), 0u);
}

TEST_F(FileListTab, RenameOnDiskAndTrash) {
    const std::u16string a = MakeFile("old.mp3"), b = MakeFile("keep.mp3");
    ui.files = {a, b};
    logic.AddFiles();
    MyFile* file = logic.FindFileByPath(a);
    logic.ContextMenu(false, RowOf(file));
    // The new name keeps the file's extension on disk and may contain spaces and characters
    // outside the Basic Multilingual Plane.
    ui.inputText = u"新 名字 \U0001F3B5";
    ASSERT_TRUE(logic.Rename());
    EXPECT_TRUE(fs::exists(fs::path(dir) / "新 名字 🎵.mp3"));
    EXPECT_EQ(files.GetRowText(RowOf(file), 0), u"新 名字 \U0001F3B5");

    // Cancelling the question deletes nothing; confirming moves the file to the trash.
    files.Select({RowOf(file)});
    logic.ContextMenu(false, RowOf(file));
    // A box answer of 2 cancels the deletion and 1 confirms it.
    ui.boxAnswer = 2;
    EXPECT_FALSE(logic.DeleteFilesFromDisk());
    EXPECT_EQ(ui.trashed.size(), 0u);
    ui.boxAnswer = 1;
    logic.ContextMenu(false, RowOf(file));
    const std::u16string renamed = file->GetUrl();
    EXPECT_TRUE(logic.DeleteFilesFromDisk());
    EXPECT_EQ(ui.trashed, std::vector<std::u16string>{renamed});
    EXPECT_EQ(FileNames(), std::vector<std::u16string>{u"keep"});
    // A file the trash refuses keeps its row.
    MyFile* keep = logic.FindFileByPath(b);
    // The file is replaced by a folder of the same name with a subfolder inside, so the fake trash
    // fails and the row must stay.
    fs::create_directory(Utf16ToUtf8(b) + ".d");
    fs::remove(Utf16ToUtf8(b));
    fs::rename(Utf16ToUtf8(b) + ".d", Utf16ToUtf8(b));  // a folder the fake trash cannot remove
    fs::create_directory(Utf16ToUtf8(b) + "/inside");
    files.Select({RowOf(keep)});
    logic.ContextMenu(false, RowOf(keep));
    EXPECT_FALSE(logic.DeleteFilesFromDisk());
    EXPECT_EQ(FileNames(), std::vector<std::u16string>{u"keep"});
    // Show in the file manager.
    logic.ContextMenu(false, RowOf(keep));
    EXPECT_TRUE(logic.LocateInFileManager());
    EXPECT_EQ(ui.shown.back(), b);
}

TEST_F(FileListTab, FolderScanSkipsLoopsAndUnreadableFolders) {
    MakeFile("music/a.mp3");
    MakeFile("music/sub/b.flac");
    MakeFile("music/sub/notes.txt");
    MakeFile("music/locked/c.mp3");
    fs::create_directory_symlink(dir + "/music", dir + "/music/sub/loop");
    // Read before the permissions change: when running as root the locked folder is still
    // readable, so c is expected too.
    const bool root = geteuid() == 0;
    fs::permissions(dir + "/music/locked", fs::perms::none);
    ui.folder = Utf8ToUtf16(dir + "/music");
    ASSERT_TRUE(logic.AddFolder());
    EXPECT_TRUE(logic.Scanning());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !logic.Scanning(); }));
    // Permissions are restored right after the scan so the temporary folder can be cleaned up even
    // if a later assertion fails.
    fs::permissions(dir + "/music/locked", fs::perms::owner_all);
    // The progress display was hidden once, when the scan finished.
    EXPECT_EQ(ui.hidden, 1);
    ASSERT_FALSE(ui.progress.empty());
    std::vector<std::u16string> expected = {u"a"};
    if (root) expected.push_back(u"c");  // root reads the locked folder anyway
    expected.push_back(u"b");
    EXPECT_EQ(FileNames(), expected);
    // A second scan of the same folder adds nothing new.
    ASSERT_TRUE(logic.AddFolder());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !logic.Scanning(); }));
    // Files already listed are not added again, so the count is unchanged.
    EXPECT_EQ(logic.CountFiles(), expected.size());
}

TEST_F(FileListTab, DroppedFolderIsScannedAndACancelledScanAddsNothing) {
    for (int i = 0; i < 50; ++i) MakeFile("drop/" + std::to_string(i) + ".mp3");
    // Dropping a folder starts the same background scan that AddFolder uses.
    logic.DropFiles({Utf8ToUtf16(dir + "/drop")}, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !logic.Scanning(); }));
    EXPECT_EQ(logic.CountFiles(), 50u);

    for (int i = 0; i < 50; ++i) MakeFile("more/" + std::to_string(i) + ".mp3");
    ui.folder = Utf8ToUtf16(dir + "/more");
    ASSERT_TRUE(logic.AddFolder());
    // Cancelling right after the scan starts adds none of the 50 new files; the progress display
    // is hidden a second time.
    logic.CancelFolderScan();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !logic.Scanning(); }));
    EXPECT_EQ(logic.CountFiles(), 50u);
    EXPECT_EQ(ui.hidden, 2);
}

TEST_F(FileListTab, RecordingsAndLookups) {
    const std::u16string a = MakeFile("rec.mp3");
    auto* file = new MyFile(a, 0, 0);
    // A null group puts the file in the first group, and the new row is selected.
    EXPECT_TRUE(logic.AddFileNode(file, nullptr));
    EXPECT_EQ(logic.FindFileById(file->id), file);
    EXPECT_EQ(logic.FindFileByPath(a), file);
    // A different path is not matched, even though its file name differs only in letter case.
    EXPECT_EQ(logic.FindFileByPath(u"/REC.mp3"), nullptr);
    std::vector<Group*> list;
    EXPECT_EQ(logic.GetGroups(list), 1u);
    EXPECT_EQ(files.selected, std::vector<RowHandle>{RowOf(file)});
    files.Select({});
    EXPECT_EQ(logic.FindNext(u"REC", 1), file);
    EXPECT_EQ(logic.FindNext(u"zzz", 1), nullptr);
    EXPECT_EQ(ui.boxes.back().text, u"找不到\"zzz\"");
}
