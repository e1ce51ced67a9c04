// The tree control in an offscreen host: row counts against a brute-force model, insertion
// places, the documented edge cases as one table, selection by mouse and keys, check cascade,
// hit parts, scrolling, drag and drop inside the tree and from another application, custom draw
// and the drawing of tree lines and expand boxes against a reference image.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "directui/Container.h"
#include "directui/DataDropTargetImpl.h"
#include "directui/Head.h"
#include "directui/RichEdit.h"
#include "directui/ScrollBar.h"
#include "directui/TreeCtrl.h"
#include "directui/WinCtrlImpl.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Graphics.h"
#include "platform/gui/Input.h"
#include "tests/support/TestSupport.h"

namespace {

// A tree with an injected clock and key state.
class TestTree : public CDirectUITreeCtrl {
public:
    // Now returns these milliseconds, and tests advance them to simulate the time between press,
    // move and release without waiting. ctrlHeld is what IsKeyHeld reports for VK_CONTROL; every
    // other key reads as up.
    uint32_t now = 100000;
    bool ctrlHeld = false;

protected:
    uint32_t Now() const override { return now; }
    bool IsKeyHeld(uint32_t vk) const override { return vk == VK_CONTROL && ctrlHeld; }
    // A 400 ms double-click time. The label-edit test waits 500 ms so that two clicks count as
    // separate clicks.
    uint32_t DoubleClickTime() const override { return 400; }
};

// One logged notification. For drag codes, item holds the drop target and param the fromOutside
// flag. For every other code both come from the tree record.
struct Note {
    int32_t code;
    TreeItem* item;
    int32_t param;
};

// The tree's parent: logs every notification, answers the ones a test vetoes, and may draw parts.
class Owner : public CContainer {
public:
    std::u16string_view GetTypeName() const override { return u"TestOwner"; }
    // Handles only DUI_NOTIFY with a record pointer. Custom-draw records are copied into
    // drawRecords and answered by customDraw (0 when unset), and are never logged in notes. Every
    // other notice is logged, then answered from answers by code (0 when absent), with rule
    // overriding that answer when set. All other messages go to CContainer.
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == DUI_NOTIFY && lParam) {
            auto* record = reinterpret_cast<NotifyRecord*>(lParam);
            if (record->code == DUI_CUSTOMDRAW) {
                auto* cd = static_cast<TreeCustomDrawRecord*>(record);
                drawRecords.push_back(*cd);
                result = customDraw ? customDraw(*cd) : 0;
                return true;
            }
            if (record->code == treenotify::kBeginDrag || record->code == treenotify::kDrop ||
                record->code == treenotify::kDragOver || record->code == treenotify::kDragLeave) {
                auto* drag = static_cast<TreeDragNotifyRecord*>(record);
                notes.push_back({record->code, drag->target, drag->fromOutside});
                dragSenders.push_back(record->sender);
                // A null Drop() stores nullptr, so dropData keeps exactly one entry per drag
                // record.
                dropData.push_back(drag->Drop() ? drag->Drop()->data : nullptr);
            } else {
                auto* tree = static_cast<TreeNotifyRecord*>(record);
                notes.push_back({record->code, tree->item, tree->param});
            }
            auto it = answers.find(record->code);
            result = it == answers.end() ? 0 : it->second;
            // rule sees the note just logged, which lets a test answer per item rather than per
            // code.
            if (rule) result = rule(notes.back());
            return true;
        }
        return CContainer::ProcessMessage(msg, wParam, lParam, result);
    }
    // Codes received, in order (optionally only those in `only`).
    std::vector<int32_t> Codes(std::initializer_list<int32_t> only = {}) const {
        std::vector<int32_t> out;
        for (const Note& n : notes) {
            if (only.size() == 0 || std::find(only.begin(), only.end(), n.code) != only.end())
                out.push_back(n.code);
        }
        return out;
    }
    int Count(int32_t code) const {
        int n = 0;
        for (const Note& x : notes) n += x.code == code;
        return n;
    }
    std::vector<Note> notes;
    std::vector<CControl*> dragSenders;
    std::vector<IDataObject*> dropData;  // of the drag records, in order
    std::map<int32_t, LRESULT> answers;
    std::function<LRESULT(const Note&)> rule;  // answers every record when set
    std::function<LRESULT(TreeCustomDrawRecord&)> customDraw;
    std::vector<TreeCustomDrawRecord> drawRecords;
};

// Buttons, multi-select, scroll bars without horizontal scrolling, full-row selection and drag
// moves. Tests add or remove single flags from this set.
constexpr uint32_t kBaseStyle = treestyle::kButtons | treestyle::kMultiSelect | treestyle::kScrollBars |
                                treestyle::kNoHScroll | treestyle::kFullRowSelect | treestyle::kDragMove;

// Host 300 x 220; owner panel over all of it; the tree at (0, 0, 200, 200) with one column.
// Items: G1 (button; a1 a2 a3), G2 (button; b1 b2), G3 (no children).
class TreeFixture : public ::testing::Test {
protected:
    // Only G1 and G2 get expand buttons, and all items start collapsed, so the visible rows are
    // G1, G2 and G3. notes is cleared last so that notices from building the tree never reach a
    // test's expectations.
    void SetUp() override {
        ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 300, 220}));
        owner.Create(u"", {0, 0, 300, 220}, &host, 1);
        tree.Create(u"", {0, 0, 200, 200}, &owner, 7);
        tree.SetTreeStyle(kBaseStyle);
        tree.InsertColumn(u"Name", 200);
        g1 = Add(u"G1", kTreeRoot);
        a1 = Add(u"a1", g1);
        a2 = Add(u"a2", g1);
        a3 = Add(u"a3", g1);
        g2 = Add(u"G2", kTreeRoot);
        b1 = Add(u"b1", g2);
        b2 = Add(u"b2", g2);
        g3 = Add(u"G3", kTreeRoot);
        tree.SetItemHasButton(g1);
        tree.SetItemHasButton(g2);
        host.UpdateWindow();
        owner.notes.clear();
    }

    TreeItem* Add(const char16_t* text, TreeItem* parent, TreeItem* after = kTreeLast) {
        return tree.InsertItem(text, parent, after);
    }
    // Messages go to the host window, so the host's hit testing and dispatch are part of every
    // mouse test.
    LRESULT Mouse(UINT msg, Point p, WPARAM keys = 0) {
        return SendMessage(host.GetHwnd(), msg, keys, MakePointLParam(p.x, p.y));
    }
    // Points on an item's row (tree and host coordinates are the same here).
    Point LabelPoint(const TreeItem* item) {
        // x + 120 lies in the label area for the depths used here, and y is the middle of the row.
        const Rect r = tree.GetItemRect(item);
        return {r.x + 120, r.y + r.height / 2};
    }
    // Indentation is 2 + (depth - 1) * (cell + 2), the button cell starts there, and +8 aims
    // inside it. With the 16-pixel cells seen in HitPartsOfARow, G1 at depth 1 gives x 10.
    Point ButtonPoint(const TreeItem* item) {
        const Rect r = tree.GetItemRect(item);
        return {r.x + 2 + (item->depth - 1) * (tree.GetCellWidth() + 2) + 8, r.y + r.height / 2};
    }
    // A press and release at the same point, with the modifier flags on both.
    void Click(const TreeItem* item, WPARAM keys = 0) {
        const Point p = LabelPoint(item);
        Mouse(WM_LBUTTONDOWN, p, MK_LBUTTON | keys);
        Mouse(WM_LBUTTONUP, p, keys);
    }
    // Presses on `from`, waits `wait_ms`, moves onto `to` (a drag once far or slow enough) and
    // releases there. Returns the drop target the tree showed before the release.
    TreeItem* DragTo(const TreeItem* from, const TreeItem* to, uint32_t wait_ms) {
        Mouse(WM_LBUTTONDOWN, LabelPoint(from), MK_LBUTTON);
        tree.now += wait_ms;
        Mouse(WM_MOUSEMOVE, LabelPoint(to), MK_LBUTTON);
        // Read before the release ends the drag.
        TreeItem* target = tree.GetDropTarget();
        Mouse(WM_LBUTTONUP, LabelPoint(to));
        return target;
    }
    // Sent straight to the tree, so it needs no focus. data becomes the key message's lParam,
    // whose 0x800000 bit the delete test uses.
    void Key(uint32_t vk, LPARAM data = 0) { SendControlMessage(&tree, DUI_KEYDOWN, vk, data); }
    std::vector<std::u16string> Children(TreeItem* parent) {
        std::vector<std::u16string> out;
        for (TreeItem* c = parent->firstChild; c; c = c->nextSibling) out.push_back(tree.GetItemText(c));
        return out;
    }
    // Sorted by address, so comparisons ignore the order in which items were selected.
    std::vector<TreeItem*> Selected() {
        std::vector<TreeItem*> s = tree.GetSelectedItems();
        std::sort(s.begin(), s.end());
        return s;
    }
    static std::vector<TreeItem*> Sorted(std::vector<TreeItem*> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    CWinCtrlImpl host;
    Owner owner;
    TestTree tree;
    TreeItem *g1, *a1, *a2, *a3, *g2, *b1, *b2, *g3;
};

