/*
 * Tests the file-playlist store: groups and their files load from FileGroup, FileList and
 * PlaylistMap into a tree of linked TreeNode siblings. Changes to the tree are written as
 * statements on the shared SqlWriteQueue, which must be flushed before a new CFileDataManagement
 * loads, or the reload misses them. Each test runs on its own fresh database named after the test.
 * Ids continue above the highest stored one.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "storage/CppSQLite3DB.h"
#include "storage/DatabasePath.h"
#include "storage/FileDataManagement.h"
#include "storage/Group.h"
#include "storage/MyFile.h"
#include "storage/SqlWriteQueue.h"
#include "tests/storage/StorageTestUtil.h"
#include "tests/storage/StoresFixtures.h"

using storagetest::ScalarOf;

namespace {


// Follows the sibling chain from First, so the ids come out in top-level display order.
std::vector<int> TopIds(const CFileDataManagement& m) {
    std::vector<int> out;
    for (TreeNode* g = m.First(); g; g = g->GetNext()) out.push_back(g->id);
    return out;
}

// Follows a group's child chain, so the paths come out in list order.
std::vector<std::u16string> Paths(const TreeNode* group) {
    std::vector<std::u16string> out;
    for (TreeNode* f = group->GetFirstChild(); f; f = f->GetNext()) out.push_back(f->GetUrl());
    return out;
}

// The queue is a process-wide singleton, which is why the tests flush it explicitly before
// reloading.
class FileDataManagementTest : public ::testing::Test {
protected:
    void SetUp() override {
        storesfixtures::UseFreshDatabase(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    SqlWriteQueue& queue() { return SqlWriteQueue::Instance(); }
};

}  // namespace

// On an empty database Load yields a single default group with id 1, no files and no sibling.
TEST_F(FileDataManagementTest, FirstStartHasOnlyTheEmptyDefaultGroup) {
    CFileDataManagement files;
    ASSERT_TRUE(files.Load());
    ASSERT_NE(files.First(), nullptr);
    EXPECT_EQ(files.First()->GetName(), u"默认分组");
    EXPECT_EQ(files.First()->id, 1);
    EXPECT_EQ(files.First()->GetFirstChild(), nullptr);
    EXPECT_EQ(files.First()->GetNext(), nullptr);
    EXPECT_TRUE(files.Save());
}

// The first Load only creates the tables. The rows that follow are written directly, around the
// store.
TEST_F(FileDataManagementTest, GroupIdsKeepStoredValuesAndContinueAboveTheHighest) {
    {
        CFileDataManagement files;
        files.Load();
    }
    {
        CppSQLite3DB db;
        db.Open(DatabasePath());
        db.Execute(u"insert into FileGroup(id,parentid,name) values(2,0,'Two')");
        db.Execute(u"insert into FileGroup(id,parentid,name) values(3,0,'Three')");
        db.Execute(u"insert into FileGroup(id,parentid,name) values(5,99,'Five')");   // parent unknown: shown
        db.Execute(u"insert into FileGroup(id,parentid,name) values(4,2,'Nested')");  // parent loaded: hidden
        db.Execute(u"insert into FileList(id,parentid,LastPlayTime,path) values(9,4,0,'/m/hidden.mp3')");
        db.Execute(u"insert into PlaylistMap(groupid,fileid) values(4,9)");
    }
    CFileDataManagement files;
    files.Load();
    // Group 5's parent 99 is not loaded, so it shows at the top level. Group 4 sits under group 2,
    // so it is hidden. FindGroupById finds neither 4 nor the absent 0, and the new group gets 6,
    // one above the highest stored id.
    EXPECT_EQ(TopIds(files), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(files.FindGroupById(4), nullptr);
    EXPECT_EQ(files.FindGroupById(0), nullptr);
    auto* added = new Group(u"New", 0);
    ASSERT_TRUE(files.AddNode(added, nullptr, nullptr, true, &queue()));
    EXPECT_EQ(added->id, 6);
    // Files only under groups, groups only at the top.
    auto* file = new MyFile(u"/m/x.mp3", 0, 0);
    // A file is refused at the top level, and a group is refused inside a group. After the refusal
    // the test still owns both nodes and deletes them.
    EXPECT_FALSE(files.AddNode(file, nullptr, nullptr, true, &queue()));
    auto* group = new Group(u"Inner", 0);
    EXPECT_FALSE(files.AddNode(group, added, nullptr, true, &queue()));
    delete file;
    delete group;
    // Writing without a queue takes the node out again.
    EXPECT_FALSE(files.AddNode(new Group(u"Unwritten", 0), nullptr, nullptr, true, nullptr));
    EXPECT_EQ(TopIds(files), (std::vector<int>{1, 2, 3, 5, 6}));
}

TEST_F(FileDataManagementTest, FilesRoundTripInListOrderAndGroupDeletesQueueThree) {
    CFileDataManagement files;
    files.Load();
    Group* def = files.FindGroupById(1);
    auto* work = new Group(u"Bob's list", 0);
    ASSERT_TRUE(files.AddNode(work, nullptr, nullptr, true, &queue()));
    for (const char16_t* p : {u"/m/a.mp3", u"/m/b.wav", u"/m/c.wma"}) {
        ASSERT_TRUE(files.AddNode(new MyFile(p, 0, 0), work, nullptr, true, &queue()));
    }
    ASSERT_TRUE(files.InsertFirst(new MyFile(u"/m/first.mp3", 0, 0), def));
    ASSERT_TRUE(files.AddNode(new MyFile(u"/m/d.mp3", 0, 0), def, nullptr, true, &queue()));
    // Ids trace as: group "Bob's list" 2, files a, b and c 1 to 3, first.mp3 4 and d.mp3 5.
    // InsertFirst put first.mp3 at the head, hence id 4.
    EXPECT_EQ(def->GetFirstChild()->id, 4);
    // Move c to the front of its list and play it.
    TreeNode* c = work->GetLastChild();
    // Inserting c before the list's first child turns a, b, c into c, a, b.
    ASSERT_TRUE(files.MoveNode(c, work, work->GetFirstChild(), false, &queue()));
    static_cast<MyFile*>(c)->LastPlayTime = 777;
    EXPECT_TRUE(files.UpdateNode(c, &queue()));
    // A file may not move to the top level.
    EXPECT_FALSE(files.MoveNode(c, nullptr, nullptr, true, &queue()));
    // Rewriting each group's map stores the list order in PlaylistMap. The reload then checks that
    // order, and the flush makes it visible.
    files.RewriteGroupMap(work);
    files.RewriteGroupMap(def);
    queue().Flush();

    CFileDataManagement again;
    again.Load();
    ASSERT_EQ(TopIds(again), (std::vector<int>{1, 2}));
    EXPECT_EQ(again.FindGroupById(2)->GetName(), u"Bob's list");
    EXPECT_EQ(Paths(again.FindGroupById(2)),
              (std::vector<std::u16string>{u"/m/c.wma", u"/m/a.mp3", u"/m/b.wav"}));
    EXPECT_EQ(Paths(again.FindGroupById(1)), (std::vector<std::u16string>{u"/m/first.mp3", u"/m/d.mp3"}));
    EXPECT_EQ(static_cast<MyFile*>(again.FindGroupById(2)->GetFirstChild())->LastPlayTime, 777);
    // The counter continues above the stored files.
    auto* more = new MyFile(u"/m/e.mp3", 0, 0);
    // With stored file ids up to 5, the next id is 6, even though this add writes nothing.
    ASSERT_TRUE(again.AddNode(more, again.FindGroupById(1), nullptr, false, nullptr));
    EXPECT_EQ(more->id, 6);

    // The delete queues three statements. After they run, FileGroup is empty, because the default
    // group has no row there. Only the default group's two files remain, and no map row for group
    // 2 survives.
    ASSERT_TRUE(again.DeleteNode(again.FindGroupById(2), &queue()));
    EXPECT_EQ(queue().PendingCount(), 3u);
    queue().Flush();
    EXPECT_EQ(ScalarOf(u"select count(*) from FileGroup"), 0);
    EXPECT_EQ(ScalarOf(u"select count(*) from FileList"), 2);  // the default group's files stay
    EXPECT_EQ(ScalarOf(u"select count(*) from PlaylistMap where groupid = 2"), 0);
}
