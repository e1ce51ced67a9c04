// The local file lists: groups and files in three tables, loading, ids, the statements of every
// change and the group map. User-interface thread only.
#include "storage/FileDataManagement.h"

#include <algorithm>

#include "platform/Text.h"
#include "storage/CppSQLite3DB.h"
#include "storage/DatabasePath.h"
#include "storage/Group.h"
#include "storage/MyFile.h"
#include "storage/SqlEscape.h"
#include "storage/SqlWriteQueue.h"
#include "storage/StoreRows.h"

CFileDataManagement::CFileDataManagement()
    : m_groups(u"FileGroup"), m_files(u"FileList"), m_map(u"PlaylistMap") {
    m_groups.AddColumn(u"id", u"integer PRIMARY KEY");
    m_groups.AddColumn(u"parentid", u"integer");
    m_groups.AddColumn(u"name", u"nvarchar(300)");
    m_files.AddColumn(u"id", u"integer PRIMARY KEY");
    m_files.AddColumn(u"parentid", u"integer");
    m_files.AddColumn(u"LastPlayTime", u"time_t DEFAULT 0");
    m_files.AddColumn(u"path", u"nvarchar(300) DEFAULT ''");
    m_map.AddColumn(u"mapid", u"integer PRIMARY KEY");
    m_map.AddColumn(u"groupid", u"integer DEFAULT 0");
    m_map.AddColumn(u"fileid", u"integer DEFAULT 0");
}

bool CFileDataManagement::Load() {
    SqlWriteQueue::Instance();
    CppSQLite3DB db;
    db.Open(DatabasePath());
    db.ExecuteQuiet(u"begin transaction;");
    m_groups.EnsureTable(db);
    m_files.EnsureTable(db);
    m_map.EnsureTable(db);
    Clear();
    auto* defaultGroup = new Group(u"默认分组", kDefaultGroupId);
    // AddNode gives the node a fresh id even here: with the tree just cleared there is no
    // top-level group, so the highest id is 0 and the default group gets 1, matching
    // kDefaultGroupId. Because write is false, no FileGroup row is queued for it, and its files
    // come from map rows with groupid 1.
    AddNode(defaultGroup, nullptr, nullptr, false, nullptr);
    LoadFiles(db, defaultGroup);

    CppSQLite3Query q = db.Query(u"select * from FileGroup order by id asc");
    for (; !q.AtEnd(); q.NextRow()) {
        // Groups are never nested: a row whose parent is a loaded group is not shown.
        if (FindGroupById(q.IntField(u"parentid", 0))) continue;
        auto* group = new Group(q.TextField(u"name"), q.IntField(u"id", 0));
        // Stored groups keep their row id because DataManagement::Append does not assign one. When
        // the append is refused, the node is freed and none of its files are loaded.
        if (!DataManagement::Append(group, nullptr, nullptr)) {
            delete group;
            continue;
        }
        LoadFiles(db, group);
    }
    q.Finalize();
    db.Execute(u"commit transaction;");
    return true;
}

// A file belongs to a group only through a PlaylistMap row, and ordering by mapid gives the list
// order. A map row whose fileid has no FileList row drops out of the join. A file mapped into two
// groups loads as two nodes with the same id.
void CFileDataManagement::LoadFiles(CppSQLite3DB& db, Group* group) {
    CppSQLite3Query q =
        db.Query(Format(u"select * from FileList,PlaylistMap where PlaylistMap.groupid = %d and "
                        u"PlaylistMap.fileid = FileList.id order by PlaylistMap.mapid asc",
                        group->id));
    TreeNode* last = nullptr;
    for (; !q.AtEnd(); q.NextRow()) {
        auto* file = new MyFile(q.TextField(u"path"), q.IntField(u"id", 0), q.Int64Field(u"LastPlayTime", 0));
        // Each file is appended behind the last accepted one. After a refusal, `last` stays on the
        // previous file, so the order of the remaining files is kept.
        if (DataManagement::Append(file, group, last))
            last = file;
        else
            delete file;
    }
}

// A file is accepted only under a group node, and a group only at the top level (group null). For
// example, a file with no group, or a group placed under a group, is refused.
bool CFileDataManagement::Accepts(const TreeNode* node, const TreeNode* group) const {
    if (!node) return false;
    if (node->GetType() == TYPE_FILE) return group && group->GetType() == TYPE_GROUP;
    return node->GetType() == TYPE_GROUP && !group;
}

// The highest stored id is read only once. If that read fails, the counter stays at -1 and the
// next call tries again. With stored ids up to 7, the first call returns 8 and the next returns 9.
// Ids handed out to nodes that are later refused are not reused.
int CFileDataManagement::NextFileId() {
    if (m_fileIdCounter == -1) m_fileIdCounter = HighestRowId(m_files);
    return m_fileIdCounter == -1 ? -1 : ++m_fileIdCounter;
}

bool CFileDataManagement::AssignId(TreeNode* node) {
    if (node->GetType() == TYPE_FILE) {
        // Without the highest stored id a new one could overwrite a stored file row: refuse.
        const int id = NextFileId();
        if (id < 0) return false;
        node->id = id;
        return true;
    }
    // Only top-level siblings are scanned, and gaps are not filled. With groups 1 and 3, the new
    // group gets 4.
    int highest = 0;
    for (TreeNode* g = First(); g; g = g->GetNext()) highest = std::max(highest, g->id);
    node->id = highest + 1;
    return true;
}