// The display list of a tree computed the slow way.
void CollectRows(TreeItem* parent, std::vector<TreeItem*>& rows) {
    // A pre-order walk that descends only into expanded items. The root itself is not a row.
    for (TreeItem* c = parent->firstChild; c; c = c->nextSibling) {
        rows.push_back(c);
        if (c->flags & treeitem::kExpanded) CollectRows(c, rows);
    }
}

// Checks every item's counts against a recount; returns the number of items checked.
int CheckCounts(TreeItem* item, int32_t depth) {
    // Per item: children link back through parent and prevSibling, lastChild is the final child,
    // and depth is the distance from the root (0). subtreeCount is 1 plus the children's subtree
    // counts. visibleRows is 1 plus the children's rows when expanded, else 1. For example,
    // collapsed G1 with three leaves has subtreeCount 4 and visibleRows 1; expanded, it has 4 and
    // 4.
    int32_t subtree = 1, rows = 1, children = 0;
    int checked = 1;
    TreeItem* prev = nullptr;
    for (TreeItem* c = item->firstChild; c; prev = c, c = c->nextSibling) {
        EXPECT_EQ(c->parent, item);
        EXPECT_EQ(c->prevSibling, prev);
        checked += CheckCounts(c, depth + 1);
        subtree += c->subtreeCount;
        if (item->flags & treeitem::kExpanded) rows += c->visibleRows;
        ++children;
    }
    EXPECT_EQ(item->lastChild, prev);
    EXPECT_EQ(item->depth, depth);
    EXPECT_EQ(item->subtreeCount, subtree);
    EXPECT_EQ(item->visibleRows, rows);
    EXPECT_EQ(item->childCount, children);
    return checked;
}

}  // namespace

TEST_F(TreeFixture, CountsAndRowsFollowRandomEditsLikeARecount) {
    // The fixed seed makes the 600 steps repeatable. Half the steps insert (op 0..4), three in ten
    // toggle an item (5..7) and two in ten delete one with its subtree (8..9). After each step
    // every count and the row mapping are checked against the slow recount.
    std::mt19937 rng(1234);
    std::vector<TreeItem*> items{g1, a1, a2, a3, g2, b1, b2, g3};
    int next = 0;
    for (int step = 0; step < 600; ++step) {
        const int op = static_cast<int>(rng() % 10);
        TreeItem* some = items.empty() ? nullptr : items[rng() % items.size()];
        if (op < 5 || !some) {
            // A random item is the parent three times in four, otherwise the root. Once no items
            // are left, the step is forced to be an insert.
            TreeItem* parent = some && rng() % 4 ? some : kTreeRoot;
            TreeItem* const places[] = {kTreeFirst, kTreeLast, kTreeSort};
            TreeItem* after = places[rng() % 3];
            // For a non-root parent that has children, half the time insert after its last child,
            // so an item-valued place is exercised too.
            if (parent != kTreeRoot && parent->lastChild && rng() % 2) after = parent->lastChild;
            items.push_back(tree.InsertItem(u"n" + Utf8ToUtf16(std::to_string(next++)), parent, after));
        } else if (op < 8) {
            tree.Expand(some, CDirectUITreeCtrl::kToggle);
        } else {
            std::vector<TreeItem*> gone;
            // The subtree is gathered before the deletion, while its links can still be walked, so
            // every deleted item leaves the list.
            std::function<void(TreeItem*)> collect = [&](TreeItem* x) {
                gone.push_back(x);
                for (TreeItem* c = x->firstChild; c; c = c->nextSibling) collect(c);
            };
            collect(some);
            // No owner answer is set, so nothing vetoes the deletion and it must succeed.
            ASSERT_TRUE(tree.DeleteItem(some));
            for (TreeItem* x : gone) items.erase(std::find(items.begin(), items.end(), x));
        }
        // The recount includes the root, hence items.size() + 1.
        ASSERT_EQ(CheckCounts(tree.GetRootItem(), 0), static_cast<int>(items.size()) + 1) << "step " << step;
        std::vector<TreeItem*> rows;
        CollectRows(tree.GetRootItem(), rows);
        // Row index, item at row and next visible item must all agree with the slow display list.
        // One row past the end must give nullptr.
        ASSERT_EQ(tree.GetVisibleRowCount(), static_cast<int32_t>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(tree.GetItemAtRow(static_cast<int32_t>(r)), rows[r]) << "row " << r << " step " << step;
            ASSERT_EQ(tree.GetRowOfItem(rows[r]), static_cast<int32_t>(r));
            ASSERT_EQ(tree.GetNextVisible(rows[r]), r + 1 < rows.size() ? rows[r + 1] : nullptr);
        }
        ASSERT_EQ(tree.GetItemAtRow(static_cast<int32_t>(rows.size())), nullptr);
    }
}

TEST_F(TreeFixture, InsertionPlaces) {
    TreeItem* x = Add(u"x", g2, kTreeFirst);
    EXPECT_EQ(Children(g2), (std::vector<std::u16string>{u"x", u"b1", u"b2"}));
    Add(u"y", g2, b1);  // after a child of the parent
    EXPECT_EQ(Children(g2), (std::vector<std::u16string>{u"x", u"b1", u"y", u"b2"}));
    // kTreeSort places the item by its text: c sorts before x, the current first child, so it goes
    // in front.
    Add(u"c", g2, kTreeSort);  // sorted place among x b1 y b2: after b2? no: "c" < "x"
    EXPECT_EQ(Children(g2), (std::vector<std::u16string>{u"c", u"x", u"b1", u"y", u"b2"}));
    Add(u"z", g2, a1);  // a sibling of another parent counts as "any other value": first
    EXPECT_EQ(Children(g2).front(), u"z");
    TreeItem* leaf = Add(u"only", x, kTreeLast);  // a parent without children: first child
    EXPECT_EQ(x->firstChild, leaf);
    // Root children are depth 1. texts holds one entry per column, and there is one column here.
    EXPECT_EQ(leaf->depth, 3);
    EXPECT_EQ(leaf->texts.size(), 1u);

    // A null parent or a null place makes InsertItem return nullptr.
    EXPECT_EQ(tree.InsertItem(u"n", nullptr, kTreeLast), nullptr);
    EXPECT_EQ(tree.InsertItem(u"n", kTreeRoot, nullptr), nullptr);
    CDirectUITreeCtrl bare;
    EXPECT_EQ(bare.InsertItem(u"n", kTreeRoot, kTreeLast), nullptr);  // no column yet

    // A child of a checked parent starts checked.
    tree.SetCheck(g3, true);
    // Added under G3 after G3 was checked: the new child reads as checked and lacks kUnchecked.
    TreeItem* checkedChild = Add(u"k", g3);
    EXPECT_TRUE(tree.GetCheck(checkedChild));
    EXPECT_FALSE(checkedChild->flags & treeitem::kUnchecked);
}

