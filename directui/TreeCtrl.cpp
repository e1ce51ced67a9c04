// CDirectUITreeCtrl: the item tree with incremental row counts, the layout of rows, columns and
// scroll positions, selection, keyboard, check marks, header sort, label editing, drag and drop
// and the drawing passes. Runs on the user-interface thread only.
//
// Sections: items and counts | layout and scrolling | columns and sort | selection | input |
// drag and drop | label editing | skin properties | drawing.
#include "directui/TreeCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <locale>

#include "directui/DataDropTargetImpl.h"
#include "directui/DrawToolkit.h"
#include "directui/Head.h"
#include "directui/RichEdit.h"
#include "directui/ScrollBar.h"
#include "directui/SkinLoader.h"
#include "platform/Sync.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Input.h"
#include "platform/gui/NativeWindow.h"

namespace {

// Only the vertical distance from the press point is measured.
constexpr int32_t kDragDistance = 10;  // pixels above or below the press point
// Holding the button this long starts a drag even without any movement.
constexpr uint32_t kDragDelay_ms = 200;
// Framework timer that reports a new first visible row found while painting.
constexpr UINT_PTR kReportTimer = 50002;

// UTF-16 to the wide characters the locale's collation works on.
std::wstring ToWide(std::u16string_view s) {
    // A valid high-low surrogate pair becomes one code point, e.g. 0xD800 0xDC00 gives 0x10000. An
    // unpaired surrogate passes through as its own unit.
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00)));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

// Compares two texts with the user's locale collation (code points when the locale is unknown).
int Collate(std::u16string_view a, std::u16string_view b) {
    // The locale is built once, on first use. std::locale("") throws when the environment names a
    // locale the library cannot build, and the classic locale is used then.
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    // std::collate::compare returns -1, 0 or 1 in the way strcmp orders, and callers test the sign
    // only.
    const auto& coll = std::use_facet<std::collate<wchar_t>>(locale);
    const std::wstring wa = ToWide(a), wb = ToWide(b);
    return coll.compare(wa.data(), wa.data() + wa.size(), wb.data(), wb.data() + wb.size());
}

const std::u16string& TextOf(const TreeItem* item, int column) {
    // The text is returned by reference, so a missing column returns a static empty string that
    // outlives the call.
    static const std::u16string empty;
    return column >= 0 && static_cast<size_t>(column) < item->texts.size() ? item->texts[column] : empty;
}

// Calls f for the item and every descendant, parents before children, without recursion.
template <typename F>
void ForEachInSubtree(TreeItem* item, F f) {
    // The walk goes down through first children, then climbs to the nearest ancestor with a next
    // sibling, and it stops on returning to item. Item's own siblings are never visited. f runs
    // before x's links are read, so it may change flags or depth but must not relink x.
    for (TreeItem* x = item;;) {
        f(x);
        if (x->firstChild) {
            x = x->firstChild;
            continue;
        }
        while (x != item && !x->nextSibling) x = x->parent;
        if (x == item) return;
        x = x->nextSibling;
    }
}

// Fills the record's header and sends it to the control's parent; the parent's answer.
LRESULT SendToParent(CControl* sender, NotifyRecord& record, int32_t code) {
    record.sender = sender;
    record.id = sender->GetId();
    record.code = code;
    // The control's id goes in wParam and the record's address in lParam. The record lives on the
    // caller's stack, so it is valid only during the send.
    return SendControlMessage(sender->GetParent(), DUI_NOTIFY, static_cast<WPARAM>(record.id),
                              reinterpret_cast<LPARAM>(&record));
}

// The whole image through the grid split at half its width and height, centre filled.
void DrawHalfGrid(Graphics& g, const Rect& dest, const Bitmap& image, uint8_t alpha) {
    // Splitting at the halves lets the corners keep their size while the middle stretches to fill
    // dest.
    DrawImageGrid(g, dest, &image, {0, 0, image.Width(), image.Height()}, image.Width() / 2,
                  image.Height() / 2, alpha);
}

// The process-wide header-sort direction (true: the last sort was descending).
bool g_sortDescending = false;

}  // namespace

int CDirectUITreeCtrl::Strip::FrameWidth() const {
    // Integer division drops any leftover columns of pixels, e.g. a 50-wide image with 3 frames
    // gives 16.
    return image && frames > 0 ? image->Width() / frames : 0;
}
int CDirectUITreeCtrl::Strip::FrameHeight() const {
    return image ? image->Height() : 0;
}

CDirectUITreeCtrl::CDirectUITreeCtrl()
    : m_root(std::make_unique<TreeItem>()),
      m_vBar(std::make_unique<CDirectUIScrollBar>()),
      m_hBar(std::make_unique<CDirectUIScrollBar>()),
      m_header(std::make_unique<CDirectUIHead>()),
      m_edit(std::make_unique<CDirectUIRichEdit>()) {
    // AddCounts passes visible rows up only through expanded items, so the root has to be expanded
    // for top-level rows to reach its count.
    m_root->flags = treeitem::kExpanded;
    m_root->owner = this;
    m_vBar->Create(u"", {}, this, 0);
    m_hBar->Create(u"", {}, this, 0);
    m_hBar->SetVertical(false);
    m_header->Create(u"", {}, this, 0);
    m_edit->Create(u"", {}, this, 0);
    for (CControl* child :
         std::initializer_list<CControl*>{m_vBar.get(), m_hBar.get(), m_header.get(), m_edit.get()}) {
        // All four child controls start hidden; the edit box is also disabled until a label edit
        // begins.
        child->SetVisible(false);
    }
    m_edit->SetEnabled(false);
}

