// The catalogue tab's behaviour over its three stores and its tree's rows: filling (catalogue
// groups on first expansion), own stations, the recent list, menus, find, speeds and listener
// counts. Runs on the user-interface thread.
#include "browse/RadioFrameLogic.h"

#include <algorithm>

#include "browse/BrowseMessages.h"
#include "browse/BrowseUi.h"
#include "browse/RadioDlgForm.h"
#include "browse/RadioTreeRows.h"
#include "browse/StationActions.h"
#include "net/ListenerCountRequest.h"
#include "platform/Trace.h"
#include "storage/CppSQLite3Exception.h"
#include "storage/Group.h"
#include "storage/LastListManagement.h"
#include "storage/Radio.h"
#include "storage/RadioManagement.h"
#include "storage/SqlWriteQueue.h"
#include "storage/UserRadioMgr.h"

namespace {

// Null counts as not a station, so callers may pass an empty current node or a missing row node.
bool IsStation(const TreeNode* node) { return node && node->GetType() == TYPE_RADIO; }

}  // namespace

// m_search works over the same three stores.
RadioFrameLogic::RadioFrameLogic(RowTree& tree, CRadioManagement& catalogue, CUserRadioMgr& own,
                                 CLastListManagement& recent, IBrowseUi& ui, Sender send)
    : m_tree(tree), m_catalogue(catalogue), m_own(own), m_recent(recent), m_ui(ui), m_send(std::move(send)),
      m_search(catalogue, own, recent) {}

// Rows go first, then every pointer into them is reset. m_filled is set before loading, so a
// failed load is not retried from the skin hook; clearing m_countsAsked lets groups ask for
// listener counts again.
void RadioFrameLogic::FillTree(bool loadCatalogue) {
    ClearAllRows(m_tree);
    m_ownRow = m_recentRow = nullptr;
    m_current = nullptr;
    m_editEnabled = false;
    m_filled = true;
    m_countsAsked.clear();
    // A catalogue that fails to load is traced and the tree shows whatever its store holds.
    try {
        if (loadCatalogue) m_catalogue.Load();
    } catch (const CppSQLite3Exception& e) {
        LX_TRACE(std::string("catalogue not loaded: ") + e.what());
    }
    RecomputeAllTotals(m_catalogue);
    // Catalogue roots come first; the own and recent roots follow at the end, each only when its
    // store has a root. Without one, m_ownRow or m_recentRow stays null and adding to that list
    // stops early.
    for (TreeNode* root = m_catalogue.First(); root; root = root->GetNext()) {
        AppendNodeRow(m_tree, nullptr, root, true);
    }
    try {
        // The lists are read back from the database: what is still queued must be there first.
        SqlWriteQueue::Instance().Flush();
        m_recent.Load();
        m_own.Load();
    } catch (const CppSQLite3Exception& e) {
        LX_TRACE(std::string("personal lists not loaded: ") + e.what());
    }
    RecomputeAllTotals(m_own);
    RecomputeAllTotals(m_recent);
    if (m_own.Root()) m_ownRow = AppendNodeRow(m_tree, nullptr, m_own.Root(), false);
    if (m_recent.Root()) m_recentRow = AppendNodeRow(m_tree, nullptr, m_recent.Root(), false);
}

uint32_t RadioFrameLogic::CatalogueStationCount() const { return CountStations(m_catalogue); }

uint32_t RadioFrameLogic::OwnStationCount() const { return CountStations(m_own); }

void RadioFrameLogic::UpdateStationCount() {
    // The header shows catalogue plus own stations; the recent list is not counted.
    m_tree.SetHeaderText(StationCountText(CatalogueStationCount() + OwnStationCount()));
}

bool RadioFrameLogic::IsOwnStation(const TreeNode* node) const {
    // Only direct children of the own root count.
    return IsStation(node) && m_own.Root() && node->GetParent() == m_own.Root();
}

bool RadioFrameLogic::IsRecentStation(const TreeNode* node) const {
    return IsStation(node) && m_recent.Root() && node->GetParent() == m_recent.Root();
}

void RadioFrameLogic::SetCurrent(TreeNode* node) { m_current = node; }

LRESULT RadioFrameLogic::OnActivated(RowHandle row) {
    TreeNode* node = row ? m_tree.GetRowNode(row) : nullptr;
    if (!IsStation(node)) return 0;
    SetCurrent(node);
    m_send(WM_BROWSE_PLAY, reinterpret_cast<WPARAM>(node));
    return 1;
}

