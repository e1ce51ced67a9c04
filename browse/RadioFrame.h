// CRadioFrame: the catalogue tab ("RadioFrame"): the tree "svrtree", the picture "BottomPic" and
// the buttons "AddButton" (314), "EditButton" (315), "FindButton" (316), "TestButton" (321).
// It feeds the tree's notices to RadioFrameLogic and sends the main window (its parent) 5024,
// 5026, 5029, 5030, 5033 and the test button's 11297 (wParam the node, lParam the frame); it
// answers 5029, 5057 (find) and 5058 (add an own station). The catalogue is shown when the skin
// is first applied: a few rows, its groups filled as they are opened.
// Threading: user-interface thread only.
#pragma once

#include "browse/RadioFrameLogic.h"
#include "browse/RadioTreeSkin.h"
#include "browse/ServerRadioTree.h"
#include "directui/Button.h"
#include "directui/Frame.h"
#include "directui/Picture.h"
#include "storage/LastListManagement.h"
#include "storage/UserRadioMgr.h"

class CRadioFrame : public CDirectUIFrame {
public:
    // `catalogue` (owned by the main window) may already be loaded; it is loaded on the first
    // fill otherwise.
    CRadioFrame(CRadioManagement& catalogue, IBrowseUi& ui);
    ~CRadioFrame() override;

    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    RadioFrameLogic& Logic() { return m_logic; }
    CServerRadioTree& Tree() { return m_tree; }
    CDirectUIButton& EditButton() { return m_edit; }

    // Full refill (after a catalogue import the catalogue is already loaded: pass false).
    void FillTree(bool loadCatalogue = true);
    void UpdateStationCount() { m_logic.UpdateStationCount(); }
    void AddToRecent(TreeNode* node) { m_logic.AddToRecent(node); }
    void SelectNode(TreeNode* node) { m_logic.SelectNode(node); }
    TreeNode* FindStation(std::u16string_view name, const std::vector<int>& ids) const {
        return m_logic.FindStation(name, ids);
    }
    uint32_t CatalogueStationCount() const { return m_logic.CatalogueStationCount(); }
    uint32_t OwnStationCount() const { return m_logic.OwnStationCount(); }
    void ApplySpeed(CRadio* station, int speed_ms) { m_logic.ApplySpeed(station, speed_ms); }
    void ApplyListenerCounts(int groupId, const ListenerCountResults& r) { m_logic.ApplyListenerCounts(groupId, r); }
    // The item now playing (its row shows "CurPlayImg").
    void SetPlaying(const TreeNode* node);

private:
    static void SkinHook(CControl* control, const CPropertyView& node, void* self);
    LRESULT OnTreeNotify(const NotifyRecord& record);
    void ShowMenu(RowHandle row);

    CRadioManagement& m_catalogue;
    IBrowseUi& m_ui;
    RadioTreeImages m_images;
    CUserRadioMgr m_own{CUserRadioMgr::kUserRadioTable, CUserRadioMgr::kUserRadioMap, CUserRadioMgr::kUserRadioRoot};
    CLastListManagement m_recent;
    CDirectUIButton m_add, m_edit, m_find, m_test;
    CDirectUIPicture m_bottom;
    CServerRadioTree m_tree;
    RadioFrameLogic m_logic;
};
