// What the local tab's panel does, apart from its controls: the group tree and the file list of
// one group over the local file store; adding files (chooser, whole folders scanned off the UI
// thread, drops from the file manager), removing, deleting to the trash, renaming (files on disk
// too), moving between groups, showing in the file manager, play and find. CFileListPanel owns
// one and feeds it the two trees' notifications.
// Threading: user-interface thread only (the folder scan's worker never touches it).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browse/FolderScanJob.h"
#include "browse/MenuPlan.h"
#include "browse/RowTree.h"
#include "platform/Message.h"

class CFileDataManagement;
class Group;
class IBrowseUi;
class MyFile;
class TreeNode;

class FileListLogic {
public:
    using Sender = std::function<LRESULT(UINT msg, WPARAM wParam)>;

    FileListLogic(RowTree& groups, RowTree& files, CFileDataManagement& store, IBrowseUi& ui, Sender send);

    // Loads the store, shows one row per group and the first group's files.
    void Load();

    // Notices of either tree (`fromGroups` tells which); answers for the tree.
    LRESULT OnPressed(bool fromGroups, RowHandle row);
    LRESULT OnActivated(bool fromGroups, RowHandle row);
    LRESULT OnSelectionChanged(bool fromGroups, RowHandle row);
    // The menu for a right click on a row; the row's node becomes the current node.
    MenuPlan ContextMenu(bool fromGroups, RowHandle row);
    LRESULT OnCommand(int id);
    // The Delete key in a tree: the rows it had selected.
    LRESULT RemoveByKey(bool fromGroups, const std::vector<RowHandle>& rows);
    // Names dropped from the file manager onto `targetRow` of the file list (null: none): audio
    // files go before that row (or to the end); folders are scanned for audio files off the UI
    // thread and appended.
    void DropFiles(const std::vector<std::u16string>& paths, RowHandle targetRow);

    bool AddGroup();
    void AddFiles();
    // Asks for a folder and scans it off the UI thread; the files join the target group when the
    // scan ends. False when nothing was started.
    bool AddFolder();
    // Starts scanning `folders` for the group with `groupId`; false while another scan runs.
    bool StartScan(std::vector<std::u16string> folders, int groupId);
    void CancelFolderScan() { m_scan.Cancel(); }
    bool Scanning() const { return m_scan.Running(); }
    // Adds the paths not listed yet to the group (the first group when it is gone); selects
    // the first path's node. Returns how many were added.
    size_t AddPaths(const std::vector<std::u16string>& paths, int groupId);

    bool RemoveSelected();
    bool DeleteFilesFromDisk();
    bool Rename();
    bool MoveToGroup(int commandId);
    bool LocateInFileManager();
    TreeNode* FindNext(std::u16string_view text, int direction);

    // For the main window: recordings and command-line files.
    bool AddFileNode(MyFile* file, TreeNode* group);
    MyFile* FindFileByPath(std::u16string_view path) const;
    MyFile* FindFileById(int id) const;
    size_t CountFiles() const;
    size_t GetGroups(std::vector<Group*>& out) const;
    void SelectNode(TreeNode* node);
    void RefreshFileList();
    void ShowGroupFiles(RowHandle groupRow);

    TreeNode* Current() const { return m_current; }
    void SetPlaying(const TreeNode* node) { m_playing = node; }
    const TreeNode* Playing() const { return m_playing; }
    // The group the file list shows, or null.
    TreeNode* ShownGroup() const;

private:
    TreeNode* FirstGroup() const;
    // True when the file list shows exactly `group`'s files (same count, same first file).
    bool Showing(const TreeNode* group) const;
    TreeNode* TargetGroup();
    bool RemoveGroups(const std::vector<RowHandle>& rows);
    bool RemoveFiles(const std::vector<RowHandle>& rows);
    bool PlayFile(TreeNode* node);
    MyFile* NewFile(std::u16string_view path) const;

    RowTree& m_groups;
    RowTree& m_files;
    CFileDataManagement& m_store;
    IBrowseUi& m_ui;
    Sender m_send;
    TreeNode* m_current = nullptr;
    const TreeNode* m_playing = nullptr;
    FolderScanJob m_scan;
};
