// The local tab's panel: two trees over the local file store, handed to FileListLogic.
// Runs on the user-interface thread.
#include "browse/FileListPanel.h"

#include <algorithm>

#include "browse/BrowseMessages.h"
#include "browse/BrowseUi.h"
#include "browse/FrameChildren.h"

// m_logic is built from references to m_groups, m_files and m_store, which are declared before it
// and so are built first. Its send function forwards each message to the current parent, with this
// panel as lParam.
CFileListPanel::CFileListPanel(IBrowseUi& ui)
    : m_ui(ui), m_logic(m_groups.Rows(), m_files.Rows(), m_store, ui, [this](UINT msg, WPARAM wParam) {
          return SendControlMessage(GetParent(), msg, wParam, reinterpret_cast<LPARAM>(this));
      }) {
    SetName(u"FileSplitterPanel");
    m_groups.SetName(u"FileGroup");
    m_files.SetName(u"FileList");
    m_groups.SetParent(this);
    m_files.SetParent(this);
    // The style bits and column widths are fixed values for the skin: the group tree's column is
    // 50 pixels wide and the file list's is 169.
    m_groups.SetTreeStyle(0x521201u);
    m_groups.InsertColumn(u"分组列表", 50, true);
    m_files.SetTreeStyle(0xB21211u);
    m_files.InsertColumn(u"文件列表", 169, true);
    m_files.SetAcceptDrop(true);
    // Both trees share one static hook and get the panel back through the void* argument.
    m_groups.SetPropertyHook(&CFileListPanel::SkinHook, this);
    m_files.SetPropertyHook(&CFileListPanel::SkinHook, this);
    SetSideBySide(true);
    // The group tree goes in the first (left) pane and the file list in the second.
    SetPanes(&m_groups, &m_files);
}

CFileListPanel::~CFileListPanel() {
    // The members are destroyed only after this body, so the children leave the panel while they
    // still exist.
    ReleaseChildren(m_children);
}

void CFileListPanel::SkinHook(CControl* control, const CPropertyView& node, void* self) {
    // `self` is the `this` passed to SetPropertyHook in the constructor. `control` can be cast to
    // CMyTree only because the hook is installed on the two trees alone.
    auto* panel = static_cast<CFileListPanel*>(self);
    ApplyRadioTreeSkin(*static_cast<CMyTree*>(control), node, panel->m_images, false);
}

void CFileListPanel::SetInitialSplit(int32_t pixels) {
    m_initialSplit = pixels;
    // If the panel already has a width, its current rect is applied again so that SetRect places
    // the bar now. Otherwise the first SetRect with a width does it.
    if (m_rect.width > 0) SetRect(m_rect);
}

void CFileListPanel::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    CDirectUISplitterPanel::SetRect(x, y, width, height);
    // The position is used once. For example, with SetInitialSplit(180), SetRect(0,0,0,0) keeps it
    // waiting; SetRect(0,0,600,400) moves the bar to 180 and sets -1, so later resizes keep the
    // user's bar.
    if (m_initialSplit >= 0 && width > 0) {
        const int32_t split = m_initialSplit;
        m_initialSplit = -1;
        SetSplitPosition(split);
    }
}

void CFileListPanel::SetPlaying(const TreeNode* node) {
    m_logic.SetPlaying(node);
    // Only the file list is repainted, since only its rows are drawn with the playing mark.
    m_files.Invalidate();
}

