#include "tagmap/map_rename.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>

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

// The text after "> " names old_key when it is the key itself or the key followed by "." and an item.
bool Names_map(const QString& ref, const QString& old_key, QString& rest) {
    if (ref.size() < old_key.size() || !ref.startsWith(old_key, Qt::CaseInsensitive)) return false;
    rest = ref.mid(old_key.size());
    return rest.isEmpty() || rest.startsWith('.');
}

QString Rewritten(const QString& text, const QString& old_key, const QString& new_key, bool& changed) {
    changed = false;
    if (!text.startsWith(kReference_prefix)) return text;
    static const QRegularExpression line_end(QStringLiteral("[\r\n]"));
    const qsizetype end = text.indexOf(line_end);
    const QString first = end < 0 ? text : text.left(end);
    QString rest;
    if (!Names_map(first.mid(kReference_prefix.size()), old_key, rest)) return text;
    changed = true;
    return kReference_prefix + new_key + rest + (end < 0 ? QString() : text.mid(end));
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
    Recordset_ptr rs = db.OpenRecordset(
        "select item_nr, item_title, item_content from repos where item_title like '> *' or item_content like '> *'");
    struct Change {
        qint64 item_nr;
        QString title;
        QString content;
    };
    std::vector<Change> changes;
    for (; !rs->Eof(); rs->MoveNext()) {
        bool title_changed = false;
        bool content_changed = false;
        const QString title = Rewritten(Text_or_empty(rs->Field("item_title")), old_key, new_key, title_changed);
        const QString content = Rewritten(Text_or_empty(rs->Field("item_content")), old_key, new_key, content_changed);
        if (title_changed || content_changed) changes.push_back({rs->Field("item_nr").toLongLong(), title, content});
    }
    rs.reset();
    for (const Change& c : changes) {
        db.Execute("update repos set item_title = ?, item_content = ? where item_nr = ?",
                   {c.title, c.content, c.item_nr});
    }
    return static_cast<int>(changes.size());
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
    const QString new_collection = Collection_of_map(answer);
    const QString new_cat = Cat_of_map(answer);
    const bool case_only = Same_text(id.VL_colcat, answer);
    const Hourglass_scope busy;
    {
        Database& db = *GLB_database;
        Transaction transaction(db);
        db.Execute("update repos set collection = ?, cat = ? where collection = ? and cat = ?",
                   {new_collection, new_cat, id.VL_collection, id.VL_cat});
        if (Same_text(new_collection, id.VL_collection)) {
            db.Execute("update cat_seq set cat = ? where collection = ? and cat = ?",
                       {new_cat, id.VL_collection, id.VL_cat});
        }
        // Every setting of the map follows it; settings an earlier map left under the new key go.
        if (!case_only) db.Execute("delete from map_params where colcat = ?", {answer});
        db.Execute("update map_params set colcat = ? where colcat = ?", {answer, id.VL_colcat});
        Rewrite_map_references(db, id.VL_colcat, answer);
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
