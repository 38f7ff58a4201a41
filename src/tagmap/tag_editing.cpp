/*
 * Adds, removes and renames the tags of a map, in the database and on screen. Insert_tag,
 * Remove_tag and Cambia_item_title are the entry points; they choose by kind of map, since a tag
 * of a collection map stands for a whole category and a tag of a category map for one item. Each
 * asks and checks first, writes in a transaction, then refreshes the map and announces the change
 * to the other views. Prompts and event processing can close the map or alter its model, hence the
 * copies of tags and identities and the repeated QPointer tests.
 */
#include "tagmap/tag_editing.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariant>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/maps.h"
#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/shell_state.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/map_rename.h"
#include "tagmap/tag_positions.h"
#include "tagmap/tagmap_host.h"

namespace {
bool Is_filler_tag(const Tag& t) {
    return Same_text(t.title, kFiller_title);
}

// In these two collections Insert_item accepts numeric titles only.
bool Is_chrono(int collection_idx) {
    return collection_idx == 11 || collection_idx == 13;
}

// Tries the regional number format first, then the C format, so with a decimal comma set both
// "1,5" and "1.5" can pass.
bool Is_number(const QString& text) {
    bool ok = false;
    Regional_locale().toDouble(text, &ok);
    if (!ok) text.toDouble(&ok);
    return ok;
}

// An answer of blanks comes back empty, which the callers take as a cancelled request.
QString Trimmed_answer(const QString& prompt, const QString& title, const QString& default_text = QString()) {
    return Input_box(prompt, title, default_text).trimmed();
}

// True means refused, and the user has already been told why; the caller just returns.
bool Refuse_title(const QString& title) {
    if (const auto problem = Title_problem(title)) {
        Msg_box(*problem, Mb::ok_only);
        return true;
    }
    return false;
}

void Focus(f_tagmap& map) {
    if (map.pan_pan() && map.pan_pan()->isVisible()) map.pan_pan()->setFocus();
}

// Sets only the times of the last press and click; the tag itself is not recorded here.
void Take_last_tag_as_drag_source(f_tagmap& map) {
    map.VL_last_press_seconds = Seconds_since_midnight();
    map.VL_last_click_time = Now();
}
}  // namespace

// Only the length is tested: a title of exactly kMax_title_length characters passes. Empty titles
// are handled by the callers beforehand.
std::optional<QString> Title_problem(const QString& title) {
    if (title.size() > kMax_title_length) {
        return QString("The title is too long: at most %1 characters are kept.").arg(kMax_title_length);
    }
    return std::nullopt;
}

// With "/" as separator, 9 March 2024 at 14:05:07 gives "09/03/24 14:05:07". The stamp is the
// title of a journal entry and is exact to the second, so two entries within one second collide.
QString Journal_time_stamp(const QDateTime& when) {
    const QString sep = Regional_date_separator();
    return when.toString("dd" + sep + "MM" + sep + "yy hh:mm:ss");
}

// nr_items already counts the new tag. If a map grows from 4 to 5 tags while tag 3 is current, the
// new one goes to 4; with no current tag (0) it goes to 1.
int Insert_target(int current, int nr_items) {
    return current + 1 <= nr_items ? current + 1 : 1;
}

// Writes the row and appends the tag at the end of the model. Moving it into place and saving the
// order is left to the caller. The model is touched only after the commit, so a failed insert
// leaves it unchanged.
qint64 Add_item(f_tagmap& map, const QString& title) {
    const Map_identity& id = map.model.map;
    Database& db = Open_database();
    Transaction transaction(db);
    db.Execute("insert into repos (collection, cat, item_title, item_content) values (?, ?, ?, ?)",
               {id.VL_collection, id.VL_cat, title.isEmpty() ? kFiller_title : title, QString()});
    const qint64 item_nr = db.LastInsertId();
    // The map's placeholder goes now that it has a real item.
    if (!Same_text(title, kFiller_title)) {
        db.Execute("delete from repos where collection = ? and cat = ? and item_title = ? and item_nr <> ?",
                   {id.VL_collection, id.VL_cat, kFiller_title, item_nr});
    }
    transaction.Commit();
    Map_model& model = map.model;
    ++model.VL_nr_items;
    model.clear_item_vector(model.VL_nr_items);
    Tag& t = model.tag(model.VL_nr_items);
    t.item_nr = item_nr;
    t.title = title.isEmpty() ? kFiller_title : title;
    return item_nr;
}

