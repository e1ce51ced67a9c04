// The three tabs' frames over the real skinned tree control: the tree's own notifications reach
// the frames, which answer the main window's messages as it sends them.
#include <gtest/gtest.h>

#include <filesystem>

#include "BrowseFakes.h"
#include "browse/BrowseMessages.h"
#include "browse/FileListFrame.h"
#include "browse/MyFavoriteFrame.h"
#include "browse/RadioFrame.h"
#include "directui/Head.h"
#include "platform/Text.h"
#include "platform/gui/Input.h"
#include "storage/Config.h"
#include "storage/Group.h"
#include "storage/MyFile.h"
#include "storage/Radio.h"
#include "storage/RadioManagement.h"
#include "tests/support/TestSupport.h"

using namespace browsetest;

namespace {

// The main window as the frames see it: records what they send and answers yes.
struct MainWindowStandIn : CContainer {
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg >= WM_BROWSE_PLAY && msg <= WM_BROWSE_SELECTED) {
            received.push_back({msg, wParam});
            result = 1;
            return true;
        }
        if (msg == DUI_COMMAND) {
            received.push_back({msg, LoWord(wParam)});
            result = 0;
            return true;
        }
        return CContainer::ProcessMessage(msg, wParam, lParam, result);
    }
    int Count(UINT msg) const {
        int n = 0;
        for (auto& r : received) n += r.first == msg;
        return n;
    }
    std::vector<std::pair<UINT, WPARAM>> received;
};

TreeItem* Child(CDirectUITreeCtrl& tree, TreeItem* parent, int index) {
    TreeItem* c = (parent ? parent : tree.GetRootItem())->firstChild;
    while (c && index-- > 0) c = c->nextSibling;
    return c;
}

int ChildCount(CDirectUITreeCtrl& tree, TreeItem* parent) { return (parent ? parent : tree.GetRootItem())->childCount; }

LRESULT Notify(CControl* frame, CControl* tree, int code, TreeItem* item) {
    TreeNotifyRecord r;
    r.sender = tree;
    r.code = code;
    r.item = item;
    return SendControlMessage(frame, DUI_NOTIFY, 0, reinterpret_cast<LPARAM>(&r));
}

class Frames : public ::testing::Test {
protected:
    void SetUp() override {
        UseFreshDatabase();
        CConfig::Instance().RADIO_STREAM_PLAY_HOST = u"http://play.test";
    }
    MainWindowStandIn main;
    ScriptedUi ui;
};

}  // namespace

