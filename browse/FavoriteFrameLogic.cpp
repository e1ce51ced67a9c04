// The favourites tab's behaviour over the favourites store and its tree's rows.
// Runs on the user-interface thread.
#include "browse/FavoriteFrameLogic.h"

#include "browse/BrowseMessages.h"
#include "browse/BrowseUi.h"
#include "browse/CatalogueSearch.h"
#include "browse/RadioDlgForm.h"
#include "browse/RadioTreeRows.h"
#include "browse/StationActions.h"
#include "platform/Trace.h"
#include "storage/CppSQLite3Exception.h"
#include "storage/Group.h"
#include "storage/Radio.h"
#include "storage/SqlWriteQueue.h"
#include "storage/UserRadioMgr.h"

namespace {

// Null-safe, so callers can pass a node taken from a missing row.
bool IsStation(const TreeNode* node) { return node && node->GetType() == TYPE_RADIO; }

}  // namespace

FavoriteFrameLogic::FavoriteFrameLogic(RowTree& tree, CUserRadioMgr& store, IBrowseUi& ui, Sender send)
    : m_tree(tree), m_store(store), m_ui(ui), m_send(std::move(send)) {}

// Every change path ends here to have the store rewrite its map through the shared write queue.
void FavoriteFrameLogic::Commit() { m_store.RewriteMap(SqlWriteQueue::Instance()); }

void FavoriteFrameLogic::Fill(int& isLoad, std::u16string_view programFile) {
    // Rows and cached pointers are cleared before reloading, so no stale row or node survives a
    // refill.
    ClearAllRows(m_tree);
    m_rootRow = nullptr;
    m_current = nullptr;
    try {
        m_store.Load();
        // The companion list is imported only on the first fill (`isLoad` 0). Setting `isLoad` to
        // 1 makes later fills skip it.
        if (isLoad == 0) {
            const std::u16string companion = CUserRadioMgr::CompanionListPath(programFile);
            if (!companion.empty()) m_store.ImportCompanionList(companion);
            isLoad = 1;
        }
    } catch (const CppSQLite3Exception& e) {
        LX_TRACE(std::string("favourites not loaded: ") + e.what());
    }
    // Without a root, `m_rootRow` stays null, and AddFavourite and drops then refuse.
    if (m_store.Root()) m_rootRow = AppendNodeRow(m_tree, nullptr, m_store.Root(), false);
    UpdateFavouriteCount();
}

void FavoriteFrameLogic::UpdateFavouriteCount() { m_tree.SetHeaderText(StationCountText(CountStations(m_store))); }

// Only station rows play. Returns 1 when the activation was handled.
LRESULT FavoriteFrameLogic::OnActivated(RowHandle row) {
    TreeNode* node = row ? m_tree.GetRowNode(row) : nullptr;
    if (!IsStation(node)) return 0;
    m_current = node;
    m_send(WM_BROWSE_PLAY, reinterpret_cast<WPARAM>(node));
    return 1;
}

LRESULT FavoriteFrameLogic::OnSelectionChanged(RowHandle row) {
    // An empty selection disables the buttons without notifying the parent, and `m_current` keeps
    // its previous node.
    if (!row) {
        m_buttonsEnabled = false;
        return 0;
    }
    m_current = m_tree.GetRowNode(row);
    m_buttonsEnabled = IsStation(m_current);
    m_send(WM_BROWSE_SELECTED, reinterpret_cast<WPARAM>(m_current));
    return 0;
}

MenuPlan FavoriteFrameLogic::ContextMenu(RowHandle row) {
    TreeNode* node = row ? m_tree.GetRowNode(row) : nullptr;
    const bool station = IsStation(node);
    // A right-click on a group still makes it current, but only stations are announced. "查找" stays
    // enabled everywhere.
    if (row) {
        m_current = node;
        if (station) m_send(WM_BROWSE_SELECTED, reinterpret_cast<WPARAM>(node));
    }
    MenuPlan plan{u"MyFavoriteMenu", {}};
    plan.items.push_back({ID_MENU_PLAY, u"播放", station, {}});
    plan.items.push_back({ID_MENU_PROGRAMME, u"节目表/网站", station, {}});
    plan.items.push_back({ID_MENU_REMOVE, u"移除出列表", station, {}});
    plan.items.push_back({ID_MENU_FIND, u"查找", true, {}});
    plan.items.push_back({ID_MENU_DETAILS, u"查看详细资料", station, {}});
    return plan;
}

