// What the favourites tab does, apart from its controls: the "我的最爱" rows over the favourites
// store, adding (from the catalogue through the main window), editing, removing, reordering by
// drag and drop (the store follows the rows, so the order survives a restart), find, speeds and
// listener counts, and the one-time take-over of the companion's list.
// Threading: user-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "browse/MenuPlan.h"
#include "browse/RowTree.h"
#include "net/ListenerCountResult.h"
#include "platform/Message.h"

class CRadio;
class CUserRadioMgr;
class IBrowseUi;
class TreeNode;

class FavoriteFrameLogic {
public:
    using Sender = std::function<LRESULT(UINT msg, WPARAM wParam)>;

    FavoriteFrameLogic(RowTree& tree, CUserRadioMgr& store, IBrowseUi& ui, Sender send);

    // Loads the store; while `isLoad` is 0 takes over the companion's list found beside
    // `programFile` and sets `isLoad` to 1; shows the root row expanded with every favourite and
    // the count in the header.
    void Fill(int& isLoad, std::u16string_view programFile);
    // The header: "共有%u个电台".
    void UpdateFavouriteCount();

    LRESULT OnActivated(RowHandle row);
    LRESULT OnSelectionChanged(RowHandle row);
    MenuPlan ContextMenu(RowHandle row);
    LRESULT OnCommand(int id);
    LRESULT OnRemoving(TreeNode* node);
    // 5030: stores a copy of `station` (a station already listed by its stream address is
    // selected instead), refreshes the rows and the header.
    bool AddFavourite(const CRadio* station);
    // Rows dragged within the tree, before the tree moves them: the store takes the same order.
    // Nonzero refuses the drop (the rows stay).
    LRESULT OnInternalDrop(const std::vector<RowHandle>& dragged, RowHandle target);
    // A drop from another application adds nothing; the store is committed.
    LRESULT OnOutsideDrop();

    // "AlterButton" and "DeleteButton" are enabled exactly while this is true.
    bool ButtonsEnabled() const { return m_buttonsEnabled; }
    TreeNode* Current() const { return m_current; }
    void SetPlaying(const TreeNode* node) { m_playing = node; }
    const TreeNode* Playing() const { return m_playing; }

    bool EditFavourite();
    bool RemoveSelected();
    TreeNode* FindNext(std::u16string_view text, int direction);
    void SelectNode(TreeNode* node);
    bool IsFavourite(const TreeNode* node) const;
    TreeNode* FindFavouriteByName(std::u16string_view name) const;
    void ApplySpeed(CRadio* station, int speed_ms);
    void ApplyListenerCounts(const ListenerCountResults& results);
    RowHandle RootRow() const { return m_rootRow; }

private:
    void AdjustGroupTotal(TreeNode* node, bool add);
    void Commit();

    RowTree& m_tree;
    CUserRadioMgr& m_store;
    IBrowseUi& m_ui;
    Sender m_send;
    RowHandle m_rootRow = nullptr;
    TreeNode* m_current = nullptr;
    const TreeNode* m_playing = nullptr;
    bool m_buttonsEnabled = false;
};
