// The local tab's behaviour over the local file store and its two trees' rows: groups, the
// shown group's files, adding (chooser, folder scans on a worker, drops), removing, trash,
// renaming, moving, find. Runs on the user-interface thread; the folder scan's results arrive
// here as a posted message through FolderScanJob.
#include "browse/FileListLogic.h"

#include <filesystem>
#include <unordered_map>

#include "browse/BrowseMessages.h"
#include "browse/BrowseUi.h"
#include "browse/CatalogueSearch.h"
#include "browse/InputDlgForm.h"
#include "browse/RadioTreeRows.h"
#include "platform/Text.h"
#include "platform/Trace.h"
#include "storage/CppSQLite3Exception.h"
#include "storage/FileDataManagement.h"
#include "storage/Group.h"
#include "storage/MyFile.h"
#include "storage/SqlWriteQueue.h"

namespace {

// Both tests are false for null, so callers can pass an unchecked GetRowNode result straight in.
bool IsFile(const TreeNode* node) { return node && node->GetType() == TYPE_FILE; }
bool IsGroup(const TreeNode* node) { return node && node->GetType() == TYPE_GROUP; }

// The error_code overload turns failures such as a denied folder into false instead of an
// exception.
bool Exists(std::u16string_view path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(Utf16ToUtf8(path)), ec);
}

bool IsFolder(std::u16string_view path) {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(Utf16ToUtf8(path)), ec);
}

// Example: for "D:\\a.b\\song.mp3" only the part after the last slash, "song.mp3", is searched, so
// the dot in the folder is ignored. The text after the last dot, "mp3", must equal an entry of the
// scan's list exactly. A name without a dot, such as "README", is rejected.
bool HasAudioExtension(std::u16string_view path) {
    const size_t slash = path.find_last_of(u"/\\");
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    const auto& list = FolderScanJob::AudioExtensions();
    return std::find(list.begin(), list.end(), name.substr(dot + 1)) != list.end();
}

}  // namespace

FileListLogic::FileListLogic(RowTree& groups, RowTree& files, CFileDataManagement& store, IBrowseUi& ui, Sender send)
    : m_groups(groups), m_files(files), m_store(store), m_ui(ui), m_send(std::move(send)) {}

TreeNode* FileListLogic::FirstGroup() const { return m_store.First(); }

// Both trees and m_current are cleared before the store reloads. A load failure is only traced,
// and whatever the store then holds is still shown.
void FileListLogic::Load() {
    ClearAllRows(m_files);
    ClearAllRows(m_groups);
    m_current = nullptr;
    try {
        m_store.Load();
    } catch (const CppSQLite3Exception& e) {
        LX_TRACE(std::string("local file lists not loaded: ") + e.what());
    }
    // Groups are the top-level nodes linked by GetNext. BindRow ties each row to its node, which
    // RowOf and GetRowNode depend on. A row the tree fails to append is skipped.
    for (TreeNode* g = m_store.First(); g; g = g->GetNext()) {
        if (RowHandle row = m_groups.AppendRow(nullptr, g->GetName())) BindRow(m_groups, row, g);
    }
    // Selecting the first group shows its files. With an empty store, SelectNode gets null and
    // does nothing.
    SelectNode(FirstGroup());
}

// A null row means the first group. The file rows are rebuilt from scratch in the group's child
// order.
void FileListLogic::ShowGroupFiles(RowHandle groupRow) {
    TreeNode* group = groupRow ? m_groups.GetRowNode(groupRow) : FirstGroup();
    if (!IsGroup(group)) return;
    ClearAllRows(m_files);
    for (TreeNode* f = group->GetFirstChild(); f; f = f->GetNext()) {
        if (RowHandle row = m_files.AppendRow(nullptr, f->GetName())) BindRow(m_files, row, f);
    }
}