// The edge cases the control is known for, each on a fresh tree.
TEST(TreeEdgeCases, Table) {
    // Each case gets a fresh TreeFixture, so no case can affect another.
    struct Case {
        const char* name;
        std::function<void(TreeFixture&)> run;
    };
    // TreeFixture's members are protected: the cases reach them through this accessor.
    struct Access : TreeFixture {
        // An empty TestBody makes the fixture instantiable directly; the cases run through run
        // instead.
        void TestBody() override {}
        using TreeFixture::a1;
        using TreeFixture::a2;
        using TreeFixture::a3;
        using TreeFixture::Add;
        using TreeFixture::b1;
        using TreeFixture::ButtonPoint;
        using TreeFixture::Children;
        using TreeFixture::Click;
        using TreeFixture::g1;
        using TreeFixture::g2;
        using TreeFixture::g3;
        using TreeFixture::host;
        using TreeFixture::LabelPoint;
        using TreeFixture::Mouse;
        using TreeFixture::owner;
        using TreeFixture::Selected;
        using TreeFixture::SetUp;
        using TreeFixture::Sorted;
        using TreeFixture::tree;
    };
    const Case cases[] = {
        {"expanding an expanded-once item without children or button does nothing",
         [](TreeFixture& f) {
             auto& t = static_cast<Access&>(f);
             // G3 has no children and no button. The first expand is still allowed, but once it
             // has been expanded and collapsed, a further expand returns false, sets no flag and
             // sends nothing.
             ASSERT_TRUE(t.tree.Expand(t.g3, CDirectUITreeCtrl::kExpand));  // the first time it may
             ASSERT_TRUE(t.tree.Expand(t.g3, CDirectUITreeCtrl::kCollapse));
             t.owner.notes.clear();
             EXPECT_FALSE(t.tree.Expand(t.g3, CDirectUITreeCtrl::kExpand));
             EXPECT_FALSE(t.g3->flags & treeitem::kExpanded);
             EXPECT_TRUE(t.owner.notes.empty());
         }},
        {"a veto of code 7 keeps the item collapsed",
         [](TreeFixture& f) {
             auto& t = static_cast<Access&>(f);
             // An answer of 1 to kItemExpanding makes Expand fail. The item stays one row, and no
             // other notice follows the request.
             t.owner.answers[treenotify::kItemExpanding] = 1;
             EXPECT_FALSE(t.tree.Expand(t.g1, CDirectUITreeCtrl::kExpand));
             EXPECT_FALSE(t.g1->flags & treeitem::kExpanded);
             EXPECT_EQ(t.g1->visibleRows, 1);
             EXPECT_EQ(t.owner.Codes(), std::vector<int32_t>{treenotify::kItemExpanding});
         }},
        {"deleting the focus and hot item clears them; a later click is safe",
         [](TreeFixture& f) {
             auto& t = static_cast<Access&>(f);
             t.tree.Expand(t.g1, CDirectUITreeCtrl::kExpand);
             t.Click(t.a1);
             // The move makes a1 the hot item as well as the focused, selected one.
             t.Mouse(WM_MOUSEMOVE, t.LabelPoint(t.a1));
             ASSERT_EQ(t.tree.GetFocusItem(), t.a1);
             ASSERT_EQ(t.tree.GetHotItem(), t.a1);
             const Point p = t.LabelPoint(t.a1);
             // Deleting a1 clears focus, hot item and selection. The old point now lies on a2's
             // row, and a click there must act on a2.
             ASSERT_TRUE(t.tree.DeleteItem(t.a1));
             EXPECT_EQ(t.tree.GetFocusItem(), nullptr);
             EXPECT_EQ(t.tree.GetHotItem(), nullptr);
             EXPECT_TRUE(t.tree.GetSelectedItems().empty());
             t.Mouse(WM_MOUSEMOVE, p);
             t.Mouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
             t.Mouse(WM_LBUTTONUP, p);
             EXPECT_EQ(t.tree.GetFocusItem(), t.a2);  // a2 moved up into the row
         }},
        {"Ctrl+click adds with 19 before 5; Ctrl+click on a selected item keeps it",
         [](TreeFixture& f) {
             auto& t = static_cast<Access&>(f);
             t.tree.Expand(t.g1, CDirectUITreeCtrl::kExpand);
             t.Click(t.a1);
             t.owner.notes.clear();
             // Ctrl+click on a2 keeps a1 and adds a2, and kSelAdding must come before kSelChanged.
             t.Click(t.a2, MK_CONTROL);
             EXPECT_EQ(t.owner.Codes({treenotify::kSelAdding, treenotify::kSelChanged}),
                       (std::vector<int32_t>{treenotify::kSelAdding, treenotify::kSelChanged}));
             EXPECT_EQ(t.Selected(), Access::Sorted({t.a1, t.a2}));
             // A second Ctrl+click on a2 does not deselect it.
             t.Click(t.a2, MK_CONTROL);
             EXPECT_EQ(t.Selected(), Access::Sorted({t.a1, t.a2}));
             EXPECT_TRUE(t.a2->flags & treeitem::kSelected);
         }},
        {"selection changes on release; a click on the expand button only toggles",
         [](TreeFixture& f) {
             auto& t = static_cast<Access&>(f);
             // The press alone selects nothing; selection happens on the release.
             t.Mouse(WM_LBUTTONDOWN, t.LabelPoint(t.g2), MK_LBUTTON);
             EXPECT_TRUE(t.tree.GetSelectedItems().empty());
             t.Mouse(WM_LBUTTONUP, t.LabelPoint(t.g2));
             EXPECT_EQ(t.Selected(), std::vector<TreeItem*>{t.g2});
             // Press and release on G1's button toggle it open and leave the selection on G2.
             t.Mouse(WM_LBUTTONDOWN, t.ButtonPoint(t.g1), MK_LBUTTON);
             t.Mouse(WM_LBUTTONUP, t.ButtonPoint(t.g1));
             EXPECT_TRUE(t.g1->flags & treeitem::kExpanded);
             EXPECT_EQ(t.Selected(), std::vector<TreeItem*>{t.g2});
         }},
        {"a drag starts after 11 pixels within 200 ms; a drop within 200 ms moves nothing",
         [](TreeFixture& f) {
             auto& t = static_cast<Access&>(f);
             t.tree.Expand(t.g1, CDirectUITreeCtrl::kExpand);
             const Point from = t.LabelPoint(t.a1);
             const Point to = t.LabelPoint(t.a3);
             // First attempt: the pointer moves 11 pixels down 50 ms after the press, which
             // already starts a drag. The release comes 150 ms after the press, so the drop moves
             // nothing.
             t.Mouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
             t.tree.now += 50;
             t.Mouse(WM_MOUSEMOVE, {from.x, from.y + 11}, MK_LBUTTON);
             EXPECT_TRUE(t.tree.IsDragging());
             t.Mouse(WM_MOUSEMOVE, to, MK_LBUTTON);
             t.tree.now += 100;
             t.Mouse(WM_LBUTTONUP, to);
             EXPECT_FALSE(t.tree.IsDragging());
             EXPECT_EQ(t.Children(t.g1), (std::vector<std::u16string>{u"a1", u"a2", u"a3"}));
             // The same drag after 300 ms moves a1 before a3.
             t.tree.now += 1000;
             // 1000 ms is far past the double-click time, so the new press is not taken as a
             // double click.
             t.Mouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
             t.Mouse(WM_MOUSEMOVE, {from.x, from.y + 11}, MK_LBUTTON);
             t.Mouse(WM_MOUSEMOVE, to, MK_LBUTTON);
             t.tree.now += 300;
             // The release comes 300 ms after the press, so a1 moves in front of a3.
             t.Mouse(WM_LBUTTONUP, to);
             EXPECT_EQ(t.Children(t.g1), (std::vector<std::u16string>{u"a2", u"a1", u"a3"}));
         }},
        {"a wheel delta of 240 scrolls one line",
         [](TreeFixture& f) {
             auto& t = static_cast<Access&>(f);
             // 3 + 30 rows of 20 pixels exceed the 200-pixel view, so the vertical bar appears.
             for (int i = 0; i < 30; ++i) t.Add(u"row", kTreeRoot);
             ASSERT_TRUE(t.tree.IsVScrollShown());
             t.tree.SetVScrollPos(100);
             // The wheel goes to the focused control, so the tree must hold focus.
             t.host.MoveFocus(&t.tree);
             // The delta travels in the high word of wParam. +240 scrolls up from 100 to 80, one
             // 20-pixel row, and -120 scrolls back down the same row to 100.
             SendMessage(t.host.GetHwnd(), WM_MOUSEWHEEL, static_cast<WPARAM>(240) << 16, 0);
             EXPECT_EQ(t.tree.GetVScrollPos(), 80);
             SendMessage(t.host.GetHwnd(), WM_MOUSEWHEEL,
                         static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, 0);
             EXPECT_EQ(t.tree.GetVScrollPos(), 100);
         }},
        {"sorting twice by a column reverses the direction; children keep their order",
         [](TreeFixture& f) {
             auto& t = static_cast<Access&>(f);
             t.tree.Expand(t.g1, CDirectUITreeCtrl::kExpand);
             // The sort direction is static and shared. The first sort flips it, so the expected
             // order depends on its state beforehand.
             const bool descending = !CDirectUITreeCtrl::IsSortDescending();
             t.tree.SortByColumn(0);
             EXPECT_EQ(CDirectUITreeCtrl::IsSortDescending(), descending);
             const std::vector<std::u16string> down{u"G3", u"G2", u"G1"}, up{u"G1", u"G2", u"G3"};
             EXPECT_EQ(t.Children(t.tree.GetRootItem()), descending ? down : up);
             t.tree.SortByColumn(0);
             EXPECT_EQ(t.Children(t.tree.GetRootItem()), descending ? up : down);
             EXPECT_EQ(t.Children(t.g1), (std::vector<std::u16string>{u"a1", u"a2", u"a3"}));
             // Rows are unchanged: expanded G1 with three children, plus G2 and G3, make 6.
             EXPECT_EQ(t.tree.GetVisibleRowCount(), 6);
         }},
        {"columns 100, 50, 50 fitted into 120 without a stretch column become 80, 20, 20",
         [](TreeFixture&) {
             // Columns of 100 + 50 + 50 = 200 must fit into 120 and become 80 + 20 + 20. At a
             // width of 150, the 30 extra pixels go to the last column: 20 + 30 = 50.
             TestTree narrow;
             narrow.SetTreeStyle(treestyle::kNoHScroll);
             narrow.InsertColumn(u"a", 100);
             narrow.InsertColumn(u"b", 50);
             narrow.InsertColumn(u"c", 50);
             narrow.SetRect(0, 0, 120, 100);
             EXPECT_EQ(narrow.GetColumnWidth(0), 80);
             EXPECT_EQ(narrow.GetColumnWidth(1), 20);
             EXPECT_EQ(narrow.GetColumnWidth(2), 20);
             narrow.SetRect(0, 0, 150, 100);  // wider: the last column takes the room
             EXPECT_EQ(narrow.GetColumnWidth(2), 50);
         }},
        {"a nonzero answer to a selected row's row pass hides its background; cells still drawn",
         [](TreeFixture& f) {
             auto& t = static_cast<Access&>(f);
             // Black selected text makes the label's pixels dark, so they can be found in the
             // check below.
             t.tree.GetColours().selectedText = 0xFF000000;
             t.tree.SetCustomDraw(true);
             t.Click(t.g2);
             // Answers 1 only for the row pass (column -1) of a selected row, and 0 for everything
             // else.
             t.owner.customDraw = [&](TreeCustomDrawRecord& r) -> LRESULT {
                 return r.row >= 0 && r.column == -1 && (r.state & treeitem::kSelected) ? 1 : 0;
             };
             Bitmap image(200, 200, 0);
             Graphics g(image);
             t.tree.Draw(g);
             const Rect row = t.tree.GetItemRect(t.g2);
             // OR-ing in 0x01000000 accepts alpha 0xFE as well as 0xFF, so the check only needs
             // white RGB at x 190 of G2's row.
             EXPECT_EQ(image.Pixel(190, row.y + 1) | 0x01000000,
                       0xFFFFFFFFu);  // background, not the selection
             bool cell = false;
             for (const auto& r : t.owner.drawRecords) cell |= r.item == t.g2 && r.column == 0;
             EXPECT_TRUE(cell);
             bool text = false;  // the label's text was drawn (dark pixels in the label)
             for (int y = row.y; y < row.Bottom(); ++y) {
                 // Any pixel in x 20..59 of the row with blue below 0x80 counts as text.
                 for (int x = 20; x < 60; ++x) text |= (image.Pixel(x, y) & 0xFF) < 0x80;
             }
             EXPECT_TRUE(text);
         }},
    };
    for (const Case& c : cases) {
        // Each failure is tagged with the case name. A fatal failure in SetUp stops the whole
        // table, because HasFatalFailure stays true for the rest of the test.
        SCOPED_TRACE(c.name);
        Access fixture;
        fixture.SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        c.run(fixture);
    }
}