TEST_F(Frames, CatalogueFrameOverTheRealTree) {
    CRadioManagement catalogue;
    auto* root = new Group(u"推荐电台", CRadioManagement::kRecommendedRootId);
    catalogue.Append(root, nullptr, nullptr);
    for (const char16_t* name : {u"乙台", u"甲台"}) {
        auto* r = new CRadio();
        r->SetName(name);
        r->radioUrl = std::u16string(u"http://x.test/") + name;
        catalogue.Append(r, root, nullptr);
    }
    CRadioFrame frame(catalogue, ui);
    frame.SetParent(&main);
    frame.FillTree(false);
    CServerRadioTree& tree = frame.Tree();
    ASSERT_EQ(ChildCount(tree, nullptr), 3);
    EXPECT_EQ(tree.GetItemText(Child(tree, nullptr, 1)), u"我的电台");
    EXPECT_EQ(tree.GetColumnCount(), 2);
    EXPECT_EQ(tree.GetItemText(nullptr), u"");
    // The root is shown collapsed with a button and filled when the tree expands it.
    TreeItem* rootRow = Child(tree, nullptr, 0);
    EXPECT_EQ(ChildCount(tree, rootRow), 0);
    EXPECT_TRUE(rootRow->flags & treeitem::kHasButton);
    EXPECT_TRUE(tree.Expand(rootRow, CDirectUITreeCtrl::kExpand));
    ASSERT_EQ(ChildCount(tree, rootRow), 2);
    EXPECT_EQ(tree.GetVisibleRowCount(), 5);
    TreeItem* station = Child(tree, rootRow, 0);
    EXPECT_EQ(tree.GetItemText(station), u"乙台");
    EXPECT_EQ(tree.GetItemText(station, 1), u"0");
    EXPECT_EQ(station->shownImage, 0);

    // Selecting the row tells the main window; a catalogue station cannot be edited.
    tree.SelectItem(station, -1, true, false);
    ASSERT_GE(main.Count(WM_BROWSE_SELECTED), 1);
    EXPECT_EQ(main.received.back().second, reinterpret_cast<WPARAM>(root->GetFirstChild()));
    EXPECT_FALSE(frame.EditButton().IsEnabled());
    EXPECT_EQ(Notify(&frame, &tree, treenotify::kDoubleClick, station), 1);
    EXPECT_EQ(main.Count(WM_BROWSE_PLAY), 1);

    // A header click never sorts the catalogue.
    HeadNotifyRecord head;
    head.code = kHeadItemClick;
    head.item = 0;
    SendControlMessage(&tree, DUI_NOTIFY, 0, reinterpret_cast<LPARAM>(&head));
    EXPECT_EQ(tree.GetItemText(Child(tree, rootRow, 0)), u"乙台");

    // Delete on a recent row removes it; a repeated key (bit 23) or a catalogue row does nothing.
    frame.AddToRecent(root->GetFirstChild());
    TreeItem* recentRow = Child(tree, nullptr, 2);
    ASSERT_EQ(ChildCount(tree, recentRow), 1);
    tree.SelectItem(Child(tree, recentRow, 0), -1, true, false);
    SendControlMessage(&tree, DUI_KEYDOWN, 46, 0x800000);
    EXPECT_EQ(ChildCount(tree, recentRow), 1);
    SendControlMessage(&tree, DUI_KEYDOWN, 46, 0);
    EXPECT_EQ(ChildCount(tree, recentRow), 0);
    EXPECT_EQ(main.Count(WM_BROWSE_ITEM_REMOVING), 1);
    tree.SelectItem(Child(tree, rootRow, 1), -1, true, false);
    SendControlMessage(&tree, DUI_KEYDOWN, 46, 0);
    EXPECT_EQ(ChildCount(tree, rootRow), 2);
    EXPECT_EQ(tree.GetItemText(Child(tree, nullptr, 0), 0), u"推荐电台");

    // The test button goes to the main window; find is answered by the frame.
    SendControlMessage(&frame, DUI_COMMAND, MakeWParam(ID_BROWSE_TEST, 0), 0);
    EXPECT_EQ(main.received.back(), (std::pair<UINT, WPARAM>{DUI_COMMAND, ID_BROWSE_TEST}));
    tree.SelectItem(nullptr, -1, true, false);
    SendControlMessage(&frame, WM_BROWSE_FIND_NEXT, 1, reinterpret_cast<LPARAM>(u"甲"));
    ASSERT_FALSE(tree.GetSelectedItems().empty());
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItems().front()), u"甲台");
    // The context menu of a station offers adding it to the favourites.
    ui.menuChoice = ID_MENU_ADD_FAVOURITE;
    Notify(&frame, &tree, treenotify::kRButtonUp, tree.GetSelectedItems().front());
    ASSERT_EQ(ui.menus.size(), 1u);
    EXPECT_EQ(main.Count(WM_BROWSE_ADD_FAVOURITE), 1);
}

TEST_F(Frames, FavouritesFrameKeepsTheDraggedOrder) {
    CMyFavoriteFrame frame(ui);
    frame.SetParent(&main);
    int isLoad = 1;
    frame.Fill(isLoad, u"/nowhere/bin/loxanradio");
    std::vector<std::unique_ptr<CRadio>> stations;
    for (const char16_t* name : {u"一", u"二", u"三"}) {
        stations.push_back(std::make_unique<CRadio>());
        stations.back()->SetName(name);
        stations.back()->radioUrl = std::u16string(u"http://x.test/") + name;
        // The main window passes the catalogue's message on as it came (wParam the station,
        // lParam the catalogue frame) or names the station in lParam.
        if (name[0] == u'二') {
            SendControlMessage(&frame, WM_BROWSE_ADD_FAVOURITE, reinterpret_cast<WPARAM>(stations.back().get()),
                               reinterpret_cast<LPARAM>(&main));
        } else {
            SendControlMessage(&frame, WM_BROWSE_ADD_FAVOURITE, 0, reinterpret_cast<LPARAM>(stations.back().get()));
        }
    }
    CMyFavoriteTree& tree = frame.Tree();
    TreeItem* root = Child(tree, nullptr, 0);
    ASSERT_EQ(ChildCount(tree, root), 3);
    EXPECT_EQ(tree.GetItemText(nullptr), u"");
    // Drag "三" onto "一": the store follows before the tree moves the row.
    std::vector<TreeItem*> dragged{Child(tree, root, 2)};
    TreeDragNotifyRecord drop;
    drop.sender = &tree;
    drop.code = treenotify::kDrop;
    drop.target = Child(tree, root, 0);
    drop.items = &dragged;
    EXPECT_EQ(SendControlMessage(&frame, DUI_NOTIFY, 0, reinterpret_cast<LPARAM>(&drop)), 0);
    FlushWrites();
    CUserRadioMgr reloaded(CUserRadioMgr::kFavoriteTable, CUserRadioMgr::kFavoriteMap, CUserRadioMgr::kFavoriteRoot);
    reloaded.Load();
    std::vector<std::u16string> order;
    for (TreeNode* n = reloaded.Root()->GetFirstChild(); n; n = n->GetNext()) order.push_back(n->GetName());
    EXPECT_EQ(order, (std::vector<std::u16string>{u"三", u"一", u"二"}));

    // Delete removes the selected favourite.
    tree.SelectItem(Child(tree, root, 1), -1, true, false);
    SendControlMessage(&tree, DUI_KEYDOWN, 46, 0);
    EXPECT_EQ(ChildCount(tree, root), 2);
    EXPECT_EQ(main.Count(WM_BROWSE_ITEM_REMOVING), 1);
}