// The answer is derived from the first file row's parent. When the list is empty (an empty group),
// it falls back to the focused group row, then to the first group.
TreeNode* FileListLogic::ShownGroup() const {
    const std::vector<RowHandle> rows = m_files.ChildRows(nullptr);
    if (!rows.empty()) {
        if (TreeNode* f = m_files.GetRowNode(rows.front())) return f->GetParent();
    }
    if (RowHandle focus = m_groups.FocusRow()) {
        if (TreeNode* g = m_groups.GetRowNode(focus)) return g;
    }
    return FirstGroup();
}

void FileListLogic::RefreshFileList() {
    TreeNode* group = ShownGroup();
    if (IsGroup(group)) ShowGroupFiles(RowOf(group));
}

// Example: a group with 3 files counts as shown when the list has 3 rows and the first is bound to
// the group's first child; later rows are not compared. For an empty group with an empty list,
// ShownGroup decides.
bool FileListLogic::Showing(const TreeNode* group) const {
    size_t files = 0;
    for (const TreeNode* f = group->GetFirstChild(); f; f = f->GetNext()) ++files;
    const std::vector<RowHandle> rows = m_files.ChildRows(nullptr);
    if (rows.size() != files) return false;
    return files == 0 ? ShownGroup() == group : m_files.GetRowNode(rows.front()) == group->GetFirstChild();
}

void FileListLogic::SelectNode(TreeNode* node) {
    // Selecting the group row may already have shown its files (the tree reports the change).
    if (IsGroup(node)) {
        m_groups.SelectOnly(RowOf(node));
        m_groups.EnsureVisible(RowOf(node));
        m_current = node;
        if (!Showing(node)) ShowGroupFiles(RowOf(node));
    } else if (IsFile(node)) {
        // The file's group is selected and its rows rebuilt before the file row is selected.
        // Rebuilding clears the file list, so the file's row is looked up with RowOf only
        // afterwards.
        TreeNode* group = node->GetParent();
        m_groups.SelectOnly(RowOf(group));
        m_groups.EnsureVisible(RowOf(group));
        if (!Showing(group)) ShowGroupFiles(RowOf(group));
        m_current = node;
        m_files.SelectOnly(RowOf(node));
        m_files.EnsureVisible(RowOf(node));
    }
}

bool FileListLogic::PlayFile(TreeNode* node) {
    if (!IsFile(node)) return false;
    // A file missing on disk gets a message, and the main window is never asked to play it.
    if (!Exists(node->GetUrl())) {
        m_ui.MessageBox(u"找不到文件“" + node->GetUrl() + u"”，它可能已被移动、改名或删除。", u"提示", false);
        return false;
    }
    m_send(WM_BROWSE_PLAY, reinterpret_cast<WPARAM>(node));
    return true;
}

LRESULT FileListLogic::OnPressed(bool fromGroups, RowHandle row) {
    (void)fromGroups;
    if (!row) return 0;
    TreeNode* node = (fromGroups ? m_groups : m_files).GetRowNode(row);
    if (!node) return 0;
    m_current = node;
    // Pressing a group shows its files. Pressing a file only announces it to the main window.
    if (IsGroup(node)) {
        ShowGroupFiles(row);
    } else {
        m_send(WM_BROWSE_SELECTED, reinterpret_cast<WPARAM>(node));
    }
    return 0;
}

LRESULT FileListLogic::OnActivated(bool fromGroups, RowHandle row) {
    // Only activating a row of the file list plays anything; a group row does nothing.
    if (fromGroups || !row) return 0;
    TreeNode* node = m_files.GetRowNode(row);
    if (!IsFile(node)) return 0;
    m_current = node;
    PlayFile(node);
    return 0;
}

LRESULT FileListLogic::OnSelectionChanged(bool fromGroups, RowHandle row) {
    if (row) {
        TreeNode* node = (fromGroups ? m_groups : m_files).GetRowNode(row);
        if (!node) return 0;
        m_current = node;
        if (fromGroups && IsGroup(node) && ShownGroup() != node) ShowGroupFiles(row);
        m_send(WM_BROWSE_SELECTED, reinterpret_cast<WPARAM>(node));
    } else if (m_groups.SelectedRows().empty() && m_files.SelectedRows().empty()) {
        m_send(WM_BROWSE_SELECTED, 0);
    }
    return 0;
}

