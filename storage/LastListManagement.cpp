// The recent list: loading it newest first, recording a play (move to the front or a new first
// entry, trimmed to ten) and removing entries. User-interface thread only.
#include "storage/LastListManagement.h"

#include <ctime>

#include "platform/Text.h"
#include "storage/CppSQLite3DB.h"
#include "storage/DatabasePath.h"
#include "storage/Group.h"
#include "storage/Radio.h"
#include "storage/SqlWriteQueue.h"
#include "storage/StoreRows.h"

namespace {
constexpr char16_t kTable[] = u"lastlist";
}

CLastListManagement::CLastListManagement(Clock now) : m_now(std::move(now)), m_schema(kTable) {
    if (!m_now) m_now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    AddStationColumns(m_schema, true);
}

bool CLastListManagement::Load() {
    SqlWriteQueue::Instance();
    CppSQLite3DB db;
    db.Open(DatabasePath());
    db.Execute(u"begin transaction;");
    Clear();
    auto* root = new Group(u"最近收听", 0);
    DataManagement::Append(root, nullptr, nullptr);
    m_schema.EnsureTable(db);
    CppSQLite3Query q = db.Query(u"select * from lastlist order by LastPlayTime desc");
    TreeNode* last = nullptr;
    for (; !q.AtEnd(); q.NextRow()) {
        CRadio* r = RadioFromRow(q);
        if (DataManagement::Append(r, root, last))
            last = r;
        else
            delete r;
    }
    q.Finalize();
    db.Execute(u"commit transaction;");
    return true;
}

int CLastListManagement::NextId() {
    if (m_idCounter == -1) m_idCounter = HighestRowId(m_schema);
    return m_idCounter == -1 ? -1 : ++m_idCounter;
}

bool CLastListManagement::Append(TreeNode* node, TreeNode*, TreeNode*) {
    TreeNode* root = Root();
    if (!node || !root || node->GetType() != TYPE_RADIO) return false;
    auto* station = static_cast<CRadio*>(node);
    station->LastPlayTime = m_now();
    SqlWriteQueue& queue = SqlWriteQueue::Instance();

    const std::u16string url = station->GetUrl();
    for (TreeNode* c = root->GetFirstChild(); c; c = c->GetNext()) {
        if (c->GetType() != TYPE_RADIO || c->GetUrl() != url) continue;
        auto* entry = static_cast<CRadio*>(c);
        entry->LastPlayTime = station->LastPlayTime;
        if (!Move(entry, root, root->GetFirstChild(), false)) return false;
        queue.Enqueue(Format(u"update %s set LastPlayTime = %lld where id = %d", kTable, entry->LastPlayTime,
                             entry->id));
        return true;
    }

    // The entry's id is its row id, so later updates and deletions find the row. Without the
    // highest stored id a new one could hit a stored row: the play is then not recorded.
    const int id = NextId();
    if (id < 0) return false;
    auto* entry = new CRadio();
    entry->CopyFrom(*station);
    entry->id = id;
    DataManagement::InsertFirst(entry, root);
    queue.Enqueue(StationInsert(kTable, *entry));

    int kept = 0;
    for (TreeNode* c = root->GetFirstChild(); c;) {
        TreeNode* following = c->GetNext();
        if (++kept > kLimit) RemoveEntry(c, &queue);
        c = following;
    }
    return true;
}

bool CLastListManagement::RemoveEntry(TreeNode* entry, SqlWriteQueue* queue) {
    if (!entry || entry->GetType() != TYPE_RADIO) return false;
    const int id = entry->id;
    if (!Remove(entry)) return false;
    if (queue) queue->Enqueue(Format(u"DELETE FROM %s  where id = %d", kTable, id));
    return true;
}
