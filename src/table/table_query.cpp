#include "table/table_query.h"

#include <QStringList>

#include "core/collections.h"
#include "core/utils.h"
#include "shell/window_manager.h"

namespace {
QString Contains(const QString& field, const QString& text) {
    return field + " like '*" + Sql_quote(Like_escape(text)) + "*'";
}
}  // namespace

Table_filter Initial_filter(const Table_request& request) {
    Table_filter f;
    if (request.find_text == kNew_item) return f;
    if (!request.global_find) f.any = request.find_text;
    f.cat = request.filter_cat;
    f.title = request.filter_title;
    return f;
}

QString Table_sql(int collection_idx, const QString& collection_name, bool deadlines_mode, const Table_filter& filter) {
    QStringList where;
    if (collection_idx != kAll_collections) where << "collection='" + Sql_quote(collection_name) + "'";
    if (deadlines_mode) where << "date_expiry is not null";
    if (!filter.any.isEmpty()) {
        where << "(" + Contains("collection", filter.any) + " or " + Contains("cat", filter.any) + " or " +
                     Contains("item_title", filter.any) + " or " + Contains("item_content", filter.any) + ")";
    }
    if (!filter.collection.isEmpty()) where << Contains("collection", filter.collection);
    if (!filter.cat.isEmpty()) where << Contains("cat", filter.cat);
    if (!filter.title.isEmpty()) where << Contains("item_title", filter.title);
    if (!filter.content.isEmpty()) where << Contains("item_content", filter.content);
    QString sql = "select * from repos";
    if (!where.isEmpty()) sql += " where " + where.join(" and ");
    return sql + (deadlines_mode ? " order by date_expiry, item_title" : " order by collection, cat, item_title");
}
