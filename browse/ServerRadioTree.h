// CServerRadioTree: the catalogue tab's tree. Its owner draws the row backgrounds; the Delete key
// removes the selected own and recent stations (through the owner), and a click on the column
// header never re-sorts the catalogue.
// Threading: user-interface thread only.
#pragma once

#include <functional>

#include "browse/TreeRows.h"
#include "directui/TreeCtrl.h"

class CServerRadioTree : public CDirectUITreeCtrl {
public:
    CServerRadioTree();
    ~CServerRadioTree() override;

    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    TreeRows& Rows() { return m_rows; }
    // What the Delete key does (the frame's RemoveSelected).
    void SetDeleteHandler(std::function<void()> handler) { m_onDelete = std::move(handler); }

private:
    TreeRows m_rows{*this};
    std::function<void()> m_onDelete;
};
