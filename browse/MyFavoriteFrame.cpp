// The favourites tab's frame: its children, the tree's notices, buttons and menu, handed to
// FavoriteFrameLogic. Runs on the user-interface thread.
#include "browse/MyFavoriteFrame.h"

#include "browse/BrowseMessages.h"
#include "browse/FrameChildren.h"
#include "browse/BrowseUi.h"
#include "storage/Radio.h"

// m_logic gets the tree's rows and the favourites store, plus a send function that reaches the
// parent at each call with this frame as lParam.
CMyFavoriteFrame::CMyFavoriteFrame(IBrowseUi& ui)
    : m_ui(ui), m_logic(m_tree.Rows(), m_store, ui, [this](UINT msg, WPARAM wParam) {
          return SendControlMessage(GetParent(), msg, wParam, reinterpret_cast<LPARAM>(this));
      }) {
    SetName(u"FavoriteFrame");
    AdoptChildren(this, {{&m_tree, u"favtree", 0},
                         {&m_bottom, u"BottomPic", 0},
                         {&m_alter, u"AlterButton", ID_BROWSE_EDIT},
                         {&m_delete, u"DeleteButton", ID_BROWSE_DELETE},
                         {&m_search, u"SearchButton", ID_BROWSE_FIND}});
    // The edit and delete buttons start disabled and are enabled only through UpdateButtons, once
    // the logic reports a selection it accepts.
    m_alter.SetEnabled(false);
    m_delete.SetEnabled(false);
    // The tree style clears one fixed set of bits and sets another. The two columns are 170 and 50
    // pixels wide, and the second gets alignment 2.
    m_tree.SetTreeStyle((m_tree.GetTreeStyle() & ~0x00400008u) | 0x00822251u);
    m_tree.InsertColumn(u"共有个电台", 170, true);
    m_tree.InsertColumn(u"", 50);
    m_tree.SetColumnAlign(1, 2);
    m_tree.SetPropertyHook(&CMyFavoriteFrame::SkinHook, this);
    // The Delete key runs the same delete command as the button, then refreshes the buttons
    // because the selection has changed.
    m_tree.SetDeleteHandler([this] {
        m_logic.OnCommand(ID_BROWSE_DELETE);
        UpdateButtons();
    });
}

CMyFavoriteFrame::~CMyFavoriteFrame() {
    ReleaseChildren(m_children);
}

void CMyFavoriteFrame::SkinHook(CControl*, const CPropertyView& node, void* self) {
    // The hook is installed on m_tree alone, so the frame skins its own tree and ignores the
    // control argument.
    auto* frame = static_cast<CMyFavoriteFrame*>(self);
    ApplyRadioTreeSkin(frame->m_tree, node, frame->m_images, true);
}

void CMyFavoriteFrame::Fill(int& isLoad, std::u16string_view programFile) {
    m_logic.Fill(isLoad, programFile);
    // After filling, the buttons follow whatever selection the logic now has.
    UpdateButtons();
}

void CMyFavoriteFrame::SetPlaying(const TreeNode* node) {
    m_logic.SetPlaying(node);
    // Repainting the tree redraws the playing mark, which is read from m_logic.Playing() during
    // custom draw.
    m_tree.Invalidate();
}

void CMyFavoriteFrame::UpdateButtons() {
    m_alter.SetEnabled(m_logic.ButtonsEnabled());
    m_delete.SetEnabled(m_logic.ButtonsEnabled());
}

LRESULT CMyFavoriteFrame::OnTreeNotify(const NotifyRecord& record) {
    if (record.code == DUI_CUSTOMDRAW) {
        return DrawRadioTreeRow(static_cast<const TreeCustomDrawRecord&>(record), m_tree, m_images, m_logic.Playing());
    }
    if (record.code == treenotify::kDrop) {
        // A drop from outside goes to OnOutsideDrop. An internal drop copies the dragged rows
        // (none when items is null) and passes them with the target to OnInternalDrop.
        const auto& d = static_cast<const TreeDragNotifyRecord&>(record);
        if (d.fromOutside) return m_logic.OnOutsideDrop();
        std::vector<RowHandle> rows;
        if (d.items) rows.assign(d.items->begin(), d.items->end());
        return m_logic.OnInternalDrop(rows, d.target);
    }
    const auto& r = static_cast<const TreeNotifyRecord&>(record);
    switch (record.code) {
    case treenotify::kDoubleClick:
        return m_logic.OnActivated(r.item);
    case treenotify::kSelChanged: {
        const LRESULT answer = m_logic.OnSelectionChanged(r.item);
        // Buttons are refreshed after each notice or command that can change the selection, and
        // the logic's answer is returned unchanged.
        UpdateButtons();
        return answer;
    }
    case treenotify::kRButtonUp: {
        const MenuPlan plan = m_logic.ContextMenu(r.item);
        // A 0 from TrackMenu means no item was chosen, so no command runs.
        if (const int id = m_ui.TrackMenu(plan, this)) m_logic.OnCommand(id);
        UpdateButtons();
        return 0;
    }
    default:
        return 0;
    }
}

bool CMyFavoriteFrame::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case DUI_NOTIFY: {
        const auto* record = reinterpret_cast<const NotifyRecord*>(lParam);
        // Only records from m_tree are handled here; all others go to the base frame.
        if (!record || record->sender != &m_tree) break;
        result = OnTreeNotify(*record);
        return true;
    }
    case DUI_COMMAND: {
        const int id = static_cast<int>(LoWord(wParam));
        // Only the three buttons' ids are taken; other commands go to the base frame.
        if (id == ID_BROWSE_EDIT || id == ID_BROWSE_DELETE || id == ID_BROWSE_FIND) {
            result = m_logic.OnCommand(id);
            UpdateButtons();
            return true;
        }
        break;
    }
    case WM_BROWSE_ITEM_REMOVING:
        // wParam carries the node that is being removed, and the logic's answer is returned as it
        // is.
        result = m_logic.OnRemoving(reinterpret_cast<TreeNode*>(wParam));
        return true;
    case WM_BROWSE_ADD_FAVOURITE: {
        // The station comes in wParam when the catalogue's message is passed on as it was sent,
        // else in lParam.
        const auto* station = reinterpret_cast<const TreeNode*>(wParam ? static_cast<LPARAM>(wParam) : lParam);
        // Null or non-station nodes are ignored; only TYPE_RADIO nodes are cast to CRadio.
        if (station && station->GetType() == TYPE_RADIO) m_logic.AddFavourite(static_cast<const CRadio*>(station));
        result = 0;
        return true;
    }
    case WM_BROWSE_FIND_NEXT:
        if (lParam) m_logic.FindNext(reinterpret_cast<const char16_t*>(lParam), static_cast<int>(wParam));
        result = 0;
        return true;
    default:
        break;
    }
    return CDirectUIFrame::ProcessMessage(msg, wParam, lParam, result);
}
