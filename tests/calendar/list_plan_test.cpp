#include <gtest/gtest.h>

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
// two dated indexes alone, filtered or not, never from the items themselves.
TEST(Day_list_query, ReadsItsRowsFromTheDatedIndexesAlone) {
    Temp_database db;
    const auto conn = db.open();
    const QDateTime now(QDate(2005, 1, 18), QTime(12, 0));
    for (List_kind kind : {List_kind::expired, List_kind::today, List_kind::calendar}) {
        for (bool hide : {false, true}) {
            for (const QString& filter : {QString(), Calendar_filter("not 1", "work")}) {
                // The whole list, its count, and a page after a row (with and without an expiry).
                const List_key dated{Db_date_value(now), "1", "002", 7}, undated{QVariant(), QVariant(), "", 7};
                for (const List_query& q : {List_sql(kind, now.date(), now, hide, filter),
                                            List_count_sql(kind, now.date(), now, hide, filter),
                                            List_sql(kind, now.date(), now, hide, filter, &dated, 512),
                                            List_sql(kind, now.date(), now, hide, filter, &undated, 512)}) {
                    const QString text = Plan(*conn, q);
                    EXPECT_EQ(text.count("USING COVERING INDEX repos_dated_expiry"), 1) << text.toStdString();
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