// Example with one file selected and right-clicked: every item is enabled. With several files
// selected, play, both adds, find and rename are disabled. For the first group, remove and rename
// are disabled.
MenuPlan FileListLogic::ContextMenu(bool fromGroups, RowHandle row) {
    TreeNode* node = row ? (fromGroups ? m_groups : m_files).GetRowNode(row) : nullptr;
    if (node) m_current = node;
    const bool file = IsFile(node);
    const bool group = IsGroup(node);
    const bool first = node && node == FirstGroup();
    const bool several = m_files.SelectedRows().size() > 1;
    MenuPlan plan{u"FileListMenu", {}};
    std::vector<MenuPlanItem> targets;
    // Each group gets a submenu entry whose id is ID_MENU_GROUP_BASE plus the group's id;
    // OnCommand's default branch and MoveToGroup subtract it again.
    for (TreeNode* g = m_store.First(); g; g = g->GetNext()) {
        targets.push_back({ID_MENU_GROUP_BASE + g->id, g->GetName(), true, {}});
    }
    const bool single = file && !several;
    plan.items = {
        {ID_MENU_PLAY, u"播放", single, {}},
        {ID_MENU_ADD_FILES, u"添加文件", !several || group, {}},
        {ID_MENU_ADD_FOLDER, u"添加文件夹", !several || group, {}},
        {ID_MENU_REMOVE, u"移出列表", file || (group && !first), {}},
        {ID_MENU_DELETE_FILES, u"彻底删除文件", file, {}},
        {ID_MENU_MOVE_TO, u"转移到其他列表", file, std::move(targets)},
        {ID_MENU_FIND, u"查找", !several || group, {}},
        {ID_MENU_RENAME, u"重命名", single || (group && !first), {}},
        {ID_MENU_LOCATE, u"浏览文件", file, {}},
    };
    // A right click on a file also announces it as selected, like a press.
    if (file) m_send(WM_BROWSE_SELECTED, reinterpret_cast<WPARAM>(node));
    return plan;
}

LRESULT FileListLogic::OnCommand(int id) {
    switch (id) {
    case ID_MENU_PLAY:
        PlayFile(m_current);
        return 0;
    case ID_MENU_REMOVE:
    case ID_BROWSE_DELETE:
        RemoveSelected();
        return 0;
    case ID_MENU_FIND:
        m_send(WM_BROWSE_SHOW_SEARCH, 0);
        return 0;
    case ID_MENU_ADD_FILES:
    case ID_BROWSE_ADD_FILES_BUTTON:
        AddFiles();
        return 0;
    case ID_MENU_ADD_FOLDER:
        AddFolder();
        return 0;
    case ID_BROWSE_ADD_GROUP:
        AddGroup();
        return 0;
    case ID_MENU_DELETE_FILES:
        if (m_current) DeleteFilesFromDisk();
        return 0;
    case ID_MENU_RENAME:
        if (m_current) Rename();
        return 0;
    case ID_MENU_LOCATE:
        LocateInFileManager();
        return 0;
    default:
        // Any other id above ID_MENU_GROUP_BASE is one of the move-to-group entries, and a current
        // node is needed for it.
        if (id > ID_MENU_GROUP_BASE && m_current) MoveToGroup(id);
        return 0;
    }
}

// With no current node, the first group is chosen and also becomes the current node. For a file,
// its parent is the target.
TreeNode* FileListLogic::TargetGroup() {
    if (!m_current) m_current = FirstGroup();
    if (!m_current) return nullptr;
    return IsGroup(m_current) ? m_current : m_current->GetParent();
}

MyFile* FileListLogic::NewFile(std::u16string_view path) const { return new MyFile(path, 0, 0); }

