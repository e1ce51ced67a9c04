// The owner-drawn tree of the favourites and local file lists. UI thread only.
#include "browse/MyTree.h"

#include "browse/BrowseMessages.h"

// Custom draw is on in every CMyTree, and the owners shown answer DUI_CUSTOMDRAW with
// DrawRadioTreeRow.
CMyTree::CMyTree() { SetCustomDraw(true); }

CMyTree::~CMyTree() = default;

bool CMyTree::IsDeleteKey(UINT msg, WPARAM wParam, LPARAM lParam) {
    // This is true only for a key-down with key code 46 and bit 0x800000 of lParam clear.
    return msg == DUI_KEYDOWN && wParam == 46 && (static_cast<uint64_t>(lParam) & 0x800000u) == 0;
}

bool CMyTree::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (IsDeleteKey(msg, wParam, lParam)) {
        // The selected rows are copied first, so the parent's answer refers to the same set that
        // is deleted.
        const std::vector<RowHandle> rows = m_rows.SelectedRows();
        // A nonzero answer from the parent makes the tree delete the rows itself. A zero answer
        // leaves them to the parent. The Delete key is consumed in both cases.
        if (SendControlMessage(GetParent(), WM_BROWSE_DELETE_ROWS, reinterpret_cast<WPARAM>(&rows),
                               reinterpret_cast<LPARAM>(this)) != 0) {
            for (RowHandle row : rows) DeleteItem(static_cast<TreeItem*>(row));
        }
        result = 0;
        return true;
    }
    return CDirectUITreeCtrl::ProcessMessage(msg, wParam, lParam, result);
}
