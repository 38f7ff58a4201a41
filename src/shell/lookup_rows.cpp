/*
 * Turns the first column of a query into a list of unique texts. Distinct_lookup_rows reads and
 * cuts the values, Add_unique decides which of them enter the list, and Category_rows supplies the
 * query for one collection.
 */
#include "shell/lookup_rows.h"

#include "core/database.h"
#include "platform/db_engine.h"

namespace {
void Add_unique(QStringList& rows, const QString& row) {
    if (row.isEmpty() || rows.contains(row, Qt::CaseInsensitive)) return;
    rows << row;
}
}  // namespace

QStringList Distinct_lookup_rows(Database& db, const QString& sql, const QVariantList& params, bool split_lists) {
    QStringList rows;
    Recordset_ptr rs = db.OpenRecordset(sql, params);
    for (; !rs->Eof(); rs->MoveNext()) {
        const QVariant v = rs->Field(0);
        if (v.isNull()) continue;
        const QString value = v.toString().trimmed();
        if (!split_lists) {
            Add_unique(rows, value);
            continue;
        }
        // A value "a, B,,b" yields a and B: Add_unique drops the empty part and the repeated b.
        for (const QString& part : value.split(',')) Add_unique(rows, part.trimmed());
    }
    return rows;
}

QStringList Category_rows(const QString& collection, bool split_lists) {
    if (!GLB_database) return {};
    return Distinct_lookup_rows(*GLB_database, "select distinct cat from repos where collection=? order by cat",
                                {collection}, split_lists);
}
