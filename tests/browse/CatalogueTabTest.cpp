// The catalogue tab's logic over real stores (a fresh database per test) and rows in memory:
// lazy filling, own and recent stations, menus, find across the three lists, speeds and
// listener counts.
#include <gtest/gtest.h>

#include "BrowseFakes.h"
#include "browse/BrowseMessages.h"
#include "browse/RadioFrameLogic.h"
#include "browse/RadioTreeRows.h"
#include "net/ListenerCountRequest.h"
#include "storage/Config.h"
#include "storage/Group.h"
#include "storage/LastListManagement.h"
#include "storage/Radio.h"
#include "storage/RadioManagement.h"
#include "storage/UserRadioMgr.h"

using namespace browsetest;

namespace {

// Each test starts from the same catalogue: a recommended root with two stations on channels 101
// and 102, and a region root whose one group holds stations on channels 201 and 202. SetUp fills
// the tree once, so only the root rows exist when a test begins.
class CatalogueTab : public ::testing::Test {
protected:
    void SetUp() override {
        UseFreshDatabase();
        CConfig::Instance().RADIO_STREAM_PLAY_HOST = u"http://play.test";
        recommended = AddRoot(u"推荐电台", CRadioManagement::kRecommendedRootId);
        central = AddStation(recommended, u"中央广播", 101);
        music = AddStation(recommended, u"音乐台", 102);
        regions = AddRoot(u"地域电台", CRadioManagement::kRegionRootId);
        // A group under a root rather than a root itself puts news and slow two levels down, which
        // is what the select-and-expand-the-path check needs.
        beijing = new Group(u"北京", CRadioManagement::kRegionBase + 31);
        catalogue.Append(beijing, regions, nullptr);
        news = AddStation(beijing, u"北京新闻", 201);
        slow = AddStation(beijing, u"北京慢台", 202);
        // Set before FillTree so the filled row already carries this speed; the first test expects
        // icon 0 for it until ApplySpeed runs.
        slow->Speed = 13500;
        // MemoryRowTree calls this hook when a row expands. It is wired before FillTree so every
        // expansion from the first one reaches the logic and fills the group lazily.
        tree.onExpanding = [this](RowHandle row) { logic.OnExpanding(row); };
        logic.FillTree(false);
    }

    Group* AddRoot(const char16_t* name, int id) {
        auto* g = new Group(name, id);
        catalogue.Append(g, nullptr, nullptr);
        return g;
    }
    // The address is built from the channel number, so listener count results given as {count,
    // channel} pairs, such as {7, 101}, find this station.
    CRadio* AddStation(TreeNode* group, const char16_t* name, int channel) {
        auto* r = new CRadio();
        r->SetName(name);
        r->radioUrl = ListenerCountRequest::ChannelUrl(channel);
        catalogue.Append(r, group, nullptr);
        return r;
    }
    // Counts how many recorded messages have the given id, ignoring their wParam.
    int Sent(UINT msg) const {
        int n = 0;
        for (auto& [m, w] : sent) n += m == msg;
        return n;
    }

    CRadioManagement catalogue;
    CUserRadioMgr own{CUserRadioMgr::kUserRadioTable, CUserRadioMgr::kUserRadioMap, CUserRadioMgr::kUserRadioRoot};
    CLastListManagement recent;
    MemoryRowTree tree;
    ScriptedUi ui;
    std::vector<std::pair<UINT, WPARAM>> sent;
    // The value each message to the main window returns; a test sets it to 0 to make the main
    // window refuse.
    LRESULT answer = 1;
    // Declared after every member it takes by reference, because members are built in declaration
    // order.
    RadioFrameLogic logic{tree, catalogue, own, recent, ui, [this](UINT m, WPARAM w) {
                              sent.push_back({m, w});
                              return answer;
                          }};
    Group *recommended, *regions, *beijing;
    CRadio *central, *music, *news, *slow;
};

}  // namespace

