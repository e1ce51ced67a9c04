// The stores when the database fails under them (another writer holds the lock, the file is no
// database): every entry point the program calls without a catch reports the failure by its
// result and keeps what was there; the catalogue import is all or nothing and leaves no files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "storage/CppSQLite3DB.h"
#include "storage/DatabasePath.h"
#include "storage/FileDataManagement.h"
#include "storage/Group.h"
#include "storage/LastListManagement.h"
#include "storage/MyFile.h"
#include "storage/Radio.h"
#include "storage/RadioManagement.h"
#include "storage/SqlWriteQueue.h"
#include "storage/UserRadioMgr.h"
#include "tests/storage/StorageTestUtil.h"
#include "tests/storage/StoresFixtures.h"
#include "tests/support/TestSupport.h"

using storagetest::ScalarOf;
using storesfixtures::WriteUtf16File;
using storesfixtures::WriteZip;

namespace {

std::u16string U(const std::string& s) {
    return Utf8ToUtf16(s);
}

// A package folder with one station per name, all in the network location.
std::string PackageWith(const std::string& name, const std::vector<std::string>& stations) {
    const std::string dir = testsupport::MakeTempDir("package-" + name);
    std::string channels = "h\n";
    int key = 1;
    for (const std::string& s : stations) {
        channels += std::to_string(key) + "," + std::to_string(key) + "," + s + ",https://s/" + s + ",1,网络,1,5,FM,x\n";
        ++key;
    }
    WriteUtf16File(dir + "/channel.txt", channels);
    // location.txt has one row whose name matches the sixth column of every station row; the two
    // category files hold only their first line.
    WriteUtf16File(dir + "/location.txt", "h\n1,网络\n");
    WriteUtf16File(dir + "/category.txt", "h\n");
    WriteUtf16File(dir + "/category_map.txt", "h\n");
    return dir;
}

std::string FileText(const std::string& path) {
    return testsupport::ReadFile(path);
}

size_t PackageFoldersInTemp() {
    // Counts the temp folder's entries whose names start with the package prefix (rfind at
    // position 0 matches only at the start); the import tests expect zero after a failed import.
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(NativePath(TempFilePath()))) {
        if (e.path().filename().string().rfind("loxanradio-package-", 0) == 0) ++n;
    }
    return n;
}

// Another connection that holds the write lock, as a second writer would.
class WriteLock {
public:
    // A second connection on the same file; begin immediate takes SQLite's reserved lock at once,
    // so every other writer is busy until Release commits.
    WriteLock() {
        db_.Open(DatabasePath());
        db_.Execute(std::string("begin immediate transaction;"));
    }
    void Release() { db_.Execute(std::string("commit transaction;")); }

private:
    CppSQLite3DB db_;
};

class StoreFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        storesfixtures::UseFreshDatabase(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Drops the shared write queue so its instance does not carry into the next test.
    void TearDown() override { SqlWriteQueue::DestroyInstance(); }

    // Replaces the database file by bytes that are no database, as a damaged disk would.
    void BreakDatabase() {
        SqlWriteQueue::DestroyInstance();
        const std::string path = Utf16ToUtf8(DatabasePath());
        // Removing the write-ahead log and shared-memory files keeps SQLite from finding the old
        // pages beside the garbage.
        for (const char* side : {"-wal", "-shm"}) unlink((path + side).c_str());
        // 4096 bytes of x carry no SQLite header, so reading the file as a database fails.
        testsupport::WriteFile(path, std::string(4096, 'x'));
    }
};

}  // namespace

TEST_F(StoreFailureTest, AnImportThatCannotBeWrittenKeepsTheCatalogueAndTheQueuedWrites) {
    CRadioManagement store;
    ASSERT_TRUE(store.ImportPackageFolder(U(PackageWith("old", {"Old"}))));
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    // A short busy timeout of 20 makes writes against the held lock give up quickly instead of
    // waiting.
    queue.SetBusyTimeout(20);
    queue.Enqueue(u"create table note(a)");  // a user's change waiting for the writer

    WriteLock lock;
    EXPECT_FALSE(store.ImportPackageFolder(U(PackageWith("new", {"New1", "New2"}))));
    EXPECT_EQ(queue.PendingCount(), 1u);  // the user's change, not the import
    // The archive import fails under the same lock, and after both failures no package folder may
    // remain in temp.
    EXPECT_FALSE(store.ImportPackageZip(U(testsupport::BinDir() + "/data/radio_resource.zip")));
    EXPECT_EQ(PackageFoldersInTemp(), 0u);
    // The lock must go before Flush, or the queued table creation would meet the same busy lock.
    lock.Release();

    queue.Flush();
    // The catalogue still holds exactly the one station Old, and the queued note table was created
    // after the failures.
    EXPECT_EQ(ScalarOf(u"select count(*) from channel_v2"), 1);
    EXPECT_EQ(ScalarOf(u"select count(*) from channel_v2 where name = 'Old'"), 1);
    EXPECT_EQ(ScalarOf(u"select count(*) from sqlite_master where name = 'note'"), 1);
}

