#pragma once

#include <QString>
#include <memory>
#include <thread>

#include "platform/db_engine.h"

// The one connection every window shares, and the record set that Query_count leaves behind.
struct Connection_state {
    std::unique_ptr<Database> GLB_database;
    Recordset_ptr GLB_recordset;
    QString GLB_db_path;
    bool GLB_db_is_open = false;
};
extern Connection_state g_connection;
// Drops the record set, lets the readers go (Release_database_readers), then closes the database; the lock beside it
// is the opening's to release.
void Reset_connection_state();

// A thread of its own that reads the open file through a connection of its own (the tables' reader, whose cache of
// pages then serves one table after the other; a random item window's worker) registers how it lets it go.
class Database_readers {
public:
    virtual ~Database_readers() = default;
    // Closes every such connection before returning; the next use opens one again.
    virtual void Let_go() {}
};
// Registers readers until they are removed; the caller keeps ownership.
void Add_database_readers(Database_readers* readers);
void Remove_database_readers(Database_readers* readers);
// Called whenever the file must be let go: the database closes, or something is about to need the file alone
// (compaction, a change of password) or to put another file in its place. Every registered reader has closed its
// connection when it returns.
void Release_database_readers();

inline const auto& GLB_database = g_connection.GLB_database;
inline const auto& GLB_recordset = g_connection.GLB_recordset;
inline const auto& GLB_db_path = g_connection.GLB_db_path;
inline const auto& GLB_db_is_open = g_connection.GLB_db_is_open;

// The opening, a change of password and a file that moved put the program's connection in place (or none); the
// database's path and whether the program holds it open are set apart, as the opening learns them.
void Set_database(std::unique_ptr<Database> db);
void Set_db_path(const QString& path);
void Set_db_is_open(bool open);
// Lets go of the record set that Query_count left behind.
void Drop_recordset();

// Records the thread that holds GLB_database from now on (see Database::SetOwnerThread): long work takes it and
// gives it back.
void Hand_program_connection_to(std::thread::id thread);
// The open GLB_database; error 91 when none is open.
Database& Open_database();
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
// Gives a file made by an earlier version the items' unique key of Db_engine::ItemKeyIndex, in one transaction:
// true when it did. A file without such a key keeps none.
bool Upgrade_item_key(Database& db);
