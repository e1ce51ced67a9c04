// The favourites tab's tree: the Delete key. UI thread only.
#include "browse/MyFavoriteTree.h"

bool CMyFavoriteTree::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (IsDeleteKey(msg, wParam, lParam)) {
        if (m_onDelete) m_onDelete();
        result = 0;
        return true;
    }
    return CMyTree::ProcessMessage(msg, wParam, lParam, result);
}