// A null row disables editing but keeps the current node; only own stations can be edited.
LRESULT RadioFrameLogic::OnSelectionChanged(RowHandle row) {
    TreeNode* node = row ? m_tree.GetRowNode(row) : nullptr;
    if (!row) {
        m_editEnabled = false;
        return 0;
    }
    SetCurrent(node);
    m_editEnabled = IsOwnStation(node);
    m_send(WM_BROWSE_SELECTED, reinterpret_cast<WPARAM>(node));
    return 0;
}

void RadioFrameLogic::OnExpanding(RowHandle row) {
    // Children are filled first so the first child can be checked. Listener counts are asked only
    // for catalogue groups (StoreOf 0) holding stations, and once per group until the next fill.
    FillOnExpand(m_tree, row);
    TreeNode* node = row ? m_tree.GetRowNode(row) : nullptr;
    if (!node || node->GetType() != TYPE_GROUP || !IsStation(node->GetFirstChild())) return;
    if (m_search.StoreOf(node) != 0) return;
    if (std::find(m_countsAsked.begin(), m_countsAsked.end(), node) != m_countsAsked.end()) return;
    m_countsAsked.push_back(node);
    m_send(WM_BROWSE_REQUEST_COUNTS, reinterpret_cast<WPARAM>(node));
}

MenuPlan RadioFrameLogic::ContextMenu(RowHandle row) {
    TreeNode* node = row ? m_tree.GetRowNode(row) : nullptr;
    SetCurrent(node);
    const bool station = IsStation(node);
    const TreeNode* recentRoot = m_recent.Root();
    const TreeNode* ownRoot = m_own.Root();
    // Both tests include the list's root itself, so right-clicking the own root offers a new
    // station.
    const bool inRecent = node && recentRoot && (node == recentRoot || node->GetParent() == recentRoot);
    const bool inOwn = node && ownRoot && (node == ownRoot || node->GetParent() == ownRoot);
    MenuPlan plan{u"RadioTreeMenu", {}};
    if (inOwn && !inRecent) plan.items.push_back({ID_MENU_NEW_STATION, u"增加电台", true, {}});
    // These items are always listed but enabled only on a station.
    plan.items.push_back({ID_MENU_ADD_FAVOURITE, u"添加到“我的最爱”", station, {}});
    plan.items.push_back({ID_MENU_PLAY, u"播放", station, {}});
    if (inRecent || inOwn) plan.items.push_back({ID_MENU_REMOVE, u"移除出列表", station, {}});
    plan.items.push_back({ID_MENU_PROGRAMME, u"节目表/网站", station, {}});
    plan.items.push_back({ID_MENU_DETAILS, u"查看详细资料", station, {}});
    return plan;
}

// Returns 1 when the command had no station to act on, 0 otherwise.
LRESULT RadioFrameLogic::OnCommand(int id) {
    switch (id) {
    case ID_BROWSE_ADD_STATION:
    case ID_MENU_NEW_STATION:
        AddOwnStationByDialog();
        return 0;
    case ID_BROWSE_EDIT:
        return EditCurrent() ? 0 : 1;
    case ID_BROWSE_FIND:
    case ID_MENU_FIND:
        m_send(WM_BROWSE_SHOW_SEARCH, 0);
        return 0;
    case ID_MENU_ADD_FAVOURITE:
        if (!IsStation(m_current)) return 1;
        m_send(WM_BROWSE_ADD_FAVOURITE, reinterpret_cast<WPARAM>(m_current));
        return 0;
    case ID_MENU_PLAY:
        if (!IsStation(m_current)) return 1;
        m_send(WM_BROWSE_PLAY, reinterpret_cast<WPARAM>(m_current));
        return 0;
    case ID_MENU_PROGRAMME:
        return OpenProgrammePage() ? 0 : 1;
    case ID_MENU_REMOVE:
        // The current node is dropped only when the removal succeeded; the count is refreshed
        // either way.
        if (RemoveSelected()) m_current = nullptr;
        UpdateStationCount();
        return 0;
    case ID_MENU_DETAILS:
        return ShowDetails() ? 0 : 1;
    default:
        return 0;
    }
}

// The current node is cleared before the main window hears of it, since it is about to go; the
// main window's answer is returned, and RemoveSelected stops on 0.
LRESULT RadioFrameLogic::OnRemoving(TreeNode* node) {
    m_current = nullptr;
    m_editEnabled = false;
    return m_send(WM_BROWSE_ITEM_REMOVING, reinterpret_cast<WPARAM>(node));
}

// Names of every station in the catalogue and own stores; recent entries are not included.
std::vector<std::u16string> RadioFrameLogic::DuplicateNames() const {
    std::vector<std::u16string> names;
    for (const DataManagement* store : {static_cast<const DataManagement*>(&m_catalogue),
                                        static_cast<const DataManagement*>(&m_own)}) {
        for (TreeNode* n = store->First(); n; n = NextInTree(n)) {
            if (IsStation(n)) names.push_back(n->GetName());
        }
    }
    return names;
}

