// RowTree: what the station trees' owners need of a tree control, in rows. The skinned trees
// (CMyTree, CServerRadioTree) implement it over CDirectUITreeCtrl; the frames' logic speaks only
// this, so it runs the same over the real control and over the in-memory rows of the tests.
// A row handle is the control's item; a node's viewItem holds its row, a row's data its node.
// Threading: user-interface thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TreeNode;

using RowHandle = void*;

class RowTree {
public:
    virtual ~RowTree() = default;

    // Appends a row as the last child of `parent` (null: the top level) with `text` in column 0;
    // null when the control refuses it.
    virtual RowHandle AppendRow(RowHandle parent, std::u16string_view text) = 0;
    // Deletes the row with its child rows (their nodes' view items are the caller's business).
    virtual void DeleteRow(RowHandle row) = 0;
    virtual void DeleteAllRows() = 0;
    virtual void SetRowText(RowHandle row, int column, std::u16string_view text) = 0;
    virtual std::u16string GetRowText(RowHandle row, int column) const = 0;
    // The speed icon: frame `index` of the item image strip (-1 none).
    virtual void SetRowImage(RowHandle row, int index) = 0;
    virtual void SetRowNode(RowHandle row, TreeNode* node) = 0;
    virtual TreeNode* GetRowNode(RowHandle row) const = 0;
    // Gives the row an expand button even while it has no child rows (filled on expansion).
    virtual void SetRowExpandable(RowHandle row) = 0;
    // Expands (sends the tree's expanding notice first, which may fill the children) or collapses.
    virtual void ExpandRow(RowHandle row, bool expand) = 0;
    virtual bool IsRowExpanded(RowHandle row) const = 0;
    // Selects the row alone (null clears the selection).
    virtual void SelectOnly(RowHandle row) = 0;
    virtual void EnsureVisible(RowHandle row) = 0;
    // Selected rows in selection order.
    virtual std::vector<RowHandle> SelectedRows() const = 0;
    // The row selected last (the focus row), or null.
    virtual RowHandle FocusRow() const = 0;
    // Direct child rows of `parent` (null: the top-level rows), in display order.
    virtual std::vector<RowHandle> ChildRows(RowHandle parent) const = 0;
    virtual RowHandle ParentRow(RowHandle row) const = 0;
    // The text of header column 0; the width stays.
    virtual void SetHeaderText(std::u16string_view text) = 0;
    virtual void Redraw() = 0;
};
