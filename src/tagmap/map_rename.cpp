#include "tagmap/map_rename.h"

#include <QCoreApplication>
#include <QPointer>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/maps.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/shell_state.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/map_navigation.h"
#include "tagmap/tag_editing.h"

namespace {
QString Collection_part(const QString& answer) {
    if (!answer.contains(':')) return Is_collection_name(answer) ? answer : QString();
    return Collection_of_map(answer);
}

// The reference ref (the text after "> ") rewritten to new_key when it names the map old_key as the program reads
// a reference: the collection before the first colon and the category up to an item's point, blanks around them
// and letter case not counting. Empty when it names another map.
QString Renamed_reference(const QString& ref, const QString& old_key, const QString& new_key) {
    const qsizetype colon = ref.indexOf(':');
    if (colon < 0 || !Same_text(Collection_of_map(ref), Collection_of_map(old_key)) ||
        !Same_text(Cat_of_map(ref), Cat_of_map(old_key)))
        return QString();
    // ".title" after the category names an item of the map and stays.
    const qsizetype dot = ref.indexOf('.', colon + 1);
    const bool item = dot >= 0 && Cat_of_map(ref) == ref.mid(colon + 1, dot - colon - 1).trimmed();
    return new_key + (item ? ref.mid(dot) : QString());
}

// Every reference in text rewritten: a title or category is one when it begins with "> "; a content holds one at
// each "> ", up to the end of its line.
QString Rewritten(const QString& text, const QString& old_key, const QString& new_key, bool anywhere, bool& changed) {
    changed = false;
    QString out;
    qsizetype done = 0;
    for (qsizetype at = text.indexOf(kReference_prefix); at >= 0; at = text.indexOf(kReference_prefix, at + 1)) {
        if (!anywhere && at != 0) break;
        const qsizetype from = at + kReference_prefix.size();
        qsizetype end = from;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        const QString renamed = Renamed_reference(text.mid(from, end - from), old_key, new_key);
        if (renamed.isEmpty()) continue;
        out += text.mid(done, from - done) + renamed;
        done = end;
        at = end - 1;
        changed = true;
    }
    return changed ? out + text.mid(done) : text;
}
}  // namespace

QString Canonical_map_key(const QString& answer) {
    const int n = Collection_index(Collection_part(answer));
    if (n == 0) return answer;
    return GLB_collection_name[n] + ": " + Cat_of_map(answer);
}

QString Map_rename_refusal(const QString& old_key, const QString& answer) {
    const QString collection = Collection_part(answer);
    if (collection.isEmpty() || !Is_collection_name(collection) || Collection_index(collection) == kAll_collections) {
        return "Collection \"" + collection + "\" does not exist.";
    }
    const bool case_only = Same_text(old_key, answer);
    if (!case_only && Map_exists(answer, true)) return "Topic \"" + answer + "\" already existing";
    const QString cat = Cat_of_map(answer);
    // A point followed by more text would read as an item of the map whenever the key is used.
    if (cat.isEmpty() || cat != answer.mid(answer.indexOf(':') + 1).trimmed()) {
        return "\"" + answer +
               "\" is no valid map name: it needs a category after the colon, without a point "
               "followed by other text.";
    }
    if (const auto problem = Title_problem(cat)) return *problem;
    return QString();
}

int Rewrite_map_references(Database& db, const QString& old_key, const QString& new_key) {
    struct Change {
        qint64 item_nr;
        QString cat, title, content;
    };
    std::vector<Change> changes;
    db.ReadRows(
        "select item_nr, cat, item_title, item_content from repos where cat like '> *' or item_title like "
        "'> *' or item_content like '*> *'",
        {}, [&](const Row_view& row) {
            bool cat_changed = false, title_changed = false, content_changed = false;
            Change c{row.Int(0), Rewritten(row.Text(1), old_key, new_key, false, cat_changed),
                     Rewritten(row.Text(2), old_key, new_key, false, title_changed),
                     Rewritten(row.Text(3), old_key, new_key, true, content_changed)};
            if (cat_changed || title_changed || content_changed) changes.push_back(std::move(c));
        });
    for (const Change& c : changes) {
        db.Execute("update repos set cat = ?, item_title = ?, item_content = ? where item_nr = ?",
                   {c.cat, c.title, c.content, c.item_nr});
    }
    // A reference made on a collection map is a category of its own: its order and its settings follow it.
    const auto rename_column = [&](const QString& table, const QString& column, bool colcat) {
        QStringList renamed_from;
        db.ReadRows("select distinct " + column + " from " + table + " where " + column + " like '*> *'", {},
                    [&renamed_from](const Row_view& row) { renamed_from << row.Text(0); });
        for (const QString& from : renamed_from) {
            const qsizetype cat_at = colcat ? from.indexOf(':') + 1 : 0;
            const QString cat = from.mid(cat_at).trimmed();
            bool changed = false;
            const QString to_cat = Rewritten(cat, old_key, new_key, false, changed);
            if (!changed) continue;
            const QString to = colcat ? from.left(cat_at) + " " + to_cat : to_cat;
            db.Execute("update " + table + " set " + column + " = ? where " + column + " = ?", {to, from});
        }
    };
    rename_column("cat_seq", "cat", false);
    rename_column("map_params", "colcat", true);
    return static_cast<int>(changes.size());
}

