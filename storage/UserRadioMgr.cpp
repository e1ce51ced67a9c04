// The favourites and own-stations stores: loading the list in map order, ids, the statements
// of every change, and taking over the companion application's list. User-interface thread only.
#include "storage/UserRadioMgr.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "storage/CppSQLite3DB.h"
#include "storage/DatabasePath.h"
#include "storage/Group.h"
#include "storage/Radio.h"
#include "storage/SqlEscape.h"
#include "storage/SqlWriteQueue.h"
#include "storage/StoreRows.h"

CUserRadioMgr::CUserRadioMgr(std::u16string_view itemTable, std::u16string_view mapTable,
                             std::u16string_view rootName)
    : m_items(itemTable), m_rootName(rootName), m_map(mapTable) {
    // The item table gets the station columns without parentid. An "integer PRIMARY KEY" in SQLite
    // takes increasing row ids when inserts leave it out, so mapid records insertion order.
    AddStationColumns(m_items, false);
    m_map.AddColumn(u"mapid", u"integer PRIMARY KEY");
    m_map.AddColumn(u"itemid", u"integer DEFAULT 0");
}

bool CUserRadioMgr::Load() {
    SqlWriteQueue::Instance();
    CppSQLite3DB db;
    db.Open(DatabasePath());
    // One transaction covers the table checks and the read.
    db.Execute(u"begin transaction;");
    m_items.EnsureTable(db);
    m_map.EnsureTable(db);
    // The list is rebuilt from scratch: a single root group with id 0 and no parent, holding every
    // station.
    Clear();
    auto* root = new Group(m_rootName, 0);
    Append(root, nullptr, nullptr);
    const std::u16string& items = m_items.TableName();
    const std::u16string& map = m_map.TableName();
    // The join lists only stations that have a map row, ordered by mapid. An item row without a
    // map row, or a map row whose itemid has no item, loads nothing.
    CppSQLite3Query q = db.Query(Format(u"select * from %s,%s where %s.id = %s.itemid order by %s.mapid asc",
                                        items, map, items, map, map));
    TreeNode* last = nullptr;
    for (; !q.AtEnd(); q.NextRow()) {
        CRadio* r = RadioFromRow(q);
        // Each station goes after the last one accepted, which keeps map order. A refused station
        // is freed, and `last` stays on the previous one.
        if (Append(r, root, last))
            last = r;
        else
            delete r;
    }
    q.Finalize();
    db.Execute(u"commit transaction;");
    return true;
}

int CUserRadioMgr::NextId() {
    // The highest stored id is read once. A failure leaves -1, so the next call reads again. With
    // a stored maximum of 7, the calls return 8, 9, and so on; with an empty table they start at
    // 1.
    if (m_idCounter == -1) m_idCounter = HighestRowId(m_items);
    return m_idCounter == -1 ? -1 : ++m_idCounter;
}

bool CUserRadioMgr::AddItem(TreeNode* node, SqlWriteQueue* queue, bool copy) {
    TreeNode* root = Root();
    if (!node || !root || node->GetType() != TYPE_RADIO) return false;
    auto* station = static_cast<CRadio*>(node);
    if (copy) {
        const std::u16string url = station->GetUrl();
        // Duplicates are checked by stream address, and only among the root's direct children.
        for (TreeNode* c = root->GetFirstChild(); c; c = c->GetNext()) {
            if (c->GetType() == TYPE_RADIO && c->GetUrl() == url) return false;
        }
    }
    // Without the highest stored id a new id could overwrite a stored station: refuse instead.
    const int id = NextId();
    // An id taken here is not handed back if Append refuses the station below.
    if (id < 0) return false;
    if (copy) {
        auto* own = new CRadio();
        own->CopyFrom(*station);
        station = own;
    }
    station->id = id;
    // Without `copy`, a refused node stays with the caller, as ImportCompanionList relies on.
    if (!Append(station, root, nullptr)) {
        if (copy) delete station;
        return false;
    }
    // Only the item row is queued here; the list order reaches the map table through RewriteMap.
    if (queue) queue->Enqueue(StationInsert(m_items.TableName(), *station));
    return true;
}

