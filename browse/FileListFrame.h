// CFileListFrame: the local tab ("FilelistFrame"): the panel "FileSplitterPanel", the buttons
// "AddFileButtom" (317), "AddGroupButton" (318), "DelButton" (320) and the picture "BottomPic".
// The panel's messages pass through it to the main window (5024, 5026, 5029, 5033), enabling
// "DelButton" while a node is concerned. The main window adds recordings and command-line files
// through it.
// Threading: user-interface thread only.
#pragma once

#include "browse/FileListPanel.h"
#include "directui/Button.h"
#include "directui/Frame.h"
#include "directui/Picture.h"

class CFileListFrame : public CDirectUIFrame {
public:
    explicit CFileListFrame(IBrowseUi& ui);
    ~CFileListFrame() override;

    bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    CFileListPanel& Panel() { return m_panel; }
    FileListLogic& Logic() { return m_panel.Logic(); }
    void Load() { m_panel.Load(); }
    void AddFiles() { Logic().AddFiles(); }
    bool AddFolder() { return Logic().AddFolder(); }
    // Adds a recording or a command-line file (to the first group without `group`); the store
    // owns it then. When refused the file is deleted and the answer is false.
    bool AddFileNode(MyFile* file, TreeNode* group) { return Logic().AddFileNode(file, group); }
    MyFile* FindFileByPath(std::u16string_view path) const { return m_panel.Logic().FindFileByPath(path); }
    MyFile* FindFileById(int id) const { return m_panel.Logic().FindFileById(id); }
    size_t CountFiles() const { return m_panel.Logic().CountFiles(); }
    size_t GetGroups(std::vector<Group*>& out) const { return m_panel.Logic().GetGroups(out); }
    void SelectNode(TreeNode* node) { Logic().SelectNode(node); }
    void SetPlaying(const TreeNode* node) { m_panel.SetPlaying(node); }

private:
    CDirectUIButton m_addFile, m_addGroup, m_delete;
    CDirectUIPicture m_bottom;
    CFileListPanel m_panel;
};