namespace {
// A category exists only through its rows, so a new one is created by inserting a filler item
// under its name.
void Insert_category(f_tagmap& map) {
    const Map_identity id = map.model.map;
    const QString answer =
        Trimmed_answer("Category title?", "Adding category to collection \"" + id.VL_collection + "\"");
    if (answer.isEmpty() || Refuse_title(answer)) return;
    // Map keys have the form "collection: category"; the same form is built when a category is
    // renamed.
    if (Map_exists(id.VL_collection + ": " + answer, true)) {
        Msg_box("Category already exists.", Mb::ok_only);
        return;
    }
    Map_model& model = map.model;
    const int current = map.idx();
    {
        Transaction transaction(Open_database());
        Open_database().Execute("insert into repos (collection, cat, item_title) values (?, ?, ?)",
                                {id.VL_collection, answer, kFiller_title});
        ++model.VL_nr_items;
        model.clear_item_vector(model.VL_nr_items);
        model.tag(model.VL_nr_items).title = answer;
        Take_last_tag_as_drag_source(map);
        const int target = Insert_target(current, model.VL_nr_items);
        // The tag was appended last and now moves behind the current one. The new order is saved
        // before the commit, so row and order are stored together.
        Move_tag_in_vectors(model, model.VL_nr_items, target);
        Save_map_cat_seq(map);
        transaction.Commit();
        QPointer<f_tagmap> self(&map);
        map.Build_panels();
        if (!self) return;
        map.Select_tag(target);
    }
    Announce_items_changed(id.VL_colcat);
}

// The answer becomes the content and the time stamp the title, so the title length limit is not
// applied to the answer. No position is chosen; the reload decides where the entry appears.
void Insert_journal_entry(f_tagmap& map) {
    const Map_identity id = map.model.map;
    const QString answer = Trimmed_answer("Event description?", "Entering journal text");
    if (answer.isEmpty()) return;
    const QString stamp = Journal_time_stamp(Now());
    if (Item_exists(id.VL_colcat, stamp)) {
        Msg_box("An entry with this time stamp exists already; please try again in a second.", Mb::ok_only);
        return;
    }
    {
        Transaction transaction(Open_database());
        Open_database().Execute("insert into repos (collection, cat, item_title, item_content) values (?, ?, ?, ?)",
                                {id.VL_collection, id.VL_cat, stamp, answer});
        transaction.Commit();
    }
    QPointer<f_tagmap> self(&map);
    map.Rinfresca();
    if (self) Announce_items_changed(id.VL_colcat);
}

// All refusals come before the first write. The item is then added, placed after the current tag
// and saved, and the map is loaded anew from the database.
void Insert_item(f_tagmap& map) {
    const Map_identity id = map.model.map;
    const QString answer = Trimmed_answer("Title?", "Adding item to map \"" + id.VL_colcat + "\"");
    if (answer.isEmpty() || Refuse_title(answer)) return;
    if (Is_chrono(id.VL_collection_idx) && !Is_number(answer)) {
        Msg_box("Item title should be numeric", Mb::ok_only);
        return;
    }
    if (Item_exists(id.VL_colcat, answer)) {
        Msg_box("Item already exists.", Mb::ok_only);
        return;
    }
    QPointer<f_tagmap> self(&map);
    const Hourglass_scope busy;
    // Stays set until the function returns, and so also during the event processing and reload
    // below.
    const Reentry_guard inserting(GLB_inserting_tag);
    const int current = map.idx();
    {
        // Add_item opens its own transaction inside this one; the outer one also takes in the
        // saving of the order.
        Transaction transaction(Open_database());
        Add_item(map, answer);
        Take_last_tag_as_drag_source(map);
        Move_tag_in_vectors(map.model, map.model.VL_nr_items, Insert_target(current, map.model.VL_nr_items));
        Save_map_items(map);
        transaction.Commit();
    }
    map.Save_parameters();
    QCoreApplication::processEvents();
    // Pending events may have closed the map. The item is stored by now, so stopping here loses
    // nothing.
    if (!self || map.VL_unloading) return;
    map.Load_items(id.VL_colcat);
    map.Build_panels();
    if (!self) return;
    // The new item stands right after the tag that was current.
    for (int i = 1; i <= map.model.VL_nr_items; ++i) {
        // The reload replaced the model, so the item is found by title. Tags with item number 0
        // are layout fillers without a row and are passed over.
        if (Same_text(map.model.tag(i).title, answer) && map.model.tag(i).item_nr != 0) {
            if (map.idx() != i) map.Select_tag(i);
            break;
        }
    }
    Announce_items_changed(id.VL_colcat);
    if (self) Focus(map);
}
}  // namespace

