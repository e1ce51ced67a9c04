// The favourites tab's logic over the real favourites store and rows in memory: adding, removing
// with totals, editing, reordering that survives a reload, find.
#include <gtest/gtest.h>

#include <memory>

#include "BrowseFakes.h"
#include "browse/BrowseMessages.h"
#include "browse/FavoriteFrameLogic.h"
#include "browse/RadioTreeRows.h"
#include "storage/Config.h"
#include "storage/Group.h"
#include "storage/Radio.h"
#include "storage/UserRadioMgr.h"

using namespace browsetest;

namespace {

// Each test starts with an empty favourites store and the tree filled once.
class FavouritesTab : public ::testing::Test {
protected:
    void SetUp() override {
        UseFreshDatabase();
        CConfig::Instance().RADIO_STREAM_PLAY_HOST = u"http://play.test";
        int isLoad = 0;
        // Fill is given a path that does not exist and still reports 1 through isLoad.
        logic.Fill(isLoad, u"/nowhere/a/b/loxanradio");
        EXPECT_EQ(isLoad, 1);
    }
    // A station of the catalogue (the caller keeps it; the store copies it).
    const CRadio& Station(const char16_t* name, int channel, uint32_t count = 0) {
        auto r = std::make_unique<CRadio>();
        r->SetName(name);
        r->radioUrl = u"http://play.test/channel2/" + std::u16string(1, char16_t(u'0' + channel)) + u"/24";
        r->listenerCount = count;
        catalogue.push_back(std::move(r));
        return *catalogue.back();
    }
    // Reads the stored order back through a second manager after flushing, so what it checks is
    // the order in the database.
    std::vector<std::u16string> StoredOrder() {
        FlushWrites();
        CUserRadioMgr reloaded(CUserRadioMgr::kFavoriteTable, CUserRadioMgr::kFavoriteMap, CUserRadioMgr::kFavoriteRoot);
        reloaded.Load();
        std::vector<std::u16string> names;
        for (TreeNode* n = reloaded.Root()->GetFirstChild(); n; n = n->GetNext()) names.push_back(n->GetName());
        return names;
    }

    std::vector<std::unique_ptr<CRadio>> catalogue;
    CUserRadioMgr store{CUserRadioMgr::kFavoriteTable, CUserRadioMgr::kFavoriteMap, CUserRadioMgr::kFavoriteRoot};
    MemoryRowTree tree;
    ScriptedUi ui;
    std::vector<std::pair<UINT, WPARAM>> sent;
    // Every message to the main window is recorded and answered with 1.
    FavoriteFrameLogic logic{tree, store, ui, [this](UINT m, WPARAM w) {
                                 sent.push_back({m, w});
                                 return LRESULT{1};
                             }};
};

}  // namespace

TEST_F(FavouritesTab, AddingRefillsTheRowsAndTheHeader) {
    EXPECT_EQ(tree.Names(nullptr), std::vector<std::u16string>{u"我的最爱"});
    const CRadio &a = Station(u"甲", 1, 5), &b = Station(u"乙", 2, 7);
    EXPECT_TRUE(logic.AddFavourite(&a));
    EXPECT_TRUE(logic.AddFavourite(&b));
    EXPECT_EQ(tree.Names(logic.RootRow()), (std::vector<std::u16string>{u"甲", u"乙"}));
    EXPECT_EQ(tree.header, u"共有2个电台");
    // The root's total is the sum of the copied counts, 5 + 7 = 12.
    EXPECT_EQ(tree.CountOf(store.Root()), u"12");
    // The store keeps its own copy; the same stream address is not added twice but shown.
    const CRadio& again = Station(u"甲副本", 1);
    // Channel 1 again gives 甲's address, so nothing is added and the existing 甲 row is selected
    // instead.
    EXPECT_FALSE(logic.AddFavourite(&again));
    EXPECT_EQ(tree.header, u"共有2个电台");
    ASSERT_EQ(tree.selected.size(), 1u);
    EXPECT_EQ(tree.GetRowNode(tree.selected[0])->GetName(), u"甲");
    EXPECT_TRUE(logic.IsFavourite(tree.GetRowNode(tree.selected[0])));
    // The store holds its own copy, so the caller's object is not recognised as a favourite even
    // though its address is stored.
    EXPECT_FALSE(logic.IsFavourite(&a));
    EXPECT_EQ(logic.FindFavouriteByName(u"乙")->GetName(), u"乙");
    EXPECT_EQ(StoredOrder(), (std::vector<std::u16string>{u"甲", u"乙"}));
}