TEST_F(CatalogueTab, CatalogueGroupsAreFilledWhenFirstExpanded) {
    // After FillTree the top level holds the two catalogue roots followed by the own and recent
    // roots.
    EXPECT_EQ(tree.Names(nullptr), (std::vector<std::u16string>{u"推荐电台", u"地域电台", u"我的电台", u"最近收听"}));
    EXPECT_TRUE(tree.ChildRows(RowOf(recommended)).empty());
    // Four rows in all shows that no station or group row exists yet.
    EXPECT_EQ(tree.RowCount(), 4);
    tree.ExpandRow(RowOf(recommended), true);
    EXPECT_EQ(tree.Names(RowOf(recommended)), (std::vector<std::u16string>{u"中央广播", u"音乐台"}));
    // A station nobody has counted shows "0" in the count column.
    EXPECT_EQ(tree.CountOf(central), u"0");
    EXPECT_EQ(tree.GetRowNode(RowOf(central)), central);
    // Opening a group of stations asks once for its listener counts; a group of groups does not.
    EXPECT_EQ(Sent(WM_BROWSE_REQUEST_COUNTS), 1);
    // The request names the group node itself, passed as wParam.
    EXPECT_EQ(sent.back().second, reinterpret_cast<WPARAM>(recommended));
    // Collapsing and expanding again, and expanding the region root whose children are groups,
    // must not send a second request.
    tree.ExpandRow(RowOf(recommended), false);
    tree.ExpandRow(RowOf(recommended), true);
    tree.ExpandRow(RowOf(regions), true);
    EXPECT_EQ(Sent(WM_BROWSE_REQUEST_COUNTS), 1);

    // Selecting a station of a group never shown fills and expands the way down to it.
    logic.SelectNode(slow);
    ASSERT_NE(RowOf(slow), nullptr);
    EXPECT_EQ(tree.selected, std::vector<RowHandle>{RowOf(slow)});
    EXPECT_TRUE(tree.IsRowExpanded(RowOf(beijing)));
    EXPECT_TRUE(tree.IsRowExpanded(RowOf(regions)));
    // A speed of 13500 ms shows icon 0 when filled, icon 1 once measured while shown.
    EXPECT_EQ(tree.ImageOf(slow), 0);
    // Once the row is shown, 13500 ms gives icon 1 and 2999 ms gives icon 5.
    logic.ApplySpeed(slow, 13500);
    EXPECT_EQ(tree.ImageOf(slow), 1);
    logic.ApplySpeed(slow, 2999);
    EXPECT_EQ(tree.ImageOf(slow), 5);
}

TEST_F(CatalogueTab, DeleteRemovesOnlyOwnAndRecentStations) {
    logic.SelectNode(central);
    // A catalogue station cannot be removed: the call returns false, the node stays findable and
    // no removing message goes out.
    EXPECT_FALSE(logic.RemoveSelected());
    EXPECT_EQ(catalogue.FindByName(u"中央广播", nullptr), central);
    EXPECT_EQ(Sent(WM_BROWSE_ITEM_REMOVING), 0);

    logic.AddToRecent(central);
    logic.AddToRecent(news);
    // Each pair is {count, channel}: 7 for channel 101 (central) and 5 for channel 201 (news). The
    // recent copies pick up both counts even though news lies outside the recommended root, so the
    // recent total is 7 + 5 = 12.
    ListenerCountResults counts{{7, 101}, {5, 201}};
    logic.ApplyListenerCounts(CRadioManagement::kRecommendedRootId, counts);
    TreeNode* recentRoot = recent.Root();
    EXPECT_EQ(tree.CountOf(recentRoot), u"12");
    // The most recently added station comes first.
    EXPECT_EQ(tree.Names(logic.RecentRow()), (std::vector<std::u16string>{u"北京新闻", u"中央广播"}));
    tree.Select(tree.ChildRows(logic.RecentRow()));
    EXPECT_TRUE(logic.RemoveSelected());
    // One removing message for each of the two selected stations.
    EXPECT_EQ(Sent(WM_BROWSE_ITEM_REMOVING), 2);
    EXPECT_TRUE(tree.ChildRows(logic.RecentRow()).empty());
    EXPECT_EQ(recentRoot->GetFirstChild(), nullptr);
    EXPECT_EQ(tree.CountOf(recentRoot), u"0");

    // A refusal from the main window keeps the station.
    logic.AddToRecent(music);
    // With the main window answering 0 the removal returns false and the row stays.
    answer = 0;
    tree.Select(tree.ChildRows(logic.RecentRow()));
    EXPECT_FALSE(logic.RemoveSelected());
    EXPECT_EQ(tree.Names(logic.RecentRow()), std::vector<std::u16string>{u"音乐台"});

    // With nothing selected the removal succeeds and removes nothing.
    tree.Select({});
    EXPECT_TRUE(logic.RemoveSelected());
    EXPECT_EQ(recentRoot->GetFirstChild()->GetName(), u"音乐台");
}

