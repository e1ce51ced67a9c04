// CFileListPanel: the local tab's splitter panel ("FileSplitterPanel") with the group tree
// ("FileGroup") in its first pane and the file list of one group ("FileList") in its second. It
// owns the local file store and feeds both trees' notices to FileListLogic; its messages to the
// main window go through its parent frame.
// Threading: user-interface thread only.
#pragma once

#include "browse/FileListLogic.h"
#include "browse/MyTree.h"
#include "browse/RadioTreeSkin.h"
#include "directui/SplitterPanel.h"
#include "storage/FileDataManagement.h"

class CFileListPanel : public CDirectUISplitterPanel {
public:
    explicit CFileListPanel(IBrowseUi& ui);
    ~CFileListPanel() override;

    // Loads the store and shows the first group.
    void Load() { m_logic.Load(); }
    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // The first time the panel gets a width, the split bar goes to the initial position.
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    using CDirectUISplitterPanel::SetRect;
    // Where the split bar starts (pixels from the left), applied once the panel has a size.
    void SetInitialSplit(int32_t pixels);

    FileListLogic& Logic() { return m_logic; }
    const FileListLogic& Logic() const { return m_logic; }
    CMyTree& GroupTree() { return m_groups; }
    CMyTree& FileList() { return m_files; }
    // Files dropped from the file manager onto `target` of the file list (null: none).
    void DropFiles(const std::vector<std::u16string>& paths, RowHandle target) { m_logic.DropFiles(paths, target); }
    void SetPlaying(const TreeNode* node);

    // The smallest width a pane keeps while the split bar is dragged.
    static constexpr int32_t kMinPane = 20;

private:
    static void SkinHook(CControl* control, const CPropertyView& node, void* self);
    LRESULT OnTreeNotify(const NotifyRecord& record);

    IBrowseUi& m_ui;
    RadioTreeImages m_images;
    CFileDataManagement m_store;
    CMyTree m_groups, m_files;
    FileListLogic m_logic;
    int32_t m_initialSplit = -1;  // pixels; -1 once applied
};