// The order of the tests matters: a collection map gets a category whatever its collection is, the
// journal included.
void Insert_tag(f_tagmap& map) {
    const Map_identity& id = map.model.map;
    if (id.VL_is_top_map) {
        Msg_box("Top map cannot be changed.", Mb::ok_only);
    } else if (id.VL_is_collection_map) {
        Insert_category(map);
    } else if (id.VL_collection_idx == kJournal_collection) {
        Insert_journal_entry(map);
    } else {
        Insert_item(map);
    }
}

void Remove_tag(f_tagmap& map) {
    const Map_identity id = map.model.map;
    QPointer<f_tagmap> self(&map);
    const int i = map.idx();
    if (i < 1 || i > map.model.VL_nr_items) return;
    // A copy, because the model may change while the question is open; the deletion then still
    // hits the item that the question named.
    const Tag t = map.model.tag(i);
    if (id.VL_is_top_map) {
        Msg_box("Top map cannot be changed.", Mb::ok_only);
        return;
    }
    // The title alone does not make a filler: one with content is treated as a real item and is
    // removed only after a question.
    const bool filler = Is_filler_tag(t) && t.content.isEmpty();
    if (id.VL_is_collection_map) {
        if (filler) {
            Msg_box("The item is a filler and cannot be removed in the present topic layout", Mb::ok_only);
            return;
        }
        // The second button, No, is the default, so a hasty ENTER deletes nothing.
        if (Msg_box("Do you really want to remove category \"" + t.title + "\" and all its items from map \"" +
                        id.VL_collection + "\"?",
                    Mb::yes_no | Mb::question | Mb::default_button2) != Mb::yes) {
            return;
        }
        {
            Transaction transaction(Open_database());
            Open_database().Execute("delete from repos where collection = ? and cat = ?", {id.VL_collection, t.title});
            transaction.Commit();
        }
        // An open map of the deleted category closes instead of getting a filler item that would bring it back.
        {
            const Reentry_guard deleting(GLB_deleting_category);
            Announce_items_changed();
        }
        if (self) Focus(map);
        return;
    }
    // An empty filler goes without a question, as there is nothing in it to lose.
    if (!filler && Msg_box("Do you really want to remove item \"" + t.title + "\" from map \"" + id.VL_colcat + "\"?",
                           Mb::yes_no | Mb::question | Mb::default_button2) != Mb::yes) {
        return;
    }
    if (!self) return;
    const Hourglass_scope busy;
    if (t.item_nr != 0) {
        Transaction transaction(Open_database());
        Open_database().Execute("delete from repos where item_nr = ?", {t.item_nr});
        transaction.Commit();
    }
    // The tag is not taken out of the model here; the announcement names no map, unlike those made
    // after an insertion, where the map has refreshed itself already.
    Announce_items_changed();
    QCoreApplication::processEvents();
    if (!self) return;
    // A filler of the layout has no row: nothing was removed.
    if (filler && t.item_nr == 0) {
        Msg_box("The item is a filler and cannot be removed in the present topic layout", Mb::ok_only);
    }
    if (self) Focus(map);
}