TEST_F(StoreFailureTest, AFolderOrArchiveWithoutAStationListIsNoPackage) {
    CRadioManagement store;
    ASSERT_TRUE(store.ImportPackageFolder(U(PackageWith("old", {"Old"}))));
    // An empty folder has no station list, so the folder import is refused; the archive written
    // next holds only a readme.
    const std::string empty = testsupport::MakeTempDir("no-package");
    EXPECT_FALSE(store.ImportPackageFolder(U(empty)));
    WriteZip(empty + "/other.zip", {{"readme.txt", "no package here"}});
    EXPECT_FALSE(store.ImportPackageZip(U(empty + "/other.zip")));
    EXPECT_EQ(ScalarOf(u"select count(*) from channel_v2 where name = 'Old'"), 1);
    EXPECT_EQ(PackageFoldersInTemp(), 0u);
}

TEST_F(StoreFailureTest, ACompanionArchiveWithoutThePackageFilesFallsBackToTheBundledPackage) {
    // The companion archive at its expected path holds only a readme, so Load has to use the
    // bundled archive set below.
    const std::string zip = Utf16ToUtf8(CompanionPackageFile());
    ASSERT_TRUE(EnsureDirectory(ParentPath(U(zip))));
    WriteZip(zip, {{"readme.txt", "no package here"}});
    CRadioManagement store;
    store.SetBundledPackageFile(U(testsupport::BinDir() + "/data/radio_resource.zip"));
    ASSERT_TRUE(store.Load());
    EXPECT_GT(ScalarOf(u"select count(*) from channel_v2"), 0);
    RemoveDirectoryTree(ParentPath(U(zip)));
}

TEST_F(StoreFailureTest, ADatabaseFailureIsReportedNotThrown) {
    // The three user stores load on the good database first, so each has its root in memory before
    // the file is broken.
    CRadioManagement catalogue;
    CUserRadioMgr favourites(CUserRadioMgr::kFavoriteTable, CUserRadioMgr::kFavoriteMap, CUserRadioMgr::kFavoriteRoot);
    CLastListManagement recent;
    CFileDataManagement files;
    ASSERT_TRUE(favourites.Load());
    ASSERT_TRUE(recent.Load());
    ASSERT_TRUE(files.Load());
    BreakDatabase();
    // Snapshot of the broken bytes, compared at the end to show that no call wrote into the file.
    const std::string broken = FileText(Utf16ToUtf8(DatabasePath()));

    CRadio station;
    station.SetName(u"S");
    station.radioUrl = u"https://s/1";
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    // Starting at true means each false below comes from a call's result, not from the initial
    // value.
    bool added = true;
    EXPECT_NO_THROW(added = favourites.AddItem(&station, &queue, true));
    EXPECT_FALSE(added);
    EXPECT_EQ(favourites.Root()->GetFirstChild(), nullptr);
    EXPECT_NO_THROW(added = recent.Append(&station, nullptr, nullptr));
    EXPECT_FALSE(added);
    EXPECT_EQ(recent.Root()->GetFirstChild(), nullptr);
    // Heap-allocated because AddNode takes the node on success; on failure the test still owns it
    // and deletes it.
    auto* file = new MyFile(u"/music/a.mp3", 0, 0);
    EXPECT_NO_THROW(added = files.AddNode(file, files.First(), nullptr, true, &queue));
    EXPECT_FALSE(added);
    if (!added) delete file;
    EXPECT_EQ(files.First()->GetFirstChild(), nullptr);
    EXPECT_NO_THROW(added = catalogue.ImportPackageFolder(U(PackageWith("any", {"A"}))));
    EXPECT_FALSE(added);
    // No write from any failed call was left waiting in the queue.
    EXPECT_EQ(queue.PendingCount(), 0u);
    EXPECT_EQ(FileText(Utf16ToUtf8(DatabasePath())), broken);
}
