// CMyTree: the skinned tree of the favourites and the local file lists. It lets its owner draw
// the row backgrounds and hands the Delete key to its owner (27408 with the selected rows): a
// nonzero answer means the owner removed the nodes and the rows go too.
// Threading: user-interface thread only.
#pragma once

#include "browse/TreeRows.h"
#include "directui/TreeCtrl.h"

class CMyTree : public CDirectUITreeCtrl {
public:
    CMyTree();
    ~CMyTree() override;

    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // The rows of this tree for the frames' logic.
    TreeRows& Rows() { return m_rows; }

protected:
    // The Delete key (virtual key 46) without the repeat bit 0x800000.
    static bool IsDeleteKey(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    TreeRows m_rows{*this};
};