CDirectUITreeCtrl::~CDirectUITreeCtrl() {
    // The children leave while the tree is whole.
    m_edit.reset();
    m_vBar.reset();
    m_hBar.reset();
    m_header.reset();
    // The root item itself is owned by m_root; only its descendants are freed here.
    for (TreeItem* c = m_root->firstChild; c;) {
        TreeItem* next = c->nextSibling;
        FreeSubtree(c);
        c = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Items and counts

void CDirectUITreeCtrl::FreeSubtree(TreeItem* item) {
    // Recursion depth equals the tree's depth. No notices are sent and no cached pointers are
    // cleared, so this is used only where the whole item tree goes at once.
    for (TreeItem* c = item->firstChild; c;) {
        TreeItem* next = c->nextSibling;
        FreeSubtree(c);
        c = next;
    }
    delete item;
}

// Every ancestor gains subtree in its total. Rows stop at the first collapsed ancestor: that
// item's visibleRows stays its own single row plus nothing hidden. Example: a leaf (1, 1) added
// under a collapsed P: P and the root each gain 1 in subtreeCount, and no visibleRows change.
void CDirectUITreeCtrl::AddCounts(TreeItem* from, int32_t subtree, int32_t rows) {
    // Rows count toward an ancestor only while every item between is expanded.
    for (TreeItem* a = from; a; a = a->parent) {
        a->subtreeCount += subtree;
        if (rows == 0) continue;
        if (a->flags & treeitem::kExpanded) {
            a->visibleRows += rows;
        } else {
            rows = 0;
        }
    }
}

// A null after makes item the first child. Item's own counts are added to every ancestor, so they
// must already describe its subtree.
void CDirectUITreeCtrl::LinkItem(TreeItem* item, TreeItem* parent, TreeItem* after) {
    item->parent = parent;
    item->prevSibling = after;
    item->nextSibling = after ? after->nextSibling : parent->firstChild;
    if (item->prevSibling) {
        item->prevSibling->nextSibling = item;
    } else {
        parent->firstChild = item;
    }
    if (item->nextSibling) {
        item->nextSibling->prevSibling = item;
    } else {
        parent->lastChild = item;
    }
    ++parent->childCount;
    AddCounts(parent, item->subtreeCount, item->visibleRows);
}

// The item keeps its subtree, counts and depth, so it can be linked elsewhere, as MoveDraggedItems
// does.
void CDirectUITreeCtrl::UnlinkItem(TreeItem* item) {
    TreeItem* parent = item->parent;
    if (item->prevSibling) {
        item->prevSibling->nextSibling = item->nextSibling;
    } else {
        parent->firstChild = item->nextSibling;
    }
    if (item->nextSibling) {
        item->nextSibling->prevSibling = item->prevSibling;
    } else {
        parent->lastChild = item->prevSibling;
    }
    --parent->childCount;
    AddCounts(parent, -item->subtreeCount, -item->visibleRows);
    item->parent = item->prevSibling = item->nextSibling = nullptr;
}

TreeItem* CDirectUITreeCtrl::InsertItem(std::u16string_view text, TreeItem* parent, TreeItem* after) {
    // At least one column must exist, and after must be non-null: one of kTreeFirst, kTreeLast,
    // kTreeSort, or a sibling.
    if (m_columns.empty() || !parent || !after) return nullptr;
    if (parent == kTreeRoot) parent = m_root.get();
    if (parent->owner != this) return nullptr;

    TreeItem* prev = nullptr;  // insert after this sibling; null: as the first child
    if (!parent->firstChild || after == kTreeFirst) {
        prev = nullptr;
    } else if (after == kTreeLast) {
        prev = parent->lastChild;
    } else if (after == kTreeSort) {
        // The new item goes after the last leading sibling whose first-column text collates at or
        // before the new text, so equal texts keep their insertion order. The scan stops at the
        // first greater text, so it places correctly only among siblings already in order.
        for (TreeItem* c = parent->firstChild; c && Collate(TextOf(c, 0), text) <= 0; c = c->nextSibling)
            prev = c;
    } else if (after->parent == parent && after->owner == this) {
        // An after that is not a child of parent leaves prev null, so the item becomes the first
        // child.
        prev = after;
    }

    auto* item = new TreeItem;
    item->owner = this;
    item->depth = parent->depth + 1;
    // Texts get one slot per column existing now. Columns inserted later are not added to existing
    // items, and TextOf reads them as empty.
    item->texts.resize(m_columns.size());
    item->texts[0] = text;
    // A child of a checked parent starts checked.
    if (parent->flags & treeitem::kChecked) {
        item->flags = (item->flags & ~treeitem::kUnchecked) | treeitem::kChecked;
    }
    LinkItem(item, parent, prev);
    Relayout();
    return item;
}

// The parent can veto with a nonzero answer to kDeleteItem. Children go first, the last one first,
// each with its own notice. A vetoed child stops the deletion there, but the children already
// deleted stay deleted.
bool CDirectUITreeCtrl::DeleteItem(TreeItem* item, bool relayout) {
    if (!item || item == m_root.get() || item->owner != this) return false;
    if (Notify(treenotify::kDeleteItem, item, 0)) return false;
    while (TreeItem* child = item->lastChild) {
        // A child the owner keeps keeps its parent too: nothing is left without a parent.
        if (!DeleteItem(child, false)) {
            if (relayout) Relayout();
            return false;
        }
    }
    // Forget comes before the unlink and delete, so no cached pointer (focus, hot, edit, drag,
    // first row) is left pointing at freed memory.
    Forget(item);
    UnlinkItem(item);
    if (relayout) Relayout();
    delete item;
    return true;
}

void CDirectUITreeCtrl::DeleteAllItems() {
    // An edit in progress is ended first, so its text is written to the item while it still
    // exists. No kDeleteItem notices are sent here.
    EndLabelEdit();
    EndDrag();
    for (TreeItem* c = m_root->firstChild; c;) {
        TreeItem* next = c->nextSibling;
        FreeSubtree(c);
        c = next;
    }
    const uint32_t rootFlags = m_root->flags;
    *m_root = TreeItem{};
    // Resetting the root zeroes its links and counts but keeps its flags, so it stays expanded.
    m_root->flags = rootFlags;
    m_root->owner = this;
    m_selection.clear();
    m_focus = m_hot = m_pressed = m_lastClicked = m_pendingEditItem = nullptr;
    m_firstVisible = m_notifiedFirstVisible = nullptr;
    m_vPos = m_hPos = 0;
    Relayout();
    Invalidate();
}

void CDirectUITreeCtrl::Forget(TreeItem* item) {
    if (item->flags & treeitem::kSelected) {
        // m_selection is kept sorted by pointer value, which is what lower_bound needs.
        auto it = std::lower_bound(m_selection.begin(), m_selection.end(), item);
        if (it != m_selection.end() && *it == item) m_selection.erase(it);
    }
    if (m_focus == item) m_focus = nullptr;
    if (m_hot == item) m_hot = nullptr;
    if (m_pressed == item) m_pressed = nullptr;
    if (m_lastClicked == item) m_lastClicked = nullptr;
    if (m_pendingEditItem == item) {
        m_pendingEditItem = nullptr;
        // A pending slow-click edit of this item is cancelled with its timer.
        KillTimer(this, kLabelEditTimer);
    }
    if (m_editItem == item) {
        m_editItem = nullptr;
        // The edit box is hidden without writing its text back.
        m_edit->SetVisible(false);
    }
    if (m_dropTarget == item) m_dropTarget = nullptr;
    if (m_firstVisible == item) {
        m_firstVisible = nullptr;
        // The first-row cache is marked stale, so the next use searches again.
        m_firstStale = true;
    }
    if (m_notifiedFirstVisible == item) m_notifiedFirstVisible = nullptr;
    auto dragged = std::find(m_dragItems.begin(), m_dragItems.end(), item);
    if (dragged != m_dragItems.end()) m_dragItems.erase(dragged);
}

bool CDirectUITreeCtrl::Expand(TreeItem* item, uint32_t code) {
    if (!item || item == m_root.get() || item->owner != this) return false;
    const bool reset = (code & kCollapseReset) != 0;
    // The low two bits pick expand, collapse or toggle; kCollapseReset is a separate bit. Any
    // other action value returns false.
    uint32_t action = code & 0x3;
    const bool expanded = (item->flags & treeitem::kExpanded) != 0;
    if (action == kToggle) action = expanded ? kCollapse : kExpand;
    if (action == kExpand) {
        if (expanded) return false;
        // An item that was expanded before, has no children and no button has nothing to show, so
        // it is not expanded.
        if ((item->flags & treeitem::kExpandedOnce) && !item->firstChild &&
            !(item->flags & treeitem::kHasButton)) {
            return false;
        }
    } else if (action == kCollapse) {
        if (!expanded) return false;
    } else {
        return false;
    }
    // A nonzero answer from the parent to kItemExpanding vetoes the change.
    if (Notify(treenotify::kItemExpanding, item, 0)) return false;

    if (action == kExpand) {
        int32_t rows = 0;
        // Example: children with visibleRows 1, 3 and 1 add 5 rows, so the item goes from 1 to 6.
        // The ancestors gain 5 as far up as they are expanded.
        for (TreeItem* c = item->firstChild; c; c = c->nextSibling) rows += c->visibleRows;
        item->flags |= treeitem::kExpanded | treeitem::kExpandedOnce;
        item->visibleRows += rows;
        AddCounts(item->parent, 0, rows);
        if (item->firstChild) item->shownImage = item->expandedImage;
    } else {
        // Collapsing keeps only the item's own row; everything below it leaves the count of each
        // expanded ancestor.
        const int32_t rows = item->visibleRows - 1;
        item->flags &= ~treeitem::kExpanded;
        item->visibleRows = 1;
        AddCounts(item->parent, 0, -rows);
        if (reset) {
            // Children are deleted from the last one, each with its own veto notice. A vetoed
            // child stops the loop and the remaining children stay.
            while (TreeItem* child = item->lastChild) {
                if (!DeleteItem(child, false)) break;
            }
            // Children deleted: the next expansion may ask the owner for new ones.
            item->flags &= ~treeitem::kExpandedOnce;
        }
    }
    if (!item->firstChild) item->shownImage = item->normalImage;
    Relayout();
    // EnsureVisible scrolls the item into view after the row counts have changed.
    EnsureVisible(item);
    Invalidate();
    Notify(treenotify::kItemExpanded, item, 0);
    return true;
}

void CDirectUITreeCtrl::SetItemText(TreeItem* item, std::u16string_view text, int column) {
    if (!item || column < 0 || static_cast<size_t>(column) >= item->texts.size()) return;
    item->texts[column] = text;
    // Changing a text of the first visible item while the cache is valid reports that item again,
    // with the column in the notice.
    if (!m_firstStale && item == m_firstVisible) Notify(treenotify::kFirstVisibleChanged, item, column);
    InvalidateItem(item);
}

std::u16string CDirectUITreeCtrl::GetItemText(const TreeItem* item, int column) const {
    return item ? TextOf(item, column) : std::u16string{};
}

void CDirectUITreeCtrl::SetItemData(TreeItem* item, intptr_t data) {
    if (item) item->data = data;
}

void CDirectUITreeCtrl::SetItemImages(TreeItem* item, int32_t normal, int32_t second, int32_t expanded) {
    if (!item) return;
    item->normalImage = normal;
    item->secondImage = second;
    item->expandedImage = expanded;
    // Setting new images always shows the normal one, whatever the expansion state.
    item->shownImage = normal;
    InvalidateItem(item);
}

void CDirectUITreeCtrl::SetItemHasButton(TreeItem* item) {
    if (!item) return;
    item->flags |= treeitem::kHasButton;
    // A button without children shows the normal image.
    if (!item->firstChild) item->shownImage = item->normalImage;
    InvalidateItem(item);
}

void CDirectUITreeCtrl::SetCheck(TreeItem* item, bool checked) {
    if (!item) return;
    // kChecked and kUnchecked are kept mutually exclusive.
    item->flags &= ~(treeitem::kChecked | treeitem::kUnchecked);
    item->flags |= checked ? treeitem::kChecked : treeitem::kUnchecked;
    InvalidateItem(item);
}

bool CDirectUITreeCtrl::IsAncestorOrSelf(const TreeItem* ancestor, const TreeItem* item) const {
    for (const TreeItem* a = item; a; a = a->parent) {
        if (a == ancestor) return true;
    }
    return false;
}

// An item counts as visible when every ancestor below the root is expanded; the item's own state
// does not matter. The root is never a row.
bool CDirectUITreeCtrl::IsVisibleItem(const TreeItem* item) const {
    if (!item || item == m_root.get()) return false;
    for (const TreeItem* a = item->parent; a && a != m_root.get(); a = a->parent) {
        if (!(a->flags & treeitem::kExpanded)) return false;
    }
    return true;
}

// Rows run in pre-order through expanded items. Otherwise the walk climbs to the first ancestor
// with a next sibling, and it returns null after the last row.
TreeItem* CDirectUITreeCtrl::GetNextVisible(const TreeItem* item) const {
    if (!item) return nullptr;
    if ((item->flags & treeitem::kExpanded) && item->firstChild) return item->firstChild;
    for (const TreeItem* x = item; x && x != m_root.get(); x = x->parent) {
        if (x->nextSibling) return x->nextSibling;
    }
    return nullptr;
}

// The previous row is the deepest last visible descendant of the previous sibling, or else the
// parent. The first top-level item has none.
TreeItem* CDirectUITreeCtrl::GetPrevVisible(const TreeItem* item) const {
    if (!item || item == m_root.get()) return nullptr;
    if (TreeItem* x = item->prevSibling) {
        while ((x->flags & treeitem::kExpanded) && x->lastChild) x = x->lastChild;
        return x;
    }
    return item->parent == m_root.get() ? nullptr : item->parent;
}

// The walk descends by subtracting whole subtrees' visibleRows, so it costs siblings times depth,
// not rows. Example: top-level A (3 rows: itself, C, D) then B. Row 2 falls in A, leaving 1; among
// A's children C takes 1, leaving 0 at D.
TreeItem* CDirectUITreeCtrl::GetItemAtRow(int32_t row) const {
    if (row < 0) return nullptr;
    const TreeItem* node = m_root.get();
    for (;;) {
        TreeItem* c = node->firstChild;
        for (; c; c = c->nextSibling) {
            if (row < c->visibleRows) break;
            row -= c->visibleRows;
        }
        if (!c) return nullptr;
        if (row == 0) return c;
        --row;  // the item's own row; the rest lies among its children
        node = c;
    }
}

// Each level adds the rows of all earlier siblings, and each non-root parent adds its own row. For
// D above: C gives 1 and parent A adds 1, so row 2, matching GetItemAtRow.
int32_t CDirectUITreeCtrl::GetRowOfItem(const TreeItem* item) const {
    if (!IsVisibleItem(item)) return -1;
    int32_t row = 0;
    for (const TreeItem* x = item; x != m_root.get(); x = x->parent) {
        for (const TreeItem* s = x->prevSibling; s; s = s->prevSibling) row += s->visibleRows;
        if (x->parent != m_root.get()) ++row;
    }
    return row;
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling

bool CDirectUITreeCtrl::FitMode() const {
    // In fit mode the columns are squeezed or stretched to the client width, and there is no
    // horizontal scrolling.
    return (m_treeStyle & treestyle::kNoHScroll) || !(m_treeStyle & treestyle::kScrollBars);
}

int32_t CDirectUITreeCtrl::HeaderHeight() const {
    return (m_treeStyle & treestyle::kHeader) ? m_headerHeight : 0;
}

// The rows area sits below the header and leaves room for each bar that is shown; sizes are
// floored at 0.
Rect CDirectUITreeCtrl::GetRowsRect() const {
    const int32_t header = HeaderHeight();
    return {0, header, std::max(0, m_rect.width - (m_vShown ? m_scrollThickness : 0)),
            std::max(0, m_rect.height - header - (m_hShown ? m_scrollThickness : 0))};
}

int32_t CDirectUITreeCtrl::TotalColumnWidth() const {
    int32_t sum = 0;
    for (const Column& c : m_columns) sum += c.width;
    return sum;
}

int32_t CDirectUITreeCtrl::RowWidth() const {
    return FitMode() ? GetRowsRect().width : TotalColumnWidth();
}

Rect CDirectUITreeCtrl::RowRect(int32_t row) const {
    // Example: item height 20, header 24, m_vPos 30: row 3 starts at y 24 + 60 - 30 = 54.
    return {-m_hPos, HeaderHeight() + row * m_itemHeight - m_vPos, RowWidth(), m_itemHeight};
}

void CDirectUITreeCtrl::Relayout() {
    UpdateScrollBars();
    // Found again when it is next needed: a run of insertions costs no walks from the root.
    m_firstStale = true;
    Invalidate();
}

void CDirectUITreeCtrl::UpdateScrollBars() {
    // Bars are shown only with kScrollBars; otherwise both flags go false.
    bool needV = false, needH = false;
    if (m_treeStyle & treestyle::kScrollBars) {
        const int32_t rowsHeight = GetVisibleRowCount() * m_itemHeight;
        const int32_t availH = m_rect.height - HeaderHeight();
        const int32_t total = TotalColumnWidth();
        needV = (m_treeStyle & treestyle::kAlwaysVScroll) || availH < rowsHeight;
        needH = (m_treeStyle & treestyle::kAlwaysHScroll) ||
                (!FitMode() && m_rect.width - (needV ? m_scrollThickness : 0) < total);
        // The horizontal bar takes height that the rows may then need.
        if (!needV && needH && availH - m_scrollThickness < rowsHeight) needV = true;
        if (needV && !needH && !FitMode() && m_rect.width - m_scrollThickness < total) needH = true;
    }
    const bool changed = needV != m_vShown || needH != m_hShown;
    if (needV != m_vShown) {
        // The notice goes out before the flag changes, with no item and param -1, once for each
        // bar that changes.
        Notify(treenotify::kScrollBarShowing, nullptr, -1);
        m_vShown = needV;
    }
    if (needH != m_hShown) {
        Notify(treenotify::kScrollBarShowing, nullptr, -1);
        m_hShown = needH;
    }
    // A bar appearing or going changes the rows area, so a label edit ends and fitted columns are
    // refitted.
    if (changed) {
        EndLabelEdit();
        FitColumns();
    }
    const Rect rows = GetRowsRect();
    const int32_t maxV = std::max(0, GetVisibleRowCount() * m_itemHeight - rows.height);
    const int32_t maxH = FitMode() ? 0 : std::max(0, TotalColumnWidth() - rows.width);
    // The positions are clamped to the new limits, e.g. after rows were deleted near the end.
    m_vPos = std::clamp(m_vPos, 0, maxV);
    m_hPos = std::clamp(m_hPos, 0, maxH);
    PlaceChildren();
}

void CDirectUITreeCtrl::PlaceChildren() {
    // Placing a control invalidates it: only moves that change something are made (an insertion
    // renews the bars, and an owner inserts thousands of rows in a row).
    auto place = [](CControl& c, const Rect& r) {
        if (c.GetRect() != r) c.SetRect(r);
    };
    const Rect rows = GetRowsRect();
    place(*m_vBar, {rows.Right(), rows.y, m_scrollThickness, rows.height});
    // One line of scrolling is one row. The range runs from 0 to the content size minus 1, with
    // the rows area as the page.
    m_vBar->SetLineStep(m_itemHeight);
    m_vBar->SetScrollInfo(0, std::max(0, GetVisibleRowCount() * m_itemHeight - 1), rows.height);
    m_vBar->SetPos(m_vPos);
    m_vBar->SetVisible(m_vShown);
    place(*m_hBar, {0, rows.Bottom(), rows.width, m_scrollThickness});
    m_hBar->SetScrollInfo(0, std::max(0, (FitMode() ? rows.width : TotalColumnWidth()) - 1), rows.width);
    m_hBar->SetPos(m_hPos);
    m_hBar->SetVisible(m_hShown);
    place(*m_header, {0, 0, rows.width, HeaderHeight()});
    m_header->SetOffset(m_hPos);
    m_header->SetVisible((m_treeStyle & treestyle::kHeader) != 0);
}

void CDirectUITreeCtrl::UpdateFirstVisible() {
    // Example: item height 20, m_vPos 45: the first row is 2, partly scrolled out.
    const int32_t row = m_itemHeight > 0 ? m_vPos / m_itemHeight : 0;
    TreeItem* item = nullptr;
    // Within 64 rows of the cached row, the walk steps from the cached item; otherwise it descends
    // from the root.
    if (!m_firstStale && m_firstVisible && std::abs(row - m_firstRow) <= 64) {
        // A short scroll walks from the cached row instead of from the root.
        item = m_firstVisible;
        for (int32_t r = m_firstRow; item && r < row; ++r) item = GetNextVisible(item);
        for (int32_t r = m_firstRow; item && r > row; --r) item = GetPrevVisible(item);
    } else {
        item = GetItemAtRow(row);
    }
    m_firstVisible = item;
    // The row is stored even when no item lies there, e.g. past the last row.
    m_firstRow = row;
    m_firstStale = false;
}

void CDirectUITreeCtrl::ReportFirstVisible() {
    // Only a change since the last report is sent.
    if (m_firstVisible == m_notifiedFirstVisible) return;
    m_notifiedFirstVisible = m_firstVisible;
    Notify(treenotify::kFirstVisibleChanged, m_firstVisible, -1);
}

void CDirectUITreeCtrl::RecomputeFirstVisible() {
    UpdateFirstVisible();
    ReportFirstVisible();
}

TreeItem* CDirectUITreeCtrl::GetFirstVisible() {
    // GetFirstVisible may send kFirstVisibleChanged before it returns.
    if (m_firstStale) UpdateFirstVisible();
    ReportFirstVisible();
    return m_firstVisible;
}

void CDirectUITreeCtrl::SetVScrollPos(int32_t pixels) {
    const Rect rows = GetRowsRect();
    const int32_t maxV = std::max(0, GetVisibleRowCount() * m_itemHeight - rows.height);
    // A target beyond either end is clamped, and an unchanged position does nothing.
    pixels = std::clamp(pixels, 0, maxV);
    if (pixels == m_vPos) return;
    m_vPos = pixels;
    m_vBar->SetPos(m_vPos);
    RecomputeFirstVisible();
    // Only the rows area is repainted: vertical scrolling leaves the header and the bars where
    // they are.
    Invalidate(&rows);
}

void CDirectUITreeCtrl::SetHScrollPos(int32_t pixels) {
    const Rect rows = GetRowsRect();
    const int32_t maxH = FitMode() ? 0 : std::max(0, TotalColumnWidth() - rows.width);
    pixels = std::clamp(pixels, 0, maxH);
    if (pixels == m_hPos) return;
    m_hPos = pixels;
    // The header's offset follows horizontal scrolling, so the children are placed again and the
    // whole control is repainted.
    PlaceChildren();
    Invalidate();
}

void CDirectUITreeCtrl::ScrollLines(int32_t lines, bool vertical) {
    if (vertical) {
        SetVScrollPos(m_vPos + lines * m_itemHeight);
    } else {
        // Horizontal lines also step by the row height in pixels.
        SetHScrollPos(m_hPos + lines * m_itemHeight);
    }
}

void CDirectUITreeCtrl::OnScroll(bool vertical, int32_t code, CDirectUIScrollBar* bar) {
    const Rect rows = GetRowsRect();
    const int32_t page =
        vertical ? std::max(m_itemHeight, rows.height - m_itemHeight) : std::max(1, rows.width);
    const int32_t pos = vertical ? m_vPos : m_hPos;
    int32_t target = pos;
    if (bar) {
        // A message from one of the tree's own bars carries the bar's new position, which is taken
        // as it is, and the code is ignored.
        target = bar->GetPos();
        code = -1;
    }
    switch (code) {
        case scroll::kLineUp:
            target = pos - m_itemHeight;
            break;
        case scroll::kLineDown:
            target = pos + m_itemHeight;
            break;
        case scroll::kPageUp:
            target = pos - page;
            break;
        case scroll::kPageDown:
            target = pos + page;
            break;
        case scroll::kTop:
            target = 0;
            break;
        case scroll::kBottom:
            // The large target is clamped by SetVScrollPos or SetHScrollPos to the end of the
            // range.
            target = INT32_MAX / 2;
            break;
        default:
            break;
    }
    if (vertical) {
        SetVScrollPos(target);
    } else {
        SetHScrollPos(target);
    }
}

// The view scrolls the least amount needed. Example: item height 20, rows area 200, m_vPos 0, row
// 12: its bottom 260 is past 200, so m_vPos becomes 60.
void CDirectUITreeCtrl::EnsureVisible(TreeItem* item) {
    const int32_t row = GetRowOfItem(item);
    if (row < 0) return;
    const Rect rows = GetRowsRect();
    const int32_t top = row * m_itemHeight;
    if (top < m_vPos) {
        SetVScrollPos(top);
    } else if (top + m_itemHeight > m_vPos + rows.height) {
        SetVScrollPos(top + m_itemHeight - rows.height);
    }
}

// Column -1 gives the whole row. A hidden item or a column out of range gives an empty rectangle.
// Columns lie side by side from the row's scrolled x.
Rect CDirectUITreeCtrl::GetItemRect(const TreeItem* item, int column) {
    const int32_t row = GetRowOfItem(item);
    if (row < 0) return {};
    Rect r = RowRect(row);
    if (column < 0) return r;
    if (static_cast<size_t>(column) >= m_columns.size()) return {};
    for (int i = 0; i < column; ++i) r.x += m_columns[i].width;
    r.width = m_columns[column].width;
    return r;
}

void CDirectUITreeCtrl::SetItemHeight(int32_t height) {
    if (height <= 0 || height == m_itemHeight) return;
    m_itemHeight = height;
    Relayout();
}

void CDirectUITreeCtrl::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    const bool resized = width != m_rect.width || height != m_rect.height;
    CContainer::SetRect(x, y, width, height);
    // A move that keeps the size needs no new layout.
    if (!resized) return;
    UpdateScrollBars();
    FitColumns();
    m_firstStale = true;
}

void CDirectUITreeCtrl::InvalidateItem(const TreeItem* item) {
    if (!item || !IsVisibleItem(item)) return;
    // Only rows on screen matter: walk from the first visible row at most a screenful.
    const Rect rows = GetRowsRect();
    // With a stale cache the position of the row is unknown, so the whole rows area is repainted
    // rather than searched for.
    if (m_firstStale) {
        Invalidate(&rows);
        return;
    }
    // Example: rows area 200, item height 20: 12 rows are checked, 10 whole plus the part rows at
    // the top and bottom.
    const int32_t count = m_itemHeight > 0 ? rows.height / m_itemHeight + 2 : 0;
    const TreeItem* x = GetFirstVisible();
    const int32_t first = m_firstRow;
    for (int32_t i = 0; x && i < count; ++i, x = GetNextVisible(x)) {
        if (x != item) continue;
        const Rect r = RowRect(first + i).Intersect(rows);
        if (!r.IsEmpty()) Invalidate(&r);
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Columns, style and sort

int CDirectUITreeCtrl::InsertColumn(std::u16string_view text, int32_t width, bool makeStretch) {
    Column c;
    c.width = width;
    c.text = text;
    m_columns.push_back(std::move(c));
    // Columns are only appended. Existing items get no text slot for the new one, and TextOf reads
    // it as empty.
    const int index = static_cast<int>(m_columns.size()) - 1;
    m_header->InsertItem(index, text, width);
    // A stretch column is the first one FitColumns adjusts.
    if (makeStretch) m_stretchColumn = index;
    UpdateScrollBars();
    FitColumns();
    Invalidate();
    return index;
}

int32_t CDirectUITreeCtrl::GetColumnWidth(int column) const {
    return column >= 0 && static_cast<size_t>(column) < m_columns.size() ? m_columns[column].width : 0;
}

void CDirectUITreeCtrl::SetColumnWidth(int column, int32_t width) {
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) return;
    Column& c = m_columns[column];
    // A maximum below the minimum counts as the minimum. Unlike a header resize, no refit follows.
    c.width = std::clamp(width, c.minWidth, std::max(c.minWidth, c.maxWidth));
    m_header->SetItemWidth(column, c.width);
    UpdateScrollBars();
    Invalidate();
}

void CDirectUITreeCtrl::SetColumnLimits(int column, int32_t minimum, int32_t maximum) {
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) return;
    // The new limits are not applied to the current width.
    m_columns[column].minWidth = minimum;
    m_columns[column].maxWidth = maximum;
}

void CDirectUITreeCtrl::SetColumnAlign(int column, int32_t align) {
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) return;
    m_columns[column].align = align;
    Invalidate();
}

void CDirectUITreeCtrl::SetColumnText(int column, std::u16string_view text) {
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) return;
    m_columns[column].text = text;
    m_header->SetItemText(column, text);
}

