// TreeRows: RowTree over a CDirectUITreeCtrl, so the frames' logic drives the real skinned tree.
// A row handle is the control's TreeItem; its data holds the node.
// Threading: user-interface thread only.
#pragma once

#include "browse/RowTree.h"

class CDirectUITreeCtrl;

class TreeRows final : public RowTree {
public:
    explicit TreeRows(CDirectUITreeCtrl& tree) : m_tree(tree) {}

    RowHandle AppendRow(RowHandle parent, std::u16string_view text) override;
    void DeleteRow(RowHandle row) override;
    void DeleteAllRows() override;
    void SetRowText(RowHandle row, int column, std::u16string_view text) override;
    std::u16string GetRowText(RowHandle row, int column) const override;
    void SetRowImage(RowHandle row, int index) override;
    void SetRowNode(RowHandle row, TreeNode* node) override;
    TreeNode* GetRowNode(RowHandle row) const override;
    void SetRowExpandable(RowHandle row) override;
    void ExpandRow(RowHandle row, bool expand) override;
    bool IsRowExpanded(RowHandle row) const override;
    void SelectOnly(RowHandle row) override;
    void EnsureVisible(RowHandle row) override;
    // In display order (the control keeps its set by identity).
    std::vector<RowHandle> SelectedRows() const override;
    RowHandle FocusRow() const override;
    std::vector<RowHandle> ChildRows(RowHandle parent) const override;
    RowHandle ParentRow(RowHandle row) const override;
    void SetHeaderText(std::u16string_view text) override;
    void Redraw() override;

private:
    CDirectUITreeCtrl& m_tree;
};