// The cases run in order and share state: the second selects central, and the fifth adds news to
// the recent list just before its menu is asked for. The own root gets an extra leading item 506,
// and that item is its only enabled entry.
TEST_F(CatalogueTab, ContextMenusFollowTheRow) {
    struct Case {
        std::function<RowHandle()> row;
        std::vector<int> ids;
        std::vector<bool> enabled;
    } cases[] = {
        {[&] { return RowOf(recommended); }, {500, 501, 502, 505}, {false, false, false, false}},
        {[&] { logic.SelectNode(central); return RowOf(central); }, {500, 501, 502, 505}, {true, true, true, true}},
        {[&] { return logic.OwnRow(); }, {506, 500, 501, 503, 502, 505}, {true, false, false, false, false, false}},
        {[&] { return logic.RecentRow(); }, {500, 501, 503, 502, 505}, {false, false, false, false, false}},
        {[&] { logic.AddToRecent(news); return tree.ChildRows(logic.RecentRow()).front(); },
         {500, 501, 503, 502, 505}, {true, true, true, true, true}},
    };
    // Each case's row lambda runs inside the loop, so its selection or addition takes effect right
    // before ContextMenu is built.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const MenuPlan plan = logic.ContextMenu(cases[i].row());
        EXPECT_EQ(plan.skinName, u"RadioTreeMenu");
        ASSERT_EQ(plan.items.size(), cases[i].ids.size()) << i;
        for (size_t k = 0; k < plan.items.size(); ++k) {
            EXPECT_EQ(plan.items[k].id, cases[i].ids[k]) << i;
            EXPECT_EQ(plan.items[k].enabled, cases[i].enabled[k]) << i << " item " << plan.items[k].id;
        }
    }
    // Commands act on the node of the last menu.
    EXPECT_EQ(logic.OnCommand(ID_MENU_ADD_FAVOURITE), 0);
    EXPECT_EQ(sent.back().first, WM_BROWSE_ADD_FAVOURITE);
    // On a group row the play command returns 1.
    logic.ContextMenu(RowOf(recommended));
    EXPECT_EQ(logic.OnCommand(ID_MENU_PLAY), 1);
}

