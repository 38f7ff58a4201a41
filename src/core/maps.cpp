#include "core/maps.h"

#include <QApplication>
#include <QCoreApplication>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/items.h"
#include "core/long_work.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "core/view_hooks.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"

namespace {
// Items whose references one tick of the timer writes down: a few milliseconds.
constexpr int kReferences_per_tick = 200;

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
    return Link_target_lookup(Open_database()).exists(text);
}

bool Link_target_lookup::exists(const QString& text) {
    if (!text.startsWith(kReference_prefix)) return true;
    const auto known = known_.constFind(text);
    if (known != known_.cend()) return *known;
    const QString s = text.mid(kReference_prefix.size());
    const qsizetype d = s.indexOf('.');
    const QString map = d < 0 ? s : s.left(d);
    bool found = false;
    if (d < 0 && !map.contains(':')) {
        found = Is_collection_map(map);
    } else {
        // A null text would bind as NULL, which no row matches; an empty part means the empty text.
        const auto text_of = [](const QString& part) { return part.isNull() ? QStringLiteral("") : part; };
        QVariantList params{text_of(Collection_of_map(map)), text_of(Cat_of_map(map))};
        QString sql = QStringLiteral("select 1 from repos where collection=? and cat=?");
        if (d >= 0) {
            sql += QStringLiteral(" and item_title=?");
            params << text_of(s.mid(d + 1));
        }
        db_.ReadRows(sql + QStringLiteral(" limit 1"), params, [&found](const Row_view&) { found = true; });
    }
    known_.insert(text, found);
    return found;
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

QString Referring_items_scan_sql(const QString& key) {
    const QString collection = Like_escape(Collection_of_map(key));
    const QString cat = Like_escape(Cat_of_map(key));
    return "select collection, cat, item_title from repos where item_content like " +
           Sql_literal("*> " + collection + ": " + cat + "*") + " or item_content like " +
           Sql_literal("*> " + collection + ":" + cat + "*") + " order by item_nr";
}

QString Fold_reference_text(const QString& text) {
    const QList<uint> points = text.toUcs4();
    QString out;
    out.reserve(text.size());
    for (const uint c : points) {
        const char32_t folded = c < 0x80 ? ((c >= 'A' && c <= 'Z') ? c + 32 : c) : QChar::toCaseFolded(c);
        out += QString::fromUcs4(&folded, 1);
    }
    return out;
}

QStringList Map_reference_targets(const QString& content) {
    QStringList targets;
    for (qsizetype at = content.indexOf(kReference_prefix); at >= 0; at = content.indexOf(kReference_prefix, at + 1)) {
        const qsizetype from = at + kReference_prefix.size();
        qsizetype end = from;
        while (end < content.size() && end - from < kReference_target_chars && content[end] != '\r' &&
               content[end] != '\n')
            ++end;
        targets << Fold_reference_text(content.mid(from, end - from));
    }
    targets.removeDuplicates();
    return targets;
}

namespace {

// The stored targets that begin with prefix, as a range of the index: the prefix itself up to the prefix followed
// by the highest code point.
void Add_target_range(QString& sql, QVariantList& params, const QString& prefix) {
    if (!params.isEmpty()) sql += " union ";
    sql += "select item_nr from repos_ref where target >= ? and target < ?";
    params << prefix << prefix + QString::fromUcs4(U"\U0010FFFF", 1);
}

}  // namespace

Referring_query Referring_items_query(const QString& key) {
    Referring_query q;
    const QString collection = Collection_of_map(key);
    const QString cat = Cat_of_map(key);
    const QString spaced = Fold_reference_text(collection + ": " + cat);
    // A key no stored line can hold (a line break, or longer than what is kept of a line) is searched for.
    if (spaced.contains('\r') || spaced.contains('\n') || spaced.size() > kReference_target_chars) {
        q.sql = Referring_items_scan_sql(key);
        return q;
    }
    QString numbers;
    Add_target_range(numbers, q.params, spaced);
    Add_target_range(numbers, q.params, Fold_reference_text(collection + ":" + cat));
    // Items written since their references were last written down are still searched, they are few.
    numbers +=
        " union select item_nr from repos where item_nr in (select item_nr from repos_ref_stale) and "
        "(item_content like ? or item_content like ?)";
    q.params << "*> " + Like_escape(collection) + ": " + Like_escape(cat) + "*"
             << "*> " + Like_escape(collection) + ":" + Like_escape(cat) + "*";
    q.sql = "select collection, cat, item_title from repos where item_nr in (" + numbers + ") order by item_nr";
    return q;
}

QString Referring_items(const QString& key) {
    QString lines;
    const auto add = [&lines](const Row_view& row) {
        lines += row.Text(0) + ": " + row.Text(1) + "." + row.Text(2) + "\r\n";
    };
    const Referring_query q = Referring_items_query(key);
    try {
        Open_database().ReadRows(q.sql, q.params, add);
    } catch (const App_error& e) {
        // A file without the references (held by another instance when it was opened, or read-only) is searched.
        if (e.number() != Db_err::table_not_found && e.number() != Db_err::reserved) throw;
        lines.clear();
        Open_database().ReadRows(Referring_items_scan_sql(key), {}, add);
    }
    return lines;
}

qint64 Write_down_map_references(Database& db, int most) {
    Transaction t(db);
    // Read inside the write: no other connection can change an item between its reading and its writing down.
    struct Stale {
        qint64 item_nr;
        QStringList targets;
    };
    std::vector<Stale> stale;
    db.ReadRows(
        "select s.item_nr, r.item_content from repos_ref_stale s left join repos r on r.item_nr = s.item_nr "
        "order by s.item_nr limit ?",
        {most}, [&stale](const Row_view& row) {
            stale.push_back({row.Int(0), row.IsNull(1) ? QStringList() : Map_reference_targets(row.Text(1))});
        });
    for (const Stale& s : stale) {
        db.Execute("delete from repos_ref where item_nr = ?", {s.item_nr});
        for (const QString& target : s.targets)
            db.Execute("insert into repos_ref (target, item_nr) values (?, ?)", {target, s.item_nr});
        db.Execute("delete from repos_ref_stale where item_nr = ?", {s.item_nr});
    }
    t.Commit();
    return static_cast<qint64>(stale.size());
}

void Write_down_map_references_when_idle() {
    // A timer that writes waits while a dialog or a transaction is open.
    if (!GLB_db_is_open || !GLB_database || !GLB_database->IsOpen() || GLB_database->ReadOnly()) return;
    if (GLB_database->TransactionDepth() > 0 || QApplication::activeModalWidget()) return;
    // Nor while the backup behind the windows copies the file: every commit makes it copy the file again, and a few
    // thousand references written down a tick at a time would leave the start without a backup. The maps look the
    // stale items up meanwhile.
    if (Background_work_running()) return;
    try {
        if (Map_references_stale(*GLB_database)) Write_down_map_references(*GLB_database, kReferences_per_tick);
    } catch (const std::exception& e) {
        // Another connection writing just now: the next tick tries again; the maps search meanwhile.
        Write_trace(QStringLiteral("Write_down_map_references: ") + e.what());
    }
}

bool Map_references_stale(Database& db) {
    bool any = false;
    db.ReadRows("select 1 from repos_ref_stale limit 1", {}, [&any](const Row_view&) { any = true; });
    return any;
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
