// What the station-list stores (favourites, own stations, the recent list) and the local file
// store share: the station table's columns, a station built from a result row, the station
// insert, and the start of an id counter.
// Threading: whichever thread owns the connection and cursor (the user-interface thread).
#pragma once

#include <string>
#include <string_view>

class CppSQLite3Query;
class CRadio;
class TableSchema;

// The columns of a station table in order: id, (parentid when `withParentId`), LastPlayTime,
// name, radioUrl, webUrl, iconUrl, playbill, Frequency, country, province, city, kind,
// CreateTime, Speed.
void AddStationColumns(TableSchema& schema, bool withParentId);
// A new station from the current row of a "select *" over a station table (Speed included).
CRadio* RadioFromRow(const CppSQLite3Query& q);
// "Insert Into <table>(id,LastPlayTime,...,Speed) values(...);" with every stored field of `r`.
std::u16string StationInsert(std::u16string_view table, const CRadio& r);
// Max(id) of the schema's table (created first when missing) on a fresh connection to the
// database path; 0 when it has no rows; -1 when the database fails (traced, nothing thrown), so
// that the caller refuses the addition and tries again next time.
int HighestRowId(const TableSchema& schema);