void Move_map_rows(Database& db, const QString& from_collection, const QString& from_cat, const QString& to_collection,
                   const QString& to_cat) {
    const QString from_key = from_collection + ": " + from_cat;
    const QString to_key = to_collection + ": " + to_cat;
    db.Execute("update repos set collection = ?, cat = ? where collection = ? and cat = ?",
               {to_collection, to_cat, from_collection, from_cat});
    if (Same_text(to_collection, from_collection)) {
        db.Execute("update cat_seq set cat = ? where collection = ? and cat = ?", {to_cat, from_collection, from_cat});
    }
    // Every setting of the map follows it; settings an earlier map left under the new key go.
    if (!Same_text(from_key, to_key)) db.Execute("delete from map_params where colcat = ?", {to_key});
    db.Execute("update map_params set colcat = ? where colcat = ?", {to_key, from_key});
    Rewrite_map_references(db, from_key, to_key);
}

void m_change_topic_name_Click(f_tagmap& map) {
    const Map_identity id = map.model.map;
    if (id.VL_is_top_map) {
        Msg_box("The top map cannot be renamed.", Mb::ok_only);
        return;
    }
    if (id.VL_is_collection_map) {
        Msg_box("Collection maps cannot be renamed.", Mb::ok_only);
        return;
    }
    QPointer<f_tagmap> self(&map);
    const QString typed = Input_box("New name of map?", "Changing map name", id.VL_colcat).trimmed();
    if (!self || typed.isEmpty() || typed == id.VL_colcat) return;
    if (const QString refusal = Map_rename_refusal(id.VL_colcat, typed); !refusal.isEmpty()) {
        Msg_box(refusal, Mb::ok_only);
        return;
    }
    const QString answer = Canonical_map_key(typed);
    const Hourglass_scope busy;
    {
        Database& db = *GLB_database;
        Transaction transaction(db);
        Move_map_rows(db, id.VL_collection, id.VL_cat, Collection_of_map(answer), Cat_of_map(answer));
        transaction.Commit();
    }
    map.model.map = Identify_map(answer);
    map.Save_parameters();
    Announce_items_changed();
    if (!self) return;
    // Opening the new key replaces a window of the same key: with a change of case only, this one.
    const int slot = map.VL_slot;
    map.VL_unloading = true;
    Current_map_views().open_map(answer);
    if (!self) return;
    if (map.VL_slot == slot) map.Close_window();
}

void m_delete_topic_Click(f_tagmap& map) {
    const Map_identity id = map.model.map;
    if (id.VL_is_top_map) {
        Msg_box("Operation not allowed for top map.", Mb::ok_only);
        return;
    }
    if (id.VL_is_collection_map) {
        Msg_box("Operation not allowed for collection maps.", Mb::ok_only);
        return;
    }
    QPointer<f_tagmap> self(&map);
    if (Msg_box("Do you really want to delete map \"" + id.VL_colcat + "\"?",
                Mb::yes_no | Mb::question | Mb::default_button2, "Deleting map") != Mb::yes) {
        return;
    }
    if (!self) return;
    const Hourglass_scope busy;
    {
        Database& db = *GLB_database;
        Transaction transaction(db);
        db.Execute("Delete from repos where collection = ? and cat = ?", {id.VL_collection, id.VL_cat});
        db.Execute("delete from map_params where colcat = ?", {id.VL_colcat});
        db.Execute("delete from cat_seq where collection = ? and cat = ?", {id.VL_collection, id.VL_cat});
        transaction.Commit();
    }
    // Closing stores no geometry for the map that is gone.
    map.model.map.VL_colcat.clear();
    map.Close_window();
    // Other windows of the same map close instead of bringing it back with a filler item.
    {
        const Reentry_guard deleting(GLB_deleting_category);
        Announce_items_changed();
    }
    // Other windows of the map stored their geometry as they closed.
    GLB_database->Execute("delete from map_params where colcat = ?", {id.VL_colcat});
}
