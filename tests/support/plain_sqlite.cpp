/*
 * Wraps one raw SQLite handle: the constructor opens or creates the file and sets the key, exec
 * and column run SQL on it, and close or the destructor gives it up. Errors of exec fail the test,
 * while column hands them back as text for the caller to compare.
 */
#include "support/plain_sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

Plain_sqlite::Plain_sqlite(const QString& path, const QString& key) {
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    EXPECT_EQ(rc, SQLITE_OK) << path.toStdString();
    if (!key.isEmpty()) {
        // The key must be set before the first statement, as the engine needs it to read the file.
        const QByteArray k = key.toUtf8();
        EXPECT_EQ(sqlite3_key(db_, k.constData(), static_cast<int>(k.size())), SQLITE_OK);
    }
}

Plain_sqlite::~Plain_sqlite() {
    close();
}

void Plain_sqlite::close() {
    if (db_) sqlite3_close_v2(db_);
    // Null marks the handle as gone, so the destructor may follow an explicit close().
    db_ = nullptr;
}

QString Plain_sqlite::exec(const QString& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const QString message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    EXPECT_EQ(rc, SQLITE_OK) << sql.toStdString() << ": " << message.toStdString();
    return rc == SQLITE_OK ? QString() : message;
}

QStringList Plain_sqlite::column(const QString& sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &st, nullptr) != SQLITE_OK) {
        return {"error: " + QString::fromUtf8(sqlite3_errmsg(db_))};
    }
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            // Rows already gathered are dropped, so the error stands alone.
            out = QStringList{"error: " + QString::fromUtf8(sqlite3_errmsg(db_))};
            break;
        }
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out << (v ? QString::fromUtf8(v) : QStringLiteral("NULL"));
    }
    sqlite3_finalize(st);
    return out;
}