LRESULT CFileListPanel::OnTreeNotify(const NotifyRecord& record) {
    // Any sender other than the group tree is treated as the file list; ProcessMessage passes only
    // the two trees' records here.
    const bool fromGroups = record.sender == &m_groups;
    CMyTree& tree = fromGroups ? m_groups : m_files;
    if (record.code == DUI_CUSTOMDRAW) {
        return DrawRadioTreeRow(static_cast<const TreeCustomDrawRecord&>(record), tree, m_images, m_logic.Playing());
    }
    if (record.code == treenotify::kDrop) {
        // Drops of the trees' own rows keep the rows where they are: the store keeps its order.
        return static_cast<const TreeDragNotifyRecord&>(record).fromOutside ? 0 : 1;
    }
    const auto& r = static_cast<const TreeNotifyRecord&>(record);
    switch (record.code) {
    case treenotify::kLButtonDown:
        m_logic.OnPressed(fromGroups, r.item);
        // The whole panel is invalidated, so both trees repaint after a press changes what the
        // logic shows.
        Invalidate();
        return 0;
    case treenotify::kDoubleClick:
        return m_logic.OnActivated(fromGroups, r.item);
    case treenotify::kSelChanged:
        return m_logic.OnSelectionChanged(fromGroups, r.item);
    case treenotify::kRButtonUp:
        // A right-click off any row shows no menu. TrackMenu returning 0 (nothing chosen) runs no
        // command.
        if (r.item) {
            const MenuPlan plan = m_logic.ContextMenu(fromGroups, r.item);
            if (const int id = m_ui.TrackMenu(plan, this)) m_logic.OnCommand(id);
        }
        return 0;
    default:
        return 0;
    }
}

bool CFileListPanel::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case DUI_NOTIFY: {
        const auto* record = reinterpret_cast<const NotifyRecord*>(lParam);
        // Notices from controls other than the two trees fall through to the base splitter.
        if (!record || (record->sender != &m_groups && record->sender != &m_files)) break;
        result = OnTreeNotify(*record);
        return true;
    }
    case WM_BROWSE_DELETE_ROWS: {
        // wParam carries the rows that CMyTree gathered, and lParam carries the sending tree.
        // Answering 0 tells CMyTree not to delete those rows itself; they go to
        // m_logic.RemoveByKey instead.
        const auto* rows = reinterpret_cast<const std::vector<RowHandle>*>(wParam);
        const bool fromGroups = reinterpret_cast<CControl*>(lParam) == &m_groups;
        if (rows && (fromGroups || reinterpret_cast<CControl*>(lParam) == &m_files)) {
            m_logic.RemoveByKey(fromGroups, *rows);
        }
        result = 0;
        return true;
    }
    case WM_BROWSE_FIND_NEXT:
        // wParam is passed on as an int and lParam as the search text; a null text does nothing.
        if (lParam) m_logic.FindNext(reinterpret_cast<const char16_t*>(lParam), static_cast<int>(wParam));
        result = 0;
        return true;
    case DUI_COMMAND: {
        // The ids handled here are the menu range from ID_MENU_PLAY to ID_MENU_LOCATE, any id
        // strictly above ID_MENU_GROUP_BASE, and three browse buttons. Every other id goes to the
        // base splitter.
        const int id = static_cast<int>(LoWord(wParam));
        const bool ours = (id >= ID_MENU_PLAY && id <= ID_MENU_LOCATE) || id > ID_MENU_GROUP_BASE ||
                          id == ID_BROWSE_ADD_FILES_BUTTON || id == ID_BROWSE_ADD_GROUP || id == ID_BROWSE_DELETE;
        if (!ours) break;
        result = m_logic.OnCommand(id);
        return true;
    }
    case DUI_MOUSEMOVE:
    case DUI_LBUTTONUP: {
        // A dragged split bar stops 20 pixels short of either edge, so neither list vanishes.
        const int32_t before = GetSplitPosition();
        const bool handled = CDirectUISplitterPanel::ProcessMessage(msg, wParam, lParam, result);
        const int32_t length = m_rect.width;
        const int32_t pos = GetSplitPosition();
        // The panes sit side by side, so the width is the drag axis. std::clamp needs kMinPane <=
        // length - kMinPane, which length > 40 ensures. For example, at width 300 a drag to 5 is
        // set to 20 and a drag to 295 is set to 280.
        if (pos != before && !IsCollapsed() && length > 40) {
            const int32_t clamped = std::clamp(pos, kMinPane, length - kMinPane);
            if (clamped != pos) SetSplitPosition(clamped);
        }
        return handled;
    }
    default:
        break;
    }
    // Messages not taken above, or dropped out of the switch, get the splitter's own handling.
    return CDirectUISplitterPanel::ProcessMessage(msg, wParam, lParam, result);
}