TEST_F(TreeFixture, ShiftClickSelectsTheRangeFromTheLastSelected) {
    tree.Expand(g1, CDirectUITreeCtrl::kExpand);
    tree.Expand(g2, CDirectUITreeCtrl::kExpand);
    Click(a2);
    // From a2 to b1 in display order spans a2, a3, G2 and b1.
    Click(b1, MK_SHIFT);  // rows: G1 a1 a2 a3 G2 b1 b2 G3
    EXPECT_EQ(Selected(), Sorted({a2, a3, g2, b1}));
    Click(a1, MK_SHIFT);  // backwards from b1 (the focus) to a1, the rest stays
    EXPECT_EQ(Selected(), Sorted({a1, a2, a3, g2, b1}));
    Click(g3);  // a plain click selects the item alone
    EXPECT_EQ(Selected(), std::vector<TreeItem*>{g3});

    // Without multi-selection every way of clicking leaves one item.
    tree.SetTreeStyle(kBaseStyle & ~treestyle::kMultiSelect);
    // Without kMultiSelect, Ctrl+click replaces the selection instead of adding to it.
    Click(a1, MK_CONTROL);
    EXPECT_EQ(Selected(), std::vector<TreeItem*>{a1});
}

TEST_F(TreeFixture, KeysMoveSelectToggleAndDelete) {
    Click(g1);
    // G1 is collapsed, so the row below it is G2.
    Key(VK_DOWN);
    EXPECT_EQ(tree.GetFocusItem(), g2);
    Key(VK_RETURN);  // expands the focus item
    EXPECT_TRUE(g2->flags & treeitem::kExpanded);
    Key(VK_DOWN);
    // Down from G2, now open, moves to b1 and selects b1 alone.
    EXPECT_EQ(Selected(), std::vector<TreeItem*>{b1});
    Key(VK_UP);
    Key(VK_UP);
    // Two presses of Up go back through G2 to G1.
    EXPECT_EQ(Selected(), std::vector<TreeItem*>{g1});

    // A veto of code 25 stops the tree's own handling.
    owner.answers[treenotify::kKeyDown] = 1;
    Key(VK_DOWN);
    EXPECT_EQ(tree.GetFocusItem(), g1);
    owner.answers.clear();

    // Ctrl+A selects all eight items, including the hidden children of collapsed G1.
    tree.ctrlHeld = true;
    Key('A');
    tree.ctrlHeld = false;
    EXPECT_EQ(tree.GetSelectedItems().size(), 8u);

    // Delete: every selected item goes (bit 0x800000 of the key data keeps them).
    Key(VK_DELETE, 0x800000);
    // Nothing was deleted: collapsed G1, G2 with its two children, and G3 make 5 rows.
    EXPECT_EQ(tree.GetVisibleRowCount(), 5);
    owner.answers[treenotify::kDeleteItem] = 0;
    Click(b1);
    Click(g3, MK_CONTROL);
    // Delete removes b1 and G3, the two selected items, and leaves nothing selected.
    Key(VK_DELETE);
    EXPECT_EQ(Children(tree.GetRootItem()), (std::vector<std::u16string>{u"G1", u"G2"}));
    EXPECT_EQ(Children(g2), std::vector<std::u16string>{u"b2"});
    EXPECT_TRUE(tree.GetSelectedItems().empty());
}

