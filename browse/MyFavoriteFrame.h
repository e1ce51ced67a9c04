// CMyFavoriteFrame: the favourites tab ("FavoriteFrame"): the tree "favtree", the picture
// "BottomPic" and the buttons "AlterButton" (315), "DeleteButton" (320), "SearchButton" (316).
// It owns the favourites store, fills the tree when made (taking over the companion's list once),
// feeds the tree's notices to FavoriteFrameLogic, and keeps the store in the order the user drags
// the rows into. It sends its parent 5024, 5026, 5029, 5033 and answers 5029, 5030 (the station to
// add in wParam, or in lParam when wParam is 0) and 5057 (find).
// Threading: user-interface thread only.
#pragma once

#include "browse/FavoriteFrameLogic.h"
#include "browse/MyFavoriteTree.h"
#include "browse/RadioTreeSkin.h"
#include "directui/Button.h"
#include "directui/Frame.h"
#include "directui/Picture.h"
#include "storage/UserRadioMgr.h"

class CMyFavoriteFrame : public CDirectUIFrame {
public:
    explicit CMyFavoriteFrame(IBrowseUi& ui);
    ~CMyFavoriteFrame() override;

    // Loads and shows the favourites; `isLoad` is the configuration's "IsLoad" (set to 1 after
    // the one-time take-over), `programFile` the program's path.
    void Fill(int& isLoad, std::u16string_view programFile);
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    FavoriteFrameLogic& Logic() { return m_logic; }
    CMyFavoriteTree& Tree() { return m_tree; }
    bool IsFavourite(const TreeNode* node) const { return m_logic.IsFavourite(node); }
    TreeNode* FindFavouriteByName(std::u16string_view name) const { return m_logic.FindFavouriteByName(name); }
    void SelectNode(TreeNode* node) { m_logic.SelectNode(node); }
    void ApplySpeed(CRadio* station, int speed_ms) { m_logic.ApplySpeed(station, speed_ms); }
    void ApplyListenerCounts(const ListenerCountResults& r) { m_logic.ApplyListenerCounts(r); }
    void SetPlaying(const TreeNode* node);

private:
    static void SkinHook(CControl* control, const CPropertyView& node, void* self);
    LRESULT OnTreeNotify(const NotifyRecord& record);
    void UpdateButtons();

    IBrowseUi& m_ui;
    RadioTreeImages m_images;
    CUserRadioMgr m_store{CUserRadioMgr::kFavoriteTable, CUserRadioMgr::kFavoriteMap, CUserRadioMgr::kFavoriteRoot};
    CDirectUIButton m_alter, m_delete, m_search;
    CDirectUIPicture m_bottom;
    CMyFavoriteTree m_tree;
    FavoriteFrameLogic m_logic;
};
