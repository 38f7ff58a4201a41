/*
 * Turns a table window's collection, filter boxes and sort state into the SQL that fills its grid.
 * Make_table_setup and Default_sort give the starting state, Header_click changes the sort, and
 * Build_table_query combines all of it. Its result holds the full query and two queries for item
 * numbers only, with one set of conditions behind them. Table_rows_sql then asks for the displayed
 * columns of a given number of items. The functions share no mutable state, so a query reflects
 * just the arguments it was built from.
 */
#include "table/table_query.h"

#include <QLocale>
#include <QStringList>

#include "core/utils.h"
#include "platform/db_engine.h"
#include "table/filter_sql.h"

namespace {
const QString kJoin =
    QStringLiteral(" from repos left join cat_seq on repos.collection=cat_seq.collection and repos.cat=cat_seq.cat ");

// INDEXED BY makes the statement fail when the named index does not exist, so this join may be
// used only where setup.keys_index holds.
const QString kKeys_join = QStringLiteral(
    " from repos indexed by repos_table_keys left join cat_seq on repos.collection=cat_seq.collection and "
    "repos.cat=cat_seq.cat ");

// Titles in the order of their letters (repos_fold.title_order), accented ones beside the plain ones.
const QString kLetters_join = QStringLiteral(" left join repos_fold using (item_nr) ");
const QString kTitle_letters = QStringLiteral("repos_fold.title_order");

constexpr int kAll = 45;

// Replaces the first `name` of the ordering by val(column): numbers written as text sort by their value.
bool Numeric_rewrite(QString& order, const QString& name, const QString& column) {
    // The search is plain text and stops at the first hit. " order by item_id ASC" becomes " order
    // by val(item_id) ASC"; an ordering without the name stays as it was and the result is false.
    const qsizetype at = order.indexOf(name, 0, Qt::CaseInsensitive);
    if (at < 0) return false;
    order.replace(at, name.size(), "val(" + column + ")");
    return true;
}

// The unfiltered title sort's keys, walked in order from repos_fold_order (repos_fold_all_order for all collections)
// without reading the items: the copies beside the title's key order the rows of one title as the items' own columns
// do.
Sql_part Letters_walk(const Table_setup& setup, const QString& dir) {
    Sql_part walk(
        "Select repos_fold.item_nr from repos_fold left join cat_seq on repos_fold.sort_collection=cat_seq.collection "
        "and repos_fold.sort_cat=cat_seq.cat ");
    if (setup.all_collections) {
        walk.add(" where 1=1 ");
    } else {
        walk.add(" where repos_fold.sort_collection = ").add_value(setup.collection_name).add(" ");
    }
    // These keys must stay in step with the title ordering in Build_table_query: title,
    // collection, category sequence, category, item sequence, expiry, item number. If one side
    // changes alone, the order of rows with equal titles depends on whether a filter is set.
    return walk.add(" order by repos_fold.title_order" + dir + ",repos_fold.sort_collection" + dir + ",cat_seq.seq" +
                    dir + ",repos_fold.sort_cat" + dir + ",repos_fold.sort_seq" + dir + ",repos_fold.sort_expiry" +
                    dir + ",repos_fold.item_nr" + dir);
}
}  // namespace

// keys_index and letters_order keep their default of true here; for a file that lacks either one
// the caller has to clear the flag before building queries.
Table_setup Make_table_setup(int collection_idx, const QString& collection_name) {
    Table_setup s;
    s.collection_idx = collection_idx;
    s.collection_name = collection_name;
    s.all_collections = collection_idx == kAll;
    s.date_columns = collection_idx == 1 || collection_idx == 44 || collection_idx == kAll;
    s.last_col = s.date_columns ? 10 : 8;
    return s;
}

// A direction left empty sorts ascending, as SQL does by default, yet Header_click treats it
// differently from "ASC": the first click on the title gives "ASC" in collection 2 and "DESC" in
// collection 11.
Table_sort Default_sort(int collection_idx) {
    Table_sort s;
    switch (collection_idx) {
        case kAll:
            s.sort_col = 1;
            break;
        case 2:
            s.sort_col = 7;
            break;
        case 6:
            s.sort_col = 6;
            s.sort_dir[6] = "DESC";
            break;
        case 11:
            s.sort_col = 7;
            s.sort_dir[7] = "ASC";
            break;
        default:
            s.sort_col = 2;
    }
    return s;
}