// Only the FileList or FileGroup row is queued. LoadFiles finds files through map rows, so a
// file's membership is stored only by RewriteGroupMap. A group row always gets parentid 0, which
// Load's top-level rule requires.
void CFileDataManagement::QueueInsert(const TreeNode* node, SqlWriteQueue& queue) const {
    if (node->GetType() == TYPE_FILE) {
        const auto* file = static_cast<const MyFile*>(node);
        const int parent = file->GetParent() ? file->GetParent()->id : 0;
        queue.Enqueue(Format(u"Insert Into %s(id,parentid,LastPlayTime,path) values(%d,%d,%lld,'%s');",
                             m_files.TableName(), file->id, parent, file->LastPlayTime,
                             SqlEscape(file->text)));
    } else {
        queue.Enqueue(Format(u"Insert Into %s(id,parentid,name) values(%d,%d,'%s');", m_groups.TableName(),
                             node->id, 0, SqlEscape(node->GetName())));
    }
}

bool CFileDataManagement::AddNode(TreeNode* node, TreeNode* group, TreeNode* after, bool write,
                                  SqlWriteQueue* queue) {
    // The id is assigned before the append is tried, so a refused append still uses up a file id.
    if (!Accepts(node, group) || !AssignId(node)) return false;
    if (!DataManagement::Append(node, group, after)) return false;
    if (!write) return true;
    if (!queue) {
        // Remove undoes the append so that the tree never holds a node whose insert was not
        // queued.
        Remove(node);
        return false;
    }
    QueueInsert(node, *queue);
    return true;
}

bool CFileDataManagement::InsertFirst(TreeNode* node, TreeNode* group) {
    if (!Accepts(node, group) || !AssignId(node)) return false;
    if (!DataManagement::InsertFirst(node, group)) return false;
    QueueInsert(node, SqlWriteQueue::Instance());
    return true;
}

// Without a queue the result is still true, but nothing is written. A file update changes its
// parentid but not its map rows.
bool CFileDataManagement::UpdateNode(TreeNode* node, SqlWriteQueue* queue) {
    if (!node) return false;
    if (node->GetType() == TYPE_GROUP) {
        if (queue)
            queue->Enqueue(Format(u"update %s set name ='%s' where id = %d", m_groups.TableName(),
                                  SqlEscape(node->GetName()), node->id));
        return true;
    }
    if (node->GetType() == TYPE_FILE) {
        const auto* file = static_cast<const MyFile*>(node);
        const int parent = file->GetParent() ? file->GetParent()->id : 0;
        if (queue)
            queue->Enqueue(
                Format(u"update %s set path ='%s',parentid = %d ,LastPlayTime = %lld where id = %d",
                       m_files.TableName(), SqlEscape(file->text), parent, file->LastPlayTime, file->id));
        return true;
    }
    return false;
}

bool CFileDataManagement::DeleteNode(TreeNode* node, SqlWriteQueue* queue) {
    if (!node) return false;
    // The id and type are read before Remove, because Remove frees the node.
    const int id = node->id;
    const int type = node->GetType();
    if (type != TYPE_GROUP && type != TYPE_FILE) return false;
    if (!Remove(node)) return false;
    if (!queue) return true;
    if (type == TYPE_GROUP) {
        // All three deletions are enqueued within one Batch scope. A single file's map rows are
        // not deleted; the FileList join in LoadFiles skips them.
        SqlWriteQueue::Batch whole(*queue);
        queue->Enqueue(Format(u"DELETE FROM %s  where id = %d", m_groups.TableName(), id));
        queue->Enqueue(Format(u"DELETE FROM %s  where parentid = %d", m_files.TableName(), id));
        queue->Enqueue(Format(u"DELETE FROM %s  where groupid = %d", m_map.TableName(), id));
    } else {
        queue->Enqueue(Format(u"DELETE FROM %s  where id = %d", m_files.TableName(), id));
    }
    return true;
}

bool CFileDataManagement::MoveNode(TreeNode* node, TreeNode* group, TreeNode* reference, bool after,
                                   SqlWriteQueue* queue) {
    // UpdateNode runs only after a successful move, so the stored parentid follows the tree.
    if (!IsMoveTargetAccepted(node, group) || !Move(node, group, reference, after)) return false;
    return UpdateNode(node, queue);
}

// All of the group's map rows are deleted, then one row is inserted per child. The mapid is
// omitted, so SQLite gives each new row a key above the existing ones, and ordering by mapid in
// LoadFiles restores the list order; files A, B and C get three rising keys in that order.
void CFileDataManagement::RewriteGroupMap(TreeNode* group) {
    if (!group || group->GetType() != TYPE_GROUP) return;
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    const std::u16string& map = m_map.TableName();
    SqlWriteQueue::Batch whole(queue);
    queue.Enqueue(Format(u"DELETE FROM %s where %s.groupid = %d", map, map, group->id));
    for (TreeNode* f = group->GetFirstChild(); f; f = f->GetNext()) {
        queue.Enqueue(Format(u"Insert Into %s (groupid,fileid) values(%d,%d);", map, group->id, f->id));
    }
}

Group* CFileDataManagement::FindGroupById(int id) const {
    // Id 0 is the parentid of top-level groups, so it never names a group. The search walks the
    // whole tree, not just the top level.
    if (id == 0) return nullptr;
    for (TreeNode* n = First(); n; n = NextInTree(n)) {
        if (n->id == id && n->GetType() == TYPE_GROUP) return static_cast<Group*>(n);
    }
    return nullptr;
}
