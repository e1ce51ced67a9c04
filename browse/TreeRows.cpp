// The row interface of the frames' logic over the skinned tree control. UI thread only.
#include "browse/TreeRows.h"

#include <algorithm>

#include "directui/TreeCtrl.h"

namespace {
// Casts a handle back to the control's item; handles here are only ever items of m_tree.
TreeItem* I(RowHandle h) { return static_cast<TreeItem*>(h); }
}  // namespace

RowHandle TreeRows::AppendRow(RowHandle parent, std::u16string_view text) {
    // A null parent maps to the control's root item, so the row lands at the top level; kTreeLast
    // makes it the last child.
    return m_tree.InsertItem(text, parent ? I(parent) : kTreeRoot, kTreeLast);
}

void TreeRows::DeleteRow(RowHandle row) {
    // A null row is ignored here, as in ExpandRow and EnsureVisible; the other setters pass the
    // handle on unchecked.
    if (row) m_tree.DeleteItem(I(row));
}

void TreeRows::DeleteAllRows() { m_tree.DeleteAllItems(); }

void TreeRows::SetRowText(RowHandle row, int column, std::u16string_view text) {
    m_tree.SetItemText(I(row), text, column);
}

std::u16string TreeRows::GetRowText(RowHandle row, int column) const { return m_tree.GetItemText(I(row), column); }

// The same index goes into all three image slots, so the row shows one icon whichever slot the
// control draws.
void TreeRows::SetRowImage(RowHandle row, int index) { m_tree.SetItemImages(I(row), index, index, index); }

void TreeRows::SetRowNode(RowHandle row, TreeNode* node) {
    // The node pointer is kept in the item's integer data; GetRowNode casts it back and returns
    // null for a null row.
    m_tree.SetItemData(I(row), reinterpret_cast<intptr_t>(node));
}

TreeNode* TreeRows::GetRowNode(RowHandle row) const {
    return row ? reinterpret_cast<TreeNode*>(m_tree.GetItemData(I(row))) : nullptr;
}

void TreeRows::SetRowExpandable(RowHandle row) { m_tree.SetItemHasButton(I(row)); }

void TreeRows::ExpandRow(RowHandle row, bool expand) {
    if (row) m_tree.Expand(I(row), expand ? CDirectUITreeCtrl::kExpand : CDirectUITreeCtrl::kCollapse);
}

// Read straight from the item's flags; a null row counts as collapsed.
bool TreeRows::IsRowExpanded(RowHandle row) const { return row && (I(row)->flags & treeitem::kExpanded); }

void TreeRows::SelectOnly(RowHandle row) { m_tree.SelectItem(I(row), -1, true, false); }

void TreeRows::EnsureVisible(RowHandle row) {
    if (row) m_tree.EnsureVisible(I(row));
}

// The control's selected set has its own order, so each item is paired with its display row and
// sorted. A negative row sorts last, and stable_sort keeps ties in the control's order. For
// example, rows 7, -1, 2 come out as 2, 7, then the -1 item.
std::vector<RowHandle> TreeRows::SelectedRows() const {
    std::vector<std::pair<int32_t, TreeItem*>> rows;
    for (TreeItem* item : m_tree.GetSelectedItems()) {
        const int32_t r = m_tree.GetRowOfItem(item);
        rows.push_back({r < 0 ? INT32_MAX : r, item});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RowHandle> out;
    for (auto& [r, item] : rows) out.push_back(item);
    return out;
}

RowHandle TreeRows::FocusRow() const { return m_tree.GetFocusItem(); }

std::vector<RowHandle> TreeRows::ChildRows(RowHandle parent) const {
    // A null parent walks the children of the control's root item. const_cast is only there to
    // call GetRootItem through the const reference.
    const TreeItem* p = parent ? I(parent) : const_cast<CDirectUITreeCtrl&>(m_tree).GetRootItem();
    std::vector<RowHandle> out;
    for (TreeItem* c = p->firstChild; c; c = c->nextSibling) out.push_back(c);
    return out;
}

RowHandle TreeRows::ParentRow(RowHandle row) const {
    if (!row) return nullptr;
    TreeItem* p = I(row)->parent;
    // Top-level rows report null instead of the root item, matching AppendRow's
    // null-means-top-level rule.
    return p == const_cast<CDirectUITreeCtrl&>(m_tree).GetRootItem() ? nullptr : p;
}

void TreeRows::SetHeaderText(std::u16string_view text) { m_tree.SetColumnText(0, text); }

void TreeRows::Redraw() { m_tree.Invalidate(); }
