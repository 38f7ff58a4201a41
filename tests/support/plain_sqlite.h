#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

// A connection of the engine as any other tool opens a file: none of the program's functions or collations are
// registered on it. For tests that make files of other programs, or look at ours as other tools do.
class Plain_sqlite {
public:
    explicit Plain_sqlite(const QString& path, const QString& key = {});
    ~Plain_sqlite();
    Plain_sqlite(const Plain_sqlite&) = delete;
    Plain_sqlite& operator=(const Plain_sqlite&) = delete;

    // Runs statements; an error fails the test and is returned ("" when all went well).
    QString exec(const QString& sql);
    // The first column of every row, as text ("NULL" for Null); an error comes back as the only row, prefixed "error:
    // ".
    QStringList column(const QString& sql);
    QString value(const QString& sql) { return column(sql).value(0); }
    void close();

private:
    sqlite3* db_ = nullptr;
};