TEST_F(CatalogueTab, AddedOwnStationTakesTheCatalogueCountAndIsCounted) {
    // Channel 102 is music's channel, so the catalogue's music station now has 33 listeners before
    // any own station exists.
    logic.ApplyListenerCounts(CRadioManagement::kRecommendedRootId, {{33, 102}});
    logic.AddToRecent(central);
    // The typed address is music's, so the new own station takes music's catalogue count of 33,
    // which then becomes the own root's total too.
    ui.typed = RadioFields{u"我的音乐台", music->radioUrl, u"", u"", u"", u"", u"", true};
    ASSERT_TRUE(logic.AddOwnStationByDialog());
    EXPECT_EQ(ui.radioTitles.back(), u"添加电台");
    TreeNode* added = own.Root()->GetFirstChild();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(static_cast<CRadio*>(added)->listenerCount, 33u);
    EXPECT_EQ(tree.CountOf(added), u"33");
    EXPECT_EQ(tree.CountOf(own.Root()), u"33");
    EXPECT_EQ(tree.ImageOf(added), 0);
    // Four catalogue stations and one own station; the recent entry is not counted.
    EXPECT_EQ(tree.header, u"共有5个电台");
    // The message carries the newly created own node as wParam.
    EXPECT_EQ(sent.back(), (std::pair<UINT, WPARAM>{WM_BROWSE_ADD_FAVOURITE, reinterpret_cast<WPARAM>(added)}));

    // A name already in the catalogue is refused by the dialog.
    ui.typed->name = u"音乐台";
    // Refusal leaves exactly one own station.
    EXPECT_FALSE(logic.AddOwnStationByDialog());
    EXPECT_EQ(own.Root()->GetFirstChild()->GetNext(), nullptr);

    // The own station survives a reload.
    FlushWrites();
    CUserRadioMgr reloaded(CUserRadioMgr::kUserRadioTable, CUserRadioMgr::kUserRadioMap, CUserRadioMgr::kUserRadioRoot);
    reloaded.Load();
    ASSERT_NE(reloaded.Root()->GetFirstChild(), nullptr);
    EXPECT_EQ(reloaded.Root()->GetFirstChild()->GetName(), u"我的音乐台");
}

TEST_F(CatalogueTab, StationsFromElsewhereAndEditing) {
    auto* fromMessage = new CRadio();
    fromMessage->SetName(u"Bob's \"Radio\" / 电台");
    fromMessage->radioUrl = u"http://x.test/a";
    // A speed of -1 shows as icon 4 once the station is added.
    fromMessage->Speed = -1;
    EXPECT_EQ(logic.OnAddOwnStationMessage(fromMessage), 1);
    EXPECT_EQ(tree.ImageOf(fromMessage), 4);
    EXPECT_EQ(tree.selected, std::vector<RowHandle>{RowOf(fromMessage)});

    auto* sameName = new CRadio();
    sameName->SetName(u"Bob's \"Radio\" / 电台");
    // A second station with the same name returns 0 and shows a message box instead of adding a
    // row.
    EXPECT_EQ(logic.OnAddOwnStationMessage(sameName), 0);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, u"该电台已添加");

    // Editing an own station renames its row and stores it; a catalogue station opens read-only.
    tree.SelectOnly(RowOf(fromMessage));
    logic.OnSelectionChanged(RowOf(fromMessage));
    EXPECT_TRUE(logic.EditEnabled());
    ui.typed = RadioFields{u"改名电台", u"http://x.test/b", u"", u"", u"", u"", u"", false};
    // The edit dialog runs with the title 修改电台; its typed fields then rename the row and replace
    // the stored address.
    EXPECT_EQ(logic.OnCommand(ID_BROWSE_EDIT), 0);
    EXPECT_EQ(ui.radioTitles.back(), u"修改电台");
    EXPECT_EQ(tree.GetRowText(RowOf(fromMessage), 0), u"改名电台");
    EXPECT_EQ(fromMessage->radioUrl, u"http://x.test/b");

    logic.SelectNode(central);
    logic.OnSelectionChanged(RowOf(central));
    EXPECT_FALSE(logic.EditEnabled());
    // ui.typed still holds the renamed fields, yet the catalogue station keeps its name because
    // its dialog is only informational.
    logic.OnCommand(ID_BROWSE_EDIT);
    EXPECT_EQ(ui.radioTitles.back(), u"电台信息");
    EXPECT_EQ(central->GetName(), u"中央广播");
}

