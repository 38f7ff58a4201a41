/*
 * Builds the context menu of a table window and carries out its bulk commands: renaming categories
 * and collections, deleting the filtered rows, renumbering items, and filling the content and
 * filter boxes. A menu entry calls a plain function that receives the window. The commands that
 * write to the database do so under a busy scope, and announce the change only when it succeeded,
 * then give the focus back to the grid. Dialogs and announcements can let other events run, during
 * which the window may close, so these commands hold it through a QPointer and test that before
 * using it again.
 */
#include "table/table_popup.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <algorithm>

#include "core/common.h"
#include "core/database.h"
#include "core/items_from_content.h"
#include "core/maps.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/dialogs.h"
#include "table/f_gentabx.h"
#include "table/table_bulk.h"
#include "table/table_model.h"
#include "table/table_reports.h"

namespace {

// Made on first use, so it is ready whenever it is first asked for. While it is empty,
// Show_table_popup runs the menu itself.
Table_popup_runner& Runner() {
    static Table_popup_runner runner;
    return runner;
}

using Command = void (*)(f_gentabx&);

QAction* Entry(QMenu& menu, const char* name, const QString& caption, f_gentabx& w, Command command) {
    QAction* a = menu.addAction(caption);
    a->setObjectName(QLatin1String(name));
    // The window is the context of the connection, so closing it disconnects the entry; the
    // QPointer also keeps the command from being called on a window that is gone.
    QObject::connect(a, &QAction::triggered, &w, [window = QPointer<f_gentabx>(&w), command] {
        if (window) command(*window);
    });
    return a;
}

void Separator(QMenu& menu, const char* name) {
    menu.addSeparator()->setObjectName(QLatin1String(name));
}

QString Quoted(const QString& s) {
    return '"' + s + '"';
}

// An input box's answer without leading and trailing blanks; empty for Cancel.
QString Ask(const QString& prompt, const QString& title, const QString& default_text) {
    // Trimming makes an answer of blanks alone look like Cancel, so callers need only one test for
    // empty.
    return Input_box(prompt, title, default_text).trimmed();
}

// An empty collection box is the sign that no row is current. True means the user has been told
// and the command should stop.
bool No_current_row(const f_gentabx& w) {
    if (!w.t_collection->text().isEmpty()) return false;
    Msg_box(QStringLiteral("Error 2000 09 20 1400"));
    return true;
}

// True means the name has a problem and its message has been shown, so callers test this last,
// after the cases that end silently.
bool Name_refused(const QString& name) {
    const QString problem = Bulk_name_problem(name);
    if (problem.isEmpty()) return false;
    Msg_box(problem);
    return true;
}

// Runs a replacement; false (after its message) when it changed nothing.
bool Replaced(const std::function<qint64(Database&)>& change, const QString& target, const QString& nothing_found) {
    qint64 n = 0;
    try {
        // Thrown inside the try, so that a missing database is reported the same way as a failed
        // change.
        if (!GLB_database) throw App_error(Db_err::object_not_set, QStringLiteral("No database is open."));
        // The scope ends before a handler runs, so the message boxes below do not appear under the
        // busy state.
        Hourglass_scope busy;
        n = change(*GLB_database);
    } catch (const App_error& e) {
        // A duplicate key means the new name collides with an entry that exists already; target,
        // such as "Books: Poetry", is used only for this message.
        if (e.number() == Db_err::duplicate_key) {
            Msg_box(Bulk_duplicate_message(target), Mb::exclamation);
        } else {
            Show_error(e);
        }
        return false;
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
    // A change that met no item returns false too, so that callers do not announce a rename that
    // did not happen.
    if (n == 0) {
        Msg_box(nothing_found);
        return false;
    }
    return true;
}

void Focus_grid(QPointer<f_gentabx> w) {
    // The window may have closed during the command, and a disabled grid cannot take the focus.
    if (w && w->grid->isEnabled()) w->grid->setFocus();
}

// The collection whose items the renumberings take: the window's own, or in the table of all collections the
// current row's (empty when no row is current).
QString Collection_to_sort(const f_gentabx& w) {
    return w.setup.all_collections ? w.t_collection->text() : w.setup.collection_name;
}

// Shared by both renumberings, which differ only in the function passed. It ends silently without
// a collection or a database, and a failure is shown but not announced. The number the sort
// returns is not used.
void Sort_with(f_gentabx& w, const std::function<qint64(Database&, const QString&)>& sort) {
    const QString collection = Collection_to_sort(w);
    if (collection.isEmpty() || !GLB_database) return;
    QPointer<f_gentabx> self(&w);
    try {
        Hourglass_scope busy;
        sort(*GLB_database, collection);
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    Announce_items_changed();
    Focus_grid(self);
}

}  // namespace

// The caller owns the menu. It is built for each showing, so its captions and its hidden or
// disabled entries fit the row that is current then.
std::unique_ptr<QMenu> Make_table_popup(f_gentabx& w) {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("m_popup");
    QMenu& m = *menu;

    // An empty caption means there is nothing to open or run: the entry is still made, with a
    // general caption, but hidden.
    const QString run_caption = Open_or_run_caption(w);
    Entry(m, "m_open_or_run_current_item",
          run_caption.isEmpty() ? QStringLiteral("Open/run current item (ENTER)") : run_caption, w,
          m_open_or_run_current_item_Click)
        ->setVisible(!run_caption.isEmpty());
    Entry(m, "m_sticky_note", "Sticky note of current item", w, m_sticky_note_Click);
    Separator(m, "m33211");
    Entry(m, "m_bulk_replace_of_category", "Bulk replace of field " + Quoted("category"), w,
          m_bulk_replace_of_category_Click);
    Entry(m, "m_bulk_replace_of_collection", "Bulk replace of field " + Quoted("collection") + " for current category",
          w, m_bulk_replace_of_collection_Click);
    Entry(m, "m_bulk_replace_collection_for_all_cats",
          "Bulk replace of field " + Quoted("collection") + " for entire database", w,
          m_bulk_replace_collection_for_all_cats_Click);
    Separator(m, "m888");
    Entry(m, "m_sum_numbers_in_square_brackes", "Sum numbers in square brackets", w,
          m_sum_numbers_in_square_brackes_Click);
    Separator(m, "m7666");
    Entry(m, "m_insert_auto_dialing_number", "Insert telephone number for auto dialing in current item", w,
          m_insert_auto_dialing_number_Click);
    Separator(m, "m44334");
    Entry(m, "m_open_map_of_current_category", "Open tag map of current category", w,
          m_open_map_of_current_category_Click);
    Entry(m, "m_open_map_of_collection", "Open tag map of current collection", w, m_open_map_of_collection_Click);
    // Asked once, so that the random view entries appear and vanish together.
    const bool random_views = Random_view_entries_visible();
    Entry(m, "m_random_map_of_current_category", "Open random map of current category", w,
          m_random_map_of_current_category_Click)
        ->setVisible(random_views);
    Entry(m, "m_storm", "Open random map of filtered records", w, m_storm_Click)->setVisible(random_views);
    QAction* thumbnails = Entry(m, "m_open_random_map_with_thumbnails_from_directory",
                                "Open random map with thumbnails from pointed directory", w,
                                m_open_random_map_with_thumbnails_from_directory_Click);
    thumbnails->setVisible(random_views);
    // Separate from being visible: the entry can be shown and still be greyed out for the current
    // row.
    thumbnails->setEnabled(Thumbnails_entry_enabled(w));
    Entry(m, "m_random_item_of_filtered_records", "Open random item of filtered records", w,
          m_random_item_of_filtered_records_Click)
        ->setVisible(random_views);
    Entry(m, "m_random_item_of_selected_record", "Open random item of selected record", w,
          m_random_item_of_selected_record_Click)
        ->setVisible(random_views);
    Separator(m, "m0988");
    Entry(m, "m_print_record", "Print current record (export to text editor)", w, m_print_record_Click);
    Entry(m, "m_export_filtered_items_to_notepad", "Print filtered items (export to text editor)", w,
          m_export_filtered_items_to_notepad_Click);
    Entry(m, "m_copy_to_clipboard", "Copy filtered records to clipboard (separated by commas)", w,
          m_copy_to_clipboard_Click);
    Separator(m, "M_AAA");
    Entry(m, "m_sort_current_cat", "Sort items of current category", w, m_sort_current_cat_Click);
    Entry(m, "m_sort_all_cat", "Sort items of all categories", w, m_sort_all_cat_Click);
    Separator(m, "m8787");
    Entry(m, "m_filter_on_pictures", "Filter on images", w, m_filter_on_pictures_Click);
    Separator(m, "m890");
    Entry(m, "m_delete_all_filtered_records", "Delete all filtered records", w, m_delete_all_filtered_records_Click);
    Separator(m, "m9843295");
    Entry(m, "m_convert_current_content_into_items", "Create items from content of current record", w,
          m_convert_current_content_into_items_Click);
    Separator(m, "m6436");
    // A lambda without captures converts to the plain function pointer that Entry takes; one that
    // captured the window would not compile here.
    Entry(m, "m_refresh_grid", "Refresh grid", w, [](f_gentabx& t) { t.Refresh_table(); });
    return menu;
}

void Set_table_popup_runner(Table_popup_runner runner) {
    // Passing an empty runner brings the normal pop-up back.
    Runner() = std::move(runner);
}

void Show_table_popup(f_gentabx& w, const QPoint& global_pos) {
    // The menu lives until this function ends. exec returns only after it has closed, so it
    // outlasts the command chosen from it.
    std::unique_ptr<QMenu> menu = Make_table_popup(w);
    if (Runner()) {
        Runner()(*menu, global_pos);
    } else {
        menu->exec(global_pos);
    }
}

void m_bulk_replace_of_category_Click(f_gentabx& w) {
    if (No_current_row(w)) return;
    QPointer<f_gentabx> self(&w);
    // Copied before the dialogs open, so that the question, the change and the announcement all
    // speak of the same collection.
    const QString C = w.t_collection->text();
    const QString title = "Bulk replace of category of collection " + Quoted(C);
    const QString O = Ask(QStringLiteral("Category to be changed?"), title, w.t_cat->text());
    if (O.isEmpty()) return;
    const QString N = Ask(QStringLiteral("New category?"), title, O);
    // The comparison heeds case, so changing "poetry" to "Poetry" goes through, while the same
    // name again ends without a message.
    if (N.isEmpty() || N == O || Name_refused(N)) return;
    if (!Replaced([&](Database& db) { return Replace_category(db, C, O, N); }, C + ": " + N,
                  "Nothing was replaced: no item of collection " + Quoted(C) + " has the category " + Quoted(O) + "."))
        return;
    // Maps are named "collection: category", so "Books: Verse" becomes "Books: Poetry". This comes
    // before the test of self because it needs only the names, and is due even when this window
    // has closed.
    Announce_map_renamed(C + ": " + O, C + ": " + N);
    if (!self) return;
    // A category filter follows the rename, so that the renamed items stay in view: the new name matches itself,
    // its pattern characters included.
    const QString filter = self->t_filter_cat->text();
    // With "Poetry" as the new name, a filter "poetry" is left alone and "Ver%" is replaced. An
    // empty filter hides nothing and stays empty.
    if (!filter.isEmpty() && filter.compare(N, Qt::CaseInsensitive) != 0) {
        // Set quietly and followed by one explicit refresh, which is the step that brings the rows
        // up to date.
        self->Fill_boxes_quietly([&] { self->t_filter_cat->setText(Like_escape(N)); });
        self->Refresh_keeping_item();
    }
    Focus_grid(self);
}

void m_bulk_replace_of_collection_Click(f_gentabx& w) {
    if (No_current_row(w)) return;
    QPointer<f_gentabx> self(&w);
    // The category comes from the current row and is not asked for; only the collection can be
    // changed in the dialogs.
    const QString K = w.t_cat->text();
    const QString title = "Bulk replace of collection " + Quoted(w.t_collection->text()) + " for category " + Quoted(K);
    const QString O = Ask(QStringLiteral("Collection to be changed?"), title, w.t_collection->text());
    if (O.isEmpty()) return;
    const QString N = Ask(QStringLiteral("New collection?"), title, O);
    if (N.isEmpty() || N == O || Name_refused(N)) return;
    if (!Replaced([&](Database& db) { return Replace_collection_of_category(db, K, O, N); }, N + ": " + K,
                  "Nothing was replaced: no item of collection " + Quoted(O) + " has the category " + Quoted(K) + "."))
        return;
    // Here the first half of the map name changes: "Books: Poetry" becomes "Archive: Poetry".
    Announce_map_renamed(O + ": " + K, N + ": " + K);
    Focus_grid(self);
}

void m_bulk_replace_collection_for_all_cats_Click(f_gentabx& w) {
    // The change itself does not depend on the current row, but its category is needed for the map
    // name announced at the end.
    if (No_current_row(w)) return;
    QPointer<f_gentabx> self(&w);
    const QString title = QStringLiteral("Bulk replace of collection for entire database");
    // Both boxes start empty, so the user has to type the two names of a change that reaches the
    // entire database.
    const QString O = Ask(QStringLiteral("Collection to be changed?"), title, QString());
    if (O.isEmpty()) return;
    const QString N = Ask(QStringLiteral("New collection?"), title, QString());
    if (N.isEmpty() || N == O || Name_refused(N)) return;
    if (!Replaced([&](Database& db) { return Replace_collection(db, O, N); }, N,
                  "Nothing was replaced: no item belongs to the collection " + Quoted(O) + "."))
        return;
    // Only the map of the current row's category follows the rename.
    const QString cat = self ? self->t_cat->text() : QString();
    Announce_map_renamed(O + ": " + cat, N + ": " + cat);
    Focus_grid(self);
}

void m_delete_all_filtered_records_Click(f_gentabx& w) {
    Table_model* model = w.model();
    if (!model || !GLB_database) return;
    QPointer<f_gentabx> self(&w);
    // A requery still waiting for its turn runs first: what is deleted is what the grid then shows.
    w.Run_pending_requery();
    // The requery can run other code of the window, so the window is tested and its model fetched
    // again before use.
    if (!self) return;
    model = self->model();
    // With 256 of 1000 rows in the grid, the question would count and the deletion would take only
    // those 256. Complete brings in the rest first.
    if (!model->Complete()) {
        Msg_box(QStringLiteral("The rows of the table could not all be read: nothing was deleted."), Mb::exclamation);
        return;
    }
    // The item numbers are copied before the question is put, so rows that change while it is open
    // do not alter what gets deleted.
    std::vector<qint64> items;
    items.reserve(static_cast<size_t>(model->rowCount()));
    for (int r = 0; r < model->rowCount(); ++r) items.push_back(model->Item_nr(r));
    // A row shown twice (two category order rows for one category) is one item.
    std::sort(items.begin(), items.end());
    // std::unique drops only equal neighbours, hence the sort before it: 7, 3, 7 becomes 3, 7, 7
    // and then 3, 7. The question therefore counts items, not grid rows.
    items.erase(std::unique(items.begin(), items.end()), items.end());
    if (items.empty()) return;
    // The second button, No, is the default, so pressing Enter by habit deletes nothing.
    const int no_default = Mb::yes_no | Mb::question | Mb::default_button2;
    if (Msg_box(Count_text(qint64(items.size()), "record") + " will be deleted. Proceed?", no_default) != Mb::yes)
        return;
    try {
        Hourglass_scope busy;
        Delete_items(*GLB_database, items);
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    // Events that are waiting are handled before the announcement. The window may close in the
    // course of this, which Focus_grid allows for.
    QCoreApplication::processEvents();
    Announce_items_changed();
    Focus_grid(self);
}

void m_sort_current_cat_Click(f_gentabx& w) {
    // An empty box means no current row and so no category to sort; this ends without a message.
    if (w.t_collection->text().isEmpty()) return;
    const QString cat = w.t_cat->text();
    Sort_with(w, [cat](Database& db, const QString& collection) { return Sort_category(db, collection, cat); });
}

void m_sort_all_cat_Click(f_gentabx& w) {
    // Needs no test for a current row: a window of one collection knows its collection from its
    // setup, and in the table of all collections Sort_with stops when the box is empty.
    Sort_with(w, [](Database& db, const QString& collection) { return Sort_all_categories(db, collection); });
}

void m_convert_current_content_into_items_Click(f_gentabx& w) {
    QPointer<f_gentabx> self(&w);
    // Filled by the call below with the collection and category of the new items; either one left
    // empty ends the command.
    QString collection, cat;
    Create_items_from_content(w.t_item_content->toPlainText(), w.setup.collection_name, w.t_item_title->text(),
                              collection, cat);
    // Cancelled: there is no new map to point to.
    if (!self || collection.isEmpty() || cat.isEmpty()) return;
    // The answer is evaluated before self, so a window closed while the question was open is
    // noticed too.
    if (Msg_box(QStringLiteral("Do you want to replace content of current item with pointer to the new tag map?"),
                Mb::yes_no | Mb::question) != Mb::yes ||
        !self)
        return;
    // The content box is overwritten as a whole, which is why the user is asked first. The text
    // after the prefix has the same "collection: category" form as the map names in the renames
    // above.
    self->t_item_content->setPlainText(kReference_prefix + collection + ": " + cat);
}

void m_insert_auto_dialing_number_Click(f_gentabx& w) {
    const QString number =
        Input_box(QStringLiteral("Telephone number?\r\n\r\nYou may insert pauses represented by commas."),
                  QStringLiteral("Inserting telephone number for auto dialing"), QString());
    // An empty answer leaves the content untouched. Unlike the names in the bulk commands, the
    // number is not trimmed.
    if (number.isEmpty()) return;
    w.t_item_content->setPlainText(Content_with_dial_number(number, w.t_item_content->toPlainText()));
}

void m_filter_on_pictures_Click(f_gentabx& w) {
    w.Fill_boxes_quietly([&] {
        // The pattern finds "image" anywhere in a content. Checking o_and makes it narrow the
        // other filters that are filled in, which are left as they are, rather than add to their
        // rows.
        w.t_filter_content->setText(QStringLiteral("%image%"));
        w.o_and->setChecked(true);
    });
    // Called once after both boxes are set, so the filter is applied with the pair and not with
    // only one of them changed.
    w.Filter_changed();
}
