// What the catalogue tab does, apart from its controls: the catalogue tree's rows over the
// catalogue, "我的电台" and "最近收听" stores, the user's commands (play, add to favourites, add,
// edit, remove and show own stations, programme page, find), the context menus, speed and
// listener-count updates. CServerRadioTree and CRadioFrame own one and feed it the tree's
// notifications; the catalogue's groups are filled when first expanded, so filling the tab costs
// a handful of rows whatever the catalogue's size.
// Threading: user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "browse/CatalogueSearch.h"
#include "browse/MenuPlan.h"
#include "browse/RowTree.h"
#include "net/ListenerCountResult.h"
#include "platform/Message.h"

class CLastListManagement;
class CRadio;
class CRadioManagement;
class CUserRadioMgr;
class IBrowseUi;
class TreeNode;

class RadioFrameLogic {
public:
    // Sends a main-window message (wParam the node); the frame adds itself as lParam.
    using Sender = std::function<LRESULT(UINT msg, WPARAM wParam)>;

    RadioFrameLogic(RowTree& tree, CRadioManagement& catalogue, CUserRadioMgr& own, CLastListManagement& recent,
                    IBrowseUi& ui, Sender send);

    // Removes every row, loads the stores (the catalogue only with `loadCatalogue`) and shows the
    // four catalogue roots collapsed, then "我的电台" and "最近收听" expanded. Group totals are
    // the sums of their stations' listener counts.
    void FillTree(bool loadCatalogue = true);
    bool Filled() const { return m_filled; }
    // The header: "共有%u个电台" over catalogue and own stations (not the recent list).
    void UpdateStationCount();
    uint32_t CatalogueStationCount() const;
    uint32_t OwnStationCount() const;

    // Tree notices. Each returns the answer to the tree.
    LRESULT OnActivated(RowHandle row);                 // double click / Enter: play a station
    LRESULT OnSelectionChanged(RowHandle row);          // current node; EditEnabled; 5033
    // Fills a lazily shown group; the first opening of a catalogue group holding stations asks
    // the main window for their listener counts (5044).
    void OnExpanding(RowHandle row);
    // The context menu for the row (null: none to show); the row's node becomes the current node.
    MenuPlan ContextMenu(RowHandle row);
    // A button or menu command; the answer for the sender.
    LRESULT OnCommand(int id);
    // 5029 from the frame's own removals or from outside: forgets the current node, asks the parent.
    LRESULT OnRemoving(TreeNode* node);
    // 5058: adds a station made elsewhere to "我的电台" (refused with a message when the name is
    // taken there); the logic owns the station when it answers 1, else the caller still does.
    LRESULT OnAddOwnStationMessage(CRadio* station);

    // "EditButton" is enabled exactly while this is true.
    bool EditEnabled() const { return m_editEnabled; }
    TreeNode* Current() const { return m_current; }

    bool AddOwnStationByDialog();
    bool EditCurrent();
    bool ShowDetails();
    bool OpenProgrammePage();
    // Removes the selected rows' own and recent stations (stops at the first other row).
    bool RemoveSelected();

    // The main window: a station started playing (recent list refreshed); the playing item
    // (for the row marker); select and show a node; the last played station.
    void AddToRecent(TreeNode* node);
    void SetPlaying(const TreeNode* node) { m_playing = node; }
    const TreeNode* Playing() const { return m_playing; }
    void SelectNode(TreeNode* node);
    TreeNode* FindStation(std::u16string_view name, const std::vector<int>& ancestorIds) const;
    // 5057: finds and selects the next match, or tells the user none was found.
    TreeNode* FindNext(std::u16string_view text, int direction);

    // A measured connect time (ms, -1 failed) of a station shown here.
    void ApplySpeed(CRadio* station, int speed_ms);
    // Listener counts of one catalogue group (by id), also applied to "我的电台" and "最近收听".
    void ApplyListenerCounts(int groupId, const ListenerCountResults& results);

    RowHandle OwnRow() const { return m_ownRow; }
    RowHandle RecentRow() const { return m_recentRow; }

private:
    std::vector<std::u16string> DuplicateNames() const;
    bool AddOwnStation(CRadio* station, bool fromMessage);
    bool IsOwnStation(const TreeNode* node) const;
    bool IsRecentStation(const TreeNode* node) const;
    void SetCurrent(TreeNode* node);
    void ApplyCountsBelow(TreeNode* group, const ListenerCountResults& results, bool catalogueGroup);

    RowTree& m_tree;
    CRadioManagement& m_catalogue;
    CUserRadioMgr& m_own;
    CLastListManagement& m_recent;
    IBrowseUi& m_ui;
    Sender m_send;
    CatalogueSearch m_search;
    RowHandle m_ownRow = nullptr;
    RowHandle m_recentRow = nullptr;
    bool m_filled = false;
    std::vector<const TreeNode*> m_countsAsked;  // catalogue groups whose counts were requested
    bool m_editEnabled = false;
    TreeNode* m_current = nullptr;
    const TreeNode* m_playing = nullptr;
};