bool RadioFrameLogic::AddOwnStationByDialog() {
    RadioDlgForm form(DuplicateNames());
    if (m_ui.RunRadioDialog(form) != 1) return false;
    auto* station = NewStationFromFields(form.Result());
    // The new station takes the listener count of the first catalogue station with the same
    // address.
    for (TreeNode* n = m_catalogue.First(); n; n = NextInTree(n)) {
        if (IsStation(n) && n->GetUrl() == station->radioUrl) {
            station->listenerCount = static_cast<CRadio*>(n)->listenerCount;
            break;
        }
    }
    if (!AddOwnStation(station, false)) return false;
    UpdateStationCount();
    // The favourites notice goes only after the station is stored.
    if (form.Result().addToFavourites) m_send(WM_BROWSE_ADD_FAVOURITE, reinterpret_cast<WPARAM>(station));
    return true;
}

LRESULT RadioFrameLogic::OnAddOwnStationMessage(CRadio* station) {
    return AddOwnStation(station, true) ? 1 : 0;
}

// Takes ownership of station: it is deleted on a duplicate name or a failed store, and taken out
// of the store again when no row can be made. Duplicate names are checked only for messages,
// against the own root's direct children.
bool RadioFrameLogic::AddOwnStation(CRadio* station, bool fromMessage) {
    if (!station) return false;
    TreeNode* root = m_own.Root();
    if (fromMessage && root) {
        for (TreeNode* c = root->GetFirstChild(); c; c = c->GetNext()) {
            if (c->GetName() == station->GetName()) {
                delete station;
                m_ui.MessageBox(u"该电台已添加", u"提示", false);
                return false;
            }
        }
    }
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    if (!m_own.AddItem(station, &queue, false)) {
        delete station;
        return false;
    }
    RowHandle row = m_ownRow ? AppendNodeRow(m_tree, m_ownRow, station, false) : nullptr;
    if (!row) {
        // viewItem is cleared before the store deletes the station, since no row was made for it.
        station->viewItem = nullptr;
        m_own.DeleteItem(station, &queue);
        return false;
    }
    m_tree.SetRowImage(row, OwnStationSpeedIcon(station->Speed));
    AddToAncestorTotals(m_tree, station, station->listenerCount, nullptr);
    // The map is rewritten after every add; a message add also refreshes the count and selects the
    // station, while the dialog path refreshes the count in its caller.
    m_own.RewriteMap(queue);
    if (fromMessage) {
        UpdateStationCount();
        SelectNode(station);
    }
    return true;
}

bool RadioFrameLogic::EditCurrent() {
    if (!IsStation(m_current)) return false;
    auto* station = static_cast<CRadio*>(m_current);
    // Stations outside the own list open read-only and still count as handled.
    if (!IsOwnStation(station)) {
        RadioDlgForm form(u"电台信息", station, DuplicateNames(), true, false);
        m_ui.RunRadioDialog(form);
        return true;
    }
    // The form takes the station's own name out of the duplicates, so the name may be kept.
    RadioDlgForm form(u"修改电台", station, DuplicateNames(), false, false);
    if (m_ui.RunRadioDialog(form) != 1) return true;
    ApplyFields(*station, form.Result());
    m_own.UpdateItem(station, &SqlWriteQueue::Instance());
    if (RowHandle row = RowOf(station)) m_tree.SetRowText(row, 0, station->GetName());
    if (form.Result().addToFavourites) m_send(WM_BROWSE_ADD_FAVOURITE, reinterpret_cast<WPARAM>(station));
    return true;
}

bool RadioFrameLogic::ShowDetails() {
    if (!IsStation(m_current)) return false;
    // A read-only form runs no checks, so no duplicate list is needed.
    RadioDlgForm form(u"电台信息", static_cast<CRadio*>(m_current), {}, true, false);
    m_ui.RunRadioDialog(form);
    return true;
}

bool RadioFrameLogic::OpenProgrammePage() {
    if (!IsStation(m_current)) return false;
    OpenStationPage(m_ui, *static_cast<CRadio*>(m_current));
    return true;
}