TEST_F(TreeFixture, DeletionIsOfferedAndAKeptChildKeepsItsParent) {
    tree.Expand(g1, CDirectUITreeCtrl::kExpand);
    // Vetoes only the deletion of a2; every other deletion gets answer 0.
    owner.rule = [&](const Note& n) -> LRESULT { return n.code == treenotify::kDeleteItem && n.item == a2; };
    EXPECT_FALSE(tree.DeleteItem(g1));  // a3 goes first; a2 is kept, so are a1 and G1
    EXPECT_EQ(Children(g1), (std::vector<std::u16string>{u"a1", u"a2"}));
    // Root, G1, a1, a2, G2, b1, b2 and G3 make 8 items. With G1 expanded over a1 and a2 there are
    // 5 rows.
    EXPECT_EQ(CheckCounts(tree.GetRootItem(), 0), 8);
    EXPECT_EQ(tree.GetVisibleRowCount(), 5);
    owner.rule = nullptr;
    owner.notes.clear();
    EXPECT_TRUE(tree.DeleteItem(g1));
    EXPECT_EQ(Children(tree.GetRootItem()), (std::vector<std::u16string>{u"G2", u"G3"}));
    // Root, G2, b1, b2 and G3 remain.
    EXPECT_EQ(CheckCounts(tree.GetRootItem(), 0), 5);
    // The item is offered first, then its children from the last one.
    std::vector<TreeItem*> offered;
    for (const Note& n : owner.notes) {
        if (n.code == treenotify::kDeleteItem) offered.push_back(n.item);
    }
    EXPECT_EQ(offered, (std::vector<TreeItem*>{g1, a2, a1}));
}

TEST_F(TreeFixture, CheckMarksCascadeDownAndMarkAncestors) {
    tree.SetTreeStyle(kBaseStyle | treestyle::kCheckBoxes);
    tree.Expand(g1, CDirectUITreeCtrl::kExpand);
    // deep gives a2 a child, but a2 has no button flag, so its check box cell comes straight after
    // the indentation.
    TreeItem* deep = Add(u"deep", a2);
    tree.Expand(a2, CDirectUITreeCtrl::kExpand);
    // Check box cell: after the indentation and the button cell (items without a button have none).
    auto checkPoint = [&](TreeItem* item) {
        const Rect r = tree.GetItemRect(item);
        // y r.y + 10 is mid-row for 20-pixel rows. With 16-pixel cells, a2 (depth 2, no button)
        // gives x 2 + 18 + 8 = 28.
        int x = 2 + (item->depth - 1) * (tree.GetCellWidth() + 2);
        if (item->flags & treeitem::kHasButton) x += tree.GetCellWidth() + 2;
        return Point{x + 8, r.y + 10};
    };
    EXPECT_EQ(tree.HitTest(checkPoint(a2)).part, treehit::kCheck);
    Mouse(WM_LBUTTONDOWN, checkPoint(a2), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, checkPoint(a2));
    // Checking a2 cascades down to deep but not sideways to a1. kCascadeMark is set on a2 and
    // carried up to G1, but not to G2.
    EXPECT_TRUE(tree.GetCheck(a2));
    EXPECT_TRUE(tree.GetCheck(deep));
    EXPECT_FALSE(tree.GetCheck(a1));
    EXPECT_TRUE(a2->flags & treeitem::kCascadeMark);
    EXPECT_TRUE(g1->flags & treeitem::kCascadeMark);  // carried up
    EXPECT_FALSE(g2->flags & treeitem::kCascadeMark);
    EXPECT_TRUE(tree.GetSelectedItems().empty());  // a click on the check box selects nothing

    // Whole group: checking G1 checks everything below; unchecking clears the marks again.
    tree.SetCheck(g1, false);
    // G1 was just set unchecked, so this click turns the whole group on.
    Mouse(WM_LBUTTONDOWN, checkPoint(g1), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, checkPoint(g1));
    for (TreeItem* x : {g1, a1, a2, a3, deep}) EXPECT_TRUE(tree.GetCheck(x));
    // The second click unchecks the whole group: every item gets kUnchecked and loses
    // kCascadeMark.
    Mouse(WM_LBUTTONDOWN, checkPoint(g1), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, checkPoint(g1));
    for (TreeItem* x : {g1, a1, a2, a3, deep}) {
        EXPECT_FALSE(tree.GetCheck(x));
        EXPECT_TRUE(x->flags & treeitem::kUnchecked);
        EXPECT_FALSE(x->flags & treeitem::kCascadeMark);
    }

    // A veto of code 13 leaves the mark.
    owner.answers[treenotify::kCheckChanging] = 1;
    // With kCheckChanging answered 1, the click on a1's box leaves it unchecked.
    Mouse(WM_LBUTTONDOWN, checkPoint(a1), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, checkPoint(a1));
    EXPECT_FALSE(tree.GetCheck(a1));
}

TEST_F(TreeFixture, HitPartsOfARow) {
    auto strip = std::make_shared<Bitmap>(32, 16, 0xFF808080);
    // A 32-wide strip holding 2 images gives 16-pixel images.
    tree.SetItemImageStrip(strip, 2);
    tree.SetTreeStyle(kBaseStyle | treestyle::kCheckBoxes | treestyle::kImages);
    tree.InsertColumn(u"Second", 100);
    tree.SetItemImages(b1, 1, 1, 1);
    tree.SetItemHasButton(b1);
    tree.Expand(g2, CDirectUITreeCtrl::kExpand);
    ASSERT_EQ(tree.GetColumnCount(), 2);
    // Five rows fit in 200 pixels, so the two columns share the full width.
    ASSERT_EQ(tree.GetColumnWidth(0) + tree.GetColumnWidth(1), 200);  // fitted to the width
    const int32_t y = tree.GetItemRect(b1).y + 5;
    const int32_t second = tree.GetColumnWidth(0);
    // b1 is at depth 2: indent 2..19, button 20..35, check 38..53, image 56..71, label from 74.
    const struct {
        int32_t x;
        uint32_t part;
        int32_t column;
    } cases[] = {
        {5, treehit::kRow, 0},
        {21, treehit::kButton, 0},
        {37, treehit::kRow, 0},
        {40, treehit::kCheck, 0},
        {60, treehit::kImage, 0},
        {75, treehit::kLabel, 0},
        {second - 1, treehit::kLabel, 0},
        {second, treehit::kColumn, 1},
        {199 - 16, treehit::kColumn, 1},
    };
    // Gaps between parts, such as x 37 between the button and the check box, report kRow. From x
    // second onwards the hit is in column 1 as a whole.
    for (const auto& c : cases) {
        const TreeHitInfo hit = tree.HitTest(Point{c.x, y});
        EXPECT_EQ(hit.item, b1) << c.x;
        EXPECT_EQ(hit.part, c.part) << c.x;
        EXPECT_EQ(hit.column, c.column) << c.x;
    }
    // Five rows of 20 pixels end at y 100, so y 190 hits no item.
    EXPECT_EQ(tree.HitTest(Point{50, 190}).item, nullptr);  // below the last row
    EXPECT_EQ(tree.HitTest(Point{50, 190}).part, treehit::kNowhere);
}

