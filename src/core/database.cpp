#include "core/database.h"

#include <QCoreApplication>

Connection_state g_connection;

void Reset_connection_state() {
    g_connection.GLB_recordset.reset();
    g_connection = Connection_state{};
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
    return Query_count(sql, GLB_recordset);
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

bool Add_missing_indexes() {
    try {
        Database& db = Open_database();
        for (const QString& sql : Db_engine::OrganiserIndexes()) db.Execute(sql);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