bool Header_click(Table_sort& sort, int column) {
    if (column < 1 || column >= kTable_columns || column == col_seq) return false;
    sort.sort_col = column;
    // Each column keeps its own direction while others are sorted. Repeated clicks on a fresh
    // column give ASC, DESC, ASC; coming back to it later turns the direction it had last.
    sort.sort_dir[column] = sort.sort_dir[column].compare("ASC", Qt::CaseInsensitive) == 0 ? "DESC" : "ASC";
    return true;
}

QDate Filter_date(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    const QLocale locale = Regional_locale();
    // The first format that fits wins, so an ambiguous text such as 3/4/2024 is read the regional
    // way before the fixed d/M/yyyy gets a chance.
    for (const QString& format :
         {locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat), QStringLiteral("yyyy/M/d"),
          QStringLiteral("yyyy-M-d"), QStringLiteral("d/M/yyyy"), QStringLiteral("d.M.yyyy")}) {
        // With a two-digit format, a year read as 1929 becomes 2029 while 1930 stays; a format
        // with yyyy keeps the year as typed.
        QDate d = locale.toDate(t, format);
        if (!d.isValid()) continue;
        // Two-digit years read as 1900 + yy by Qt: the regional short form means this century up to 2029.
        if (!format.contains("yyyy") && d.year() < 1930) d = d.addYears(100);
        return d;
    }
    return {};
}

// The column order must match Table_column. Collection, cat and seq carry the repos prefix because
// cat_seq has columns of the same names.
QString Table_select_list(const Table_setup& setup) {
    return setup.date_columns
               ? QStringLiteral(
                     "Select item_nr,repos.collection,repos.cat,mark,item_id,repos.seq,date_ref,item_title,"
                     "item_content, date_expiry, date_remind")
               : QStringLiteral(
                     "Select item_nr,repos.collection,repos.cat,mark,item_id,repos.seq,date_ref, "
                     "item_title ,item_content");
}

// The result opens with "where" in both cases, so that callers can append further conditions with
// " and ".
Sql_part Table_base_where(const Table_setup& setup, bool content_limit) {
    Sql_part w;
    if (setup.all_collections) {
        w.add(" where 1=1 ");
    } else {
        w.add(" where repos.collection = ").add_value(setup.collection_name).add(" ");
    }
    if (content_limit) w.add(" and len(item_content)< 1097 ");
    return w;
}

