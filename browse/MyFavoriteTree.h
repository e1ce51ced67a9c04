// CMyFavoriteTree: the favourites tab's tree. The Delete key removes the selected favourites
// (through the owner's handler) instead of the owner-decides protocol of CMyTree.
// Threading: user-interface thread only.
#pragma once

#include <functional>

#include "browse/MyTree.h"

class CMyFavoriteTree : public CMyTree {
public:
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void SetDeleteHandler(std::function<void()> handler) { m_onDelete = std::move(handler); }

private:
    std::function<void()> m_onDelete;
};
