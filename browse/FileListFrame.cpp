// The local tab's frame: buttons and the panel's messages on their way to the main window.
// Runs on the user-interface thread.
#include "browse/FileListFrame.h"

#include "browse/BrowseMessages.h"
#include "browse/FrameChildren.h"

// The third value of each entry is the command id the child is given. The three buttons get the
// ids that ProcessMessage routes to Logic().OnCommand, and the panel and picture get 0.
CFileListFrame::CFileListFrame(IBrowseUi& ui) : m_panel(ui) {
    SetName(u"FilelistFrame");
    AdoptChildren(this, {{&m_panel, u"FileSplitterPanel", 0},
                         {&m_bottom, u"BottomPic", 0},
                         {&m_addFile, u"AddFileButtom", ID_BROWSE_ADD_FILES_BUTTON},
                         {&m_addGroup, u"AddGroupButton", ID_BROWSE_ADD_GROUP},
                         {&m_delete, u"DelButton", ID_BROWSE_DELETE}});
    m_panel.SetInitialSplit(70);
}

CFileListFrame::~CFileListFrame() {
    ReleaseChildren(m_children);
}

bool CFileListFrame::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_BROWSE_PLAY:
    case WM_BROWSE_SHOW_SEARCH:
    case WM_BROWSE_ITEM_REMOVING:
    case WM_BROWSE_SELECTED:
        // A search request is forwarded even when it carries no node, and it enables the delete
        // button as well. For the other three messages, a null node disables the button and
        // answers 0 without the parent hearing of it.
        if (wParam || msg == WM_BROWSE_SHOW_SEARCH) {
            m_delete.SetEnabled(true);
            // lParam is replaced by this frame, and the parent's answer becomes the result.
            result = SendControlMessage(GetParent(), msg, wParam, reinterpret_cast<LPARAM>(this));
        } else {
            m_delete.SetEnabled(false);
            result = 0;
        }
        return true;
    case WM_BROWSE_FIND_NEXT:
        // Find-next goes down to the panel rather than up to the parent.
        result = SendControlMessage(&m_panel, msg, wParam, lParam);
        return true;
    case DUI_COMMAND: {
        const int id = static_cast<int>(LoWord(wParam));
        // Only these three ids are handled here; every other command falls through to the base
        // frame.
        if (id == ID_BROWSE_ADD_FILES_BUTTON || id == ID_BROWSE_ADD_GROUP || id == ID_BROWSE_DELETE) {
            result = Logic().OnCommand(id);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CDirectUIFrame::ProcessMessage(msg, wParam, lParam, result);
}
