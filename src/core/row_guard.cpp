#include "core/row_guard.h"

#include "platform/db_engine.h"

namespace {

// The condition that the row holds what was read, and its parameters after params.
QString Unchanged_condition(const Row_as_read& read, QVariantList& params) {
    QString condition = QStringLiteral("item_nr = ?");
    params << read.item_nr;
    for (qsizetype i = 0; i < read.columns.size(); ++i) {
        // Binary: a change of letter case is a change, whatever the column's collation.
        condition += " and ifnull(" + read.columns[i] + ", '') = ifnull(?, '') collate binary";
        params << read.values.value(i);
    }
    return condition;
}

}  // namespace

bool Row_unchanged(Database& db, const Row_as_read& read) {
    QVariantList params;
    const QString condition = Unchanged_condition(read, params);
    bool found = false;
    db.ReadRows("select 1 from repos where " + condition, params, [&found](const Row_view&) { found = true; });
    return found;
}

bool Write_if_unchanged(Database& db, const Row_as_read& read, const QStringList& columns, const QVariantList& values) {
    QString sql = QStringLiteral("update repos set ");
    for (qsizetype i = 0; i < columns.size(); ++i) sql += QString(i ? ", " : "") + columns[i] + " = ?";
    QVariantList params = values;
    sql += " where " + Unchanged_condition(read, params);
    return db.Execute(sql, params) > 0;
}
