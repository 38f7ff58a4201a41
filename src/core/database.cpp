#include "core/database.h"

#include <QCoreApplication>
#include <algorithm>
#include <mutex>
#include <vector>

#include "core/item_names.h"
#include "platform/db_transaction.h"

Connection_state g_connection;

namespace {
// Held while the readers are let go, so that none is removed (and destroyed) halfway.
std::mutex g_readers_mutex;
std::vector<Database_readers*> g_readers;
}  // namespace

void Add_database_readers(Database_readers* readers) {
    const std::lock_guard<std::mutex> lock(g_readers_mutex);
    if (readers && std::find(g_readers.begin(), g_readers.end(), readers) == g_readers.end())
        g_readers.push_back(readers);
}

void Remove_database_readers(Database_readers* readers) {
    const std::lock_guard<std::mutex> lock(g_readers_mutex);
    std::erase(g_readers, readers);
}

void Release_database_readers() {
    const std::lock_guard<std::mutex> lock(g_readers_mutex);
    for (Database_readers* readers : g_readers) readers->Let_go();
}

void Reset_connection_state() {
    Release_database_readers();
    g_connection.GLB_recordset.reset();
    g_connection = Connection_state{};
}

void Set_database(std::unique_ptr<Database> db) {
    g_connection.GLB_database = std::move(db);
}

void Set_db_path(const QString& path) {
    g_connection.GLB_db_path = path;
}

void Set_db_is_open(bool open) {
    g_connection.GLB_db_is_open = open;
}

void Drop_recordset() {
    g_connection.GLB_recordset.reset();
}

void Hand_program_connection_to(std::thread::id thread) {
    if (GLB_database) GLB_database->SetOwnerThread(thread);
}

Database& Open_database() {
    if (!GLB_database || !GLB_database->IsOpen()) {
        throw App_error(Db_err::object_not_set, QStringLiteral("Object variable not set: no database is open."));
    }
    return *GLB_database;
}

qint64 Query_count(const QString& sql, Recordset_ptr& recordset) {
    Recordset_ptr rs = Open_database().OpenRecordset(sql);
    recordset = rs;
    if (rs->Eof()) return 0;
    rs->MoveLast();
    const qint64 count = rs->RecordCount();
    rs->MoveFirst();
    return count;
}

qint64 Query_count(const QString& sql) {
    return Query_count(sql, g_connection.GLB_recordset);
}

void Add_date_ref_field() {
    Database& db = Open_database();
    {
        // Only the names of the fields are needed, not the rows.
        const Recordset_ptr rs = db.OpenRecordset(QStringLiteral("Select * from repos where 0=1"));
        for (int i = 0; i < rs->FieldCount(); ++i) {
            if (rs->FieldName(i).compare(QLatin1String("date_ref"), Qt::CaseInsensitive) == 0) {
                rs->Close();
                return;
            }
        }
        rs->Close();
    }
    QCoreApplication::processEvents();
    Table_def repos = db.TableDef(QStringLiteral("repos"));
    QCoreApplication::processEvents();
    repos.AppendField(QStringLiteral("date_ref"), Db_type::date_time);
    QCoreApplication::processEvents();
}

bool Upgrade_item_key(Database& db) {
    QString stored;
    db.ReadRows(QStringLiteral("select sql from sqlite_master where type='index' and name='repos_item'"), {},
                [&stored](const Row_view& row) { stored = row.Text(0); });
    // A file without the key (made by another tool) is left as it is: a key made now could refuse its rows.
    const QString wanted = Db_engine::ItemKeyIndex();
    if (stored.isEmpty() || stored == wanted) return false;
    // The new key only adds columns to the old one, so no stored row can break it; if the engine fails all the
    // same, the rollback keeps the old key.
    Transaction upgrade(db);
    db.Execute(QStringLiteral("DROP INDEX repos_item"));
    db.Execute(wanted);
    upgrade.Commit();
    return true;
}

bool Add_missing_indexes() {
    try {
        Database& db = Open_database();
        Upgrade_item_key(db);
        // Before the index over them.
        Upgrade_title_order_columns(db);
        for (const QString& sql : Db_engine::OrganiserIndexes()) db.Execute(sql);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