bool FileListLogic::AddGroup() {
    std::u16string name;
    // Only a dialog answer of 1 goes on, and a nonzero Check rejects the name.
    if (m_ui.RunInputDialog(InputDlgForm::kAddGroupTitle, u"名称:", name) != 1) return false;
    if (InputDlgForm::Check(InputDlgForm::kAddGroupTitle, name)) return false;
    auto* group = new Group(name, 0);
    // On success the store keeps the group. On failure it is deleted here, and no row is added.
    if (!m_store.AddNode(group, nullptr, nullptr, true, &SqlWriteQueue::Instance())) {
        delete group;
        return false;
    }
    if (RowHandle row = m_groups.AppendRow(nullptr, group->GetName())) BindRow(m_groups, row, group);
    return true;
}

void FileListLogic::AddFiles() {
    TreeNode* group = TargetGroup();
    if (!group) return;
    const std::vector<std::u16string> paths = m_ui.ChooseFiles({
        {u"所有音频文件", u"*.mp3;*.wav;*.wma;*.flac;*.ogg;*.opus;*.m4a;*.aac"},
        {u"MP3音乐文件(*.mp3)", u"*.mp3"},
        {u"Wav音乐文件(*.wav)", u"*.wav"},
        {u"Windows Media 音乐文件(*.wma)", u"*.wma"},
        {u"FLAC音乐文件(*.flac)", u"*.flac"},
        {u"Ogg/Opus音乐文件(*.ogg;*.opus)", u"*.ogg;*.opus"},
        {u"AAC音乐文件(*.m4a;*.aac)", u"*.m4a;*.aac"},
    });
    // A cancelled chooser returns no paths and adds nothing. AddPaths skips paths already listed
    // in any group.
    if (!paths.empty()) AddPaths(paths, group->id);
}

bool FileListLogic::AddFolder() {
    TreeNode* group = TargetGroup();
    if (!group) return false;
    const std::optional<std::u16string> folder = m_ui.ChooseFolder(u"请选择文件夹");
    // A cancelled or empty folder choice starts no scan.
    if (!folder || folder->empty()) return false;
    return StartScan({*folder}, group->id);
}

bool FileListLogic::StartScan(std::vector<std::u16string> folders, int groupId) {
    if (m_scan.Running()) {
        m_ui.MessageBox(u"正在添加文件夹，请稍候再试", u"提示", false);
        return false;
    }
    // The finishing callback captures the group's id, not its node, so AddPaths looks the group up
    // again and falls back to the first group if it was removed during the scan. A cancelled scan
    // adds nothing.
    const bool started = m_scan.Start(
        std::move(folders), FolderScanJob::AudioExtensions(), [this](size_t found) { m_ui.ShowScanProgress(found); },
        [this, groupId](FolderScanJob::Result result) {
            m_ui.HideScanProgress();
            if (result.cancelled) return;
            if (result.paths.empty()) {
                m_ui.MessageBox(u"没有找到可播放的音频文件", u"提示", false);
                return;
            }
            AddPaths(result.paths, groupId);
        });
    // The progress is shown only when a scan really started.
    if (started) m_ui.ShowScanProgress(0);
    return started;
}

size_t FileListLogic::AddPaths(const std::vector<std::u16string>& paths, int groupId) {
    TreeNode* group = m_store.FindGroupById(groupId);
    if (!group) group = FirstGroup();
    if (!group) return 0;
    // The map covers the files of every group, so a path listed anywhere is not added again. Its
    // existing node, possibly in another group, can become the one selected. Example: paths [a, b,
    // a] with a already listed: first is a's node, b is added, the second a is skipped, and the
    // result is 1.
    std::unordered_map<std::u16string, TreeNode*> listed;
    for (TreeNode* n = m_store.First(); n; n = NextInTree(n)) {
        if (IsFile(n)) listed.emplace(n->GetUrl(), n);
    }
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    TreeNode* first = nullptr;
    size_t added = 0;
    for (const std::u16string& path : paths) {
        if (auto it = listed.find(path); it != listed.end()) {
            if (!first) first = it->second;
            continue;
        }
        MyFile* file = NewFile(path);
        // A path the store refuses is deleted and skipped, and the rest are still tried.
        if (!m_store.AddNode(file, group, nullptr, true, &queue)) {
            delete file;
            continue;
        }
        listed.emplace(path, file);
        if (!first) first = file;
        ++added;
    }
    // The group's map is rewritten once after all adds, then its rows are rebuilt and the first
    // path's node is selected.
    m_store.RewriteGroupMap(group);
    ShowGroupFiles(RowOf(group));
    if (first) SelectNode(first);
    return added;
}

