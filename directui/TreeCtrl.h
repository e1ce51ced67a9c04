// CDirectUITreeCtrl ("DirectUITreeCtrl"): the skinned tree and multi-column list of the catalogue,
// the favourites and the local file lists. Items are inserted under a parent after a sibling or at
// special places, expanded and collapsed with the tree-view codes, selected singly or in sets,
// checked with a cascade, sorted by a header click, edited in place and dragged; every user action
// is offered to the parent first as a DUI_NOTIFY record, many of which the parent may veto.
// The tree paints in passes (background, rows, cells), each offered to the parent first as a
// custom-draw record when the custom-draw flag is set.
// Threading: user-interface thread only. The header-sort direction flag is one per process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "directui/Container.h"

class Bitmap;
class CDirectUIHead;
class CDirectUIRichEdit;
class CDirectUIScrollBar;
class CDirectUITreeCtrl;
struct DropRecord;

// One row of the tree. The tree owns its items (they live until DeleteItem/DeleteAllItems or the
// tree's destruction); owners read the links and counts freely but change items only through the
// tree's operations.
struct TreeItem {
    TreeItem* parent = nullptr;  // the tree's invisible root item for top-level items
    TreeItem* firstChild = nullptr;
    TreeItem* prevSibling = nullptr;
    TreeItem* nextSibling = nullptr;
    TreeItem* lastChild = nullptr;
    int32_t depth = 0;         // the root item 0, top-level items 1
    int32_t subtreeCount = 1;  // the item and all its descendants
    int32_t visibleRows = 1;   // 1 plus the visibleRows of the children while expanded
    int32_t childCount = 0;    // direct children
    uint32_t flags = 0x230;    // treeitem:: bits
    intptr_t data = 0;         // the owner's value (the radio trees keep their node here)
    int32_t shownImage = -1;   // frame of the item image strip drawn for the item; -1 none
    int32_t normalImage = -1;
    int32_t secondImage = -1;
    int32_t expandedImage = -1;
    std::vector<std::u16string> texts;  // one per column that existed at insertion
    CDirectUITreeCtrl* owner = nullptr;
};

// Item flags (TreeItem::flags).
namespace treeitem {
constexpr uint32_t kExpanded = 0x1;
constexpr uint32_t kSelected = 0x2;
constexpr uint32_t kExpandedOnce = 0x8;  // set by every expansion
constexpr uint32_t kShowsCheck = 0x10;   // with tree style kCheckBoxes
constexpr uint32_t kShowsImage = 0x20;   // with tree style kImages
constexpr uint32_t kChecked = 0x100;
constexpr uint32_t kUnchecked = 0x200;
constexpr uint32_t kCascadeMark = 0x800;  // carried up to ancestors by the check cascade
constexpr uint32_t kHot = 0x1000;         // under the pointer
constexpr uint32_t kHasButton = 0x2000;   // shows an expand button; may expand without children
constexpr uint32_t kDefault = 0x230;
}  // namespace treeitem

// Tree style bits (SetTreeStyle).
namespace treestyle {
constexpr uint32_t kButtons = 0x1;
constexpr uint32_t kLines = 0x2;
constexpr uint32_t kLinesAtRoot = 0x4;
constexpr uint32_t kEditLabels = 0x8;
constexpr uint32_t kDragMove = 0x10;
constexpr uint32_t kImages = 0x40;
constexpr uint32_t kCheckBoxes = 0x100;
constexpr uint32_t kMultiSelect = 0x200;
constexpr uint32_t kFullRowSelect = 0x1000;
constexpr uint32_t kHeader = 0x2000;
constexpr uint32_t kVertGrid = 0x4000;
constexpr uint32_t kHorzGrid = 0x8000;
constexpr uint32_t kScrollBars = 0x20000;
constexpr uint32_t kAlwaysVScroll = 0x40000;
constexpr uint32_t kAlwaysHScroll = 0x80000;
constexpr uint32_t kNoHScroll = 0x100000;  // rows span the client width, columns fitted to it
constexpr uint32_t kAcceptOutsideDrag = 0x400000;
constexpr uint32_t kSweepSelect = 0x800000;  // with kMultiSelect: dragging off a label sweeps a selection
constexpr uint32_t kDefault = 0xF21219;
}  // namespace treestyle