TEST_F(Frames, FileListFrameDeleteKeyAndDrops) {
    const std::string dir = testsupport::MakeTempDir("frames-files");
    std::vector<std::u16string> paths;
    for (const char* name : {"a.mp3", "b.wav", "notes.txt"}) {
        testsupport::WriteFile(dir + "/" + name, "x");
        paths.push_back(Utf8ToUtf16(dir + "/" + name));
    }
    CFileListFrame frame(ui);
    frame.SetParent(&main);
    frame.Load();
    CMyTree& files = frame.Panel().FileList();
    frame.Panel().DropFiles(paths, nullptr);
    ASSERT_EQ(ChildCount(files, nullptr), 2);
    EXPECT_EQ(files.GetItemText(Child(files, nullptr, 0)), u"a");
    EXPECT_EQ(frame.CountFiles(), 2u);
    // The Delete key in the file list: the panel removes the nodes, the rows go.
    files.SelectItem(Child(files, nullptr, 0), -1, true, false);
    SendControlMessage(&files, DUI_KEYDOWN, 46, 0);
    EXPECT_EQ(ChildCount(files, nullptr), 1);
    EXPECT_EQ(frame.CountFiles(), 1u);
    EXPECT_GE(main.Count(WM_BROWSE_ITEM_REMOVING), 1);
    // Double click plays through the frame.
    Notify(&frame.Panel(), &files, treenotify::kDoubleClick, Child(files, nullptr, 0));
    EXPECT_EQ(main.Count(WM_BROWSE_PLAY), 1);
    // A recording joins the first group and is shown.
    auto* rec = new MyFile(paths[0], 0, 0);
    EXPECT_TRUE(frame.AddFileNode(rec, nullptr));
    EXPECT_EQ(ChildCount(files, nullptr), 2);
}

TEST_F(Frames, SplitBarStopsShortOfTheEdges) {
    CFileListFrame frame(ui);
    frame.SetParent(&main);
    CFileListPanel& panel = frame.Panel();
    panel.SetRect(0, 0, 300, 200);
    panel.SetSplitPosition(70);
    const Rect bar = panel.BarRect();
    ASSERT_FALSE(bar.IsEmpty());
    const int32_t y = bar.y + bar.height - 2;  // below the collapse button
    const int32_t grab = bar.x + bar.width / 2;
    SendControlMessage(&panel, DUI_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(grab, y));
    SendControlMessage(&panel, DUI_MOUSEMOVE, MK_LBUTTON, MakePointLParam(1, y));
    EXPECT_EQ(panel.GetSplitPosition(), CFileListPanel::kMinPane);
    SendControlMessage(&panel, DUI_MOUSEMOVE, MK_LBUTTON, MakePointLParam(299, y));
    EXPECT_EQ(panel.GetSplitPosition(), 300 - CFileListPanel::kMinPane);
    SendControlMessage(&panel, DUI_MOUSEMOVE, MK_LBUTTON, MakePointLParam(150, y));
    SendControlMessage(&panel, DUI_LBUTTONUP, 0, MakePointLParam(150, y));
    EXPECT_EQ(panel.GetSplitPosition(), 150 - (grab - 70));
}
