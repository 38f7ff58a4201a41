#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/db_engine.h"
#include "support/faulty_vfs.h"
#include "support/plain_sqlite.h"
#include "support/test_db.h"

namespace {

int Failure_number(const std::function<void()>& f) {
    try {
        f();
    } catch (const App_error& e) {
        return e.number();
    }
    return 0;
}

qint64 Rows(Database& db, const QString& table) {
    return db.OpenRecordset(table)->RecordCount();
}

TEST(DbSafety, TransactionRolledBackByTheEngineIsKnown) {
    Temp_database f;
    f.add_gen_param("kept", "1");
    Faulty_vfs vfs;
    auto db = f.open(false);
    vfs.fail_writes([](const QString& file, qint64, int) {
        return file.endsWith(QLatin1String("-journal")) ? SQLITE_FULL : SQLITE_OK;
    });
    db->BeginTrans();
    db->BeginTrans();
    EXPECT_EQ(Failure_number([&] { db->Execute("insert into gen_params (param, value) values ('a', '1')"); }),
              Db_err::disk_full);
    vfs.fail_writes(nullptr);
    // The engine rolled everything back: nothing runs (and is committed) on its own until the caller rolls back.
    EXPECT_EQ(Failure_number([&] { db->Execute("insert into gen_params (param, value) values ('b', '1')"); }),
              Db_err::invalid_operation);
    EXPECT_EQ(Failure_number([&] { db->OpenRecordset("select * from gen_params"); }), Db_err::invalid_operation);
    EXPECT_EQ(Failure_number([&] { db->CommitTrans(); }), Db_err::invalid_operation);
    EXPECT_EQ(db->TransactionDepth(), 2);
    EXPECT_NO_THROW(db->Rollback());
    EXPECT_NO_THROW(db->Rollback());
    EXPECT_EQ(db->TransactionDepth(), 0);
    EXPECT_EQ(Rows(*db, "gen_params"), 1);
    // The connection works as before.
    db->BeginTrans();
    db->Execute("insert into gen_params (param, value) values ('c', '1')");
    db->CommitTrans();
    EXPECT_EQ(Rows(*db, "gen_params"), 2);
}

}  // namespace