Table_query Build_table_query(const Table_setup& setup, const Table_filters& f, const Table_sort& sort,
                              bool content_limit) {
    Table_query q;
    const QString c = f.use_or ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    Sql_part& w = q.where_clause;
    // The connector goes in only before a second or later contribution. w refers to
    // q.where_clause, so this also fills the part that is returned on its own.
    const auto join = [&](const Sql_part& contribution) {
        if (!w.empty()) w.add(c);
        w.add(contribution);
    };
    // A blank box adds no condition. The parentheses keep an OR inside one box's condition from
    // mixing with the connector between boxes.
    const auto box = [&](const QString& text, const QString& field) {
        const QString t = text.trimmed();
        if (t.isEmpty()) return;
        const Sql_part cond = Filter_to_sql("repos." + field, t);
        if (cond.empty()) return;
        join(Sql_part(" (").add(cond).add(") "));
    };
    box(f.mark, "mark");
    box(f.collection, "collection");
    box(f.cat, "cat");
    box(f.item_id, "item_id");
    box(f.title, "item_title");
    // The picture filter needs the exact word, in any case but without spaces around it; "
    // %image%" goes through box as ordinary filter text.
    if (f.content.trimmed().compare("%image%", Qt::CaseInsensitive) == 0 && f.content.trimmed() == f.content) {
        join(
            Sql_part(" ( item_content like 'LINK=*' and (item_content like '*.jpg*' or item_content like '*.gif*' "
                     "or item_content like '*.bmp*') ) "));
    } else {
        box(f.content, "item_content");
    }
    if (f.scheduled_mode) join(Sql_part(" date_expiry is not null "));
    // Text that is no date adds no condition, so a half-typed date leaves the other filters
    // working.
    const QDate d = Filter_date(f.date_ref);
    if (d.isValid()) join(Sql_part(" date_ref >= ").add_value(Db_date_value(Wall_clock(d))).add(" "));

    Sql_part conditions = Table_base_where(setup, content_limit);
    // Without these parentheses an OR between boxes would escape the collection condition:
    // "collection = X and a OR b" also admits rows of other collections that match b.
    if (!w.empty()) conditions.add(" and ( ").add(w).add(" )");

    // Anything below 1 falls back to the category sort. The column also indexes sort_dir below, so
    // it must be less than kTable_columns.
    const int col = sort.sort_col < 1 ? 2 : sort.sort_col;
    const bool by_letters = setup.letters_order && col == col_item_title;
    const QString title_key = by_letters ? kTitle_letters : QStringLiteral("item_title");
    const QString letters_join = by_letters ? kLetters_join : QString();
    const QString dir = " " + sort.sort_dir[static_cast<size_t>(col)] + " ";
    QString order;
    switch (col) {
        case 1:
            order = " order by  repos.collection ";
            break;
        case 2:
            // The direction is written after the first key here because the common code below adds
            // it only once, after repos.cat.
            order = " order by  cat_seq.seq " + dir + " ,repos.cat ";
            break;
        case 3:
            order = " order by mark ";
            break;
        case 4:
            order = " order by item_id ";
            break;
        case 6:
            order = " order by date_ref ";
            break;
        case 8:
            order = " order by item_content ";
            break;
        case 9:
            order = " order by date_expiry ";
            break;
        case 10:
            order = " order by date_remind ";
            break;
        default:
            order = " order by " + title_key + " ";
            break;
    }
    // The tie-breakers follow the main key's direction and leave out the key that already leads. A
    // descending category sort continues with collection, item sequence, title and expiry, all
    // DESC.
    QString ties;
    if (col != 1) ties += " ,repos.collection" + dir;
    if (col != 2) ties += ",cat_seq.seq" + dir + " ,repos.cat" + dir;
    ties += ",repos.seq" + dir;
    if (col != 7) ties += ",item_title" + dir;
    if (col != 9) ties += ",date_expiry" + dir;
    order += dir + ties;
    // The item number last: rows that agree on every key keep one order from one query to the next.
    const QString last_key = ",repos.item_nr" + dir;

    // The rewrite works on a copy, so order stays available for the fallback query. In collection
    // 11 it also reaches a title that is only a tie-breaker; in 7 and 8 it takes effect only when
    // item_id is the sort column.
    QString numeric = order;
    if (setup.collection_idx == 11) q.has_numeric_rewrite = Numeric_rewrite(numeric, title_key, "item_title");
    if (setup.collection_idx == 7 || setup.collection_idx == 8)
        q.has_numeric_rewrite = Numeric_rewrite(numeric, "item_id", "item_id");

    // The select list's bare item_nr stays unambiguous with repos_fold joined in, because that
    // join uses "using (item_nr)".
    q.sql = Sql_part(Table_select_list(setup) + kJoin + letters_join).add(conditions).add(numeric);
    // The item numbers come from the index of every column but the content alone, unless the content is filtered or
    // ordered on: then the items are read anyway, in the order they are stored. The engine, knowing no sizes, would
    // otherwise often read the items for the index's columns.
    const bool content = col == col_item_content || !f.content.trimmed().isEmpty();
    const QString keys_from = (setup.keys_index && !content ? kKeys_join : kJoin) + letters_join;
    q.key_sql = Sql_part("Select repos.item_nr" + keys_from).add(conditions).add(numeric + last_key);
    q.numeric_fallback_key_sql = Sql_part("Select repos.item_nr" + keys_from).add(conditions).add(order + last_key);
    // Letters_walk knows only the collection condition, so it may stand in only when no filter or
    // content limit applies. With a numeric rewrite key_sql must keep its val() ordering, and just
    // the fallback is replaced.
    if (by_letters && w.empty() && !content_limit) {
        if (q.has_numeric_rewrite)
            q.numeric_fallback_key_sql = Letters_walk(setup, dir);
        else
            q.key_sql = q.numeric_fallback_key_sql = Letters_walk(setup, dir);
    }
    return q;
}

// An item_count of 3 gives "in (?,?,?)", and the caller binds as many item numbers. The statement
// has no ordering, so the rows have to be matched to the key query's order by item_nr.
QString Table_rows_sql(const Table_setup& setup, int item_count) {
    QString marks;
    for (int i = 0; i < item_count; ++i) marks += i ? ",?" : "?";
    QString cols = QStringLiteral(
                       "Select item_nr,collection,cat,mark,item_id,seq,date_ref,item_title,substr(item_content,1,%1) "
                       "as item_content")
                       .arg(kContent_shown);
    if (setup.date_columns) cols += ",date_expiry,date_remind";
    return cols + " from repos where item_nr in (" + marks + ")";
}
