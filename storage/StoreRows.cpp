// Station rows shared by the personal-list stores: columns, reading a row, the insert statement
// and the id counter's start. Runs on the user-interface thread.
#include "storage/StoreRows.h"

#include "platform/Text.h"
#include "platform/Trace.h"
#include "storage/CppSQLite3DB.h"
#include "storage/CppSQLite3Exception.h"
#include "storage/CppSQLite3Query.h"
#include "storage/DatabasePath.h"
#include "storage/Radio.h"
#include "storage/SqlEscape.h"
#include "storage/TableSchema.h"

// Gives a table the shared station columns. parentid, when asked for, comes right after id and has
// no default. Speed defaults to -2.
void AddStationColumns(TableSchema& schema, bool withParentId) {
    constexpr char16_t kLong[] = u"nvarchar(300) DEFAULT ''";
    constexpr char16_t kShort[] = u"nvarchar(100) DEFAULT ''";
    schema.AddColumn(u"id", u"integer PRIMARY KEY");
    if (withParentId) schema.AddColumn(u"parentid", u"integer");
    schema.AddColumn(u"LastPlayTime", u"time_t DEFAULT 0");
    for (const char16_t* name : {u"name", u"radioUrl", u"webUrl", u"iconUrl", u"playbill"}) schema.AddColumn(name, kLong);
    for (const char16_t* name : {u"Frequency", u"country", u"province", u"city", u"kind"})
        schema.AddColumn(name, kShort);
    schema.AddColumn(u"CreateTime", u"time_t DEFAULT 0");
    schema.AddColumn(u"Speed", u"integer DEFAULT -2");
}

// Returns a new heap object that the caller owns. The constructor takes the fields in its own
// order, not the column order.
CRadio* RadioFromRow(const CppSQLite3Query& q) {
    auto* r = new CRadio(q.TextField(u"name"), q.TextField(u"radioUrl"), q.TextField(u"webUrl"),
                         q.TextField(u"iconUrl"), q.TextField(u"playbill"), q.TextField(u"country"),
                         q.TextField(u"province"), q.TextField(u"city"), q.TextField(u"Frequency"),
                         q.TextField(u"kind"), q.Int64Field(u"CreateTime", 0), q.IntField(u"id", 0),
                         q.Int64Field(u"LastPlayTime", 0));
    r->Speed = q.IntField(u"Speed", 0);
    return r;
}

// Builds an insert statement without running it. It writes no parentid, so that column stays null
// in tables that have it. Text is escaped, so a name like O'Brien becomes 'O''Brien'.
std::u16string StationInsert(std::u16string_view table, const CRadio& r) {
    return Format(u"Insert Into %s(id,LastPlayTime,name,radioUrl,webUrl,iconUrl,playbill,Frequency,country,"
                  u"province,city,kind,CreateTime,Speed) values(%d,%lld,'%s','%s','%s','%s','%s','%s','%s','%s',"
                  u"'%s','%s',%lld,%d);",
                  table, r.id, r.LastPlayTime, SqlEscape(r.GetName()), SqlEscape(r.radioUrl),
                  SqlEscape(r.webUrl.str()), SqlEscape(r.iconUrl.str()), SqlEscape(r.playbill.str()),
                  SqlEscape(r.Frequency.str()), SqlEscape(r.country.str()), SqlEscape(r.province),
                  SqlEscape(r.city.str()), SqlEscape(r.kind.str()), r.CreateTime, r.Speed);
}

// Uses its own connection and creates the table if it is missing. Ids 4 and 9 give 9. An empty
// table gives NULL for Max(id), which is read as -1 and returned as 0. A database error is traced
// and returns -1, so callers can tell a failure from an empty table.
int HighestRowId(const TableSchema& schema) {
    try {
        CppSQLite3DB db;
        db.Open(DatabasePath());
        schema.EnsureTable(db);
        CppSQLite3Query q = db.Query(Format(u"select Max(id) As MaxKeyID From %s", schema.TableName()));
        const int highest = q.AtEnd() ? -1 : q.IntField(u"MaxKeyID", -1);
        return highest == -1 ? 0 : highest;
    } catch (const CppSQLite3Exception& e) {
        LX_TRACE(u"cannot read the highest id of " + schema.TableName() + u": " + Utf8ToUtf16(e.what()));
        return -1;
    }
}