bool RadioFrameLogic::RemoveSelected() {
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    // Stops at the first row that is not an own or recent station, that the main window refuses,
    // or whose removal fails; rows removed before then stay removed and the map is not rewritten.
    for (RowHandle row : m_tree.SelectedRows()) {
        TreeNode* node = m_tree.GetRowNode(row);
        const bool own = IsOwnStation(node);
        if (!own && !IsRecentStation(node)) return false;
        if (OnRemoving(node) == 0) return false;
        // The parent is read before removal frees the node; its total is then rebuilt from its
        // direct stations.
        TreeNode* root = node->GetParent();
        if (!RemoveNodeAndRow(m_tree, row, [&](TreeNode* n) {
                return own ? m_own.DeleteItem(n, &queue) : m_recent.RemoveEntry(n, &queue);
            })) {
            return false;
        }
        static_cast<Group*>(root)->listenerTotal = DirectStationTotal(root);
        ShowCount(m_tree, root);
    }
    m_own.RewriteMap(queue);
    return true;
}

void RadioFrameLogic::AddToRecent(TreeNode* node) {
    if (!IsStation(node) || !m_recentRow) return;
    // The recent rows are rebuilt, so a current recent entry is dropped.
    if (IsRecentStation(m_current)) m_current = nullptr;
    // Rows first: the list may drop its oldest entry, and no row may keep pointing at it.
    ClearChildRows(m_tree, m_recentRow);
    m_recent.Append(node, nullptr, nullptr);
    TreeNode* root = m_recent.Root();
    FillChildRows(m_tree, m_recentRow, root, false);
    static_cast<Group*>(root)->listenerTotal = DirectStationTotal(root);
    ShowCount(m_tree, root);
}

void RadioFrameLogic::SelectNode(TreeNode* node) { RevealAndSelect(m_tree, node); }

TreeNode* RadioFrameLogic::FindStation(std::u16string_view name, const std::vector<int>& ancestorIds) const {
    if (ancestorIds.empty()) return nullptr;
    // Looks first in the catalogue group of the first id, then by name through the catalogue and
    // own stores, skipping matches that are not stations; the recent list is not searched.
    if (Group* group = m_catalogue.FindGroup(ancestorIds.front())) {
        TreeNode* found = m_catalogue.FindText(name, group, 1);
        if (IsStation(found)) return found;
    }
    for (const DataManagement* store : {static_cast<const DataManagement*>(&m_catalogue),
                                        static_cast<const DataManagement*>(&m_own)}) {
        for (TreeNode* n = store->FindByName(name, nullptr); n; n = store->FindByName(name, NextInTree(n))) {
            if (IsStation(n)) return n;
        }
    }
    return nullptr;
}

TreeNode* RadioFrameLogic::FindNext(std::u16string_view text, int direction) {
    // The search starts from the focused row's node, or from nothing when no row has the focus.
    RowHandle focus = m_tree.FocusRow();
    TreeNode* start = focus ? m_tree.GetRowNode(focus) : nullptr;
    TreeNode* found = m_search.FindNext(text, start, direction);
    if (found) {
        SelectNode(found);
    } else {
        m_ui.MessageBox(NotFoundText(text), u"提示", false);
    }
    return found;
}

void RadioFrameLogic::ApplySpeed(CRadio* station, int speed_ms) {
    if (!station) return;
    // The speed is always stored on the station. A catalogue address match or a recent entry only
    // updates the row icon; an own station is also saved; any other station stops here.
    station->Speed = speed_ms;
    bool inCatalogue = false;
    for (TreeNode* n = m_catalogue.First(); n && !inCatalogue; n = NextInTree(n)) {
        inCatalogue = IsStation(n) && n->GetUrl() == station->radioUrl;
    }
    if (!inCatalogue) {
        if (IsOwnStation(station)) {
            m_own.UpdateItem(station, &SqlWriteQueue::Instance());
        } else if (!IsRecentStation(station)) {
            return;
        }
    }
    if (RowHandle row = RowOf(station)) {
        m_tree.SetRowImage(row, SpeedIconIndex(speed_ms, true));
        m_tree.Redraw();
    }
}

void RadioFrameLogic::ApplyListenerCounts(int groupId, const ListenerCountResults& results) {
    // A missing catalogue group is traced; the own and recent lists are updated whatever the id.
    if (Group* group = m_catalogue.FindGroup(groupId)) {
        ApplyCountsBelow(group, results, true);
    } else {
        LX_TRACE("group");
    }
    if (m_own.Root()) ApplyCountsBelow(m_own.Root(), results, false);
    if (m_recent.Root()) ApplyCountsBelow(m_recent.Root(), results, false);
}

void RadioFrameLogic::ApplyCountsBelow(TreeNode* group, const ListenerCountResults& results, bool catalogueGroup) {
    // Catalogue groups pass null as the last argument; the own and recent roots pass themselves.
    ApplyChannelCounts(m_tree, group, results, catalogueGroup ? nullptr : group);
}