void CDirectUITreeCtrl::FitColumns() {
    const int32_t client = GetRowsRect().width;
    // A tree not placed yet keeps the widths its owner gave until it has a size.
    if (!FitMode() || m_columns.empty() || client <= 0) return;
    const int32_t sum = TotalColumnWidth();
    if (sum == client) return;
    int32_t excess = sum - client;
    // Growing has no floor here, so a stretch column takes all of any shortfall. Example: client
    // 300, widths 100, 150, 120, stretch column 1 with minimum 50: excess 70, taken 70, width 80.
    if (m_stretchColumn >= 0 && static_cast<size_t>(m_stretchColumn) < m_columns.size()) {
        // The stretch column takes the difference down to its minimum; the others give the rest.
        Column& c = m_columns[m_stretchColumn];
        const int32_t taken = std::min(excess, c.width - std::min(c.width, c.minWidth));
        c.width -= taken;
        excess -= taken;
    }
    if (excess > 0) {
        // Any rest is taken from the rightmost columns first, each down to its minimum. Example:
        // excess 40, last column 60 wide with minimum 40: it gives 20 and drops to 40, and the
        // column before gives the other 20.
        for (auto it = m_columns.rbegin(); it != m_columns.rend() && excess > 0; ++it) {
            const int32_t spare = it->width - it->minWidth;
            if (spare >= excess) {
                it->width -= excess;
                break;
            }
            if (spare > 0) excess -= spare;
            it->width = std::min(it->width, it->minWidth);
        }
    } else if (excess < 0) {
        // Without a stretch column, spare width goes to the last column.
        m_columns.back().width -= excess;
    }
    // The notice comes after the widths change and before the header is told.
    Notify(treenotify::kColumnsFitted, nullptr, -1);
    if (m_treeStyle & treestyle::kHeader) {
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_header->SetItemWidth(static_cast<int>(i), m_columns[i].width);
    }
    Invalidate();
}

