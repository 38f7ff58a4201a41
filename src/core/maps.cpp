#include "core/maps.h"

#include <QCoreApplication>

#include "core/collections.h"
#include "core/database.h"
#include "core/items.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "core/view_hooks.h"
#include "platform/dialogs.h"

namespace {
// "collection='..' and cat='..'" for the map a key names.
QString Map_condition(const QString& key) {
    return "collection=" + Sql_literal(Collection_of_map(key)) + " and cat=" + Sql_literal(Cat_of_map(key));
}

qint64 Count(const QString& sql) {
    Recordset_ptr rs;
    return Query_count(sql, rs);
}

}  // namespace

QString Collection_of_map(const QString& key) {
    const qsizetype p = key.indexOf(':');
    if (p >= 0) return key.left(p).trimmed();
    return Is_collection_map(key) ? key : QString();
}

QString Cat_of_map(const QString& key) {
    const qsizetype p = key.indexOf(':');
    if (p < 0) return QString();
    const qsizetype d = key.indexOf('.', p + 1);
    if (d < 0) return key.mid(p + 1).trimmed();
    const QString rest = key.mid(d);
    if (rest == "." || rest.startsWith("..")) return key.mid(p + 1).trimmed();
    return key.mid(p + 1, d - p - 1).trimmed();
}

QString Ref_item_title(const QString& key) {
    const qsizetype p = key.indexOf(':');
    if (p < 0) return QString();
    const qsizetype d = key.indexOf('.', p + 1);
    if (d < 0) return QString();
    return key.mid(d + 1).trimmed();
}

QString Split_map_reference(const QString& text, QString& item_part) {
    item_part.clear();
    const qsizetype g = text.indexOf('>');
    if (g >= 1) {
        item_part = text.mid(g);
        return text.left(g).trimmed();
    }
    const qsizetype d = text.indexOf('.');
    if (d >= 0) {
        const QString rest = text.mid(d);
        if (rest != "." && !rest.startsWith("..")) {
            item_part = text.mid(d + 1);
            return text.left(d);
        }
    }
    return text;
}

QString Separator_title(const QString& text) {
    return " _____ " + text + " _____";
}

bool Is_collection_map(const QString& key) {
    if (!Cat_of_map(key).isEmpty()) return false;
    QString name = key;
    if (name.endsWith(':')) name = name.left(name.size() - 1).trimmed();
    return Is_collection_name(name);
}

bool Map_exists(const QString& key, bool exact) {
    if (!key.contains(':')) return Is_collection_map(key);
    // Only the item numbers: contents can be long, and only the count matters.
    QString sql = "select item_nr from repos where collection=" + Sql_literal(Collection_of_map(key)) + " and cat";
    if (exact) {
        sql += "=" + Sql_literal(Cat_of_map(key));
    } else {
        sql += " like " + Sql_literal("*" + Like_escape(Cat_of_map(key)) + "*");
    }
    return Count(sql) > 0;
}

bool Link_target_exists(const QString& text) {
    if (!text.startsWith(kReference_prefix)) return true;
    const QString s = text.mid(kReference_prefix.size());
    const qsizetype d = s.indexOf('.');
    if (d < 0) return Map_exists(s, true);
    const QString map = s.left(d);
    const QString title = s.mid(d + 1);
    return Count("select item_nr from repos where " + Map_condition(map) + " and item_title=" + Sql_literal(title)) > 0;
}

bool Item_exists(const QString& key, const QString& title) {
    return Count("select item_nr from repos where " + Map_condition(key) + " and item_title=" + Sql_literal(title)) > 0;
}

qint64 Item_nr_from_ref(const QString& text) {
    Recordset_ptr rs;
    const QString sql = "select item_nr from repos where " + Map_condition(text) +
                        " and item_title=" + Sql_literal(Ref_item_title(text));
    if (Query_count(sql, rs) == 0) return 0;
    return rs->Field("item_nr").toLongLong();
}