void FileListLogic::DropFiles(const std::vector<std::u16string>& paths, RowHandle targetRow) {
    // The target group is the current node, or else the focused group row; a file stands for its
    // parent.
    TreeNode* group = m_current;
    if (!group) {
        RowHandle focus = m_groups.FocusRow();
        group = focus ? m_groups.GetRowNode(focus) : nullptr;
    }
    if (IsFile(group)) group = group->GetParent();
    if (!IsGroup(group)) return;
    std::vector<std::u16string> files, folders;
    // Empty names are ignored, and so are names that are neither a folder nor an audio file.
    for (const std::u16string& p : paths) {
        if (p.empty()) continue;
        if (IsFolder(p)) {
            folders.push_back(p);
        } else if (HasAudioExtension(p)) {
            files.push_back(p);
        }
    }
    TreeNode* target = targetRow ? m_files.GetRowNode(targetRow) : nullptr;
    // A target row outside the group is ignored, and the files are appended.
    if (target && target->GetParent() != group) target = nullptr;
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    TreeNode* remembered = nullptr;
    // Before a target the names are walked from the last, each going before the one placed
    // last, so that they keep the order they were dropped in; without one they are appended.
    const bool backwards = target != nullptr;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::u16string& path = files[backwards ? files.size() - 1 - i : i];
        if (MyFile* found = FindFileByPath(path)) {
            if (!remembered) remembered = found;
            continue;
        }
        MyFile* file = NewFile(path);
        bool ok;
        // Example: dropping [x, y] before T, whose predecessor is P. y is placed after P and
        // becomes the target. Then x is placed after y's predecessor P, giving P x y T. When T has
        // no predecessor, InsertFirst is used.
        if (target) {
            TreeNode* before = target->GetPrev();
            ok = before ? m_store.AddNode(file, group, before, true, &queue) : m_store.InsertFirst(file, group);
        } else {
            ok = m_store.AddNode(file, group, nullptr, true, &queue);
        }
        // The first refusal from the store deletes that file and stops the rest of the drop,
        // unlike AddPaths, which goes on.
        if (!ok) {
            delete file;
            break;
        }
        if (target) target = file;
        if (!remembered) remembered = file;
    }
    m_store.RewriteGroupMap(group);
    RefreshFileList();
    // A null remembered node, when nothing was added or found, selects nothing. The folders are
    // then scanned into the same group.
    SelectNode(remembered);
    if (!folders.empty()) StartScan(std::move(folders), group->id);
}

bool FileListLogic::RemoveSelected() {
    // The first group is never removed. A current group removes the selected group rows; anything
    // else removes the selected file rows.
    if (!m_current || m_current == FirstGroup()) return false;
    if (IsGroup(m_current)) return RemoveGroups(m_groups.SelectedRows());
    return RemoveFiles(m_files.SelectedRows());
}

LRESULT FileListLogic::RemoveByKey(bool fromGroups, const std::vector<RowHandle>& rows) {
    if (rows.empty()) return 0;
    if (fromGroups) {
        RemoveGroups(rows);
    } else {
        RemoveFiles(rows);
    }
    return 0;
}