bool CUserRadioMgr::UpdateItem(TreeNode* node, SqlWriteQueue* queue) {
    if (!node || node->GetType() != TYPE_RADIO) return false;
    const auto& r = *static_cast<const CRadio*>(node);
    if (queue) {
        // Text goes through SqlEscape, and numbers are formatted directly. id and CreateTime are
        // not rewritten.
        queue->Enqueue(
            Format(u"update %s set LastPlayTime = %lld, name ='%s',radioUrl = '%s',webUrl = '%s',"
                   u"iconUrl = '%s',playbill = '%s',Frequency = '%s',country = '%s',province = '%s',"
                   u"city = '%s',kind = '%s',Speed = %d where id = %d",
                   m_items.TableName(), r.LastPlayTime, SqlEscape(r.GetName()), SqlEscape(r.radioUrl),
                   SqlEscape(r.webUrl.str()), SqlEscape(r.iconUrl.str()), SqlEscape(r.playbill.str()),
                   SqlEscape(r.Frequency.str()), SqlEscape(r.country.str()), SqlEscape(r.province),
                   SqlEscape(r.city.str()), SqlEscape(r.kind.str()), r.Speed, r.id));
    }
    return true;
}

bool CUserRadioMgr::DeleteItem(TreeNode* node, SqlWriteQueue* queue) {
    if (!node || node->GetType() != TYPE_RADIO) return false;
    // The id is read first, because Remove deletes the node.
    const int id = node->id;
    if (!Remove(node)) return false;
    if (queue) queue->Enqueue(Format(u"DELETE FROM %s  where id = %d", m_items.TableName(), id));
    return true;
}

bool CUserRadioMgr::MoveItem(TreeNode* node, TreeNode* parent, TreeNode* reference, bool after,
                             SqlWriteQueue* queue) {
    // Only the in-memory order changes here; the stored order follows when RewriteMap is queued.
    if (!IsMoveTargetAccepted(node, parent) || !Move(node, parent, reference, after)) return false;
    return UpdateItem(node, queue);
}

void CUserRadioMgr::RewriteMap(SqlWriteQueue& queue) {
    TreeNode* root = Root();
    if (!root) return;
    const std::u16string& map = m_map.TableName();
    // Statements queued while `whole` lives form one batch. The inserts omit mapid, so the new map
    // rows are numbered in child order.
    SqlWriteQueue::Batch whole(queue);
    queue.Enqueue(Format(u"DELETE FROM %s", map));
    for (TreeNode* c = root->GetFirstChild(); c; c = c->GetNext()) {
        queue.Enqueue(Format(u"Insert Into %s(itemid) values(%d);", map, c->id));
    }
}

std::u16string CUserRadioMgr::CompanionListPath(std::u16string_view programFile) {
    std::u16string base(programFile);
    // With "A/B/C/D", three steps up give A/B/C, then A/B, then A, and the result is
    // "A/LXData.db".
    for (int i = 0; i < 3; ++i) {
        const std::u16string parent = ParentPath(base);
        if (parent.empty()) return {};
        base = parent;
    }
    return base + u"/LXData.db";
}

bool CUserRadioMgr::ImportCompanionList(std::u16string_view path) {
    if (!PathExists(path)) return false;
    SqlWriteQueue& queue = SqlWriteQueue::Instance();
    {
        CppSQLite3DB db;
        // The companion's database is only read: opened read-only, so nothing of it can change.
        db.OpenReadOnly(path);
        db.Execute(u"begin transaction;");
        CppSQLite3Query q = db.Query(u"select * from UserRadios");
        for (; !q.AtEnd(); q.NextRow()) {
            // The companion's columns are read by name. The remaining arguments are fixed, with
            // "中国" as a literal.
            auto* r = new CRadio(q.TextField(u"Name"), q.TextField(u"RadioURL"), q.TextField(u"WebURL"),
                                 q.TextField(u"IconUrl"), q.TextField(u"RadioList"), u"中国",
                                 q.TextField(u"Location"), {}, q.TextField(u"Frequency"),
                                 q.TextField(u"Kind"), q.Int64Field(u"CreateTime", 0), 0, 0);
            r->Speed = 0;
            // Without `copy`, AddItem keeps the node, so a refused one is freed here. Every row
            // gets a fresh id.
            if (!AddItem(r, &queue, false)) delete r;
        }
        q.Finalize();
        db.Execute(u"commit transaction;");
    }
    // The scope above has closed the companion's connection by this point. The map is rewritten
    // from the whole list, so the imported stations get map rows after the existing ones.
    RewriteMap(queue);
    return true;
}
