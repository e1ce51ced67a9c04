/*
 * Tests of CRadioManagement's package import and catalogue load, each run against a database of
 * its own. WritePackageFixture writes a small package as UTF-16 text files, Import runs
 * ImportPackageFolder on it, and ReadChannels reads channel_v2 back over a new connection to
 * compare field by field. The load tests build a second store, call Load and walk the tree of four
 * roots through First, GetNext and Children, finding groups by id. Further tests cover a first
 * start with no package or with the bundled zip, the companion zip taking precedence, a reimport
 * replacing every table, and which nodes the top level accepts.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "storage/Config.h"
#include "storage/CppSQLite3DB.h"
#include "storage/DatabasePath.h"
#include "storage/Group.h"
#include "storage/Radio.h"
#include "storage/RadioManagement.h"
#include "storage/SqlWriteQueue.h"
#include "tests/storage/StorageTestUtil.h"
#include "tests/storage/StoresFixtures.h"
#include "tests/support/TestSupport.h"

using storagetest::ScalarOf;

using storesfixtures::UseFreshDatabase;
using storesfixtures::WriteUtf16File;

namespace {

// Converts the tests' UTF-8 literals to the UTF-16 strings that the store, the query fields and
// the path helpers use.
std::u16string U(const std::string& s) {
    return Utf8ToUtf16(s);
}

// A station line of `length` UTF-16 units.
std::string PaddedChannelLine(int key, size_t length) {
    const std::string head = std::to_string(key) + "," + std::to_string(key) + ",";
    const std::string tail = ",https://pad/" + std::to_string(key) + ",11,北京,1,5,FM,x";
    // The two Chinese characters are one UTF-16 unit each but three UTF-8 bytes.
    const size_t units = head.size() + tail.size() - 4;
    // The padding goes into the name field. The fixed part is counted in UTF-8 bytes, less 4 for
    // the two Chinese characters. For key 15 the head "15,15," is 6 bytes and the tail is 34
    // bytes, so units is 36 and 1022 - 36 = 986 'p' characters follow.
    return head + std::string(length - units, 'p') + tail;
}

// One small package covering the import's edge cases.
std::string WritePackageFixture() {
    const std::string dir = testsupport::MakeTempDir("package-fixture");
    // Each station line carries the ten header fields in order, and each key from 1 to 17 probes
    // one rule that ImportFollowsTheLineRules checks case by case. Key 14 sits at location 77,
    // which has no location row.
    std::string channels =
        "channel_key,key,name,url,location_key,location_name,switch,weight,hz,update_time\r\n"
        "101,1,Switch0,http://a/x.m3u8,11,北京,0,5,FM1,x\r\n"
        "102,2,HttpM3u8,http://a/live.m3u8,11,北京,1,5,FM2,x\r\n"
        "103,3,HttpMp3,http://a/live.mp3,11,北京,1,5,FM3,x\r\n"
        "104,4,Mmst,mmst://a/live,11,北京,1,5,FM4,x\r\n"
        "105,5,Rtmp,rtmp://a/live,11,北京,1,5,FM5,x\r\n"
        "106,6,Mms,mms://a/live,11,北京,1,5,FM6,x\r\n"
        "107,7,Https,https://a/live.aac,31,上海,1,7,FM7,x\r\n"
        "108,8,,http://a/shift.m3u8,11,北京,1,5,FM8,x,extra\r\n"
        "109,2,Duplicate,https://a/dup,11,北京,1,5,FM9,x\r\n"
        "110,10,Bob's FM,https://a/bob,31,上海,1,5,FM10,x\r\n"
        "111,11,Recommended,https://a/rec,42,推荐,1,5,FM11,x\r\n"
        "112,12,Network,https://a/net,1,网络,1,5,FM12,x\r\n"
        "113,13,Short,https://a/short,11,北京,1,5,FM13\r\n"
        "114,14,Unlisted,https://a/unlisted,77,无,1,5,FM14,x\r\n";
    // A CR before the LF counts as part of the line.
    channels += PaddedChannelLine(15, 1022) + "\r\n";
    channels += PaddedChannelLine(16, 1024) + "\n";
    // A valid line that the test expects to be dropped because it follows the 1024-unit line.
    channels += "117,17,AfterLongLine,https://a/after,11,北京,1,5,FM17,x\r\n";
    WriteUtf16File(dir + "/channel.txt", channels);
    // Locations 42 and 1 feed the recommended and network roots. Locations 5, 11, 31 and 33 become
    // region groups. The two-field line for 33 lets its CR reach the name.
    WriteUtf16File(
        dir + "/location.txt",
        "key,name,index\r\n42,推荐,9\r\n1,网络,9\r\n11,北京,9\r\n31,上海,9\r\n5,X,3\r\n33,Tail\r\n");
    // Categories 3 and 7 become the theme groups 1000003 and 1000007.
    WriteUtf16File(dir + "/category.txt", "key,name,index\r\n3,News,4\r\n7,Music,2\r\n");
    // The row for channel 999 names no station. The three-field row for channel 102 is the only
    // one the import drops, which leaves three map rows.
    WriteUtf16File(dir + "/category_map.txt",
                   "key,channel_key,channel_name,category_key,category_name\r\n"
                   "1,106,MappedMms,3,News\r\n"
                   "2,107,MappedHttps,7,Music\r\n"
                   "3,999,NoSuchChannel,7,Music\r\n"
                   "4,102,TooShort\r\n");
    return dir;
}

// The channel_v2 columns the tests compare. ReadChannels keys each row by the key column, not by
// channelKey.
struct ChannelRow {
    int channelKey = 0;
    std::u16string name, url, locationName, hz;
    int locationKey = 0, weight = 0;
};

// A new connection to the process database path, so the read sees only what the import committed.
std::map<int, ChannelRow> ReadChannels() {
    CppSQLite3DB db;
    db.Open(DatabasePath());
    std::map<int, ChannelRow> rows;
    for (CppSQLite3Query q = db.Query(u"select * from channel_v2"); !q.AtEnd(); q.NextRow()) {
        ChannelRow r;
        r.channelKey = q.IntField(u"channel_key");
        r.name = q.TextField(u"name");
        r.url = q.TextField(u"url");
        r.locationKey = q.IntField(u"location_key");
        r.locationName = q.TextField(u"location_name");
        r.weight = q.IntField(u"weight");
        r.hz = q.TextField(u"hz");
        rows[q.IntField(u"key")] = r;
    }
    return rows;
}


// Direct children of n in sibling order. A null n yields an empty list, so a missing group reads
// as having no stations.
std::vector<TreeNode*> Children(const TreeNode* n) {
    std::vector<TreeNode*> out;
    for (TreeNode* c = n ? n->GetFirstChild() : nullptr; c; c = c->GetNext()) out.push_back(c);
    return out;
}

class RadioManagementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The database is named after the running test, so no catalogue table from an earlier test
        // leaks in.
        UseFreshDatabase(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    void Import(const std::string& folder) {
        // A store used only for this call, so the database alone carries the import's result to
        // the later reads.
        CRadioManagement store;
        store.ImportPackageFolder(U(folder));
    }
};

}  // namespace

TEST_F(RadioManagementTest, ImportFollowsTheLineRules) {
    Import(WritePackageFixture());
    const auto rows = ReadChannels();
    struct Case {
        int key;
        bool imported;
        const char* name;
        const char* url;
        const char* what;
    };
    const Case cases[] = {
        {1, false, "", "", "switch 0"},
        {2, true, "HttpM3u8", "http://a/live.m3u8", "http with m3u8"},
        {3, false, "", "", "http without m3u8"},
        {4, false, "", "", "mmst"},
        {5, false, "", "", "rtmp"},
        {6, true, "Mms", "mms://a/live", "mms"},
        {7, true, "Https", "https://a/live.aac", "https"},
        {8, true, "http://a/shift.m3u8", "11", "an empty field shifts the rest"},
        {10, true, "Bob's FM", "https://a/bob", "a single quote in the name"},
        {11, true, "Recommended", "https://a/rec", "recommended location"},
        {12, true, "Network", "https://a/net", "network location"},
        {13, false, "", "", "fewer than ten fields"},
        {15, true, nullptr, "https://pad/15", "a line of 1023 units"},
        {16, false, "", "", "a line of 1024 units"},
        {17, false, "", "", "after the 1024-unit line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto it = rows.find(c.key);
        // Stops a case whose presence is wrong before it->second is read.
        ASSERT_EQ(it != rows.end(), c.imported);
        if (!c.imported) continue;
        // A null name skips the name check, used for key 15 whose name is the long padding.
        if (c.name) {
            EXPECT_EQ(it->second.name, U(c.name));
        }
        EXPECT_EQ(it->second.url, U(c.url));
    }
    // The duplicate key keeps the first line.
    EXPECT_EQ(rows.at(2).name, u"HttpM3u8");
    EXPECT_EQ(rows.at(2).channelKey, 102);
    // The shifted line lands exactly where its fields say.
    EXPECT_EQ(rows.at(8).locationKey, 0);
    // With the empty name gone, the location name text falls into location_key and reads as 0, "1"
    // lands in location_name, FM8 lands in weight and reads as 0, and x lands in hz.
    EXPECT_EQ(rows.at(8).locationName, u"1");
    EXPECT_EQ(rows.at(8).weight, 0);
    EXPECT_EQ(rows.at(8).hz, u"x");
    // Station 107 has weight 7 and hz FM7 in their own places, in contrast to the shifted line.
    EXPECT_EQ(rows.at(7).weight, 7);
    EXPECT_EQ(rows.at(7).hz, u"FM7");
    // Nine rows: the eight imported keys in the cases plus key 14.
    EXPECT_EQ(rows.size(), 9u);

    CppSQLite3DB db;
    db.Open(DatabasePath());
    // "5,X,3" gives key 5, name X and index 0; a CR before the LF stays in the last field.
    CppSQLite3Query loc = db.Query(u"select * from location_v2 where key = 5");
    EXPECT_EQ(loc.TextField(u"name"), u"X");
    EXPECT_EQ(loc.IntField(u"index_"), 0);
    EXPECT_EQ(db.Query(u"select * from location_v2 where key = 33").TextField(u"name"), u"Tail\r");
    EXPECT_EQ(db.Query(u"select * from category_v2 where key = 3").IntField(u"index_"), 4);
    // Three of the four map rows remain, and the row for channel 999 is among them even though no
    // channel has that key.
    EXPECT_EQ(ScalarOf(u"select count(*) from channel_category_map_v2"), 3);
}

TEST_F(RadioManagementTest, LoadBuildsTheFourRoots) {
    Import(WritePackageFixture());
    CRadioManagement store;
    // An empty bundled package path, so no bundled package can replace the fixture's catalogue.
    store.SetBundledPackageFile({});
    ASSERT_TRUE(store.Load());

    std::vector<TreeNode*> roots;
    for (TreeNode* n = store.First(); n; n = n->GetNext()) roots.push_back(n);
    // Roots in order: recommended, network, region, theme. The first two ids are 2000000 plus
    // location keys 42 and 1. The region root is 2000000 itself and the theme root is 1000000.
    ASSERT_EQ(roots.size(), 4u);
    EXPECT_EQ(roots[0]->GetName(), u"推荐电台");
    EXPECT_EQ(roots[0]->id, 2000042);
    EXPECT_EQ(roots[1]->GetName(), u"网络电台");
    EXPECT_EQ(roots[1]->id, 2000001);
    EXPECT_EQ(roots[2]->GetName(), u"地域电台");
    EXPECT_EQ(roots[2]->id, 2000000);
    EXPECT_EQ(roots[3]->GetName(), u"主题电台");
    EXPECT_EQ(roots[3]->id, 1000000);

    const auto recommended = Children(roots[0]);
    ASSERT_EQ(recommended.size(), 1u);
    EXPECT_EQ(recommended[0]->GetName(), u"Recommended");
    // A station node's id is its channel_v2 key, 11, not its channel key 111.
    EXPECT_EQ(recommended[0]->id, 11);
    const auto network = Children(roots[1]);
    ASSERT_EQ(network.size(), 1u);
    EXPECT_EQ(network[0]->id, 12);
    auto* net = static_cast<CRadio*>(network[0]);
    EXPECT_EQ(net->Speed, 0);
    EXPECT_EQ(net->LastPlayTime, 0);
    EXPECT_EQ(net->GetUrl(), u"https://a/net");

    // Locations 42 and 1 are no region groups; a location without stations still is one.
    std::vector<int> regionIds;
    for (TreeNode* g : Children(roots[2])) regionIds.push_back(g->id);
    // Region group ids are 2000000 plus the location key, in ascending key order even though the
    // file lists 11, 31, 5 and 33. Location 77 appears only on station 14 and yields no group.
    EXPECT_EQ(regionIds, (std::vector<int>{2000005, 2000011, 2000031, 2000033}));
    Group* beijing = store.FindGroup(2000011);
    ASSERT_NE(beijing, nullptr);
    std::vector<int> beijingIds;
    for (TreeNode* r : Children(beijing)) {
        beijingIds.push_back(r->id);
        EXPECT_EQ(static_cast<CRadio*>(r)->province, u"北京");
    }
    // Station 8 is missing because its shifted location key reads as 0.
    EXPECT_EQ(beijingIds, (std::vector<int>{2, 6, 15}));

    // Theme stations carry the channel key and the map's name; unknown channels are left out.
    Group* news = store.FindGroup(1000003);
    ASSERT_NE(news, nullptr);
    const auto newsStations = Children(news);
    ASSERT_EQ(newsStations.size(), 1u);
    // Here the id is the channel key 106, whereas the region tree shows the same station under its
    // key 6.
    EXPECT_EQ(newsStations[0]->id, 106);
    EXPECT_EQ(newsStations[0]->GetName(), u"MappedMms");
    EXPECT_EQ(newsStations[0]->GetUrl(), u"mms://a/live");
    ASSERT_NE(store.FindGroup(1000007), nullptr);
    // Category 7 maps channels 107 and 999, and only 107 exists.
    EXPECT_EQ(Children(store.FindGroup(1000007)).size(), 1u);

    // FindGroup returns groups only: 11 is a station id, and a root is found by its own id.
    EXPECT_EQ(store.FindGroup(11), nullptr);
    EXPECT_EQ(store.FindGroup(2000042), roots[0]);
}

TEST_F(RadioManagementTest, RecommendedStationsNeedTheirLocationRow) {
    const std::string dir = testsupport::MakeTempDir("package-no-42");
    WriteUtf16File(dir + "/channel.txt",
                   "h\n1,1,Rec,https://a/rec,42,推荐,1,5,FM,x\n2,2,Net,https://a/n,1,网络,1,5,FM,x\n");
    // Only location 1 has a row; location 42 has none.
    WriteUtf16File(dir + "/location.txt", "h\n1,网络\n");
    WriteUtf16File(dir + "/category.txt", "h\n1,News,1\n");
    WriteUtf16File(dir + "/category_map.txt", "h\n1,1,Rec,1,News\n");
    Import(dir);
    CRadioManagement store;
    store.SetBundledPackageFile({});
    store.Load();
    // Station 1 is imported with location 42, yet the recommended root stays empty without that
    // location's row.
    EXPECT_TRUE(Children(store.FindGroup(2000042)).empty());
    EXPECT_EQ(Children(store.FindGroup(2000001)).size(), 1u);
}

TEST_F(RadioManagementTest, AFirstStartWithoutAnyPackageHasFourEmptyRoots) {
    // A nonzero version, so the assertion after Load can show that Load reset it.
    CConfig::Instance().Version = 7;
    CRadioManagement store;
    store.SetBundledPackageFile({});
    {
        CppSQLite3DB db;
        db.Open(DatabasePath());
        // An empty database needs an import.
        EXPECT_TRUE(store.NeedsImport(&db));
    }
    // Without a connection, NeedsImport answers false.
    EXPECT_FALSE(store.NeedsImport(nullptr));
    ASSERT_TRUE(store.Load());
    int roots = 0;
    for (TreeNode* n = store.First(); n; n = n->GetNext(), ++roots) EXPECT_EQ(n->GetFirstChild(), nullptr);
    EXPECT_EQ(roots, 4);
    // With no package to import, Load leaves the package version at 0.
    EXPECT_EQ(CConfig::Instance().Version, 0);
    // Load creates the four _v2 tables even though nothing was imported.
    EXPECT_EQ(ScalarOf(u"select count(*) from sqlite_master where type='table' and name like '%_v2'"), 4);
}

TEST_F(RadioManagementTest, AFirstStartImportsTheBundledPackage) {
    const std::string bundled = testsupport::BinDir() + "/data/radio_resource.zip";
    // The streamed path names the missing bundled zip when the assertion fails.
    ASSERT_TRUE(IsRegularFile(U(bundled))) << bundled;
    CRadioManagement store;
    store.SetBundledPackageFile(U(bundled));
    ASSERT_TRUE(store.Load());
    EXPECT_GT(Children(store.First()).size(), 0u);
    EXPECT_GT(Children(store.FindGroup(CRadioManagement::kRegionRootId)).size(), 0u);
    EXPECT_GT(Children(store.FindGroup(CRadioManagement::kThemeRootId)).size(), 0u);
    const int stations = ScalarOf(u"select count(*) from channel_v2");
    EXPECT_GT(stations, 0);

    // A catalogue that is not empty is not imported again, and keeps its package version.
    CConfig::Instance().Version = 3;
    CppSQLite3DB db;
    db.Open(DatabasePath());
    // With one row fewer, the count after the second Load shows whether the package was imported
    // again.
    db.Execute(u"delete from channel_v2 where key = 1");
    db.Close();
    CRadioManagement again;
    again.SetBundledPackageFile(U(bundled));
    again.Load();
    EXPECT_EQ(ScalarOf(u"select count(*) from channel_v2"), stations - 1);
    EXPECT_EQ(CConfig::Instance().Version, 3);
}

TEST_F(RadioManagementTest, TheCompanionPackageWinsOverTheBundledOne) {
    const std::string pkg = testsupport::MakeTempDir("companion-src");
    WriteUtf16File(pkg + "/channel.txt", "h\n1,1,Companion,https://c/1,1,网络,1,5,FM,x\n");
    WriteUtf16File(pkg + "/location.txt", "h\n1,网络\n");
    WriteUtf16File(pkg + "/category.txt", "h\n1,News,1\n");
    WriteUtf16File(pkg + "/category_map.txt", "h\n1,1,Companion,1,News\n");
    const std::string zip = Utf16ToUtf8(CompanionPackageFile());
    // The companion zip's folder may not exist yet.
    ASSERT_TRUE(EnsureDirectory(ParentPath(U(zip))));
    storesfixtures::WriteZip(zip, {{"channel.txt", testsupport::ReadFile(pkg + "/channel.txt")},
                                   {"location.txt", testsupport::ReadFile(pkg + "/location.txt")},
                                   {"category.txt", testsupport::ReadFile(pkg + "/category.txt")},
                                   {"category_map.txt", testsupport::ReadFile(pkg + "/category_map.txt")}});
    CRadioManagement store;
    // The bundled zip is offered as well, so the companion package has to be chosen over it.
    store.SetBundledPackageFile(U(testsupport::BinDir() + "/data/radio_resource.zip"));
    ASSERT_TRUE(store.Load());
    const auto network = Children(store.FindGroup(CRadioManagement::kNetworkRootId));
    ASSERT_EQ(network.size(), 1u);
    EXPECT_EQ(network[0]->GetName(), u"Companion");
    // Only the companion's single station is in the catalogue.
    EXPECT_EQ(ScalarOf(u"select count(*) from channel_v2"), 1);
    // The companion's zip stays and nothing is unpacked into its folder.
    EXPECT_TRUE(IsRegularFile(U(zip)));
    EXPECT_FALSE(PathExists(CompanionPackageFolder()));
    // Removes the companion's folder so later tests do not find its zip.
    RemoveDirectoryTree(ParentPath(U(zip)));
}

TEST_F(RadioManagementTest, AReimportReplacesTheCatalogue) {
    Import(WritePackageFixture());
    const std::string dir = testsupport::MakeTempDir("package-small");
    WriteUtf16File(dir + "/channel.txt", "h\n500,50,Only,https://o/1,1,网络,1,5,FM,x\n");
    WriteUtf16File(dir + "/location.txt", "h\n1,网络\n");
    // The second package has no category files at all.
    Import(dir);
    EXPECT_EQ(ScalarOf(u"select count(*) from channel_v2"), 1);
    EXPECT_EQ(ScalarOf(u"select count(*) from location_v2"), 1);
    // The category tables end empty too, so the import replaces all four tables, not only those it
    // has files for.
    EXPECT_EQ(ScalarOf(u"select count(*) from category_v2"), 0);
    EXPECT_EQ(ScalarOf(u"select count(*) from channel_category_map_v2"), 0);
}

TEST_F(RadioManagementTest, TopLevelTakesOnlyGroups) {
    CRadioManagement store;
    auto* station = new CRadio();
    // A station cannot be a top-level node. Once refused, the station is still the caller's to
    // delete.
    EXPECT_FALSE(store.Append(station, nullptr, nullptr));
    delete station;
    EXPECT_TRUE(store.Append(new Group(u"g", 5), nullptr, nullptr));
    // The group with id 5 becomes the first top-level node.
    EXPECT_EQ(store.FindGroup(5), store.First());
}