// Hit parts (TreeHitInfo::part). Compare with ==; kHitRow is the mask of every part that counts as
// a click on the row.
namespace treehit {
constexpr uint32_t kNowhere = 0;
constexpr uint32_t kImage = 0x2;
constexpr uint32_t kLabel = 0x4;  // the first column right of the button, check and image cells
constexpr uint32_t kButton = 0x10;
constexpr uint32_t kCheck = 0x80;
constexpr uint32_t kColumn = 0x1000;  // another column (TreeHitInfo::column says which)
constexpr uint32_t kRow = 0x1046;     // on the row, but none of the parts above
}  // namespace treehit

// Notify codes of the tree (DUI_NOTIFY records; "veto" codes stop the action on a nonzero answer).
namespace treenotify {
constexpr int32_t kLButtonDown = 1;    // veto; TreeNotifyRecord{item or none, hit part}
constexpr int32_t kDoubleClick = 2;    // veto (stops the toggle)
constexpr int32_t kRButtonDown = 3;    // veto
constexpr int32_t kSelChanged = 5;     // new focus item or none
constexpr int32_t kSelChanging = 6;    // veto
constexpr int32_t kItemExpanding = 7;  // veto; param 0
constexpr int32_t kItemExpanded = 8;
constexpr int32_t kBeginDrag = 9;             // veto; TreeDragNotifyRecord
constexpr int32_t kDeleteItem = 10;           // veto (keeps the item)
constexpr int32_t kBeginLabelEdit = 11;       // veto; param the column
constexpr int32_t kEndLabelEdit = 12;         // the new text is already stored; param the column
constexpr int32_t kCheckChanging = 13;        // veto
constexpr int32_t kLButtonUp = 14;            // veto
constexpr int32_t kRButtonUp = 15;            // owners open their context menus on it
constexpr int32_t kDrop = 16;                 // TreeDragNotifyRecord; inside drags: nonzero keeps the items
constexpr int32_t kDragOver = 17;             // TreeDragNotifyRecord; nonzero refuses the item as target
constexpr int32_t kDragLeave = 18;            // TreeDragNotifyRecord (drags from another application)
constexpr int32_t kSelAdding = 19;            // an item joins a non-empty selection
constexpr int32_t kColumnsFitted = 22;        // param -1
constexpr int32_t kFirstVisibleChanged = 23;  // param -1, or the column whose text changed
constexpr int32_t kScrollBarShowing = 24;     // param -1
constexpr int32_t kKeyDown = 25;              // veto; param the key code
}  // namespace treenotify

// Record of the tree's notify codes other than the drag codes.
struct TreeNotifyRecord : NotifyRecord {
    TreeItem* item = nullptr;
    int32_t param = 0;  // hit part, column, key code, 0 or -1 (see treenotify)
};

// Record of the drag codes 9, 16, 17 and 18.
struct TreeDragNotifyRecord : NotifyRecord {
    int32_t fromOutside = 0;                        // 0 items of this tree, 1 another application
    TreeItem* target = nullptr;                     // the drop target
    const std::vector<TreeItem*>* items = nullptr;  // dragged items (fromOutside 0), in display order
    LPARAM dropRecord = 0;                          // the drop message's record (fromOutside 1)
    // The drop record (directui/DataDropTargetImpl.h: data object, key state, root point,
    // effect) of a drag from another application; nullptr for drags inside the tree.
    const DropRecord* Drop() const { return reinterpret_cast<const DropRecord*>(dropRecord); }
};

// The tree's custom-draw record: the record of every control plus the item itself and its full
// data value (CustomDrawRecord::data holds only its low 32 bits).
struct TreeCustomDrawRecord : CustomDrawRecord {
    TreeItem* item = nullptr;  // none for the background pass
    intptr_t itemData = 0;
};

struct TreeHitInfo {
    TreeItem* item = nullptr;
    uint32_t part = treehit::kNowhere;
    int32_t column = -1;  // the column under the point; -1 outside the columns
};