void CDirectUITreeCtrl::UpdateCellWidth() {
    // The cell is as wide as the widest frame among the strips in use. With none in use, the
    // earlier width stays.
    int32_t w = 0;
    if ((m_treeStyle & treestyle::kButtons) && m_buttonStrip.image) w = m_buttonStrip.FrameWidth();
    if ((m_treeStyle & treestyle::kCheckBoxes) && m_checkStrip.image)
        w = std::max(w, m_checkStrip.FrameWidth());
    if ((m_treeStyle & treestyle::kImages) && m_imageStrip.image) w = std::max(w, m_imageStrip.FrameWidth());
    if (w > 0) m_cellWidth = w;
}

void CDirectUITreeCtrl::SetTreeStyle(uint32_t bits) {
    // All style bits are replaced, not merged.
    m_treeStyle = bits;
    UpdateCellWidth();
    UpdateScrollBars();
    FitColumns();
    m_firstStale = true;
    Invalidate();
}

void CDirectUITreeCtrl::SetItemImageStrip(std::shared_ptr<Bitmap> image, int frames) {
    m_imageStrip = {std::move(image), std::max(1, frames)};
    UpdateCellWidth();
    Invalidate();
}

void CDirectUITreeCtrl::SetCheckImageStrip(std::shared_ptr<Bitmap> image, int frames) {
    m_checkStrip = {std::move(image), std::max(1, frames)};
    UpdateCellWidth();
    Invalidate();
}

void CDirectUITreeCtrl::SetButtonImageStrip(std::shared_ptr<Bitmap> image, int frames) {
    m_buttonStrip = {std::move(image), std::max(1, frames)};
    UpdateCellWidth();
    Invalidate();
}

bool CDirectUITreeCtrl::IsSortDescending() {
    // The direction is shared by every tree in the process.
    return g_sortDescending;
}

