/*
 * Runs the edit panel: it shows the item selected in a list, follows the user's changes and
 * inserts, updates or deletes the row. An enabled Save button marks unsaved changes, and edit_mode
 * is empty, "edit" or "ins". Check_save is the gate that selecting, adding, editing and cancelling
 * pass through before the panel changes. shown_item_nr is the item in the panel, 0 for none, while
 * edit_item_nr names the item to select when the lists refill. Code that writes the fields holds
 * filling_panel so that Field_changed does not take its writes for typing.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include "calendar/calendar_commands.h"
#include "calendar/calendar_saving.h"
#include "calendar/day_list_model.h"
#include "calendar/f_calendar.h"
#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/links.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/active_view.h"
#include "shell/date_picker.h"
#include "shell/shell_state.h"
#include "shell/view_frame.h"

namespace {

// The colour is also the marker that Button_highlighted tests, so both must use this one constant.
const QColor kPending_colour(192, 255, 255);
// True while a new item is being placed; a save meanwhile has nothing to do.
bool g_calendar_busy = false;

// Holds an empty function until Set_item_runner is called, so callers test it before use.
std::function<bool(qint64)>& Item_runner() {
    static std::function<bool(qint64)> runner;
    return runner;
}

QDateTime Stored_date(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QDateTime();
    const QDateTime d = v.toDateTime();
    return d.isValid() ? Wall_clock(d) : QDateTime();
}

}  // namespace

void f_calendar::Set_item_runner(std::function<bool(qint64)> runner) {
    Item_runner() = std::move(runner);
}

void f_calendar::Set_button_highlight(QPushButton* button, bool on) {
    if (on) {
        QPalette p = button->palette();
        p.setColor(QPalette::Button, kPending_colour);
        button->setPalette(p);
        button->setAutoFillBackground(true);
    } else {
        button->setPalette(QPalette());
        button->setAutoFillBackground(false);
    }
}

// New_item relies on this to see that an insert is already under way.
bool f_calendar::Button_highlighted(const QPushButton* button) {
    return button->autoFillBackground() && button->palette().color(QPalette::Button) == kPending_colour;
}

// Disabling a frame disables the list inside it too, so the user cannot pick another row while an
// entry is pending.
void f_calendar::Disable_list_frames() {
    for (QFrame* f : {fra_calendar, fra_histo, fra_exp_and_today}) f->setEnabled(false);
}

void f_calendar::Enable_list_frames() {
    for (QFrame* f : {fra_calendar, fra_histo, fra_exp_and_today}) f->setEnabled(true);
}

// Settles a pending entry. On return ok is true when it was saved or there was nothing to save,
// and false when the user declined, a check failed or the write failed. With ask false the
// question is skipped. After a refusal the changes are gone, but after a failed check they are
// still in the panel, so callers that need to tell the two apart look at the Save button or at
// Panel_pending.
void f_calendar::Check_save(bool ask, bool& ok) {
    if (List1->isVisibleTo(this)) List1->hide();
    ok = true;
    if (g_calendar_busy || !b_save->isEnabled()) return;
    {
        // Trimming changes the fields, and without the guard Field_changed would treat that as a
        // new edit.
        const Reentry_guard filling(filling_panel);
        t_item_title->setText(t_item_title->text().trimmed());
        t_mark->setText(t_mark->text().trimmed());
        t_cat->setText(t_cat->text().trimmed());
        t_item_content->setPlainText(t_item_content->toPlainText().trimmed());
    }
    const QString title = t_item_title->text();
    // An entry without a title skips the question, which would have no name to show, and goes
    // straight to the check below.
    if (ask && !title.isEmpty()) {
        const int answer =
            Msg_box("Do you want to save record \"" + title + "\"?", Mb::yes_no | Mb::question, "Saving changes");
        if (answer != Mb::yes) {
            ok = false;
            // A dropped entry ends the insert mode too: the panel never shows an item while still inserting.
            if (edit_mode.compare("ins", Qt::CaseInsensitive) == 0) Reset_after_save();
            Drop_changes();
            return;
        }
    }
    const QString problem = Panel_problem(t_date_exp->value(), t_date_rem->value(), title);
    if (!problem.isEmpty()) {
        // An empty title is never dropped silently: the text typed stays in the panel.
        Msg_box(problem);
        ok = false;
        return;
    }
    const Hourglass_scope hourglass;
    try {
        if (t_cat->text().isEmpty()) {
            const Reentry_guard filling(filling_panel);
            t_cat->setText("Misc");
        }
        qint64 saved = 0;
        QDateTime moved_to;
        if (edit_mode.compare("ins", Qt::CaseInsensitive) == 0) {
            if (!Insert_item(saved)) {
                ok = false;
                return;
            }
        } else {
            if (!Update_item(saved, moved_to)) {
                ok = false;
                return;
            }
        }
        QCoreApplication::processEvents();
        // Set before the announcement so that the refill can select the saved row. It must also
        // follow the insert, because Reorder_item leaves this number at 0.
        edit_item_nr = saved;
        // The month view follows an item to its new day: with the 5th shown and the expiry changed
        // to the 8th, it goes to the 8th. An insert leaves moved_to invalid, so the month stays
        // where it is.
        if (moved_to.isValid() && moved_to.date() != Month_day()) {
            Set_month_value(moved_to.date());
            selected_day = Wall_clock(moved_to.date());
            Set_month_colour();
        }
        // Must come before the announcement: it disables Save, so a Check_save run during the
        // refill finds nothing pending.
        Reset_after_save();
        Announce_items_changed();
        edit_mode.clear();
    } catch (const std::exception& e) {
        // An error raised before Reset_after_save leaves Save enabled, so the entry still counts
        // as pending.
        Show_error(e);
        ok = false;
    }
}

// Puts the stored values back over the typed ones. With no item shown, or one that no longer
// exists, the panel is emptied instead.
void f_calendar::Drop_changes() {
    if (shown_item_nr == 0) {
        Clear_edit_panel();
        return;
    }
    if (Brs("select * from repos where item_nr=?", {shown_item_nr}) == 0) {
        Msg_box("Item not found.");
        Clear_edit_panel();
        return;
    }
    Show_selected_item();
}

Calendar_panel_values f_calendar::Panel_values() const {
    return {t_cat->text(),  t_item_title->text(), t_item_content->toPlainText(),
            t_mark->text(), t_date_exp->value(),  t_date_rem->value()};
}

// Writes the panel as a new row and returns its number in saved. False means nothing was saved,
// either because the user would not replace a duplicate or because the database refused the key;
// Check_save then leaves the panel and insert mode as they are.
bool f_calendar::Insert_item(qint64& saved) {
    Database& db = Open_database();
    const QString collection = GLB_collection_name[1];
    const Calendar_panel_values panel = Panel_values();
    shown_collection = collection;
    shown_cat = panel.cat;
    const std::optional<Calendar_duplicate> dup = Find_calendar_duplicate(db, collection, panel);
    // No is the default button, so pressing Enter does not replace the existing item.
    if (dup && Msg_box("Item " + panel.title + " already exists. Replace it?",
                       Mb::yes_no | Mb::question | Mb::default_button2, "Saving last changes") != Mb::yes)
        return false;
    try {
        saved = Write_calendar_insert(db, collection, panel, dup, Wall_clock(Now()));
    } catch (const App_error& e) {
        // Only a duplicate key is handled here; other errors go on to the handler in Check_save.
        if (e.number() != Db_err::duplicate_key) throw;
        // Items are unique by collection, category, title, id and dates: the panel keeps what was typed.
        Msg_box("Item " + panel.title + " already exists in category " + panel.cat +
                " at that date and time. Change its title, category or time.");
        return false;
    }
    if (insert_near_item_nr != 0) {
        // Placed right before the item shown when New began, without the mark and expiry questions.
        const Reentry_guard busy(g_calendar_busy);
        // Reorder_item announces the change while Save is still enabled. A Check_save reached from
        // that refill returns because of the busy flag; otherwise it would save the same entry
        // again.
        Reorder_item(insert_near_item_nr, true, saved);
    }
    insert_near_item_nr = 0;
    return true;
}

// The row is read again just before writing, which is how a deletion made meanwhile is noticed. An
// expiry that was unchecked makes moved_to invalid, and Check_save then leaves the month alone.
bool f_calendar::Update_item(qint64& saved, QDateTime& moved_to) {
    Database& db = Open_database();
    const Calendar_panel_values panel = Panel_values();
    const std::optional<Calendar_stored_row> stored = Read_calendar_row(db, shown_item_nr);
    if (!stored || !Write_calendar_update(db, shown_item_nr, panel, *stored, Wall_clock(Now()))) {
        // Deleted meanwhile by another window: nothing is written, and the panel keeps what was typed.
        Msg_box("Item not found");
        return false;
    }
    moved_to = panel.expiry;
    shown_collection = stored->collection;
    shown_cat = panel.cat;
    saved = shown_item_nr;
    return true;
}

// Edit mode counts as pending even before the first change is typed.
bool f_calendar::Panel_pending() const {
    return b_save->isEnabled() || !edit_mode.isEmpty();
}

// Shows the row chosen in a list after settling any pending entry. The selecting_item guard ends
// nested calls at once, since clearing the other lists' rows or saving can change selections
// again.
void f_calendar::Select_list_item(const QString& kind) {
    if (selecting_item || keeping_panel) return;
    const Reentry_guard selecting(selecting_item);
    bool ok = true;
    Check_save(true, ok);
    // A pending entry that could not be saved keeps the panel: the row chosen is not shown over it.
    if (!ok && Panel_pending()) return;
    // An unknown kind leaves nr at 0 and empties the panel, while a known list without a current
    // row returns with the panel untouched.
    const std::optional<List_kind> k = List_kind_of(kind);
    qint64 nr = 0;
    if (k) {
        QListView* list = List_of(*k);
        if (Current_row(list) < 0) return;
        // Only one of the three lists keeps a selected row.
        for (QListView* other : {list_expired, list_today, List_calendar}) {
            if (other != list) Select_row(other, -1);
        }
        last_focus_control = *k == List_kind::calendar ? "list_calendar" : "list_" + List_kind_name(*k);
        // Show_selected_item finds its list through last_list_kind, so this must be set before it
        // is called.
        last_list_kind = List_kind_name(*k);
        const int row = Current_row(list);
        if (row < 0) return;
        nr = Row_item_nr(list, row);
    }
    // The panel reads the row of the list's selected item, that is nr's.
    if (nr != 0) {
        Show_selected_item();
    } else {
        Clear_edit_panel();
    }
}

void f_calendar::Show_selected_item() {
    const std::optional<List_kind> k = List_kind_of(last_list_kind);
    const QListView* list = k ? List_of(*k) : nullptr;
    Show_item_in_panel(list ? Row_item_nr(list, Current_row(list)) : 0);
}

// Loads the row into calendar_rs and copies it to the fields and the shown_ members. Number 0 is
// tested first, so it empties the panel without a query.
void f_calendar::Show_item_in_panel(qint64 nr) {
    if (nr == 0 || Brs("Select * from repos where item_nr=?", {nr}) == 0) {
        Clear_edit_panel();
        return;
    }
    const Recordset& rs = *calendar_rs;
    {
        const Reentry_guard filling(filling_panel);
        t_item_title->setText(Text_or_empty(rs.Field("item_title")));
        t_item_content->setPlainText(Text_or_empty(rs.Field("item_content")));
        t_mark->setText(Text_or_empty(rs.Field("mark")));
        t_cat->setText(Text_or_empty(rs.Field("cat")));
        t_date_exp->set_value(Stored_date(rs.Field("date_expiry")));
        t_date_rem->set_value(Stored_date(rs.Field("date_remind")));
        // Updates and deletions use this number as their key, so it must always belong to the item
        // in the fields.
        shown_item_nr = rs.Field("item_nr").toLongLong();
        shown_seq = Text_or_empty(rs.Field("seq"));
        shown_collection = Text_or_empty(rs.Field("collection"));
        shown_cat = Text_or_empty(rs.Field("cat"));
        shown_item_id = Text_or_empty(rs.Field("item_id"));
        shown_colcat = shown_collection + ": " + shown_cat;
        Record_active_map_key(this, shown_colcat);
        edit_item_nr = shown_item_nr;
        // A freshly loaded item has no changes, so Save goes off and the lists are opened again.
        b_save->setEnabled(false);
        Set_button_highlight(b_save, false);
        Enable_list_frames();
    }
    const QString recurrence = Recurrence_text(shown_item_id);
    if (QAction* a = popup_action("m_set_recurrence")) {
        a->setVisible(true);
        a->setText("Set selected item recurrence (now = " + (recurrence.isEmpty() ? " none" : recurrence) + ")");
    }
    if (QAction* a = popup_action("m_bar_before_set_recurrence")) a->setVisible(true);
    if (QAction* a = popup_action("m_run"))
        a->setEnabled(Item_is_runnable(t_item_title->text(), t_item_content->toPlainText()));
}

void f_calendar::Remember_last_used(const QString& focus_control, const QString& list_kind) {
    last_focus_control = focus_control;
    last_list_kind = list_kind;
}

// Leaves the panel with no item: shown_item_nr is 0, so Delete_item refuses and the next change
// typed starts a new item through Auto_edit.
void f_calendar::Clear_edit_panel() {
    {
        const Reentry_guard filling(filling_panel);
        t_item_title->clear();
        t_item_content->clear();
        t_mark->clear();
        t_cat->clear();
        shown_seq.clear();
        b_save->setEnabled(false);
        Set_button_highlight(b_save, false);
        Enable_list_frames();
        Record_active_map_key(this, QString());
        edit_item_nr = 0;
        shown_colcat.clear();
        shown_collection.clear();
        shown_cat.clear();
        shown_item_id.clear();
        shown_item_nr = 0;
        for (Date_picker* p : {t_date_exp, t_date_rem}) {
            p->set_value(Wall_clock(Now()));
            p->set_value(QDateTime());
        }
    }
    if (QAction* a = popup_action("m_set_recurrence")) a->setVisible(false);
    if (QAction* a = popup_action("m_bar_before_set_recurrence")) a->setVisible(false);
    if (QAction* a = popup_action("m_run")) a->setEnabled(false);
}

// Starts an insert for the day selected in the month view. A pending entry is settled first, and
// if that fails or is declined no insert begins.
void f_calendar::New_item() {
    if (Button_highlighted(b_add)) return;
    bool ok = true;
    Check_save(true, ok);
    if (!ok) return;
    edit_mode = "ins";
    // Read before Clear_edit_panel, which sets shown_item_nr to 0. Insert_item later places the
    // new row before this item.
    insert_near_item_nr = shown_item_nr;
    Set_button_highlight(b_add, true);
    // When the insert was started by typing in a field, that field has the focus and the panel is
    // not cleared, so the first character typed is kept.
    if (!Edit_field_has_focus()) Clear_edit_panel();
    Disable_list_frames();
    {
        const Reentry_guard filling(filling_panel);
        new_item_day = Wall_clock(Month_day());
        t_date_exp->set_value(new_item_day);
        t_date_rem->set_value(new_item_day);
    }
    if (!Edit_field_has_focus()) t_item_title->setFocus();
    for (QPushButton* b : {b_add, b_edit, b_delete, b_done}) b->setEnabled(false);
    t_cat->setText("Misc");
}

// Ends edit and insert mode by resetting the buttons, highlights and lists. The field texts and
// the shown_ members stay, so callers reload the panel themselves where needed.
void f_calendar::Reset_after_save() {
    b_save->setEnabled(false);
    Enable_list_frames();
    for (QPushButton* b : {b_add, b_edit, b_delete, b_done}) b->setEnabled(true);
    for (QPushButton* b : {b_add, b_edit, b_save}) Set_button_highlight(b, false);
    t_item_title->setCursorPosition(0);
    edit_mode.clear();
}

// Works in three steps of depth: unsaved changes are offered for saving, a mode without changes is
// simply left, and with nothing pending the view itself is closed.
void f_calendar::Cancel_edit() {
    if (b_save->isEnabled()) {
        bool ok = true;
        Check_save(true, ok);
        // Kept when the panel could not be saved (a check failed): nothing typed is lost.
        if (!ok && b_save->isEnabled() && !t_item_title->text().isEmpty() &&
            edit_mode.compare("ins", Qt::CaseInsensitive) == 0 && shown_item_nr == 0)
            return;
        Reset_after_save();
        Show_selected_item();
        if (monthview->isEnabled()) monthview->setFocus();
    } else if (!edit_mode.isEmpty()) {
        Reset_after_save();
        Show_selected_item();
        if (monthview->isEnabled()) monthview->setFocus();
    } else {
        Close_view(this);
    }
}

void f_calendar::Delete_item() {
    if (shown_item_nr == 0) {
        Msg_box("No item selected");
        return;
    }
    if (Brs("Select * from repos where item_nr=?", {shown_item_nr}) == 0) {
        Msg_box("Item not found");
        return;
    }
    const QString title = Text_or_empty(calendar_rs->Field("item_title"));
    // With the view disabled the user cannot choose another item while the question is open.
    setEnabled(false);
    const int answer = Msg_box("Do you really want to delete this item?\r\n\r\n   \"" + title + "\"",
                               Mb::yes_no | Mb::default_button2, "Deleting item");
    setEnabled(true);
    if (answer != Mb::yes) return;
    // Must run before the deletion, while the list still holds the item's row and its neighbour
    // can be read.
    Get_position_of_nearest_item();
    {
        Database& db = Open_database();
        Transaction deleting(db);
        db.Execute("Delete from repos where item_nr=?", {shown_item_nr});
        deleting.Commit();
    }
    Announce_items_changed();
}

// Picks the item to select after a deletion: with row 2 current, the item in row 3. On the last
// row edit_item_nr is left as it was.
void f_calendar::Get_position_of_nearest_item() {
    const std::optional<List_kind> k = List_kind_of(last_list_kind);
    const QListView* list = k ? List_of(*k) : nullptr;
    const int row = list ? Current_row(list) : -1;
    if (row >= 0 && row + 1 < List_count(list)) edit_item_nr = Row_item_nr(list, row + 1);
}

// Turns the first change in a field into an edit of the item shown, or into a new item when none
// is shown. Once a mode is set further changes do nothing here.
void f_calendar::Auto_edit() {
    if (edit_mode.compare("edit", Qt::CaseInsensitive) == 0 || edit_mode.compare("ins", Qt::CaseInsensitive) == 0)
        return;
    if (shown_item_nr != 0) {
        b_edit_Click();
    } else {
        New_item();
    }
}

void f_calendar::b_edit_Click() {
    bool ok = true;
    Check_save(true, ok);
    if (!ok) return;
    Disable_list_frames();
    edit_mode = "edit";
    // Save stays off until Field_changed reports a real change, so leaving edit mode without
    // typing raises no question.
    for (QPushButton* b : {b_save, b_edit, b_delete, b_done, b_add}) b->setEnabled(false);
    Set_button_highlight(b_edit, true);
    if (!Edit_field_has_focus()) t_item_title->setFocus();
}

void f_calendar::b_save_Click() {
    bool ok = true;
    Check_save(false, ok);
}

// Called for changes in the panel's fields; those made by code under filling_panel or during form
// loading are ignored.
void f_calendar::Field_changed(QWidget* field) {
    if (filling_panel || form_loading) return;
    // The message only informs: the change goes ahead, and the expiry is removed when the entry is
    // saved.
    if (field == t_date_exp && !t_date_exp->checked())
        Msg_box("Unchecking the expiration date will remove the current item from the calendar.");
    // Must run before Save is enabled. It can lead to Check_save, which would otherwise ask about
    // saving at the first character typed.
    Auto_edit();
    refused_at_refresh = false;
    // The reminder follows each change of the expiry, so a different reminder has to be set after
    // the expiry.
    if (field == t_date_exp) t_date_rem->set_value(t_date_exp->value());
    b_save->setEnabled(true);
    Set_button_highlight(b_save, true);
    if (field == t_cat || field == t_mark) b_done->setEnabled(false);
    Disable_list_frames();
}

// The installed runner gets the first chance, and true from it means the double click is dealt
// with; otherwise the zoom command runs. Only the expired list ignores a double click without an
// item.
void f_calendar::List_double_clicked(List_kind kind) {
    QListView* list = List_of(kind);
    const qint64 nr = Row_item_nr(list, Current_row(list));
    if (kind == List_kind::expired && nr == 0) return;
    if (Item_runner() && Item_runner()(nr)) return;
    Run_command(Installed_calendar_commands().zoom_item);
    last_focus_control = kind == List_kind::calendar ? "list_calendar" : "list_" + List_kind_name(kind);
}

// Selects the row of edit_item_nr after a refill, or the first row when that number is 0. An empty
// list empties the panel.
void f_calendar::Select_item_in_list(const QString& kind) {
    const std::optional<List_kind> k = List_kind_of(kind);
    if (!k) return;
    last_list_kind = List_kind_name(*k);
    QListView* list = List_of(*k);
    if (List_count(list) == 0) {
        Clear_edit_panel();
        return;
    }
    int row = 0;
    if (edit_item_nr != 0) {
        // The lower bound turns a negative answer from row_of into row 0, so a list with rows
        // always gets a selection.
        if (const Day_list_model* m = Day_list_of(list)) row = std::max(0, m->row_of(edit_item_nr));
    }
    Select_row(list, row);
}
