#pragma once

#include <QString>
#include <memory>

#include "platform/db_engine.h"

// The one connection every window shares, and the record set that Query_count leaves behind.
extern std::unique_ptr<Database> GLB_database;
extern Recordset_ptr GLB_recordset;
extern QString GLB_db_path;
extern bool GLB_db_is_open;

// Opens sql on GLB_database into GLB_recordset (first row current) and returns the number of rows; an empty result
// leaves an updatable empty set on which AddNew/Update inserts into the queried table.
qint64 Query_count(const QString& sql);
// The same into a record set of the caller's own, which no nested Query_count can replace; GLB_recordset is left
// alone.
qint64 Query_count(const QString& sql, Recordset_ptr& recordset);

// Appends the column date_ref to repos when it has none (in any letter case).
void Add_date_ref_field();
// Makes the indexes of Db_engine::OrganiserIndexes that the open database lacks. They only speed up queries, so a
// failure is no reason to stop: it returns false and the program goes on without them.
bool Add_missing_indexes();
