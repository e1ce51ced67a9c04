/*
 * Tests CUserRadioMgr, which keeps a tree of stations under one root in a station table plus a map
 * table, chosen by the three constants given to its constructor. Each test starts from a fresh
 * database and writes through the shared SqlWriteQueue. Before a second store's Load reads back
 * what was kept, each test calls RewriteMap and Flush. Covered are id growth, refused duplicates
 * and moves, field round trips, and importing a companion program's list.
 */
#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "storage/CppSQLite3DB.h"
#include "storage/DatabasePath.h"
#include "storage/Group.h"
#include "storage/Radio.h"
#include "storage/SqlWriteQueue.h"
#include "storage/UserRadioMgr.h"
#include "tests/storage/StoresFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

// Heap-allocated: AddItem with false keeps the object passed in, as b->id after adding shows,
// while true adds a copy.
CRadio* Station(const std::u16string& name, const std::u16string& url) {
    auto* r = new CRadio();
    r->SetName(name);
    r->radioUrl = url;
    return r;
}

std::vector<std::u16string> Names(const CUserRadioMgr& m) {
    std::vector<std::u16string> out;
    // Only the root's direct children, in sibling order.
    for (TreeNode* c = m.Root()->GetFirstChild(); c; c = c->GetNext()) out.push_back(c->GetName());
    return out;
}

CUserRadioMgr Favorites() {
    return CUserRadioMgr(CUserRadioMgr::kFavoriteTable, CUserRadioMgr::kFavoriteMap,
                         CUserRadioMgr::kFavoriteRoot);
}

class UserRadioMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        storesfixtures::UseFreshDatabase(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    SqlWriteQueue& queue() { return SqlWriteQueue::Instance(); }
};

}  // namespace

TEST_F(UserRadioMgrTest, IdsGrowAcrossDeletesAndCopiesRefuseDuplicates) {
    CUserRadioMgr fav = Favorites();
    ASSERT_TRUE(fav.Load());
    EXPECT_EQ(fav.Root()->GetName(), u"我的最爱");
    EXPECT_EQ(fav.Root()->id, 0);

    CRadio caller;
    caller.SetName(u"A");
    caller.radioUrl = u"http://a";
    EXPECT_TRUE(fav.AddItem(&caller, &queue(), true));
    TreeNode* first = fav.Root()->GetFirstChild();
    ASSERT_NE(first, &caller);  // a copy was added
    EXPECT_EQ(first->id, 1);
    // Adding the same caller again is refused, so the tree keeps one copy.
    EXPECT_FALSE(fav.AddItem(&caller, &queue(), true));  // same address
    EXPECT_TRUE(fav.DeleteItem(first, &queue()));
    CRadio* b = Station(u"B", u"http://b");
    EXPECT_TRUE(fav.AddItem(b, &queue(), false));
    EXPECT_EQ(b->id, 2);  // the deleted id is not given out again

    Group notAStation(u"g", 9);
    EXPECT_FALSE(fav.AddItem(&notAStation, &queue(), true));
    // The map is rewritten and the queue flushed so the second store reads B from the database.
    fav.RewriteMap(queue());
    queue().Flush();

    // A new store starts above the highest stored id.
    CUserRadioMgr again = Favorites();
    again.Load();
    EXPECT_EQ(Names(again), (std::vector<std::u16string>{u"B"}));
    CRadio* c = Station(u"C", u"http://c");
    EXPECT_TRUE(again.AddItem(c, &queue(), false));
    // B was stored with id 2, so the next id given out is 3.
    EXPECT_EQ(c->id, 3);
}

TEST_F(UserRadioMgrTest, MapOrderSurvivesDeleteAndReload) {
    CUserRadioMgr mine(CUserRadioMgr::kUserRadioTable, CUserRadioMgr::kUserRadioMap,
                       CUserRadioMgr::kUserRadioRoot);
    mine.Load();
    // Bob's carries a single quote, which the SQL writes must keep intact.
    for (const char16_t* n : {u"One", u"Two", u"Three", u"Bob's"}) {
        ASSERT_TRUE(mine.AddItem(Station(n, std::u16string(u"http://") + n), &queue(), false));
    }
    // Reorder: "Three" first, then delete the middle entry "One".
    TreeNode* three = mine.FindByName(u"Three", nullptr);
    // Traced: One, Two, Three, Bob's becomes Three, One, Two, Bob's after the move, then Three,
    // Two, Bob's once One is deleted, as the reload shows.
    ASSERT_TRUE(mine.MoveItem(three, mine.Root(), mine.Root()->GetFirstChild(), false, &queue()));
    ASSERT_TRUE(mine.DeleteItem(mine.FindByName(u"One", nullptr), &queue()));
    mine.RewriteMap(queue());
    queue().Flush();

    CUserRadioMgr reloaded(CUserRadioMgr::kUserRadioTable, CUserRadioMgr::kUserRadioMap,
                           CUserRadioMgr::kUserRadioRoot);
    reloaded.Load();
    EXPECT_EQ(reloaded.Root()->GetName(), u"我的电台");
    EXPECT_EQ(Names(reloaded), (std::vector<std::u16string>{u"Three", u"Two", u"Bob's"}));

    // Moves other than a station into a station group, or a group to the top, are refused.
    Group* root = static_cast<Group*>(reloaded.Root());
    // First a station moved with no parent, then the root moved into its own first station.
    EXPECT_FALSE(reloaded.MoveItem(root->GetFirstChild(), nullptr, nullptr, true, &queue()));
    EXPECT_FALSE(reloaded.MoveItem(root, root->GetFirstChild(), nullptr, true, &queue()));
}