TEST_F(CatalogueTab, FindNextAcrossTheLists) {
    auto* ownMusic = new CRadio();
    ownMusic->SetName(u"我的音乐");
    ownMusic->radioUrl = u"http://x.test/m";
    ASSERT_EQ(logic.OnAddOwnStationMessage(ownMusic), 1);
    logic.AddToRecent(music);

    tree.Select({});
    // With nothing selected the search starts at the top of the catalogue, where music is the
    // first name containing 音乐. Each following call continues after the previous match.
    EXPECT_EQ(logic.FindNext(u"音乐", 1), music);
    // Forward from the catalogue: the rest of it, the recent list, then "我的电台".
    EXPECT_EQ(logic.FindNext(u"音乐", 1), recent.Root()->GetFirstChild());
    EXPECT_EQ(logic.FindNext(u"音乐", 1), ownMusic);
    // Forward from "我的电台" never reaches the catalogue.
    EXPECT_EQ(logic.FindNext(u"音乐", 1), nullptr);
    ASSERT_FALSE(ui.boxes.empty());
    EXPECT_EQ(ui.boxes.back().text, u"找不到\"音乐\"");
    EXPECT_EQ(ui.boxes.back().title, u"提示");
    // Backward from the catalogue stays there.
    logic.SelectNode(slow);
    // Searching backward from slow finds news, then their group beijing; the region root does not
    // match, so the third call returns null.
    EXPECT_EQ(logic.FindNext(u"北京", 0), news);
    EXPECT_EQ(logic.FindNext(u"北京", 0), beijing);
    EXPECT_EQ(logic.FindNext(u"北京", 0), nullptr);
    // Case is ignored.
    auto* latin = new CRadio();
    latin->SetName(u"Jazz FM");
    latin->radioUrl = u"http://x.test/j";
    logic.OnAddOwnStationMessage(latin);
    tree.Select({});
    // An uppercase-lowercase mix still matches.
    EXPECT_EQ(logic.FindNext(u"jAZZ", 1), latin);
}

TEST_F(CatalogueTab, ListenerCountsReachStationsAndTotals) {
    logic.SelectNode(news);
    // The count for channel 999 matches no station and is ignored, so 10 reaches news, its group
    // and the region root.
    logic.ApplyListenerCounts(beijing->id, {{10, 201}, {4, 999}});
    EXPECT_EQ(tree.CountOf(news), u"10");
    EXPECT_EQ(tree.CountOf(beijing), u"10");
    EXPECT_EQ(tree.CountOf(regions), u"10");
    // A second result replaces the earlier count, giving 25 rather than 10 + 25 = 35.
    logic.ApplyListenerCounts(beijing->id, {{25, 201}});
    EXPECT_EQ(tree.CountOf(news), u"25");
    EXPECT_EQ(tree.CountOf(beijing), u"25");
    EXPECT_EQ(tree.CountOf(regions), u"25");
    // Groups not shown yet keep their totals in the nodes and show them when filled.
    logic.ApplyListenerCounts(CRadioManagement::kRecommendedRootId, {{3, 101}, {4, 102}});
    // 3 + 4 = 7 is kept on the group node even though its rows do not exist yet.
    EXPECT_EQ(recommended->listenerTotal, 7u);
    tree.ExpandRow(RowOf(recommended), true);
    EXPECT_EQ(tree.CountOf(music), u"4");
    // An unknown group changes nothing in the catalogue.
    logic.ApplyListenerCounts(12345, {{99, 201}});
    EXPECT_EQ(tree.CountOf(news), u"25");
}

TEST_F(CatalogueTab, RecentListKeepsTenAndNoRowOutlivesItsEntry) {
    std::vector<CRadio*> stations;
    // Twelve stations on channels 300 to 311 are added to the recent list in order; only ten rows
    // remain.
    for (int i = 0; i < 12; ++i) stations.push_back(AddStation(recommended, u"台", 300 + i));
    for (CRadio* s : stations) logic.AddToRecent(s);
    EXPECT_EQ(tree.ChildRows(logic.RecentRow()).size(), 10u);
    // Each remaining row and its node point at each other, and the node is a child of the recent
    // root, so no row refers to an entry that was dropped.
    for (RowHandle row : tree.ChildRows(logic.RecentRow())) {
        TreeNode* node = tree.GetRowNode(row);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->viewItem, row);
        EXPECT_EQ(node->GetParent(), recent.Root());
    }
    // A full refill keeps nothing stale either.
    logic.FillTree(false);
    EXPECT_EQ(tree.ChildRows(logic.RecentRow()).size(), 10u);
    // After a full refill there is no current node.
    EXPECT_EQ(logic.Current(), nullptr);
}
