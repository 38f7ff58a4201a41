#include <gtest/gtest.h>

#include <functional>

#include "calendar/day_lists.h"
#include "platform/db_engine.h"
#include "support/test_db.h"

namespace {

QString Plan(Database& db, const List_query& q) {
    QStringList plan;
    const auto rs = db.OpenRecordset("EXPLAIN QUERY PLAN " + q.sql, q.params);
    for (; !rs->Eof(); rs->MoveNext()) plan << rs->Field(rs->FieldCount() - 1).toString();
    return plan.join(" | ");
}

// The lists are opened at every refresh and the due one may hold thousands of rows: each reads its rows from the
// two dated indexes alone (an unfiltered count from the narrow expiry index), filtered or not, never from the items
// themselves.
TEST(Day_list_query, ReadsItsRowsFromTheDatedIndexesAlone) {
    Temp_database db;
    const auto conn = db.open();
    const QDateTime now(QDate(2005, 1, 18), QTime(12, 0));
    for (List_kind kind : {List_kind::expired, List_kind::today, List_kind::calendar}) {
        for (bool hide : {false, true}) {
            for (const QString& filter : {QString(), Calendar_filter("not 1", "work")}) {
                // The whole list, its count, and a page after a row (with and without an expiry).
                const List_key dated{Db_date_value(now), "1", "002", 7}, undated{QVariant(), QVariant(), "", 7};
                const List_query counted = List_count_sql(kind, now.date(), now, hide, filter);
                const List_query whole = List_sql(kind, now.date(), now, hide, filter);
                const List_query after_dated = List_sql(kind, now.date(), now, hide, filter, &dated, 512);
                const List_query after_undated = List_sql(kind, now.date(), now, hide, filter, &undated, 512);
                for (const List_query& q :
                     {std::cref(whole), std::cref(counted), std::cref(after_dated), std::cref(after_undated)}) {
                    const QString text = Plan(*conn, q);
                    // An unfiltered count reads its expiry half from the narrow expiry index.
                    const bool narrow = &q == &counted && filter.isEmpty();
                    EXPECT_EQ(text.count("USING COVERING INDEX repos_dated_expiry"), narrow ? 0 : 1)
                        << text.toStdString();
                    EXPECT_EQ(text.count("USING COVERING INDEX repos_expiry "), narrow ? 1 : 0) << text.toStdString();
                    EXPECT_EQ(text.count("USING COVERING INDEX repos_dated_remind"), 1) << text.toStdString();
                    EXPECT_FALSE(text.contains("SCAN")) << text.toStdString();
                }
            }
        }
    }
    const auto rs = conn->OpenRecordset("EXPLAIN QUERY PLAN " + Strip_days_sql());
    QStringList plan;
    for (; !rs->Eof(); rs->MoveNext()) plan << rs->Field(rs->FieldCount() - 1).toString();
    EXPECT_TRUE(plan.join(" | ").contains("COVERING INDEX repos_calendar_days")) << plan.join(" | ").toStdString();
}

}  // namespace