namespace {
void Rename_category(f_tagmap& map, const QString& old_name, const QString& new_name) {
    const Map_identity id = map.model.map;
    // When Same_text holds both names equal, the existence test would find the category itself and
    // refuse the change, so it is skipped.
    const bool case_only = Same_text(old_name, new_name);
    if (!case_only && Map_exists(id.VL_collection + ": " + new_name, true)) {
        Msg_box("A map with this name already exists.", Mb::ok_only);
        return;
    }
    const QString old_key = id.VL_collection + ": " + old_name;
    const QString new_key = id.VL_collection + ": " + new_name;
    {
        Database& db = Open_database();
        Transaction transaction(db);
        // The collection is the same on both sides; only the category name of the rows changes.
        Move_map_rows(db, id.VL_collection, old_name, id.VL_collection, new_name);
        transaction.Commit();
    }
    QPointer<f_tagmap> self(&map);
    Announce_map_renamed(old_key, new_key);
    if (self) Focus(map);
}

void Rename_item_tag(f_tagmap& map, int i, const QString& new_title) {
    const Map_identity id = map.model.map;
    const Tag t = map.model.tag(i);
    // A title can be a reference to something else, so its target must exist before the title is
    // accepted.
    if (!Link_target_exists(new_title)) {
        Msg_box("Invalid reference.", Mb::ok_only);
        return;
    }
    QPointer<f_tagmap> self(&map);
    // The outcome is settled inside the transaction and reported after it, so no message box keeps
    // the transaction open while it waits for the user.
    enum class Outcome { written, gone, changed_elsewhere, duplicate } outcome = Outcome::written;
    {
        Database& db = Open_database();
        Transaction transaction(db);
        Recordset_ptr rs =
            db.OpenRecordset("select collection, cat, item_title from repos where item_nr = ?", {t.item_nr});
        if (rs->Eof()) {
            // The stored title is compared with the one shown on the tag, so a change made
            // elsewhere since the map was loaded is not overwritten.
            outcome = Outcome::gone;
        } else if (!Same_text(Text_or_empty(rs->Field("item_title")), t.title)) {
            // Looks for another item of the same title in the category that the row itself names.
            // A title that Same_text finds equal to the old one needs no such search.
            outcome = Outcome::changed_elsewhere;
        } else if (!Same_text(t.title, new_title) &&
                   !db.OpenRecordset("select item_nr from repos where collection = ? and cat = ? and item_title = ? "
                                     "and item_nr <> ?",
                                     {rs->Field("collection"), rs->Field("cat"), new_title, t.item_nr})
                        ->Eof()) {
            outcome = Outcome::duplicate;
        } else {
            db.Execute("update repos set item_title = ? where item_nr = ?", {new_title, t.item_nr});
            transaction.Commit();
        }
    }
    switch (outcome) {
        case Outcome::written:
            break;
        case Outcome::gone:
            Msg_box("The item \"" + t.title + "\" no longer exists.", Mb::ok_only);
            // Reloads the map so that the tag of the missing item disappears.
            if (self) map.Rinfresca();
            return;
        case Outcome::changed_elsewhere:
            Msg_box("Error 2000 09 12 12 25", Mb::ok_only);
            return;
        case Outcome::duplicate:
            Msg_box("Item already exists.", Mb::ok_only);
            return;
    }
    QCoreApplication::processEvents();
    if (!self || map.VL_unloading) return;
    // The tag may have moved during the yield.
    for (int k = 1; k <= map.model.VL_nr_items; ++k) {
        if (map.model.tag(k).item_nr == t.item_nr) map.model.tag(k).title = new_title;
    }
    Announce_items_changed(id.VL_colcat);
    // Views react to the announcement at once, and this map may be closed by it; the panels are
    // rebuilt only if it is still there.
    if (!self) return;
    map.Build_panels();
    if (self) Focus(map);
}
}  // namespace

void Cambia_item_title(f_tagmap& map) {
    const Map_identity& id = map.model.map;
    const int i = map.idx();
    if (i < 1 || i > map.model.VL_nr_items) return;
    const Tag t = map.model.tag(i);
    // A tag without an item (a filler of the layout, a collection) gets a new item instead.
    if ((t.item_nr == 0 && !id.VL_is_collection_map) || (id.VL_is_collection_map && Is_filler_tag(t))) {
        Insert_tag(map);
        return;
    }
    QPointer<f_tagmap> self(&map);
    QString answer;
    {
        // The flag covers the input box alone and is cleared before any message box or write.
        const Reentry_guard asking(GLB_input_box_open);
        answer = Trimmed_answer("New title?", "Change item title", t.title);
    }
    if (!self || answer.isEmpty()) return;
    // An exact comparison, so a change of case only, such as "books" to "Books", goes through.
    if (answer == t.title) {
        Msg_box("The new title is equal to the present one.", Mb::ok_only);
        return;
    }
    if (Refuse_title(answer)) return;
    if (id.VL_is_collection_map) {
        Rename_category(map, t.title, answer);
    } else {
        Rename_item_tag(map, i, answer);
    }
}