TEST_F(TreeFixture, ScrollBarsAppearWithRowsAndFirstVisibleIsReported) {
    EXPECT_FALSE(tree.IsVScrollShown());
    owner.notes.clear();
    for (int i = 0; i < 20; ++i) Add(u"r", kTreeRoot);  // 23 rows of 20 pixels in 200
    EXPECT_TRUE(tree.IsVScrollShown());
    // The bar's appearance is reported once. The rows lose 16 pixels, and the single column is
    // refitted to match.
    EXPECT_EQ(owner.Count(treenotify::kScrollBarShowing), 1);
    EXPECT_EQ(tree.GetRowsRect().width, 200 - 16);
    EXPECT_EQ(tree.GetColumnWidth(0), 184);  // refitted to the narrower rows

    owner.notes.clear();
    tree.EnsureVisible(tree.GetItemAtRow(22));
    // Bringing the last row (22) into view scrolls to its bottom: 460 - 200 = 260. The top row is
    // then 260 / 20 = 13, reported once through kFirstVisibleChanged.
    EXPECT_EQ(tree.GetVScrollPos(), 23 * 20 - 200);
    EXPECT_EQ(tree.GetFirstVisible(), tree.GetItemAtRow(13));
    ASSERT_EQ(owner.Count(treenotify::kFirstVisibleChanged), 1);
    EXPECT_EQ(owner.notes.back().item, tree.GetItemAtRow(13));
    // wParam 0 scrolls up one 20-pixel row, to 240.
    SendControlMessage(&tree, DUI_VSCROLL, 0 /* line up */, 0);
    EXPECT_EQ(tree.GetVScrollPos(), 23 * 20 - 200 - 20);
    SendControlMessage(&tree, DUI_VSCROLL, 7 /* bottom */, 0);
    EXPECT_EQ(tree.GetVScrollPos(), 23 * 20 - 200);
    // A hit test at the top of the view finds the scrolled row.
    EXPECT_EQ(tree.HitTest(Point{100, 1}).item, tree.GetItemAtRow(13));

    // Collapsing back under the view clamps the position; the bar goes.
    for (TreeItem* x = g3->nextSibling; x;) {
        // next is read before DeleteItem, since x is gone once it has been deleted.
        TreeItem* next = x->nextSibling;
        tree.DeleteItem(x);
        x = next;
    }
    // Back to three rows in the view: the bar hides, the position clamps to 0 and G1 is the first
    // visible row again.
    EXPECT_FALSE(tree.IsVScrollShown());
    EXPECT_EQ(tree.GetVScrollPos(), 0);
    EXPECT_EQ(tree.GetFirstVisible(), g1);
}

TEST_F(TreeFixture, DragMovesSelectedItemsBeforeTheTargetInDisplayOrder) {
    tree.Expand(g1, CDirectUITreeCtrl::kExpand);
    tree.Expand(g2, CDirectUITreeCtrl::kExpand);
    // a1 and a3 are selected; a2 is not.
    Click(a1);
    Click(a3, MK_CONTROL);
    owner.notes.clear();
    // Rows: G1 a1 a2 a3 G2 b1 b2 G3; drag a3+a1 from a3 onto b2.
    const Point from = LabelPoint(a3);
    Mouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
    // Waiting 300 ms before the move makes it a drag even over a short distance.
    tree.now += 300;
    Mouse(WM_MOUSEMOVE, LabelPoint(b1), MK_LBUTTON);
    ASSERT_TRUE(tree.IsDragging());
    // Dragged items come in display order, a1 before a3, even though the press was on a3.
    EXPECT_EQ(tree.GetDraggedItems(), (std::vector<TreeItem*>{a1, a3}));
    EXPECT_EQ(tree.GetDropTarget(), b1);
    Mouse(WM_MOUSEMOVE, LabelPoint(b2), MK_LBUTTON);
    EXPECT_EQ(tree.GetDropTarget(), b2);
    Mouse(WM_LBUTTONUP, LabelPoint(b2));
    EXPECT_EQ(owner.Codes({treenotify::kBeginDrag, treenotify::kDrop}),
              (std::vector<int32_t>{treenotify::kBeginDrag, treenotify::kDrop}));
    EXPECT_EQ(Children(g1), std::vector<std::u16string>{u"a2"});
    // Both items land before the target b2 and keep their order. G1 keeps only a2.
    EXPECT_EQ(Children(g2), (std::vector<std::u16string>{u"b1", u"a1", u"a3", u"b2"}));
    // Still the 8 items plus the root.
    EXPECT_EQ(CheckCounts(tree.GetRootItem(), 0), 9);

    // A group dragged onto its own child is refused; the tree stays whole.
    Click(g2);
    tree.now += 1000;
    // Dragging G2 onto its own child a1 yields no target, so nothing moves.
    EXPECT_EQ(DragTo(g2, a1, 300), nullptr);
    EXPECT_EQ(Children(tree.GetRootItem()), (std::vector<std::u16string>{u"G1", u"G2", u"G3"}));
    EXPECT_EQ(CheckCounts(tree.GetRootItem(), 0), 9);

    // Code 17 answered nonzero refuses a target; code 16 answered nonzero keeps the items.
    owner.answers[treenotify::kDragOver] = 1;
    owner.answers[treenotify::kDrop] = 1;
    Click(b1);
    tree.now += 1000;
    owner.notes.clear();
    // With kDragOver answered 1, G3 is refused as a target. kDrop is still sent, and because it is
    // also answered 1, b1 stays under G2.
    EXPECT_EQ(DragTo(b1, g3, 300), nullptr);
    EXPECT_EQ(owner.Codes({treenotify::kDragOver, treenotify::kDrop}),
              (std::vector<int32_t>{treenotify::kDragOver, treenotify::kDrop}));
    EXPECT_EQ(b1->parent, g2);
}

TEST_F(TreeFixture, SweepingSelectsEveryRowBetweenPressAndPointer) {
    tree.SetTreeStyle((kBaseStyle & ~treestyle::kDragMove) | treestyle::kSweepSelect);
    tree.Expand(g1, CDirectUITreeCtrl::kExpand);
    Click(g3);
    // Rows: G1 a1 a2 a3 G2 G3; press on a1 and sweep down to G2.
    Mouse(WM_LBUTTONDOWN, LabelPoint(a1), MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, LabelPoint(a3), MK_LBUTTON);
    // Moving on from the press on a1 makes a sweep, kind 2, rather than a move drag.
    EXPECT_EQ(tree.GetDragKind(), 2);
    Mouse(WM_MOUSEMOVE, LabelPoint(g2), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, LabelPoint(g2));
    EXPECT_FALSE(tree.IsDragging());
    EXPECT_EQ(Selected(), Sorted({a1, a2, a3, g2, g3}));  // the earlier selection stays
}