LRESULT FavoriteFrameLogic::OnCommand(int id) {
    switch (id) {
    case ID_BROWSE_EDIT:
        // Answers 1 only when the current node is not a station. A cancelled dialog still answers
        // 0.
        return EditFavourite() ? 0 : 1;
    case ID_BROWSE_FIND:
    case ID_MENU_FIND:
        m_send(WM_BROWSE_SHOW_SEARCH, 0);
        return 0;
    case ID_BROWSE_DELETE:
    case ID_MENU_REMOVE:
        if (RemoveSelected()) {
            m_current = nullptr;
            m_buttonsEnabled = false;
        }
        // The count is refreshed even when removal stopped partway, because earlier rows may
        // already be gone.
        UpdateFavouriteCount();
        return 0;
    case ID_MENU_PLAY:
        if (!IsStation(m_current)) return 1;
        m_send(WM_BROWSE_PLAY, reinterpret_cast<WPARAM>(m_current));
        return 0;
    case ID_MENU_PROGRAMME:
        if (!IsStation(m_current)) return 1;
        OpenStationPage(m_ui, *static_cast<CRadio*>(m_current));
        return 0;
    case ID_MENU_DETAILS: {
        if (!IsStation(m_current)) return 1;
        RadioDlgForm form(u"电台信息", static_cast<CRadio*>(m_current), {}, true, false);
        m_ui.RunRadioDialog(form);
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT FavoriteFrameLogic::OnRemoving(TreeNode* node) {
    m_current = nullptr;
    m_buttonsEnabled = false;
    // The parent's answer is passed back. A 0 makes RemoveSelected stop.
    return m_send(WM_BROWSE_ITEM_REMOVING, reinterpret_cast<WPARAM>(node));
}

bool FavoriteFrameLogic::AddFavourite(const CRadio* station) {
    TreeNode* root = m_store.Root();
    if (!station || !root || !m_rootRow) return false;
    // Success rebuilds the root row's children and credits the group total with the root's last
    // child.
    const bool added = m_store.AddItem(const_cast<CRadio*>(station), &SqlWriteQueue::Instance(), true);
    if (added) {
        ClearChildRows(m_tree, m_rootRow);
        FillChildRows(m_tree, m_rootRow, root, false);
        AdjustGroupTotal(root->GetLastChild(), true);
    } else {
        // For a station already present, the direct child of the root with the same URL is
        // selected instead. The store is committed in both cases.
        for (TreeNode* c = root->GetFirstChild(); c; c = c->GetNext()) {
            if (c->GetUrl() == station->GetUrl()) {
                SelectNode(c);
                break;
            }
        }
    }
    Commit();
    UpdateFavouriteCount();
    return added;
}

void FavoriteFrameLogic::AdjustGroupTotal(TreeNode* node, bool add) {
    // Only stations whose parent is a group carry into totals. For example, removing a station
    // with 120 listeners passes -120.
    if (!IsStation(node)) {
        LX_TRACE("TYPE_RADIO == node->GetType()");
        return;
    }
    auto* group = node->GetParent();
    if (!group || group->GetType() != TYPE_GROUP) {
        LX_TRACE("group");
        return;
    }
    const int64_t count = static_cast<CRadio*>(node)->listenerCount;
    AddToAncestorTotals(m_tree, node, add ? count : -count, group);
}

bool FavoriteFrameLogic::RemoveSelected() {
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    // Returns false at the first non-station, refused or failed row, leaving rows removed before
    // it removed. Commit runs only when every row went.
    for (RowHandle row : m_tree.SelectedRows()) {
        TreeNode* node = m_tree.GetRowNode(row);
        if (!IsStation(node)) return false;
        if (OnRemoving(node) == 0) return false;
        AdjustGroupTotal(node, false);
        if (!RemoveNodeAndRow(m_tree, row, [&](TreeNode* n) { return m_store.DeleteItem(n, &queue); })) {
            // Puts the subtracted count back when the store could not delete the node.
            AdjustGroupTotal(node, true);
            return false;
        }
    }
    Commit();
    return true;
}

bool FavoriteFrameLogic::EditFavourite() {
    if (!IsStation(m_current)) return false;
    auto* station = static_cast<CRadio*>(m_current);
    RadioDlgForm form(u"修改电台", station, {}, false, true);
    // Returns false only for a non-station. A cancelled dialog still returns true without changing
    // anything.
    if (m_ui.RunRadioDialog(form) != 1) return true;
    ApplyFields(*station, form.Result());
    m_store.UpdateItem(station, &SqlWriteQueue::Instance());
    if (RowHandle row = RowOf(station)) m_tree.SetRowText(row, 0, station->GetName());
    // The dialog's "add to favourites" choice is forwarded to the main window.
    if (form.Result().addToFavourites) m_send(WM_BROWSE_ADD_FAVOURITE, reinterpret_cast<WPARAM>(station));
    return true;
}

TreeNode* FavoriteFrameLogic::FindNext(std::u16string_view text, int direction) {
    if (text.empty()) return nullptr;
    RowHandle focus = m_tree.FocusRow();
    // The search continues after the focused row's node, or from the store's edge when nothing has
    // focus.
    TreeNode* found = SearchStore(m_store, text, focus ? m_tree.GetRowNode(focus) : nullptr, direction);
    if (found) {
        SelectNode(found);
    } else {
        m_ui.MessageBox(NotFoundText(text), u"提示", false);
    }
    return found;
}

void FavoriteFrameLogic::SelectNode(TreeNode* node) { RevealAndSelect(m_tree, node); }

bool FavoriteFrameLogic::IsFavourite(const TreeNode* node) const {
    // Walks the whole tree in NextInTree order, so the cost grows with the store's size. A null
    // node gives false.
    for (TreeNode* n = m_store.First(); n && node; n = NextInTree(n)) {
        if (n == node) return true;
    }
    return false;
}

TreeNode* FavoriteFrameLogic::FindFavouriteByName(std::u16string_view name) const {
    // Each non-station match restarts FindByName after it, so groups with the same name are
    // skipped.
    for (TreeNode* n = m_store.FindByName(name, nullptr); n; n = m_store.FindByName(name, NextInTree(n))) {
        if (IsStation(n)) return n;
    }
    return nullptr;
}

void FavoriteFrameLogic::ApplySpeed(CRadio* station, int speed_ms) {
    // Speeds for stations outside this store are ignored.
    if (!station || !IsFavourite(station)) return;
    station->Speed = speed_ms;
    m_store.UpdateItem(station, &SqlWriteQueue::Instance());
    if (RowHandle row = RowOf(station)) {
        m_tree.SetRowImage(row, SpeedIconIndex(speed_ms, true));
        m_tree.Redraw();
    }
}

void FavoriteFrameLogic::ApplyListenerCounts(const ListenerCountResults& results) {
    if (TreeNode* root = m_store.Root()) ApplyChannelCounts(m_tree, root, results, root);
}

LRESULT FavoriteFrameLogic::OnInternalDrop(const std::vector<RowHandle>& dragged, RowHandle target) {
    // Without a target row the tree keeps the rows where they are; so does the store.
    TreeNode* targetNode = target ? m_tree.GetRowNode(target) : nullptr;
    // Returning 1 leaves the rows where they are. Only station targets other than the root row are
    // accepted.
    if (!target || target == m_rootRow || !IsStation(targetNode)) return 1;
    std::vector<TreeNode*> nodes;
    for (RowHandle row : dragged) {
        TreeNode* node = m_tree.GetRowNode(row);
        // Every dragged row is checked before any move, so an invalid selection moves nothing.
        if (row == m_rootRow || !IsStation(node) || node == targetNode) return 1;
        nodes.push_back(node);
    }
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    // Nodes are moved last to first, each relative to the one moved just before it. Dropping A and
    // B on T moves B relative to T, then A relative to B.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        TreeNode* parent = (*it)->GetParent();
        // A node from another parent stops the loop, leaving earlier moves in place but
        // uncommitted.
        if (targetNode->GetParent() != parent) return 1;
        if (!m_store.MoveItem(*it, parent, targetNode, false, &queue)) return 1;
        targetNode = *it;
    }
    Commit();
    return 0;
}

LRESULT FavoriteFrameLogic::OnOutsideDrop() {
    // A drop outside the tree changes nothing here beyond committing the store.
    Commit();
    return 0;
}
