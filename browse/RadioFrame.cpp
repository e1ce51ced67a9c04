// The catalogue tab's frame: its children, the tree's notices, buttons and menus, all handed to
// RadioFrameLogic. Runs on the user-interface thread.
#include "browse/RadioFrame.h"

#include "browse/BrowseMessages.h"
#include "browse/FrameChildren.h"
#include "browse/BrowseUi.h"
#include "storage/RadioManagement.h"

// m_logic is declared after the tree and the stores it takes, so they are built before it. Its
// sender passes each message to the parent window with lParam set to this frame.
CRadioFrame::CRadioFrame(CRadioManagement& catalogue, IBrowseUi& ui)
    : m_catalogue(catalogue), m_ui(ui),
      m_logic(m_tree.Rows(), catalogue, m_own, m_recent, ui, [this](UINT msg, WPARAM wParam) {
          return SendControlMessage(GetParent(), msg, wParam, reinterpret_cast<LPARAM>(this));
      }) {
    SetName(u"RadioFrame");
    // The names bind the members to skin elements; the buttons get the ids that ProcessMessage's
    // DUI_COMMAND case looks for, the tree and picture 0.
    AdoptChildren(this, {{&m_tree, u"svrtree", 0},
                         {&m_bottom, u"BottomPic", 0},
                         {&m_add, u"AddButton", ID_BROWSE_ADD_STATION},
                         {&m_edit, u"EditButton", ID_BROWSE_EDIT},
                         {&m_find, u"FindButton", ID_BROWSE_FIND},
                         {&m_test, u"TestButton", ID_BROWSE_TEST}});
    // Editing needs a selected own station, so the button starts disabled.
    m_edit.SetEnabled(false);
    m_tree.SetTreeStyle((m_tree.GetTreeStyle() & ~0x00400218u) | 0x00022047u);
    m_tree.InsertColumn(u"电台列表", 170, true);
    m_tree.InsertColumn(u"", 50);
    m_tree.SetColumnAlign(1, 2);
    m_tree.SetPropertyHook(&CRadioFrame::SkinHook, this);
    // The Delete key removes the selected own or recent stations; the count is refreshed only when
    // RemoveSelected reports success.
    m_tree.SetDeleteHandler([this] {
        if (m_logic.RemoveSelected()) m_logic.UpdateStationCount();
    });
}

CRadioFrame::~CRadioFrame() {
    ReleaseChildren(m_children);
}

// Runs as skin properties are applied; the first call fills the tree, loading the catalogue only
// when its store is still empty. The fill sets Filled(), so later calls only restyle.
void CRadioFrame::SkinHook(CControl*, const CPropertyView& node, void* self) {
    auto* frame = static_cast<CRadioFrame*>(self);
    ApplyRadioTreeSkin(frame->m_tree, node, frame->m_images, true);
    if (!frame->m_logic.Filled()) frame->FillTree(frame->m_catalogue.First() == nullptr);
}

void CRadioFrame::FillTree(bool loadCatalogue) {
    m_logic.FillTree(loadCatalogue);
    m_logic.UpdateStationCount();
    // A refill clears the current node, so editing is disabled again.
    m_edit.SetEnabled(false);
}

void CRadioFrame::SetPlaying(const TreeNode* node) {
    m_logic.SetPlaying(node);
    // Invalidated so the rows repaint and the play image shows on the new row.
    m_tree.Invalidate();
}

void CRadioFrame::ShowMenu(RowHandle row) {
    const MenuPlan plan = m_logic.ContextMenu(row);
    if (const int id = m_ui.TrackMenu(plan, this)) m_logic.OnCommand(id);
}

// Custom-draw records are of another type, so they are handled before the cast to
// TreeNotifyRecord.
LRESULT CRadioFrame::OnTreeNotify(const NotifyRecord& record) {
    if (record.code == DUI_CUSTOMDRAW) {
        return DrawRadioTreeRow(static_cast<const TreeCustomDrawRecord&>(record), m_tree, m_images, m_logic.Playing());
    }
    const auto& r = static_cast<const TreeNotifyRecord&>(record);
    switch (record.code) {
    case treenotify::kDoubleClick:
        return m_logic.OnActivated(r.item);
    case treenotify::kSelChanged: {
        const LRESULT answer = m_logic.OnSelectionChanged(r.item);
        // The edit button follows the logic's state after each selection change.
        m_edit.SetEnabled(m_logic.EditEnabled());
        return answer;
    }
    case treenotify::kItemExpanding:
        m_logic.OnExpanding(r.item);
        return 0;
    case treenotify::kRButtonUp:
        // A right click off any row shows no menu.
        if (r.item) ShowMenu(r.item);
        return 0;
    default:
        return 0;
    }
}

bool CRadioFrame::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case DUI_NOTIFY: {
        const auto* record = reinterpret_cast<const NotifyRecord*>(lParam);
        // Only notices from this frame's own tree are handled; others go on to the base frame.
        if (!record || record->sender != &m_tree) break;
        result = OnTreeNotify(*record);
        return true;
    }
    case DUI_COMMAND: {
        const int id = static_cast<int>(LoWord(wParam));
        // The test button's command goes to the parent with wParam and lParam unchanged.
        if (id == ID_BROWSE_TEST) {
            result = SendControlMessage(GetParent(), DUI_COMMAND, wParam, lParam);
            return true;
        }
        if (id == ID_BROWSE_ADD_STATION || id == ID_BROWSE_EDIT || id == ID_BROWSE_FIND) {
            result = m_logic.OnCommand(id);
            return true;
        }
        break;
    }
    case WM_BROWSE_ITEM_REMOVING:
        result = m_logic.OnRemoving(reinterpret_cast<TreeNode*>(wParam));
        return true;
    case WM_BROWSE_FIND_NEXT:
        // wParam holds the search direction and lParam the text; a null text does nothing.
        if (lParam) m_logic.FindNext(reinterpret_cast<const char16_t*>(lParam), static_cast<int>(wParam));
        result = 0;
        return true;
    case WM_BROWSE_ADD_OWN_STATION:
        result = m_logic.OnAddOwnStationMessage(reinterpret_cast<CRadio*>(wParam));
        return true;
    default:
        break;
    }
    return CDirectUIFrame::ProcessMessage(msg, wParam, lParam, result);
}