void CDirectUITreeCtrl::SortByColumn(int column) {
    if (column < 0 || static_cast<size_t>(column) >= m_columns.size()) return;
    // Each call flips the direction, whichever column is sorted, so a click on another column
    // continues the alternation.
    g_sortDescending = !g_sortDescending;
    const bool descending = g_sortDescending;
    std::vector<TreeItem*> items;
    items.reserve(m_root->childCount);
    for (TreeItem* c = m_root->firstChild; c; c = c->nextSibling) items.push_back(c);
    // Only top-level items are reordered; children keep their order. The sort is stable, so equal
    // texts keep their relative order. Counts need no change, because the set of children is the
    // same.
    std::stable_sort(items.begin(), items.end(), [&](const TreeItem* a, const TreeItem* b) {
        const int order = Collate(TextOf(a, column), TextOf(b, column));
        return descending ? order > 0 : order < 0;
    });
    TreeItem* prev = nullptr;
    for (TreeItem* item : items) {
        item->prevSibling = prev;
        item->nextSibling = nullptr;
        if (prev) {
            prev->nextSibling = item;
        } else {
            m_root->firstChild = item;
        }
        prev = item;
    }
    m_root->lastChild = prev;
    // Row positions have moved, so the cached first row has to be found again.
    m_firstStale = true;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Selection

void CDirectUITreeCtrl::Deselect(TreeItem* item) {
    // The item stays in m_selection; removing it there is the caller's task.
    item->flags &= ~(treeitem::kSelected | treeitem::kHot);
    if (m_hot == item) m_hot = nullptr;
    InvalidateItem(item);
}

void CDirectUITreeCtrl::InsertIntoSelection(TreeItem* item) {
    auto it = std::lower_bound(m_selection.begin(), m_selection.end(), item);
    // Selection stays sorted by pointer value and free of duplicates.
    if (it == m_selection.end() || *it != item) m_selection.insert(it, item);
    item->flags |= treeitem::kSelected;
}

bool CDirectUITreeCtrl::SelectItem(TreeItem* item, int32_t part, bool single, bool toggle) {
    if (item && item->owner != this) return false;
    // A nonzero answer to kSelChanging vetoes the change. A null item clears the whole selection
    // and the focus.
    if (Notify(treenotify::kSelChanging, item, part)) return false;
    if (!item) {
        for (TreeItem* s : m_selection) Deselect(s);
        m_selection.clear();
        m_focus = nullptr;
        Notify(treenotify::kSelChanged, nullptr, part);
        return true;
    }
    const bool multi = (m_treeStyle & treestyle::kMultiSelect) != 0;
    bool select = true;
    if (!multi) {
        // In single selection the one selected item is deselected, and a toggle selects nothing
        // new but still moves the focus.
        if (m_selection.size() == 1) {
            Deselect(m_selection.front());
            m_selection.clear();
        }
        select = !toggle;
    } else if (single) {
        for (TreeItem* s : m_selection) Deselect(s);
        m_selection.clear();
    } else if (toggle && (item->flags & treeitem::kSelected)) {
        auto it = std::lower_bound(m_selection.begin(), m_selection.end(), item);
        if (it != m_selection.end() && *it == item) m_selection.erase(it);
        Deselect(item);
        m_focus = item;
        Notify(treenotify::kSelChanged, item, part);
        return true;
    } else if (!toggle && !m_selection.empty()) {
        Notify(treenotify::kSelAdding, item, part);
    }
    if (select) InsertIntoSelection(item);
    m_focus = item;
    Notify(treenotify::kSelChanged, item, part);
    InvalidateItem(item);
    // The hot item is repainted, since its look depends on selection too.
    InvalidateItem(m_hot);
    return true;
}

void CDirectUITreeCtrl::SelectRange(TreeItem* from, TreeItem* to) {
    // The direction comes from row order, so the walk runs from from toward to either way. Each
    // item goes through SelectItem with its own notices. The earlier selection is not cleared, and
    // both ends must be visible rows.
    const int32_t a = GetRowOfItem(from), b = GetRowOfItem(to);
    if (a < 0 || b < 0) return;
    const bool forward = a <= b;
    for (TreeItem* x = from; x;) {
        TreeItem* next = x == to ? nullptr : (forward ? GetNextVisible(x) : GetPrevVisible(x));
        SelectItem(x, -1, false, false);
        x = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Hit testing and input

CDirectUITreeCtrl::FirstCellLayout CDirectUITreeCtrl::LayoutFirstCell(const TreeItem* item) const {
    FirstCellLayout l;
    // Each slot is a cell plus a 2-pixel gap, and each level below the top indents one slot.
    // Example: cell width 16, depth 3, with button and check: button at 38, check at 56, label at
    // 74.
    int32_t x = 2 + (item->depth - 1) * (m_cellWidth + 2);
    if ((m_treeStyle & treestyle::kButtons) && (item->flags & treeitem::kHasButton)) {
        l.button = x;
        x += m_cellWidth + 2;
    }
    if ((m_treeStyle & treestyle::kCheckBoxes) && (item->flags & treeitem::kShowsCheck)) {
        l.check = x;
        x += m_cellWidth + 2;
    }
    if ((m_treeStyle & treestyle::kImages) && (item->flags & treeitem::kShowsImage) &&
        item->shownImage >= 0 && item->shownImage < m_imageStrip.frames && m_imageStrip.image) {
        l.image = x;
        x += m_cellWidth + 2;
    }
    // Callers treat a negative slot start as a slot that is not shown.
    l.label = x;
    return l;
}

TreeHitInfo CDirectUITreeCtrl::HitTest(Point point) {
    TreeHitInfo hit;
    const Rect rows = GetRowsRect();
    if (!rows.Contains(point) || m_itemHeight <= 0) return hit;
    // Example: rows area at y 24, item height 20, m_vPos 30, point y 70: row (70 - 24 + 30) / 20 =
    // 3.
    const int32_t row = (point.y - rows.y + m_vPos) / m_itemHeight;
    TreeItem* item = GetFirstVisible();
    for (int32_t r = m_firstRow; item && r < row; ++r) item = GetNextVisible(item);
    if (!item) return hit;
    hit.item = item;
    hit.part = treehit::kRow;
    // The x coordinate is taken in unscrolled content coordinates. Column 0 starts at 0 there, so
    // first-cell offsets compare directly.
    const int32_t x = point.x + m_hPos;
    int32_t left = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const int32_t w = m_columns[i].width;
        if (x >= left && x < left + w) {
            hit.column = static_cast<int32_t>(i);
            break;
        }
        left += w;
    }
    if (hit.column > 0) {
        hit.part = treehit::kColumn;
    } else if (hit.column == 0) {
        const FirstCellLayout l = LayoutFirstCell(item);
        const int32_t cx = x;
        auto in = [&](int32_t start) { return start >= 0 && cx >= start && cx < start + m_cellWidth; };
        if (in(l.button)) {
            hit.part = treehit::kButton;
        } else if (in(l.check)) {
            hit.part = treehit::kCheck;
        } else if (in(l.image)) {
            hit.part = treehit::kImage;
        } else if (cx >= l.label) {
            hit.part = treehit::kLabel;
        }
    }
    return hit;
}

uint32_t CDirectUITreeCtrl::Now() const {
    // The tick count wraps, and callers subtract in unsigned arithmetic, so intervals stay right
    // across the wrap.
    return GetTickCount();
}
bool CDirectUITreeCtrl::IsKeyHeld(uint32_t vk) const {
    return IsKeyDown(vk);
}
uint32_t CDirectUITreeCtrl::DoubleClickTime() const {
    return GetDoubleClickTime();
}

// Callers treat a nonzero answer from the parent as a veto.
LRESULT CDirectUITreeCtrl::Notify(int32_t code, TreeItem* item, int32_t param) {
    TreeNotifyRecord record;
    record.item = item;
    record.param = param;
    return SendToParent(this, record, code);
}

LRESULT CDirectUITreeCtrl::NotifyDrag(int32_t code, int32_t fromOutside, TreeItem* target,
                                      LPARAM dropRecord) {
    TreeDragNotifyRecord record;
    record.fromOutside = fromOutside;
    record.target = target;
    // An outside drag carries no item list, only the drop record.
    record.items = fromOutside ? nullptr : &m_dragItems;
    record.dropRecord = dropRecord;
    return SendToParent(this, record, code);
}

bool CDirectUITreeCtrl::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    m_messageHandled = 1;
    const Point p = PointFromLParam(lParam);
    switch (msg) {
        case DUI_LBUTTONDOWN:
            m_lastPointer = p;
            OnLButtonDown(p, wParam);
            result = 0;
            return true;
        case DUI_MOUSEMOVE:
            m_lastPointer = p;
            OnMouseMove(p, wParam);
            result = 0;
            return true;
        case DUI_LBUTTONUP:
            m_lastPointer = p;
            OnLButtonUp(p, wParam);
            result = 0;
            return true;
        case DUI_LBUTTONDBLCLK:
            OnLButtonDblClk(p);
            result = 0;
            return true;
        case DUI_RBUTTONDOWN:
            OnRButtonDown(p);
            result = 0;
            return true;
        case DUI_RBUTTONUP:
            Notify(treenotify::kRButtonUp, HitTest(p).item, static_cast<int32_t>(HitTest(p).part));
            result = 0;
            return true;
        case DUI_MOUSEWHEEL:
            OnMouseWheel(wParam);
            result = 0;
            return true;
        case DUI_MOUSELEAVE:
            if (m_hot) {
                TreeItem* hot = m_hot;
                hot->flags &= ~treeitem::kHot;
                m_hot = nullptr;
                InvalidateItem(hot);
            }
            result = 0;
            return true;
        case DUI_KEYDOWN:
            OnKeyDown(wParam, lParam);
            result = 0;
            return true;
        case DUI_VSCROLL:
        case DUI_HSCROLL: {
            auto* bar = reinterpret_cast<CDirectUIScrollBar*>(lParam);
            // Only the tree's own bars are trusted as senders. Any other lParam, such as the 0 the
            // wheel sends, falls back to the scroll code.
            if (bar != m_vBar.get() && bar != m_hBar.get()) bar = nullptr;
            OnScroll(msg == DUI_VSCROLL, static_cast<int32_t>(LoWord(wParam)), bar);
        }
            result = 0;
            return true;
        case DUI_TIMER:
            if (wParam == kReportTimer) {
                // The report timer fires once, and the notice then leaves the paint that set it.
                KillTimer(this, kReportTimer);
                ReportFirstVisible();
                result = 0;
                return true;
            }
            if (wParam != kLabelEditTimer) break;
            KillTimer(this, kLabelEditTimer);
            // The pending edit begins one double-click time after the slow click, unless a double
            // click killed the timer first.
            if (TreeItem* item = m_pendingEditItem) {
                m_pendingEditItem = nullptr;
                BeginLabelEdit(item, m_pendingEditColumn);
            }
            result = 0;
            return true;
        case DUI_NCHITTEST:
            result = 1;
            return true;
        case DUI_QUERYFOCUSTARGET:
            result = reinterpret_cast<LRESULT>(this);
            return true;
        case DUI_SETCURSOR:
            // During a move drag the resize cursor stays, wherever the pointer is.
            if (m_dragging && m_dragKind == 1) {
                SetCursorShape(CursorShape::SizeNS);
                result = 1;
                return true;
            }
            break;
        case DUI_DROP:
        case DUI_DRAGOVER:
        case DUI_DRAGLEAVE:
        case DUI_DRAGENTER:
            if (OnOutsideDrag(msg, lParam, result)) return true;
            break;
        case DUI_NOTIFY:
            if (OnChildNotify(reinterpret_cast<NotifyRecord*>(lParam), result)) return true;
            break;
        case DUI_COMMAND:
            if (reinterpret_cast<CControl*>(lParam) == m_edit.get()) {
                // Return ends the edit and writes the text back; each change repaints the tree.
                if (HiWord(wParam) == CDirectUIRichEdit::kReturn) EndLabelEdit();
                if (HiWord(wParam) == CDirectUIRichEdit::kChanged) Invalidate();
                result = 0;
                return true;
            }
            break;
        default:
            break;
    }
    return CContainer::ProcessMessage(msg, wParam, lParam, result);
}

bool CDirectUITreeCtrl::OnChildNotify(NotifyRecord* record, LRESULT& result) {
    if (!record) return false;
    if (record->sender == m_header.get() &&
        (record->code == kHeadItemClick || record->code == kHeadItemResized)) {
        const auto* head = static_cast<const HeadNotifyRecord*>(record);
        if (record->code == kHeadItemClick) {
            SortByColumn(head->item);
            // SortByColumn has already flipped the shared direction, so only the clicked column
            // shows an arrow, matching the new direction.
            for (int i = 0; i < GetColumnCount(); ++i) m_header->SetSortState(i, CDirectUIHead::kNoSort);
            m_header->SetSortState(head->item,
                                   g_sortDescending ? CDirectUIHead::kDescending : CDirectUIHead::kAscending);
        } else if (head->item >= 0 && head->item < GetColumnCount()) {
            // The user sized a column: a fitted tree gives or takes the difference elsewhere.
            m_columns[head->item].width = head->width;
            UpdateScrollBars();
            FitColumns();
            Invalidate();
        }
        result = 0;
        return true;
    }
    if (record->sender == m_edit.get() && record->code == CDirectUIRichEdit::kLostFocus) {
        EndLabelEdit();
        result = 0;
        return true;
    }
    return false;
}

void CDirectUITreeCtrl::OnLButtonDown(Point p, WPARAM) {
    SetCapture();
    // The press point, time and scroll position are kept for starting a drag and for sweeping.
    // Selection changes on button-up, not here.
    m_leftDown = true;
    m_dragRefused = false;
    m_pressPoint = p;
    m_pressTick = Now();
    m_pressVPos = m_vPos;
    const TreeHitInfo hit = HitTest(p);
    m_pressed = hit.item;
    m_pressedPart = hit.part;
    if (m_treeStyle & treestyle::kEditLabels) EndLabelEdit();
    // A nonzero answer to kLButtonDown stops all handling of the press, including the drag setup.
    if (Notify(treenotify::kLButtonDown, hit.item, static_cast<int32_t>(hit.part))) return;
    if (!hit.item) {
        // A press on empty space clears the selection and the focus, when there is any.
        if (!m_selection.empty() || m_focus) SelectItem(nullptr, static_cast<int32_t>(hit.part), true, false);
        return;
    }
    if (hit.part == treehit::kButton) {
        // A button or check box acts on the press itself; button-up then selects nothing for these
        // parts.
        Expand(hit.item, kToggle);
    } else if (hit.part == treehit::kCheck) {
        ToggleCheck(hit.item);
    }
}

void CDirectUITreeCtrl::OnMouseMove(Point p, WPARAM keys) {
    if (m_leftDown && (keys & MK_LBUTTON) && !m_dragging && !m_dragRefused) {
        const bool far = std::abs(p.y - m_pressPoint.y) > kDragDistance;
        // The unsigned subtraction stays correct across a wrap of the tick count.
        if (far || Now() - m_pressTick > kDragDelay_ms) {
            BeginDrag(p);  // which takes this point as the first move of the drag
            return;
        }
    }
    if (m_dragging) {
        if (m_dragKind == 1) DragOver(p);
        if (m_dragKind == 2) SweepTo(p);
        return;
    }
    // Empty space keeps the last hot item until the pointer leaves the control.
    if (TreeItem* item = HitTest(p).item) SetHot(item);
}

void CDirectUITreeCtrl::SetHot(TreeItem* item) {
    if (item == m_hot) return;
    TreeItem* old = m_hot;
    if (old) old->flags &= ~treeitem::kHot;
    m_hot = item;
    if (item) item->flags |= treeitem::kHot;
    InvalidateItem(old);
    InvalidateItem(item);
}

void CDirectUITreeCtrl::OnLButtonUp(Point p, WPARAM keys) {
    ReleaseCapture();
    m_leftDown = false;
    const TreeHitInfo hit = HitTest(p);
    // A nonzero answer to kLButtonUp ends any drag without a drop.
    if (Notify(treenotify::kLButtonUp, hit.item, static_cast<int32_t>(hit.part))) {
        EndDrag();
        return;
    }
    if (m_dragging) {
        const int kind = m_dragKind;
        // A move drag that ends where it began (the pointer never went 10 pixels away) was a
        // slow click: it selects like one.
        const bool asClick = kind == 1 && std::abs(p.y - m_pressPoint.y) < kDragDistance;
        // A sweep (kind 2) ends here with its selection already made.
        if (kind == 1 && !asClick) Drop(p);
        EndDrag();
        if (!asClick) return;
    }
    // A hit whose part lacks the kRow bit, and presses on the button or check box, select nothing.
    if (!hit.item || !(hit.part & treehit::kRow) || hit.part == treehit::kButton ||
        hit.part == treehit::kCheck) {
        return;
    }
    const bool ctrl = (keys & MK_CONTROL) != 0;
    const bool shift = (keys & MK_SHIFT) != 0;
    if (ctrl) {
        // Control adds the item without toggling it.
        SelectItem(hit.item, static_cast<int32_t>(hit.part), false, false);
    } else if (shift && !m_selection.empty()) {
        // The range runs from the item selected last (the anchor a user sees), not from the
        // set's first entry, which is ordered by identity.
        TreeItem* anchor = m_focus && (m_focus->flags & treeitem::kSelected) ? m_focus : m_selection.front();
        SelectRange(anchor, hit.item);
    } else {
        SelectItem(hit.item, static_cast<int32_t>(hit.part), true, false);
    }
    // A second, slow click on the label of the item clicked last edits it in place.
    if ((m_treeStyle & treestyle::kEditLabels) &&
        (hit.part == treehit::kLabel || hit.part == treehit::kColumn)) {
        const uint32_t now = Now();
        // A slow second click is a click on the same item at least one double-click time after the
        // last label click. The edit then waits one more double-click time. m_lastClickTick moves
        // only on label or column clicks.
        if (hit.item == m_lastClicked && now - m_lastClickTick >= DoubleClickTime()) {
            m_pendingEditItem = hit.item;
            m_pendingEditColumn = hit.part == treehit::kLabel ? 0 : hit.column;
            SetTimer(this, kLabelEditTimer, DoubleClickTime());
        }
        m_lastClickTick = now;
    }
    m_lastClicked = hit.item;
}

void CDirectUITreeCtrl::OnLButtonDblClk(Point p) {
    // A double click cancels any pending label edit.
    KillTimer(this, kLabelEditTimer);
    m_pendingEditItem = nullptr;
    const TreeHitInfo hit = HitTest(p);
    if (Notify(treenotify::kDoubleClick, hit.item, static_cast<int32_t>(hit.part))) return;
    if (hit.item && (hit.part & treehit::kRow) && hit.part != treehit::kButton &&
        hit.part != treehit::kCheck) {
        Expand(hit.item, kToggle);
    }
}

void CDirectUITreeCtrl::OnRButtonDown(Point p) {
    const TreeHitInfo hit = HitTest(p);
    EndLabelEdit();
    if (Notify(treenotify::kRButtonDown, hit.item, static_cast<int32_t>(hit.part))) return;
    // A right press on an item that is part of a multiple selection keeps that selection.
    if ((m_treeStyle & treestyle::kMultiSelect) && m_selection.size() > 1 && hit.item &&
        (hit.item->flags & treeitem::kSelected)) {
        return;
    }
    if (!hit.item && m_selection.empty() && !m_focus) return;
    // Otherwise the item is selected alone, or the selection is cleared over empty space.
    SelectItem(hit.item, static_cast<int32_t>(hit.part), true, false);
}

void CDirectUITreeCtrl::OnMouseWheel(WPARAM wParam) {
    const auto delta = static_cast<int16_t>(HiWord(wParam));
    if (delta == 0) return;
    // Each wheel message scrolls one line, whatever the size of delta.
    const WPARAM code = delta > 0 ? scroll::kLineUp : scroll::kLineDown;
    if (m_vShown) {
        SendControlMessage(this, DUI_VSCROLL, code, 0);
    } else if (m_hShown) {
        SendControlMessage(this, DUI_HSCROLL, code, 0);
    } else {
        return;
    }
    // The rows moved under a pointer that did not: the hot item follows.
    SendControlMessage(this, DUI_MOUSEMOVE, m_leftDown ? MK_LBUTTON : 0,
                       MakePointLParam(m_lastPointer.x, m_lastPointer.y));
}

bool CDirectUITreeCtrl::OnKeyDown(WPARAM key, LPARAM keyData) {
    // A nonzero answer from the parent swallows any key.
    if (Notify(treenotify::kKeyDown, nullptr, static_cast<int32_t>(key))) return true;
    switch (key) {
        case 'A':
            if (!IsKeyHeld(VK_CONTROL) || !(m_treeStyle & treestyle::kMultiSelect)) return false;
            // Control+A selects every item, including those inside collapsed items. The set is
            // rebuilt and sorted, with no kSelChanging notice.
            m_selection.clear();
            ForEachInSubtree(m_root.get(), [&](TreeItem* x) {
                if (x == m_root.get()) return;
                x->flags |= treeitem::kSelected;
                m_selection.push_back(x);
            });
            std::sort(m_selection.begin(), m_selection.end());
            Notify(treenotify::kSelChanged, m_focus, -1);
            Invalidate();
            return true;
        case VK_DELETE: {
            if (keyData & 0x800000) return false;
            // The loop works on a copy, because each deletion edits m_selection.
            const std::vector<TreeItem*> items = m_selection;
            for (TreeItem* item : items) {
                // Deleting a parent takes its selected descendants out of the set first.
                if (std::binary_search(m_selection.begin(), m_selection.end(), item)) DeleteItem(item, false);
            }
            Relayout();
            return true;
        }
        case VK_RETURN:
            if (m_focus) Expand(m_focus, kToggle);
            return true;
        case VK_UP:
        case VK_DOWN: {
            TreeItem* from = m_focus;
            while (from && !IsVisibleItem(from)) from = from->parent == m_root.get() ? nullptr : from->parent;
            TreeItem* to = nullptr;
            if (!from) {
                // With no focus, the first key selects the first top-level item.
                to = m_root->firstChild;
            } else {
                to = key == VK_UP ? GetPrevVisible(from) : GetNextVisible(from);
            }
            if (to && SelectItem(to, -1, true, false)) EnsureVisible(to);
            return true;
        }
        default:
            return false;
    }
}

void CDirectUITreeCtrl::ToggleCheck(TreeItem* item) {
    if (Notify(treenotify::kCheckChanging, item, 0)) return;
    // The new state is the opposite of the item's kChecked bit, and a check also sets the cascade
    // mark.
    const bool checked = !(item->flags & treeitem::kChecked);
    const uint32_t state = checked ? (treeitem::kChecked | treeitem::kCascadeMark) : treeitem::kUnchecked;
    const uint32_t clear = treeitem::kChecked | treeitem::kUnchecked | treeitem::kCascadeMark;
    // The item and its whole subtree take the new state.
    ForEachInSubtree(item, [&](TreeItem* x) { x->flags = (x->flags & ~clear) | state; });
    // Each ancestor carries the mark when one of its children with a check box carries it.
    for (TreeItem* a = item->parent; a && a != m_root.get(); a = a->parent) {
        bool marked = false;
        for (TreeItem* c = a->firstChild; c && !marked; c = c->nextSibling) {
            marked = (c->flags & treeitem::kShowsCheck) && (c->flags & treeitem::kCascadeMark);
        }
        // Each ancestor is marked when any child showing a check box carries the mark.
        a->flags = marked ? (a->flags | treeitem::kCascadeMark) : (a->flags & ~treeitem::kCascadeMark);
    }
    const Rect rows = GetRowsRect();
    // The subtree and the ancestors may lie anywhere in the view, so the whole rows area is
    // repainted.
    Invalidate(&rows);
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void CDirectUITreeCtrl::BeginDrag(Point p) {
    // A move drag needs kDragMove and a press on the label or on a selected item. A sweep needs
    // multiple selection and kSweepSelect. Anything else refuses dragging for the rest of this
    // press.
    const bool move = (m_treeStyle & treestyle::kDragMove) != 0;
    const bool sweep = (m_treeStyle & treestyle::kMultiSelect) && (m_treeStyle & treestyle::kSweepSelect);
    const bool onItem =
        m_pressed && (m_pressedPart == treehit::kLabel || (m_pressed->flags & treeitem::kSelected));
    if (move && onItem) {
        // The pressed item is what the user drags: it joins (or forms) the selection first.
        if (!(m_pressed->flags & treeitem::kSelected))
            SelectItem(m_pressed, static_cast<int32_t>(m_pressedPart), true, false);
        // Sorted in display order, the items keep their relative order when they land before the
        // target.
        m_dragItems = DisplayOrder(m_selection);
        // A nonzero answer to kBeginDrag refuses the drag.
        if (m_dragItems.empty() || NotifyDrag(treenotify::kBeginDrag, 0, nullptr, 0)) {
            m_dragItems.clear();
            m_dragRefused = true;
            return;
        }
        m_dragging = true;
        m_dragKind = 1;
        m_dropTarget = nullptr;
        SetCursorShape(CursorShape::SizeNS);
        // The starting point is handled as the drag's first move.
        DragOver(p);
    } else if (sweep) {
        m_dragging = true;
        m_dragKind = 2;
        SweepTo(p);
    } else {
        m_dragRefused = true;
    }
}

std::vector<TreeItem*> CDirectUITreeCtrl::DisplayOrder(const std::vector<TreeItem*>& items) const {
    // Pre-order position: compare the chains of ancestors from the root down.
    auto chain = [this](const TreeItem* x) {
        std::vector<const TreeItem*> c;
        for (; x && x != m_root.get(); x = x->parent) c.push_back(x);
        std::reverse(c.begin(), c.end());
        return c;
    };
    auto before = [&](const TreeItem* a, const TreeItem* b) {
        const auto ca = chain(a), cb = chain(b);
        size_t i = 0;
        while (i < ca.size() && i < cb.size() && ca[i] == cb[i]) ++i;
        // When one chain is a prefix of the other, the shorter one (the ancestor) comes first.
        if (i == ca.size() || i == cb.size()) return ca.size() < cb.size();  // an ancestor comes first
        // Otherwise the first differing entries are siblings, and a comes first when b's entry
        // follows a's among them.
        for (const TreeItem* s = ca[i]->nextSibling; s; s = s->nextSibling) {
            if (s == cb[i]) return true;
        }
        return false;
    };
    std::vector<TreeItem*> out = items;
    std::sort(out.begin(), out.end(), before);
    return out;
}

void CDirectUITreeCtrl::DragOver(Point p) {
    const TreeHitInfo hit = HitTest(p);
    TreeItem* target = hit.item;
    // A target the parent refuses, or one inside a dragged subtree, leaves no target.
    if (target && NotifyDrag(treenotify::kDragOver, 0, target, 0)) target = nullptr;
    if (target && IsInDraggedSubtree(target)) target = nullptr;
    if (target != m_dropTarget) {
        InvalidateItem(m_dropTarget);
        m_dropTarget = target;
        InvalidateItem(target);
    }
    // Near the first or last visible row the view follows the pointer one row at a time.
    const Rect rows = GetRowsRect();
    // Scrolling happens once per move message while the pointer is within one row of an edge, so
    // holding still there does not keep scrolling.
    if (m_itemHeight > 0 && p.y < rows.y + m_itemHeight) {
        ScrollLines(-1, true);
    } else if (m_itemHeight > 0 && p.y >= rows.Bottom() - m_itemHeight) {
        ScrollLines(1, true);
    }
}

bool CDirectUITreeCtrl::IsInDraggedSubtree(const TreeItem* item) const {
    for (const TreeItem* d : m_dragItems) {
        if (IsAncestorOrSelf(d, item)) return true;
    }
    return false;
}

void CDirectUITreeCtrl::Drop(Point p) {
    SetCursorShape(CursorShape::Arrow);
    const bool far = std::abs(p.y - m_pressPoint.y) >= kDragDistance;
    // A release less than 10 pixels away vertically, or within 200 ms of the press, drops nothing.
    if (!far || Now() - m_pressTick < kDragDelay_ms) return;
    // When there is no drop target, the item under the pointer is used; it is checked again below.
    TreeItem* target = m_dropTarget ? m_dropTarget : HitTest(p).item;
    // A nonzero answer to kDrop leaves the parent to handle the drop.
    if (NotifyDrag(treenotify::kDrop, 0, target, 0)) return;
    // Never before one of the dragged items or inside one: that would cut a subtree loose.
    if (!target || IsInDraggedSubtree(target)) return;
    MoveDraggedItems(target);
}

void CDirectUITreeCtrl::MoveDraggedItems(TreeItem* target) {
    // Items inside another dragged item move with it.
    std::vector<TreeItem*> moving;
    for (TreeItem* item : m_dragItems) {
        bool nested = false;
        for (const TreeItem* other : m_dragItems) {
            if (other != item && IsAncestorOrSelf(other, item)) nested = true;
        }
        if (!nested) moving.push_back(item);
    }
    TreeItem* parent = target->parent;
    for (TreeItem* item : moving) {  // display order: each lands right before the target
        UnlinkItem(item);
        // target->prevSibling is the item moved just before, so the moved items keep their order.
        LinkItem(item, parent, target->prevSibling);
        // Example: an item at depth 3 moved under a parent at depth 1 gets shift -1, applied to
        // its whole subtree.
        const int32_t shift = parent->depth + 1 - item->depth;
        if (shift != 0) ForEachInSubtree(item, [&](TreeItem* x) { x->depth += shift; });
    }
    Relayout();
}

void CDirectUITreeCtrl::SweepTo(Point p) {
    const Rect rows = GetRowsRect();
    if (m_itemHeight <= 0) return;
    const int32_t last = GetVisibleRowCount() - 1;
    if (last < 0) return;
    // The press row uses the scroll position at the press, so it stays the same item when the view
    // has scrolled since.
    const int32_t pressRow = std::clamp((m_pressPoint.y - rows.y + m_pressVPos) / m_itemHeight, 0, last);
    const int32_t row =
        std::clamp((std::clamp(p.y, rows.y, rows.Bottom() - 1) - rows.y + m_vPos) / m_itemHeight, 0, last);
    TreeItem* from = GetItemAtRow(pressRow);
    TreeItem* to = GetItemAtRow(row);
    if (!from || !to) return;
    for (TreeItem* x = from;;) {
        // Items are only added. Moving back toward the press point does not deselect rows swept
        // earlier.
        if (!(x->flags & treeitem::kSelected)) SelectItem(x, -1, false, false);
        if (x == to) break;
        x = pressRow <= row ? GetNextVisible(x) : GetPrevVisible(x);
        if (!x) break;
    }
}

void CDirectUITreeCtrl::EndDrag() {
    // EndDrag resets the state of every drag kind, including the outside-drag record.
    if (m_dragging && m_dragKind == 1) SetCursorShape(CursorShape::Arrow);
    InvalidateItem(m_dropTarget);
    m_dragging = false;
    m_dragKind = 0;
    m_dropTarget = nullptr;
    m_dragItems.clear();
    m_outsideDrop = 0;
}

bool CDirectUITreeCtrl::OnOutsideDrag(UINT msg, LPARAM lParam, LRESULT& result) {
    if (!(m_treeStyle & treestyle::kAcceptOutsideDrag)) return false;
    const auto* record = reinterpret_cast<const DropRecord*>(lParam);
    TreeItem* item = nullptr;
    if (record) {
        Point local = record->point;
        // The drop record's point is in host coordinates and is turned into the tree's own before
        // the hit test.
        HostToLocal(local);
        item = HitTest(local).item;
    }
    result = 0;
    switch (msg) {
        case DUI_DRAGENTER:
            // Any drag already running ends first, and a nonzero answer to kBeginDrag refuses this
            // one.
            EndDrag();
            if (NotifyDrag(treenotify::kBeginDrag, 1, item, lParam)) return true;
            m_dragging = true;
            m_dragKind = 3;
            m_outsideDrop = lParam;
            m_dropTarget = item;
            InvalidateItem(item);
            return true;
        case DUI_DRAGOVER:
            if (!m_dragging || m_dragKind != 3) return true;
            if (item && NotifyDrag(treenotify::kDragOver, 1, item, lParam)) item = nullptr;
            if (item != m_dropTarget) {
                InvalidateItem(m_dropTarget);
                m_dropTarget = item;
                InvalidateItem(item);
            }
            return true;
        case DUI_DRAGLEAVE:
            if (!m_dragging || m_dragKind != 3) return true;
            NotifyDrag(treenotify::kDragLeave, 1, m_dropTarget, lParam);
            EndDrag();
            return true;
        case DUI_DROP:
            if (!m_dragging || m_dragKind != 3) return true;
            // The tree moves no items for an outside drop; the parent gets kDrop with the target
            // and the record.
            NotifyDrag(treenotify::kDrop, 1, m_dropTarget, lParam);
            EndDrag();
            return true;
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Label editing

bool CDirectUITreeCtrl::BeginLabelEdit(TreeItem* item, int column) {
    if (!item) return false;
    const Rect cell = GetItemRect(item, column);
    // The cell is empty for a hidden item or a column out of range.
    if (cell.IsEmpty()) return false;
    if (Notify(treenotify::kBeginLabelEdit, item, column)) return false;
    Rect box = cell;
    if (column == 0) {
        const int32_t label = LayoutFirstCell(item).label;
        box.x += label;
        box.width -= label;
    }
    const Size text = Graphics::MeasureText(GetItemText(item, column), GetFont());
    // Example: box 120 wide, text 40: the edit is max(42, m_minEditWidth) wide. When the text does
    // not fit the box, the edit takes the whole box.
    const int32_t width = box.width >= text.width + 2 ? std::max(text.width + 2, m_minEditWidth) : box.width;
    m_editItem = item;
    m_editColumn = column;
    // The edit box is inset 2 pixels top and bottom.
    m_edit->SetRect(box.x, box.y + 2, width, box.height - 4);
    m_edit->SetText(GetItemText(item, column));
    m_edit->SetVisible(true);
    m_edit->SetEnabled(true);
    m_edit->SetFocus();
    return true;
}

void CDirectUITreeCtrl::EndLabelEdit() {
    if (!m_edit->IsVisible()) return;
    m_edit->SetVisible(false);
    m_edit->SetEnabled(false);
    TreeItem* item = m_editItem;
    m_editItem = nullptr;
    if (!item) return;
    // The text is always written back here, through SetItemText, before kEndLabelEdit is sent.
    SetItemText(item, m_edit->GetText(), m_editColumn);
    Notify(treenotify::kEndLabelEdit, item, m_editColumn);
}

// ---------------------------------------------------------------------------------------------
// Skin properties

void CDirectUITreeCtrl::LoadSkinProperties(CSkinLoader* loader, bool applyPosition, int lookupMode) {
    CContainer::LoadSkinProperties(loader, applyPosition, lookupMode);
    if (!loader) return;
    // Images and the button strip are cleared first, so keys a skin leaves out do not keep earlier
    // images.
    m_bkImage.reset();
    m_hotImage.reset();
    m_selImage.reset();
    m_buttonStrip = {};
    const bool raw = !m_tintImages;
    for (const CPropertyView& node :
         {loader->GetCommon(GetTypeName()), loader->FindNode(this, m_name, lookupMode)}) {
        if (node.IsEmpty()) continue;
        node.GetColour(u"TeLstBkClr", m_colours.background);
        node.GetColour(u"TeLstBkItemClr", m_colours.itemBackground);
        node.GetColour(u"TeLstBkSelClr", m_colours.selectedBack);
        node.GetColour(u"TeLstBkHotClr", m_colours.hotBack);
        node.GetColour(u"TeLstFontClr", m_fontColour);
        node.GetColour(u"TeLstFontSelClr", m_colours.selectedText);
        node.GetFloat(u"TeLstFontSize", m_fontSize);
        node.GetString(u"TeLstFontName", m_fontName);
        node.GetColour(u"TeLstFrameClr", m_frameColour);
        node.GetImage(u"TeLstBtnImg", m_buttonStrip.image, raw);
        node.GetInt(u"TeLstBtnCount", m_buttonStrip.frames);
        node.GetImage(u"TeLstBkImg", m_bkImage, raw);
        node.GetImage(u"TeLstBkItemHotImg", m_hotImage, raw);
        node.GetImage(u"TeLstBkItemSelImg", m_selImage, raw);
        node.GetColour(u"TeLstDragLineClr", m_colours.dragLine);
    }
    // A strip with no frame count gets one frame.
    m_buttonStrip.frames = std::max(1, m_buttonStrip.frames);
    UpdateCellWidth();
    UpdateScrollBars();
    FitColumns();
    m_firstStale = true;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Drawing

LRESULT CDirectUITreeCtrl::CustomDraw(Graphics& g, int32_t state, const Rect& r, int32_t row, int32_t column,
                                      const TreeItem* item) {
    if (!m_customDraw) return 0;
    TreeCustomDrawRecord record;
    record.graphics = &g;
    record.state = state;
    record.x = r.x;
    record.y = r.y;
    record.width = r.width;
    record.height = r.height;
    record.row = row;
    record.column = column;
    // data carries the item's value truncated to 32 bits; itemData carries it whole. Both are -1
    // without an item.
    record.data = item ? static_cast<int32_t>(item->data) : -1;
    record.item = const_cast<TreeItem*>(item);
    record.itemData = item ? item->data : -1;
    // Saving and restoring around the send keeps any change the receiver makes to clip or state
    // out of the tree's own painting.
    g.Save();
    const LRESULT answer = SendToParent(this, record, DUI_CUSTOMDRAW);
    g.Restore();
    return answer;
}

void CDirectUITreeCtrl::Draw(Graphics& g) {
    const Rect client = GetClientRect();
    // Background custom draw uses state -1, row -1 and column -1. A nonzero answer means the
    // receiver painted the background.
    if (!CustomDraw(g, -1, client, -1, -1, nullptr)) {
        if (m_bkImage && m_bkImage->Width() > 0) {
            DrawHalfGrid(g, client, *m_bkImage, m_alpha);
        } else {
            g.FillRect(client, m_colours.background);
        }
    }
    const Rect rows = GetRowsRect();
    g.Save();
    g.IntersectClip(rows);
    const Rect clip = g.ClipBounds();
    // The first row is refreshed before painting, so drawing starts from the right item.
    if (m_firstStale) UpdateFirstVisible();
    // The owner hears of a new first row after the paint, not from inside it.
    if (m_firstVisible != m_notifiedFirstVisible) SetTimer(this, kReportTimer, 1);
    int32_t row = m_firstRow;
    int32_t bottom = rows.y;
    for (TreeItem* item = m_firstVisible; item; item = GetNextVisible(item), ++row) {
        const Rect r = RowRect(row);
        if (r.y >= rows.Bottom()) break;
        bottom = r.Bottom();
        // Rows above the clip are skipped, but they still move bottom down for the grid lines.
        if (r.Bottom() <= clip.y) continue;
        if (r.y >= clip.Bottom()) break;
        DrawRow(g, item, row, r);
    }
    if (m_treeStyle & treestyle::kVertGrid) {
        int32_t x = -m_hPos;
        for (const Column& c : m_columns) {
            if (c.width <= 0) continue;
            x += c.width;
            // Each column's grid line is its last pixel, and it ends at the last row in view.
            g.FillRect({x - 1, rows.y, 1, bottom - rows.y}, m_colours.gridLine);
        }
    }
    g.Restore();
    g.DrawFrameRect(client, m_frameColour);
}

void CDirectUITreeCtrl::DrawRow(Graphics& g, TreeItem* item, int32_t row, const Rect& r) {
    // The custom-draw state is the low 16 bits of the item's flags.
    const int32_t state = static_cast<int32_t>(item->flags & 0xFFFF);
    // A row drawn by the receiver skips only the hot and selection backgrounds; the drop line and
    // the cells still follow.
    if (!CustomDraw(g, state, r, row, -1, item)) {
        if (item->flags & treeitem::kHot) {
            if (m_hotImage && m_hotImage->Width() > 0) {
                DrawHalfGrid(g, r, *m_hotImage, m_alpha);
            } else {
                g.FillRect(r, m_colours.hotBack);
            }
        }
        // The selection fills the whole row only in full-row mode; otherwise DrawCellText marks
        // just the text.
        if ((item->flags & treeitem::kSelected) && (m_treeStyle & treestyle::kFullRowSelect)) {
            if (m_selImage && m_selImage->Width() > 0) {
                DrawHalfGrid(g, r, *m_selImage, m_alpha);
            } else {
                g.FillRect(r, m_colours.selectedBack);
            }
        }
    }
    if (m_dragging && item == m_dropTarget) {
        // Dashes of 5 pixels on, 2 off along the row's top edge.
        for (int32_t x = r.x; x < r.Right(); x += 7)
            g.FillRect({x, r.y, std::min(5, r.Right() - x), 1}, m_colours.dragLine);
    }
    int32_t x = r.x;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const int32_t w = m_columns[i].width;
        if (w <= 0) continue;
        const Rect cell{x, r.y, w, r.height};
        x += w;
        // A cell the receiver draws skips the default content, including the tree lines in column
        // 0.
        if (CustomDraw(g, state, cell, row, static_cast<int32_t>(i), item)) continue;
        g.Save();
        g.IntersectClip(cell);
        if (i == 0) {
            DrawFirstCell(g, item, cell);
        } else {
            DrawCellText(g, item, static_cast<int>(i), cell);
        }
        g.Restore();
    }
    if (m_treeStyle & treestyle::kHorzGrid) g.FillRect({r.x, r.Bottom() - 1, r.width, 1}, m_colours.gridLine);
}

void CDirectUITreeCtrl::DrawStripFrame(Graphics& g, const Strip& strip, int frame, const Rect& cell) {
    const int32_t fw = strip.FrameWidth(), fh = strip.FrameHeight();
    if (fw <= 0 || fh <= 0) return;
    const Rect src{frame * fw, 0, fw, fh};
    const int32_t w = std::min(fw, cell.width), h = std::min(fh, cell.height);
    // The frame is centred in the cell and shrunk to fit. Example: frame 16×16 in a cell 18×20
    // lands at offset (1, 2).
    const Rect dest{cell.x + (cell.width - w) / 2, cell.y + (cell.height - h) / 2, w, h};
    DrawImageGrid(g, dest, strip.image.get(), src, fw / 2, fh / 2, m_alpha);
}

void CDirectUITreeCtrl::DrawTreeLines(Graphics& g, const TreeItem* item, const Rect& cell) {
    const uint32_t colour = m_colours.treeLine;
    const int32_t step = m_cellWidth + 2;
    const int32_t top = cell.y, mid = cell.y + cell.height / 2, bottom = cell.Bottom();
    // Dots on every other pixel, in a pattern fixed to the tree so that rows join up.
    auto vline = [&](int32_t x, int32_t y0, int32_t y1) {
        // The parity uses x, y and m_vPos, so the dots keep their pattern from row to row.
        for (int32_t y = y0 + ((x + y0 + m_vPos) & 1); y < y1; y += 2) g.FillRect({x, y, 1, 1}, colour);
    };
    auto hline = [&](int32_t x0, int32_t x1, int32_t y) {
        for (int32_t x = x0 + ((x0 + y + m_vPos) & 1); x < x1; x += 2) g.FillRect({x, y, 1, 1}, colour);
    };
    const bool rootLines = (m_treeStyle & treestyle::kLinesAtRoot) != 0;
    // Column k (k = 0 .. depth - 2) is the button column of the ancestor at depth k + 1 and holds
    // the line joining that ancestor's children; the item hangs on its parent's column with a
    // short horizontal stroke, the lines of the other columns pass through its row.
    std::vector<const TreeItem*> chain(static_cast<size_t>(std::max(0, item->depth)));
    // chain[k] is the ancestor at depth k + 1, and chain[depth - 1] is the item itself.
    for (const TreeItem* a = item; a && a->depth > 0; a = a->parent) chain[a->depth - 1] = a;
    for (int32_t k = 0; k + 1 < item->depth; ++k) {
        if (k == 0 && !rootLines) continue;
        // cx is the middle of slot k's cell, the same spot as that ancestor's button.
        const int32_t cx = cell.x + 2 + k * step + m_cellWidth / 2;
        const TreeItem* below = chain[k + 1];  // the ancestor (or the item) one level deeper
        // The first column also carries the line from a top-level item down to the next one.
        const bool passing = below->nextSibling || (k == 0 && chain[0]->nextSibling);
        if (below == item) {
            // The item's own column runs from the top to the middle, or on down when siblings
            // follow, with a stroke to the start of the next slot.
            vline(cx, top, passing ? bottom : mid + 1);
            hline(cx + 1, cell.x + 2 + k * step + step, mid);
        } else if (passing) {
            vline(cx, top, bottom);
        }
    }
    // Top-level items are joined through their own button column.
    const FirstCellLayout l = LayoutFirstCell(item);
    if (l.button >= 0 && (item->depth > 1 || rootLines)) {
        const int32_t cx = cell.x + l.button + m_cellWidth / 2;
        if (item->depth == 1) {
            if (item->prevSibling) vline(cx, top, mid);
            if (item->nextSibling) vline(cx, mid, bottom);
        }
        // An expanded item with children draws a line from its button down to the first child's
        // row.
        if ((item->flags & treeitem::kExpanded) && item->firstChild) vline(cx, mid, bottom);
    }
}

void CDirectUITreeCtrl::DrawFirstCell(Graphics& g, TreeItem* item, const Rect& cell) {
    if (m_treeStyle & treestyle::kLines) DrawTreeLines(g, item, cell);
    const FirstCellLayout l = LayoutFirstCell(item);
    const bool expanded = (item->flags & treeitem::kExpanded) != 0;
    if (l.button >= 0) {
        const Rect box{cell.x + l.button, cell.y, m_cellWidth, cell.height};
        if (m_buttonStrip.image && m_buttonStrip.FrameWidth() > 0) {
            // The expanded state uses frame 1, or frame 0 when the strip has a single frame.
            DrawStripFrame(g, m_buttonStrip, expanded ? std::min(1, m_buttonStrip.frames - 1) : 0, box);
        } else {
            // Without a strip, an 8×8 box is drawn with a minus sign, and a vertical stroke turns
            // it into a plus while collapsed.
            const int32_t bx = box.x + box.width / 2 - 4, by = box.y + box.height / 2 - 4;
            g.FillRect({bx, by, 8, 8}, m_colours.boxFill);
            g.DrawFrameRect({bx, by, 8, 8}, m_colours.boxBorder);
            g.FillRect({bx + 2, by + 4, 5, 1}, m_colours.boxSign);
            if (!expanded) g.FillRect({bx + 4, by + 2, 1, 5}, m_colours.boxSign);
        }
    }
    if (l.check >= 0) {
        const Rect box{cell.x + l.check, cell.y, m_cellWidth, cell.height};
        const bool checked = (item->flags & treeitem::kChecked) != 0;
        if (m_checkStrip.image && m_checkStrip.FrameWidth() > 0) {
            DrawStripFrame(g, m_checkStrip, checked ? std::min(1, m_checkStrip.frames - 1) : 0, box);
        } else {
            // Without a strip, a 12×12 box is drawn with a 6×6 square inside when checked.
            const int32_t bx = box.x + box.width / 2 - 6, by = box.y + box.height / 2 - 6;
            g.FillRect({bx, by, 12, 12}, m_colours.boxFill);
            g.DrawFrameRect({bx, by, 12, 12}, m_colours.boxBorder);
            if (checked) g.FillRect({bx + 3, by + 3, 6, 6}, m_colours.boxSign);
        }
    }
    if (l.image >= 0) {
        DrawStripFrame(g, m_imageStrip, item->shownImage,
                       {cell.x + l.image, cell.y, m_cellWidth, cell.height});
    }
    // The label takes the rest of the first cell after the slots.
    DrawCellText(g, item, 0, {cell.x + l.label, cell.y, cell.width - l.label, cell.height});
}

void CDirectUITreeCtrl::DrawCellText(Graphics& g, TreeItem* item, int column, const Rect& r) {
    const std::u16string& s = TextOf(item, column);
    if (s.empty() || r.width <= 0) return;
    const FontSpec font = GetFont();
    // The text box starts 3 pixels below the row top.
    const Rect box{r.x, r.y + 3, r.width, r.height - 3};
    uint32_t colour = m_fontColour;
    const Column& c = m_columns[column];
    // An align of 1 is centred and 2 is right-aligned; any other value is left-aligned.
    const uint32_t align = c.align == 1 ? text::kCentre : c.align == 2 ? text::kRight : text::kLeft;
    if (item->flags & treeitem::kSelected) {
        colour = m_colours.selectedText;
        if (!(m_treeStyle & treestyle::kFullRowSelect)) {
            const Size size = Graphics::MeasureText(s, font);
            const int32_t w = std::min(size.width, box.width);
            const int32_t x = align == text::kCentre  ? box.x + (box.width - w) / 2
                              : align == text::kRight ? box.Right() - w
                                                      : box.x;
            // Outside full-row mode, the selected background covers only the text, at most the
            // box's width, and sits where the alignment puts the text.
            g.FillRect({x, box.y + (box.height - size.height) / 2, w, size.height}, m_colours.selectedBack);
        }
    }
    // The colour's top byte is replaced by the control's alpha.
    g.DrawText(s, box, (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(m_alpha) << 24), font,
               align | text::kVCentre | text::kEllipsis);
}