// Files dragged from another program over one accepting tree and on to the next: the drop target
// tells the first it was left before the second is entered.
TEST_F(TreeFixture, DragFromAnotherApplicationMovesFromOneTreeToTheNext) {
    TestTree other;
    // other sits right of the tree at x 200..299. Its single row o1 covers y 0..19, so (250, 10)
    // is on o1.
    other.Create(u"", {200, 0, 100, 200}, &owner, 8);
    other.SetTreeStyle(kBaseStyle | treestyle::kAcceptOutsideDrag);
    other.InsertColumn(u"Name", 100);
    TreeItem* o1 = other.InsertItem(u"o1", kTreeRoot, kTreeLast);
    tree.SetTreeStyle(kBaseStyle | treestyle::kAcceptOutsideDrag);
    for (CControl* c : std::initializer_list<CControl*>{&tree, &other}) {
        c->SetAcceptDrop(true);
        c->DropFormats().push_back(DropFormat{});  // a file list
    }
    struct Files : IDataObject {
        bool HasFormat(UINT format) const override { return format == CF_HDROP; }
        std::vector<std::u16string> GetFiles() const override { return {u"/music/a.mp3"}; }
        std::u16string GetText() const override { return {}; }
    } files;
    CDataDropTargetImpl target(&host);
    DWORD effect = DROPEFFECT_NONE;
    // Each call sends one drag message with a fresh notice. A leave carries no data, and every
    // notice shares effect.
    auto drag = [&](UINT msg, Point p) {
        DropNotice notice;
        notice.data = msg == WM_LX_DRAGLEAVE ? nullptr : &files;
        notice.point = p;
        notice.effect = &effect;
        target.OnDragMessage(msg, notice, p);
    };
    owner.notes.clear();
    drag(WM_LX_DRAGENTER, LabelPoint(g2));
    // Entering over G2, the tree takes the outside drag as kind 3 with G2 as its target.
    EXPECT_EQ(tree.GetDragKind(), 3);
    EXPECT_EQ(tree.GetDropTarget(), g2);
    // Moving over other makes the first tree leave the drag, and other then shows o1.
    drag(WM_LX_DRAGOVER, {250, 10});
    EXPECT_FALSE(tree.IsDragging());
    EXPECT_EQ(other.GetDropTarget(), o1);
    drag(WM_LX_DROP, {250, 10});
    EXPECT_FALSE(other.IsDragging());

    const std::initializer_list<int32_t> dragCodes{treenotify::kBeginDrag, treenotify::kDragOver,
                                                   treenotify::kDragLeave, treenotify::kDrop};
    const std::vector<int32_t> expected{treenotify::kBeginDrag, treenotify::kDragOver, treenotify::kDragLeave,
                                        treenotify::kBeginDrag, treenotify::kDragOver, treenotify::kDrop};
    // Entering gives kBeginDrag then kDragOver. The move sends the tree's kDragLeave before
    // other's kBeginDrag and kDragOver, and the drop ends with other's kDrop.
    EXPECT_EQ(owner.Codes(dragCodes), expected);
    const std::vector<CControl*> senders{&tree, &tree, &tree, &other, &other, &other};
    EXPECT_EQ(owner.dragSenders, senders);
    std::vector<Note> drags;
    for (const Note& n : owner.notes) {
        if (std::find(dragCodes.begin(), dragCodes.end(), n.code) != dragCodes.end()) drags.push_back(n);
    }
    ASSERT_EQ(drags.size(), 6u);
    for (const Note& n : drags) EXPECT_EQ(n.param, 1);  // fromOutside
    EXPECT_EQ(drags[2].item, g2);                       // left from over G2
    EXPECT_EQ(drags[5].item, o1);                       // dropped on o1
    ASSERT_EQ(owner.dropData.size(), 6u);
    EXPECT_EQ(owner.dropData[5], &files);  // the dropped files reach the owner
    EXPECT_EQ(owner.dropData[5]->GetFiles(), std::vector<std::u16string>{u"/music/a.mp3"});

    // A veto of the entry keeps the tree out of the drag; a tree without the style passes the
    // notices on to its parent untouched.
    owner.answers[treenotify::kBeginDrag] = 1;
    // With kBeginDrag answered 1 the tree declines the drag. The following leave closes the drag
    // before the next part.
    drag(WM_LX_DRAGENTER, LabelPoint(g2));
    EXPECT_FALSE(tree.IsDragging());
    drag(WM_LX_DRAGLEAVE, LabelPoint(g2));
    owner.answers.clear();
    tree.SetTreeStyle(kBaseStyle);
    owner.notes.clear();
    // Without kAcceptOutsideDrag, the first notice the owner sees is the plain drop entry code,
    // not a tree drag code.
    drag(WM_LX_DRAGENTER, LabelPoint(g2));
    EXPECT_FALSE(tree.IsDragging());
    ASSERT_FALSE(owner.notes.empty());
    EXPECT_EQ(owner.notes[0].code, kDropEnterCode);
    drag(WM_LX_DRAGLEAVE, LabelPoint(g2));
}

// The embedded children by type.
template <typename T>
T* ChildOf(CDirectUITreeCtrl& tree, std::u16string_view type) {
    // Returns the first child whose type name matches, cast to T, or nullptr when there is none.
    for (CControl* c : tree.Children()) {
        if (c->GetTypeName() == type) return static_cast<T*>(c);
    }
    return nullptr;
}

TEST_F(TreeFixture, LabelEditStartsOnASlowSecondClickAndStoresTheText) {
    tree.SetTreeStyle(kBaseStyle | treestyle::kEditLabels);
    // kEditLabels gives the tree an embedded rich edit, which stays hidden until an edit starts.
    auto* edit = ChildOf<CDirectUIRichEdit>(tree, u"DirectUIRichEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->IsVisible());
    Click(g2);
    // The second click on the already selected G2 comes 500 ms later. It only arms the edit, which
    // opens on a timer so a double click can still cancel it.
    tree.now += 500;  // more than the double-click time
    Click(g2);
    EXPECT_FALSE(edit->IsVisible());  // waits one double-click time for a double click
    // Runs the host's timers as if one second past the real tick count, which fires the pending
    // start.
    host.RunTimerPass(GetTickCount() + 1000);
    ASSERT_TRUE(edit->IsVisible());
    EXPECT_EQ(edit->GetText(), u"G2");
    const Rect row = tree.GetItemRect(g2);
    // 2 pixels of indentation plus the 16-pixel button cell and its 2-pixel gap give x 20.
    EXPECT_EQ(edit->GetRect().x, 20);  // the label, right of the expand button
    EXPECT_EQ(edit->GetRect().y, row.y + 2);
    // The box is inset 2 pixels at the top and bottom of the row.
    EXPECT_EQ(edit->GetRect().height, row.height - 4);
    EXPECT_EQ(edit->GetRect().width, 100);  // the minimum width
    EXPECT_EQ(tree.GetEditItem(), g2);

    // A press in the tree ends the edit: the text is stored, then code 12 follows.
    edit->SetText(u"第二组");
    owner.notes.clear();
    // Pressing on G3 ends the edit on G2.
    Mouse(WM_LBUTTONDOWN, LabelPoint(g3), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, LabelPoint(g3));
    EXPECT_FALSE(edit->IsVisible());
    EXPECT_EQ(tree.GetItemText(g2), u"第二组");
    ASSERT_FALSE(owner.notes.empty());
    EXPECT_EQ(owner.Codes({treenotify::kEndLabelEdit}), std::vector<int32_t>{treenotify::kEndLabelEdit});

    // Enter in the box ends it too; a veto of code 11 keeps the box closed.
    ASSERT_TRUE(tree.BeginLabelEdit(g3));
    edit->SetText(u"G3 renamed");
    // kReturn from the edit, carried in the high word of wParam with the edit as lParam, commits
    // the text and closes the box.
    SendControlMessage(&tree, DUI_COMMAND, MakeWParam(0, CDirectUIRichEdit::kReturn),
                       reinterpret_cast<LPARAM>(edit));
    EXPECT_EQ(tree.GetItemText(g3), u"G3 renamed");
    EXPECT_FALSE(edit->IsVisible());
    owner.answers[treenotify::kBeginLabelEdit] = 1;
    EXPECT_FALSE(tree.BeginLabelEdit(g3));
    EXPECT_FALSE(edit->IsVisible());
    owner.answers.clear();

    // A double click within the wait cancels the edit and toggles the item instead.
    tree.now += 1000;
    // Past the double-click time, so the first click on G1 just selects it, and the second, 500 ms
    // later, arms the edit. The double click then cancels the edit and toggles G1 open, and the
    // box stays hidden even after the timers run.
    Click(g1);
    tree.now += 500;
    Click(g1);
    Mouse(WM_LBUTTONDBLCLK, LabelPoint(g1), MK_LBUTTON);
    host.RunTimerPass(GetTickCount() + 2000);
    EXPECT_FALSE(edit->IsVisible());
    EXPECT_TRUE(g1->flags & treeitem::kExpanded);
}

TEST_F(TreeFixture, HeaderClickSortsAndTheScrollBarScrolls) {
    tree.SetTreeStyle(kBaseStyle | treestyle::kHeader);
    auto* head = ChildOf<CDirectUIHead>(tree, u"DirectUIHead");
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->IsVisible());
    // The header takes the top 20 pixels, so rows start at y 20.
    EXPECT_EQ(tree.GetRowsRect().y, 20);
    const bool descending = !CDirectUITreeCtrl::IsSortDescending();
    // (50, 10) is on the header over column 0. One click sorts by that column and a second click
    // reverses the order.
    Mouse(WM_LBUTTONDOWN, {50, 10}, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, {50, 10});
    EXPECT_EQ(Children(tree.GetRootItem()).front(), descending ? u"G3" : u"G1");
    EXPECT_EQ(head->GetSortState(0), descending ? CDirectUIHead::kDescending : CDirectUIHead::kAscending);
    Mouse(WM_LBUTTONDOWN, {50, 10}, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, {50, 10});
    EXPECT_EQ(Children(tree.GetRootItem()).front(), descending ? u"G1" : u"G3");

    // 33 rows overflow the 180 pixels below the header, so the bar shows right of the rows: x 184,
    // y 20, 16 x 180.
    for (int i = 0; i < 30; ++i) Add(u"row", kTreeRoot);
    auto* bar = ChildOf<CDirectUIScrollBar>(tree, u"DirectUIScrollBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetRect(), (Rect{184, 20, 16, 180}));
    // A press on the page area below the thumb pages down; the tree follows the bar.
    const Rect page = bar->PartRect(CDirectUIScrollBar::kPageDownArea);
    // PartRect is relative to the bar, so the bar's origin (184, 20) is added.
    const Point p{184 + page.x + page.width / 2, 20 + page.y + page.height / 2};
    Mouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p);
    EXPECT_GT(tree.GetVScrollPos(), 0);
    EXPECT_EQ(tree.GetVScrollPos(), bar->GetPos());
    // The tree follows the bar's position, and its first visible row is position / 20.
    EXPECT_EQ(tree.GetFirstVisible(), tree.GetItemAtRow(tree.GetVScrollPos() / 20));
}

