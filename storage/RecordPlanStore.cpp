// The recording plans: loading them from RecordList, refusing overlapping or past plans, and
// rewriting the table from the list after every change. User-interface thread only.
#include "storage/RecordPlanStore.h"

#include <algorithm>
#include <ctime>

#include "platform/Text.h"
#include "storage/CppSQLite3DB.h"
#include "storage/DatabasePath.h"
#include "storage/SqlEscape.h"
#include "storage/SqlWriteQueue.h"

namespace {
// Name of the table that both the schema and every statement in this file use.
constexpr char16_t kTable[] = u"RecordList";
}

// A caller may supply its own clock for the past-plan check; an empty one falls back to std::time,
// in seconds.
RecordPlanStore::RecordPlanStore(Clock now) : m_schema(kTable), m_now(std::move(now)) {
    if (!m_now) m_now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    // The column names, including "grouname", are the table's own; SaveAll and Load must spell
    // them the same way.
    m_schema.AddColumn(u"id", u"integer PRIMARY KEY");
    m_schema.AddColumn(u"rate", u"integer DEFAULT 0");
    m_schema.AddColumn(u"name", u"nvarchar(300) DEFAULT ''");
    m_schema.AddColumn(u"radioid", u"integer DEFAULT 0");
    m_schema.AddColumn(u"isused", u"integer DEFAULT 0");
    m_schema.AddColumn(u"filename", u"nvarchar(300) DEFAULT ''");
    m_schema.AddColumn(u"grouname", u"nvarchar(300) DEFAULT ''");
    m_schema.AddColumn(u"begintime", u"time_t DEFAULT 0");
    m_schema.AddColumn(u"endtime", u"time_t DEFAULT 0");
}

// Changes only the in-memory list; nothing reaches the table until SaveAll. A plan is refused when
// it starts in the past with rate 0, or when its begin or end lies inside an existing plan, ends
// included. For example, against an existing 100–200 plan, both 150–300 and 200–250 conflict. The
// first plan it clashes with goes to `conflict` when that is not null.
bool RecordPlanStore::AddPlan(const RecordPlan& plan, RecordPlan* conflict) {
    if (plan.beginTime < m_now() && plan.rate == 0) return false;
    auto within = [](int64_t t, const RecordPlan& p) { return t >= p.beginTime && t <= p.endTime; };
    for (const RecordPlan& existing : m_plans) {
        if (within(plan.beginTime, existing) || within(plan.endTime, existing)) {
            if (conflict) *conflict = existing;
            return false;
        }
    }
    m_plans.push_back(plan);
    return true;
}

// Making the queue first opens the database file before this separate connection reads it. Every
// row passes through AddPlan, so past one-shot rows and overlapping rows are left out of the list.
// They stay in the table until the next SaveAll rewrites it.
void RecordPlanStore::Load() {
    SqlWriteQueue::Instance();
    CppSQLite3DB db;
    db.Open(DatabasePath());
    db.ExecuteQuiet(u"begin transaction;");
    m_schema.EnsureTable(db);
    m_plans.clear();
    CppSQLite3Query q = db.Query(Format(u"select * from %s", kTable));
    for (; !q.AtEnd(); q.NextRow()) {
        RecordPlan p;
        p.id = q.IntField(u"id", 0);
        const int rate = q.IntField(u"rate", 0);
        // Any other stored rate becomes 0. For example, a row with rate 3 and a past begin time is
        // then dropped by AddPlan.
        p.rate = (rate == 1 || rate == 7) ? rate : 0;
        p.name = q.TextField(u"name");
        p.radioId = q.IntField(u"radioid", 0);
        p.isUsed = q.IntField(u"isused", 0);
        p.fileName = q.TextField(u"filename");
        p.groupName = q.TextField(u"grouname");
        p.beginTime = q.Int64Field(u"begintime", 0);
        p.endTime = q.Int64Field(u"endtime", 0);
        AddPlan(p);
    }
    // Releases the query before the commit, so no statement is still open on the connection.
    q.Finalize();
    db.Execute(u"commit transaction;");
}

// Only queues the statements; they reach the file at a later flush. Ids are written explicitly so
// that NextPlanId matches the table.
void RecordPlanStore::SaveAll(SqlWriteQueue& queue) const {
    SqlWriteQueue::Batch whole(queue);  // a kill never finds the table emptied and not refilled
    queue.Enqueue(std::u16string(u"DELETE FROM ") + kTable);
    for (const RecordPlan& p : m_plans) {
        queue.Enqueue(
            Format(u"Insert Into %s(id,name,rate,radioid,isused,filename,grouname,begintime,endtime) "
                   u"values(%d,'%s',%d,%d,%d,'%s','%s',%lld,%lld);",
                   kTable, p.id, SqlEscape(p.name), p.rate, p.radioId, p.isUsed, SqlEscape(p.fileName),
                   SqlEscape(p.groupName), p.beginTime, p.endTime));
    }
}

void RecordPlanStore::SaveAll() const {
    SaveAll(SqlWriteQueue::Instance());
}

// One above the highest id in the list, or 1 when the list is empty. For example, ids 3 and 7 give
// 8.
int RecordPlanStore::NextPlanId() const {
    int highest = 0;
    for (const RecordPlan& p : m_plans) highest = std::max(highest, p.id);
    return m_plans.empty() ? 1 : highest + 1;
}