bool FileListLogic::RemoveGroups(const std::vector<RowHandle>& rows) {
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    bool ok = true;
    for (RowHandle row : rows) {
        TreeNode* node = m_groups.GetRowNode(row);
        if (!node || node == FirstGroup()) {
            ok = false;
            break;
        }
        m_current = node;
        // An answer of 0 from the main window refuses the removal and stops the loop. Groups
        // removed before it stay removed.
        if (m_send(WM_BROWSE_ITEM_REMOVING, reinterpret_cast<WPARAM>(node)) == 0) {
            m_ui.MessageBox(u"当前分组正在录音计划使用中，暂不能删除", u"提示", false);
            ok = false;
            break;
        }
        // The file list may show this group's files: no row may outlive its node.
        ClearAllRows(m_files);
        if (!RemoveNodeAndRow(m_groups, row, [&](TreeNode* n) { return m_store.DeleteNode(n, &queue); })) {
            ok = false;
            break;
        }
    }
    m_current = nullptr;
    ClearAllRows(m_files);
    SelectNode(FirstGroup());
    return ok;
}

bool FileListLogic::RemoveFiles(const std::vector<RowHandle>& rows) {
    if (rows.empty()) return false;
    // The group is read from the first row before anything is deleted, since its map is rewritten
    // once the loop ends.
    TreeNode* firstNode = m_files.GetRowNode(rows.front());
    TreeNode* group = firstNode ? firstNode->GetParent() : nullptr;
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    bool ok = true;
    for (RowHandle row : rows) {
        TreeNode* node = m_files.GetRowNode(row);
        if (!IsFile(node)) {
            ok = false;
            break;
        }
        m_current = node;
        // A refusal stops at this file; files removed before it stay removed and the map is still
        // rewritten.
        if (m_send(WM_BROWSE_ITEM_REMOVING, reinterpret_cast<WPARAM>(node)) == 0) {
            m_ui.MessageBox(u"当前项正处于录音状态，不能执行删除", u"提示", false);
            ok = false;
            break;
        }
        if (!RemoveNodeAndRow(m_files, row, [&](TreeNode* n) { return m_store.DeleteNode(n, &queue); })) {
            ok = false;
            break;
        }
    }
    if (group) m_store.RewriteGroupMap(group);
    m_current = nullptr;
    return ok;
}

bool FileListLogic::DeleteFilesFromDisk() {
    if (!IsFile(m_current)) return false;
    // Only a confirmation answer of 1 goes on.
    if (m_ui.MessageBox(u"你确定要彻底删除文件吗？", u"提示", true) != 1) return false;
    m_current = nullptr;
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    int kept = 0;
    for (RowHandle row : m_files.SelectedRows()) {
        TreeNode* node = m_files.GetRowNode(row);
        if (!IsFile(node)) continue;
        // A refusal returns at once, without the kept-file message and with earlier files already
        // gone.
        if (m_send(WM_BROWSE_ITEM_REMOVING, reinterpret_cast<WPARAM>(node)) == 0) {
            m_ui.MessageBox(u"当前项正处于录音状态，不能执行删除", u"提示", false);
            return false;
        }
        const std::u16string path = node->GetUrl();
        m_ui.MoveToTrash(path);
        // A file still on disk after the trash request stays in the list and is counted as kept.
        if (Exists(path)) {
            ++kept;
            continue;
        }
        RemoveNodeAndRow(m_files, row, [&](TreeNode* n) { return m_store.DeleteNode(n, &queue); });
    }
    if (kept > 0) m_ui.MessageBox(Format(u"有%d个文件无法移到回收站，已保留在列表中", kept), u"提示", false);
    return kept == 0;
}

bool FileListLogic::Rename() {
    TreeNode* node = m_current;
    if (!node) return false;
    std::u16string name = node->GetName();
    if (m_ui.RunInputDialog(InputDlgForm::kRenameTitle, u"新名称:", name) != 1) return false;
    if (InputDlgForm::Check(InputDlgForm::kRenameTitle, name)) return false;
    // The name is changed on the node first; the store is updated only when that succeeds. The row
    // text is read back from the node.
    if (!node->SetName(name)) {
        if (IsFile(node)) {
            m_ui.MessageBox(u"无法重命名文件“" + node->GetUrl() + u"”：文件不存在、已有同名文件或没有权限。", u"提示",
                            false);
        }
        return false;
    }
    m_store.UpdateNode(node, &SqlWriteQueue::Instance());
    if (RowHandle row = RowOf(node)) (IsGroup(node) ? m_groups : m_files).SetRowText(row, 0, node->GetName());
    return true;
}