TEST_F(TreeFixture, CustomDrawPassesComeInOrderWithTheirRecords) {
    tree.SetCustomDraw(true);
    // A second column gives each row one row pass and two cell passes.
    tree.InsertColumn(u"Second", 80);
    tree.SetItemData(g2, 0x123456789LL);
    Bitmap image(200, 200, 0);
    Graphics g(image);
    owner.drawRecords.clear();
    tree.Draw(g);
    // Background, then per row: the row pass, then each cell.
    ASSERT_EQ(owner.drawRecords.size(), 1u + 3 * 3);
    const TreeCustomDrawRecord& bg = owner.drawRecords[0];
    // The background record has state, row, column and data all -1 and covers the whole control.
    EXPECT_EQ(bg.state, -1);
    EXPECT_EQ(bg.row, -1);
    EXPECT_EQ(bg.column, -1);
    EXPECT_EQ(bg.data, -1);
    EXPECT_EQ((Rect{bg.x, bg.y, bg.width, bg.height}), (Rect{0, 0, 200, 200}));
    const TreeCustomDrawRecord& row = owner.drawRecords[4];
    EXPECT_EQ(row.item, g2);
    EXPECT_EQ(row.row, 1);
    EXPECT_EQ(row.column, -1);
    // itemData keeps the full 64-bit value; data carries only its low 32 bits, 0x23456789.
    EXPECT_EQ(row.itemData, 0x123456789LL);
    EXPECT_EQ(row.data, 0x23456789);
    // state is the low 16 bits of the item's flags.
    EXPECT_EQ(row.state, static_cast<int32_t>(g2->flags & 0xFFFF));
    EXPECT_EQ((Rect{row.x, row.y, row.width, row.height}), (Rect{0, 20, 200, 20}));
    // Index 6 is G2's second cell, which starts at column 0's width.
    const TreeCustomDrawRecord& cell = owner.drawRecords[6];
    EXPECT_EQ(cell.column, 1);
    EXPECT_EQ((Rect{cell.x, cell.y, cell.width, cell.height}),
              (Rect{tree.GetColumnWidth(0), 20, tree.GetColumnWidth(1), 20}));
    EXPECT_EQ(cell.sender, &tree);
    // Every record names the tree as sender along with its id 7 from Create.
    EXPECT_EQ(cell.id, 7);
}

// Tree lines and expand boxes of a three-level tree, against a reference image drawn by hand-
// checked code (tests/directui/data/tree_lines.png); text is left out so fonts do not matter.
TEST(TreeDrawing, LinesAndExpandBoxesMatchTheReference) {
    CWinCtrlImpl host;
    // A small 120 x 140 host; every item's text is empty.
    ASSERT_TRUE(host.CreateHostWindow(nullptr, {0, 0, 120, 140}));
    TestTree tree;
    tree.Create(u"", {0, 0, 120, 140}, &host, 1);
    tree.SetTreeStyle(treestyle::kButtons | treestyle::kLines | treestyle::kLinesAtRoot);
    tree.InsertColumn(u"", 120);
    // G1 holds s1, s2 (which has one child) and a third leaf, and G2 holds one leaf. G1, s2 and G2
    // get buttons; G1 and s2 are opened and G2 stays closed.
    TreeItem* g1 = tree.InsertItem(u"", kTreeRoot, kTreeLast);
    TreeItem* s1 = tree.InsertItem(u"", g1, kTreeLast);
    TreeItem* s2 = tree.InsertItem(u"", g1, kTreeLast);
    tree.InsertItem(u"", s2, kTreeLast);
    tree.InsertItem(u"", g1, kTreeLast);
    TreeItem* g2 = tree.InsertItem(u"", kTreeRoot, kTreeLast);
    tree.InsertItem(u"", g2, kTreeLast);
    for (TreeItem* x : {g1, s2, g2}) tree.SetItemHasButton(x);
    (void)s1;
    tree.Expand(g1, CDirectUITreeCtrl::kExpand);
    tree.Expand(s2, CDirectUITreeCtrl::kExpand);
    Bitmap image(120, 140, 0);
    {
        Graphics g(image);
        tree.Draw(g);
    }
    const std::string path = testsupport::SourceDir() + "/tests/directui/data/tree_lines.png";
    // When this environment variable is set, the drawing is written as the new reference before
    // the comparison runs.
    if (getenv("LOXANRADIO_WRITE_REFERENCE")) {
        ASSERT_TRUE(image.SavePng(path.c_str()));
    }
    const std::string bytes = testsupport::ReadFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    auto reference = Bitmap::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(reference);
    ASSERT_EQ(reference->Width(), 120);
    ASSERT_EQ(reference->Height(), 140);
    int differing = 0;
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 120; ++x) {
            // Channels at shifts 0, 8 and 16 are compared and alpha is ignored. A pixel counts
            // once when any of its channels differs by more than 24.
            const uint32_t a = image.Pixel(x, y), b = reference->Pixel(x, y);
            for (int shift : {0, 8, 16}) {
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
                    24) {
                    ++differing;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
}