// Where InsertItem puts an item: parent kTreeRoot is the root; after kTreeFirst/kTreeLast/
// kTreeSort or a child of the parent.
inline TreeItem* const kTreeRoot = reinterpret_cast<TreeItem*>(uintptr_t{0xFFFF0000u});
inline TreeItem* const kTreeFirst = reinterpret_cast<TreeItem*>(uintptr_t{0xFFFF0001u});
inline TreeItem* const kTreeLast = reinterpret_cast<TreeItem*>(uintptr_t{0xFFFF0002u});
inline TreeItem* const kTreeSort = reinterpret_cast<TreeItem*>(uintptr_t{0xFFFF0003u});

class CDirectUITreeCtrl : public CContainer {
public:
    // Expand codes.
    static constexpr uint32_t kCollapse = 1;
    static constexpr uint32_t kExpand = 2;
    static constexpr uint32_t kToggle = 3;
    static constexpr uint32_t kCollapseReset = 0x8000;  // collapse and delete the children

    // Framework timer of the delayed label edit.
    static constexpr UINT_PTR kLabelEditTimer = 50001;

    CDirectUITreeCtrl();
    // Deletes every item (no notifications).
    ~CDirectUITreeCtrl() override;

    std::u16string_view GetTypeName() const override { return u"DirectUITreeCtrl"; }
    // The container's properties, then the "TeLst" keys of the type's node and the own node; then
    // the scroll bars, the cell width and the column widths are renewed.
    void LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) override;
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Draw(Graphics& g) override;
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    using CContainer::HitTest;
    using CContainer::SetRect;

    // --- items -------------------------------------------------------------------------------
    // Inserts a row with `text` in the first column; nullptr when there is no column yet or when
    // parent or after is null. A new item under a checked parent is checked.
    TreeItem* InsertItem(std::u16string_view text, TreeItem* parent, TreeItem* after);
    // Offers code 10 (nonzero keeps the item), deletes the children first, forgets every reference
    // to the item and frees it. False when vetoed or for null.
    bool DeleteItem(TreeItem* item, bool relayout = true);
    // Deletes every item without asking, empties the selection and repaints.
    void DeleteAllItems();
    // kCollapse, kExpand, kToggle, optionally | kCollapseReset. True when the state changed.
    bool Expand(TreeItem* item, uint32_t code);
    // A column beyond the item's texts is ignored; setting the first visible item's text sends 23.
    void SetItemText(TreeItem* item, std::u16string_view text, int column = 0);
    // Empty for a column beyond the item's texts or a null item.
    std::u16string GetItemText(const TreeItem* item, int column = 0) const;
    void SetItemData(TreeItem* item, intptr_t data);
    intptr_t GetItemData(const TreeItem* item) const { return item ? item->data : 0; }
    // The three image indices (frames of the item image strip); shows `normal`.
    void SetItemImages(TreeItem* item, int32_t normal, int32_t second, int32_t expanded);
    // The item shows an expand button and may expand without children.
    void SetItemHasButton(TreeItem* item);
    void SetCheck(TreeItem* item, bool checked);
    bool GetCheck(const TreeItem* item) const { return item && (item->flags & treeitem::kChecked); }

    // The invisible root (its children are the top-level items); never null.
    TreeItem* GetRootItem() { return m_root.get(); }
    // Display order over expanded items only; nullptr at the ends.
    TreeItem* GetNextVisible(const TreeItem* item) const;
    TreeItem* GetPrevVisible(const TreeItem* item) const;
    // The visible item at display row `row` (0 = first top-level item), found by skipping whole
    // subtrees; nullptr beyond the last row.
    TreeItem* GetItemAtRow(int32_t row) const;
    // The display row of a visible item; -1 when an ancestor is collapsed or for null.
    int32_t GetRowOfItem(const TreeItem* item) const;
    // Rows of the whole tree while expanded as it is.
    int32_t GetVisibleRowCount() const { return m_root->visibleRows - 1; }

    // --- selection ---------------------------------------------------------------------------
    // part is a hit part (or -1). Returns false when vetoed (code 6).
    bool SelectItem(TreeItem* item, int32_t part, bool single, bool toggle);
    // Adds every visible item from `from` to `to` (either direction) to the selection.
    void SelectRange(TreeItem* from, TreeItem* to);
    // The selected items, ordered by item identity (not by row).
    const std::vector<TreeItem*>& GetSelectedItems() const { return m_selection; }
    TreeItem* GetFocusItem() const { return m_focus; }
    TreeItem* GetHotItem() const { return m_hot; }

    // --- columns -----------------------------------------------------------------------------
    // Appends a column and its header item; with makeStretch it becomes the stretch column. Then
    // the columns are fitted. Returns the column index.
    int InsertColumn(std::u16string_view text, int32_t width, bool makeStretch = false);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    int32_t GetColumnWidth(int column) const;
    // Out-of-range columns are ignored. Widths are kept within the column's minimum and maximum.
    void SetColumnWidth(int column, int32_t width);
    void SetColumnLimits(int column, int32_t minimum, int32_t maximum);
    // 0 left, 1 centre, 2 right.
    void SetColumnAlign(int column, int32_t align);
    void SetColumnText(int column, std::u16string_view text);
    void SetStretchColumn(int column) { m_stretchColumn = column; }
    int GetStretchColumn() const { return m_stretchColumn; }
    // Sorts the top-level items by the column's text (stable), flipping the process-wide direction
    // flag first: the first sort of the process is descending, the next ascending, and so on.
    void SortByColumn(int column);
    static bool IsSortDescending();

    // --- geometry and scrolling ----------------------------------------------------------------
    uint32_t GetTreeStyle() const { return m_treeStyle; }
    // Stores the style, renews the cell width, the header, the scroll bars and the column fit.
    void SetTreeStyle(uint32_t bits);
    // The item, part and column at a point in the tree's local coordinates. Walks only the
    // visible rows.
    TreeHitInfo HitTest(Point point);
    // Scrolls so that the item's row is inside the view (expanding nothing).
    void EnsureVisible(TreeItem* item);
    // The cell of `column` in local coordinates (-1: the whole row); empty when the item is not
    // on a visible row.
    Rect GetItemRect(const TreeItem* item, int column = -1);
    // The rows area: the control less the header and the shown scroll bars.
    Rect GetRowsRect() const;
    TreeItem* GetFirstVisible();
    // Pixels scrolled; SetScrollPos clamps to the range and repaints.
    int32_t GetVScrollPos() const { return m_vPos; }
    int32_t GetHScrollPos() const { return m_hPos; }
    void SetVScrollPos(int32_t pixels);
    void SetHScrollPos(int32_t pixels);
    bool IsVScrollShown() const { return m_vShown; }
    bool IsHScrollShown() const { return m_hShown; }
    int32_t GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int32_t height);
    int32_t GetCellWidth() const { return m_cellWidth; }

    // --- label editing -------------------------------------------------------------------------
    // Opens the edit box over the item's cell (code 11 may veto). False when it did not open.
    bool BeginLabelEdit(TreeItem* item, int column = 0);
    // Stores the edit box's text in the item (code 12) when the box is shown.
    void EndLabelEdit();
    TreeItem* GetEditItem() const { return m_editItem; }

    // --- drag and drop -----------------------------------------------------------------------
    bool IsDragging() const { return m_dragging; }
    int GetDragKind() const { return m_dragKind; }  // 1 move, 2 sweep select, 3 from outside
    TreeItem* GetDropTarget() const { return m_dropTarget; }
    const std::vector<TreeItem*>& GetDraggedItems() const { return m_dragItems; }

    // --- appearance ----------------------------------------------------------------------------
    // The owner draws what it answers nonzero to (custom-draw records sent to the parent).
    void SetCustomDraw(bool on) { m_customDraw = on; }
    bool GetCustomDraw() const { return m_customDraw; }
    // Item image strip and check box strip (frames side by side); renews the cell width.
    void SetItemImageStrip(std::shared_ptr<Bitmap> image, int frames = 2);
    void SetCheckImageStrip(std::shared_ptr<Bitmap> image, int frames = 2);
    void SetButtonImageStrip(std::shared_ptr<Bitmap> image, int frames = 2);

    // Colours (ARGB) the skin's "TeLst" keys set; owners may change them too.
    struct Colours {
        uint32_t background = 0xFEFFFFFFu;      // "TeLstBkClr"
        uint32_t itemBackground = 0xFEFFFFFFu;  // "TeLstBkItemClr" (kept, not drawn)
        uint32_t selectedBack = 0xFE0000FFu;    // "TeLstBkSelClr"
        uint32_t hotBack = 0xFE00FFFFu;         // "TeLstBkHotClr"
        uint32_t selectedText = 0xFEFFFFFFu;    // "TeLstFontSelClr"
        uint32_t dragLine = 0xFE000000u;        // "TeLstDragLineClr"
        uint32_t treeLine = 0xFE000000u;
        uint32_t boxBorder = 0xFE000000u;
        uint32_t boxFill = 0xFEFFFFFFu;
        uint32_t boxSign = 0xFE000000u;
        uint32_t gridLine = 0xFE000000u;
    };
    Colours& GetColours() { return m_colours; }
    void SetTextColour(uint32_t argb) { m_fontColour = argb; }
    void SetFrameColour(uint32_t argb) { m_frameColour = argb; }