TEST_F(UserRadioMgrTest, UpdateWritesEveryFieldAndNullSpeedLoadsAsZero) {
    CUserRadioMgr fav = Favorites();
    fav.Load();
    CRadio* r = Station(u"Name", u"http://x");
    ASSERT_TRUE(fav.AddItem(r, &queue(), false));
    r->SetName(u"Renamed");
    r->province = u"广东";
    r->Frequency = u"FM97.4";
    r->LastPlayTime = 1234;
    r->Speed = 321;
    EXPECT_TRUE(fav.UpdateItem(r, &queue()));
    fav.RewriteMap(queue());
    queue().Flush();
    {
        CppSQLite3DB db;
        db.Open(DatabasePath());
        // Rows written straight to the database: 50 has a NULL Speed and a map entry, 51 has
        // neither.
        db.Execute(u"insert into MyFavorite(id,name,radioUrl,Speed) values(50,'NullSpeed','http://n',NULL)");
        db.Execute(u"insert into FavoriteMap(itemid) values(50)");
        db.Execute(u"insert into MyFavorite(id,name) values(51,'Unmapped')");
        // Leaving Speed out gives the column default -2, so row 50's NULL differs from an omitted
        // value.
        EXPECT_EQ(db.QueryScalar(u"select Speed from MyFavorite where id = 51"), -2);
    }
    CUserRadioMgr again = Favorites();
    again.Load();
    // Only mapped rows load: Unmapped is absent, and map order puts Renamed before NullSpeed.
    EXPECT_EQ(Names(again), (std::vector<std::u16string>{u"Renamed", u"NullSpeed"}));
    auto* loaded = static_cast<CRadio*>(again.Root()->GetFirstChild());
    EXPECT_EQ(loaded->province, u"广东");
    EXPECT_EQ(loaded->Frequency, u"FM97.4");
    EXPECT_EQ(loaded->LastPlayTime, 1234);
    EXPECT_EQ(loaded->Speed, 321);
    EXPECT_EQ(static_cast<CRadio*>(loaded->GetNext())->Speed, 0);
}

TEST_F(UserRadioMgrTest, ImportsTheCompanionList) {
    // The list lies two folders above the program's folder: /A/B/C/D.exe sits in /A/B/C, which
    // gives /A; the relative B/C/D yields an empty string.
    EXPECT_EQ(CUserRadioMgr::CompanionListPath(u"/A/B/C/D.exe"), u"/A/LXData.db");
    EXPECT_EQ(CUserRadioMgr::CompanionListPath(u"B/C/D"), u"");

    const std::string path = testsupport::MakeTempDir("companion-list") + "/LXData.db";
    {
        CppSQLite3DB db;
        db.Open(Utf8ToUtf16(path));
        db.Execute(
            u"create table UserRadios(Name text, RadioURL text, WebURL text, IconUrl text, RadioList text,"
            u" Location text, Frequency text, Kind text, CreateTime integer)");
        db.Execute(u"insert into UserRadios values('Old','http://o','w','i','p','上海','FM1','news',0)");
        // Dup repeats Old's URL, yet both are imported, so the import does not drop same-URL rows.
        db.Execute(u"insert into UserRadios values('Dup','http://o','','','','','','',1000)");
        db.Execute(u"pragma journal_mode=DELETE");  // as the companion keeps it
    }
    const std::string companionBytes = testsupport::ReadFile(path);
    CUserRadioMgr fav = Favorites();
    fav.Load();
    // A missing companion file makes the import return false.
    EXPECT_FALSE(fav.ImportCompanionList(Utf8ToUtf16(path + ".missing")));
    // Taken before the import, so Old's CreateTime of 0 can be checked to become the import time
    // or later.
    const int64_t before = static_cast<int64_t>(time(nullptr));
    ASSERT_TRUE(fav.ImportCompanionList(Utf8ToUtf16(path)));
    queue().Flush();
    // The companion's database is only read: not a byte of it changes, no journal appears.
    EXPECT_EQ(testsupport::ReadFile(path), companionBytes);
    for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(PathExists(Utf8ToUtf16(path + side))) << side;

    CUserRadioMgr again = Favorites();
    again.Load();
    ASSERT_EQ(Names(again), (std::vector<std::u16string>{u"Old", u"Dup"}));
    auto* old = static_cast<CRadio*>(again.Root()->GetFirstChild());
    // country is set by the import, though the source table has no such column; province comes
    // from Location and playbill from RadioList.
    EXPECT_EQ(old->country, u"中国");
    EXPECT_EQ(old->province, u"上海");
    EXPECT_EQ(old->playbill, u"p");
    EXPECT_EQ(old->kind, u"news");
    EXPECT_GE(old->CreateTime, before);
    // A nonzero CreateTime such as 1000 is kept as it is.
    EXPECT_EQ(static_cast<CRadio*>(old->GetNext())->CreateTime, 1000);
}