QString Map_name_of_item(qint64 item_nr) {
    Recordset_ptr rs;
    if (Query_count("select collection, cat from repos where item_nr=" + QString::number(item_nr), rs) == 0) {
        return QString();
    }
    return rs->Field("collection").toString() + ": " + rs->Field("cat").toString();
}

QString Referring_items_sql(const QString& key, bool use_index) {
    const QString collection = Like_escape(Collection_of_map(key));
    const QString cat = Like_escape(Cat_of_map(key));
    const QString like = "item_content like " + Sql_literal("*> " + collection + ": " + cat + "*") +
                         " or item_content like " + Sql_literal("*> " + collection + ":" + cat + "*");
    if (!use_index) return "select collection, cat, item_title from repos where " + like;
    // Every referring content holds "> ", so only the items the partial index lists are read; its condition comes
    // last, as the index already holds it and the like fails first for nearly every item.
    return "select collection, cat, item_title from repos indexed by repos_refs where (" + like +
           ") and instr(item_content, '> ') > 0";
}

QString Referring_items(const QString& key) {
    Recordset_ptr rs;
    QString lines;
    qint64 count = 0;
    try {
        count = Query_count(Referring_items_sql(key, true), rs);
    } catch (const App_error& e) {
        // A file without the index (held by another instance when it was opened, or read-only) is read through.
        if (e.number() != Db_err::reserved) throw;
        count = Query_count(Referring_items_sql(key, false), rs);
    }
    if (count == 0) return lines;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        lines += rs->Field("collection").toString() + ": " + rs->Field("cat").toString() + "." +
                 rs->Field("item_title").toString() + "\r\n";
    }
    return lines;
}

bool Open_map_reference(const QString& text) {
    if (!text.startsWith(kReference_prefix)) return false;
    const QString s = text.mid(kReference_prefix.size()).trimmed();
    if (!Map_exists(s, true)) return false;
    return Call_open_map_view(s, false);
}

bool Follow_map_reference(const QString& text) {
    if (!text.startsWith(kReference_prefix)) return false;
    const QString key = text.mid(kReference_prefix.size()).trimmed();
    if (!Map_exists(key, true)) {
        // Only a category of an existing collection can be made; anything else would store orphan rows.
        if (!key.contains(':') || Cat_of_map(key).isEmpty() || !Is_collection_name(Collection_of_map(key))) {
            Msg_box("Invalid reference.", Mb::ok_only);
            return false;
        }
        if (!Create_map(key)) return false;
    }
    return Call_open_map_view(key, false);
}

bool Create_map(const QString& key) {
    const QString collection = Collection_of_map(key);
    const QString cat = Cat_of_map(key);
    if (!key.contains(':') || collection.isEmpty() || cat.isEmpty()) return false;
    if (Count("select item_nr from repos where " + Map_condition(key)) > 0) {
        Msg_box("Map already exists", Mb::ok_only);
        return false;
    }
    Open_database().Execute("insert into repos (collection, cat, item_title) values (?, ?, ?)",
                            {collection, cat, kFiller_title});
    return true;
}

void Remove_map_placeholder(const QString& key) {
    const QString map = Map_condition(key);
    const QString filler = Sql_literal(kFiller_title);
    if (Count("select item_nr from repos where " + map + " and item_title=" + filler) == 0) return;
    Recordset_ptr others;
    const qint64 n =
        Query_count("select cat, item_title from repos where " + map + " and item_title<>" + filler, others);
    if (n == 0) return;
    if (n == 1 && others->Field("item_title")
                          .toString()
                          .compare(Separator_title(others->Field("cat").toString()), Qt::CaseInsensitive) == 0) {
        return;
    }
    Open_database().Execute("delete from repos where " + map + " and item_title=" + filler);
    QCoreApplication::processEvents();
    Announce_items_changed();
}