protected:
    // Clock, key state and double-click time; tests replace them.
    virtual uint32_t Now() const;
    virtual bool IsKeyHeld(uint32_t vk) const;
    virtual uint32_t DoubleClickTime() const;

    // Sends a record to the parent; the parent's answer.
    LRESULT Notify(int32_t code, TreeItem* item, int32_t param);
    LRESULT NotifyDrag(int32_t code, int32_t fromOutside, TreeItem* target, LPARAM dropRecord);

private:
    struct Column {
        int32_t width = 0;
        std::u16string text;
        int32_t minWidth = 20;
        int32_t maxWidth = 1000;
        int32_t align = 0;
    };
    struct Strip {
        std::shared_ptr<Bitmap> image;
        int frames = 2;
        int FrameWidth() const;
        int FrameHeight() const;
    };

    // Items and counts.
    void LinkItem(TreeItem* item, TreeItem* parent, TreeItem* after);
    void UnlinkItem(TreeItem* item);
    void AddCounts(TreeItem* from, int32_t subtree, int32_t rows);
    void FreeSubtree(TreeItem* item);
    void Forget(TreeItem* item);
    bool IsVisibleItem(const TreeItem* item) const;
    bool IsAncestorOrSelf(const TreeItem* ancestor, const TreeItem* item) const;

    // Layout, scroll bars, columns.
    void Relayout();
    void UpdateScrollBars();
    // Finds the first visible item again (from the cached row when it is valid); Recompute also
    // reports a change with code 23.
    void UpdateFirstVisible();
    void ReportFirstVisible();
    void RecomputeFirstVisible();
    void FitColumns();
    void UpdateCellWidth();
    int32_t TotalColumnWidth() const;
    int32_t RowWidth() const;
    bool FitMode() const;
    int32_t HeaderHeight() const;
    Rect RowRect(int32_t row) const;
    void InvalidateItem(const TreeItem* item);
    void ScrollLines(int32_t lines, bool vertical);
    // A scroll message: from a bar (which moved already) or from the tree itself (lParam 0).
    void OnScroll(bool vertical, int32_t code, CDirectUIScrollBar* bar);
    // Places the embedded scroll bars, header and edit box.
    void PlaceChildren();

    // Input.
    void OnLButtonDown(Point p, WPARAM keys);
    void OnMouseMove(Point p, WPARAM keys);
    void OnLButtonUp(Point p, WPARAM keys);
    void OnLButtonDblClk(Point p);
    void OnRButtonDown(Point p);
    void OnRButtonUp(Point p);
    void OnMouseWheel(WPARAM wParam);
    void OnMouseLeave();
    bool OnKeyDown(WPARAM key, LPARAM keyData);
    // Notifications of the embedded header and edit box; false for anything else.
    bool OnChildNotify(NotifyRecord* record, LRESULT& result);
    void SetHot(TreeItem* item);
    void ToggleCheck(TreeItem* item);
    void Deselect(TreeItem* item);
    void InsertIntoSelection(TreeItem* item);

    // Drag and drop.
    void BeginDrag(Point p);
    void DragOver(Point p);
    void Drop(Point p);
    void EndDrag();
    void MoveDraggedItems(TreeItem* target);
    void SweepTo(Point p);
    bool IsInDraggedSubtree(const TreeItem* item) const;
    std::vector<TreeItem*> DisplayOrder(const std::vector<TreeItem*>& items) const;
    bool OnOutsideDrag(UINT msg, LPARAM lParam, LRESULT& result);

    // Drawing.
    LRESULT CustomDraw(Graphics& g, int32_t state, const Rect& r, int32_t row, int32_t column,
                       const TreeItem* item);
    void DrawRow(Graphics& g, TreeItem* item, int32_t row, const Rect& rowRect);
    void DrawFirstCell(Graphics& g, TreeItem* item, const Rect& cell);
    void DrawCellText(Graphics& g, TreeItem* item, int column, const Rect& r);
    void DrawTreeLines(Graphics& g, const TreeItem* item, const Rect& cell);
    void DrawStripFrame(Graphics& g, const Strip& strip, int frame, const Rect& cell);
    // The x offsets of the first column's parts (relative to the cell's left edge).
    struct FirstCellLayout {
        int32_t button = -1, check = -1, image = -1, label = 0;
    };
    FirstCellLayout LayoutFirstCell(const TreeItem* item) const;

    std::unique_ptr<TreeItem> m_root;
    std::vector<Column> m_columns;
    int m_stretchColumn = -1;
    uint32_t m_treeStyle = treestyle::kDefault;
    bool m_customDraw = false;
    Colours m_colours;
    int32_t m_cellWidth = 16;
    int32_t m_itemHeight = 20;
    int32_t m_headerHeight = 20;
    int32_t m_scrollThickness = 16;
    int32_t m_minEditWidth = 100;
    Strip m_buttonStrip, m_checkStrip, m_imageStrip;
    std::shared_ptr<Bitmap> m_bkImage, m_hotImage, m_selImage;

    // Selection and pointer state.
    std::vector<TreeItem*> m_selection;  // ordered by identity
    TreeItem* m_focus = nullptr;
    TreeItem* m_hot = nullptr;
    TreeItem* m_pressed = nullptr;
    uint32_t m_pressedPart = 0;
    Point m_pressPoint;
    uint32_t m_pressTick = 0;
    TreeItem* m_lastClicked = nullptr;  // item of the last left click (delayed label edit)
    uint32_t m_lastClickTick = 0;
    int m_lastClickColumn = -1;
    bool m_leftDown = false;
    bool m_dragRefused = false;  // no drag until the button is released again
    int32_t m_pressVPos = 0;     // scroll position at the press
    Point m_lastPointer;         // last pointer position seen (local)

    // First visible row and its item (cached; stale after structural changes until next needed).
    TreeItem* m_firstVisible = nullptr;
    bool m_firstStale = true;
    int32_t m_firstRow = 0;
    TreeItem* m_notifiedFirstVisible = nullptr;  // last item reported with code 23
    int32_t m_vPos = 0, m_hPos = 0;
    bool m_vShown = false, m_hShown = false;

    // Embedded children: the scroll bars (hidden while not needed) and the column header.
    std::unique_ptr<CDirectUIScrollBar> m_vBar, m_hBar;
    std::unique_ptr<CDirectUIHead> m_header;

    // Label edit: the embedded edit box (a child; hidden while no label is edited).
    std::unique_ptr<CDirectUIRichEdit> m_edit;
    TreeItem* m_editItem = nullptr;
    int m_editColumn = 0;
    TreeItem* m_pendingEditItem = nullptr;
    int m_pendingEditColumn = 0;

    // Drag state.
    bool m_dragging = false;
    int m_dragKind = 0;
    TreeItem* m_dropTarget = nullptr;
    std::vector<TreeItem*> m_dragItems;
    LPARAM m_outsideDrop = 0;
};