bool FileListLogic::MoveToGroup(int commandId) {
    if (!IsFile(m_current)) return false;
    // The group id is recovered from the command id built in ContextMenu.
    Group* target = m_store.FindGroupById(commandId - ID_MENU_GROUP_BASE);
    if (!target) return false;
    std::vector<TreeNode*> nodes;
    for (RowHandle row : m_files.SelectedRows()) {
        if (TreeNode* n = m_files.GetRowNode(row); IsFile(n)) nodes.push_back(n);
    }
    if (nodes.empty()) return false;
    // The source group is taken from the first selected file, and both groups' maps are rewritten
    // after the moves. The target's files are then shown, and the current file is selected there.
    TreeNode* source = nodes.front()->GetParent();
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    for (TreeNode* n : nodes) m_store.MoveNode(n, target, nullptr, true, &queue);
    m_store.RewriteGroupMap(source);
    m_store.RewriteGroupMap(target);
    ShowGroupFiles(RowOf(target));
    SelectNode(m_current);
    return true;
}

bool FileListLogic::LocateInFileManager() {
    if (!IsFile(m_current)) return false;
    const std::u16string path = m_current->GetUrl();
    if (!Exists(path)) {
        m_ui.MessageBox(u"找不到文件“" + path + u"”，它可能已被移动、改名或删除。", u"提示", false);
        return false;
    }
    return m_ui.ShowInFileManager(path);
}

TreeNode* FileListLogic::FindNext(std::u16string_view text, int direction) {
    if (text.empty()) return nullptr;
    RowHandle focus = m_files.FocusRow();
    // The search starts from the focused file row's node, or from null when no row has focus. A
    // found node is selected, which switches the shown group if needed.
    TreeNode* found = SearchStore(m_store, text, focus ? m_files.GetRowNode(focus) : nullptr, direction);
    if (found) {
        SelectNode(found);
    } else {
        m_ui.MessageBox(NotFoundText(text), u"提示", false);
    }
    return found;
}

bool FileListLogic::AddFileNode(MyFile* file, TreeNode* group) {
    if (!file) return false;
    if (!group) group = FirstGroup();
    // On success the store owns the file. On failure it is deleted, so the caller must not use the
    // pointer after a false answer.
    if (!group || !m_store.AddNode(file, group, nullptr, true, &SqlWriteQueue::Instance())) {
        delete file;
        return false;
    }
    m_store.RewriteGroupMap(group);
    SelectNode(file);
    return true;
}

MyFile* FileListLogic::FindFileByPath(std::u16string_view path) const {
    // This is a linear walk over every node with an exact path comparison.
    for (TreeNode* n = m_store.First(); n; n = NextInTree(n)) {
        if (IsFile(n) && n->GetUrl() == path) return static_cast<MyFile*>(n);
    }
    return nullptr;
}

MyFile* FileListLogic::FindFileById(int id) const {
    for (TreeNode* n = m_store.First(); n; n = NextInTree(n)) {
        if (IsFile(n) && n->id == id) return static_cast<MyFile*>(n);
    }
    return nullptr;
}

size_t FileListLogic::CountFiles() const {
    size_t count = 0;
    for (TreeNode* n = m_store.First(); n; n = NextInTree(n)) count += IsFile(n);
    return count;
}

// out is appended to, not cleared, and the return value is its whole size, including entries it
// already held.
size_t FileListLogic::GetGroups(std::vector<Group*>& out) const {
    for (TreeNode* g = m_store.First(); g; g = g->GetNext()) {
        if (IsGroup(g)) out.push_back(static_cast<Group*>(g));
    }
    return out.size();
}