TEST_F(FavouritesTab, RemovingLowersTheTotal) {
    const CRadio &a = Station(u"甲", 1, 5), &b = Station(u"乙", 2, 7);
    logic.AddFavourite(&a);
    logic.AddFavourite(&b);
    tree.Select({tree.ChildRows(logic.RootRow())[1]});
    logic.OnSelectionChanged(tree.selected[0]);
    EXPECT_TRUE(logic.ButtonsEnabled());
    EXPECT_EQ(logic.OnCommand(ID_BROWSE_DELETE), 0);
    // Removing 乙 and its 7 listeners leaves 5.
    EXPECT_EQ(tree.CountOf(store.Root()), u"5");
    EXPECT_EQ(tree.header, u"共有1个电台");
    EXPECT_EQ(logic.Current(), nullptr);
    // The root row is no station: the removal stops there.
    tree.Select({logic.RootRow()});
    // A selection holding only the root row removes nothing and returns false.
    EXPECT_FALSE(logic.RemoveSelected());
    EXPECT_EQ(StoredOrder(), std::vector<std::u16string>{u"甲"});
}

TEST_F(FavouritesTab, DragAndDropOrderSurvivesAReload) {
    for (auto name : {u"甲", u"乙", u"丙", u"丁"}) {
        const CRadio& s = Station(name, static_cast<int>(name[0] % 10));
        logic.AddFavourite(&s);
    }
    auto rows = tree.ChildRows(logic.RootRow());
    // Drag 丙 and 丁 onto 甲.
    EXPECT_EQ(logic.OnInternalDrop({rows[2], rows[3]}, rows[0]), 0);
    EXPECT_EQ(StoredOrder(), (std::vector<std::u16string>{u"丙", u"丁", u"甲", u"乙"}));
    // The root row can neither move nor be a target; a missing target keeps everything.
    EXPECT_EQ(logic.OnInternalDrop({logic.RootRow()}, rows[1]), 1);
    EXPECT_EQ(logic.OnInternalDrop({rows[1]}, logic.RootRow()), 1);
    EXPECT_EQ(logic.OnInternalDrop({rows[1]}, nullptr), 1);
    EXPECT_EQ(StoredOrder(), (std::vector<std::u16string>{u"丙", u"丁", u"甲", u"乙"}));
}

TEST_F(FavouritesTab, EditMenuAndFind) {
    const CRadio &a = Station(u"Jazz 甲", 1), &b = Station(u"乙", 2);
    logic.AddFavourite(&a);
    logic.AddFavourite(&b);
    RowHandle first = tree.ChildRows(logic.RootRow())[0];
    MenuPlan menu = logic.ContextMenu(logic.RootRow());
    EXPECT_FALSE(menu.Find(ID_MENU_PLAY)->enabled);
    EXPECT_TRUE(menu.Find(ID_MENU_FIND)->enabled);
    menu = logic.ContextMenu(first);
    EXPECT_TRUE(menu.Find(ID_MENU_REMOVE)->enabled);
    // Building a menu on a station row also tells the main window which station is selected.
    EXPECT_EQ(sent.back().first, WM_BROWSE_SELECTED);

    ui.typed = RadioFields{u"Jazz 改", a.radioUrl, u"", u"", u"", u"", u"", true};
    EXPECT_EQ(logic.OnCommand(ID_BROWSE_EDIT), 0);
    EXPECT_EQ(tree.GetRowText(first, 0), u"Jazz 改");
    // Editing does not announce the station as a new favourite.
    EXPECT_NE(sent.back().first, WM_BROWSE_ADD_FAVOURITE);

    tree.Select({});
    EXPECT_EQ(logic.FindNext(u"jazz", 1), tree.GetRowNode(first));
    EXPECT_EQ(logic.FindNext(u"jazz", 1), nullptr);
    EXPECT_EQ(ui.boxes.back().text, u"找不到\"jazz\"");

    // The pair {9, 2} gives channel 2, 乙, nine listeners; 甲 still has 0, so the root total is 9.
    logic.ApplyListenerCounts({{9, 2}});
    EXPECT_EQ(tree.CountOf(store.Root()), u"9");
    // A speed of 4000 shows icon 4.
    logic.ApplySpeed(static_cast<CRadio*>(tree.GetRowNode(first)), 4000);
    EXPECT_EQ(tree.ImageOf(tree.GetRowNode(first)), 4);
}
