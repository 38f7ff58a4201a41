// The table window's edit area: how a change starts the edit mode and lights Save, New, Edit, Save and Esc, and
// how another window pushes a text into a new item.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/items.h"
#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/date_picker.h"
#include "shell/shell_state.h"
#include "shell/view_requests.h"
#include "table/f_gentabx.h"
#include "table/table_columns.h"
#include "table/table_model.h"

namespace {
// The colour of the button whose action is pending (red 192, green 255, blue 255).
const QColor kPending_colour(192, 255, 255);

// The state is kept as a property on the button itself, where Button_pending reads it back. An
// empty palette returns the button to the inherited colours.
void Set_button_pending(QPushButton* b, bool pending) {
    b->setProperty("pending", pending);
    if (pending) {
        QPalette p = b->palette();
        p.setColor(QPalette::Button, kPending_colour);
        b->setPalette(p);
        b->setAutoFillBackground(true);
    } else {
        b->setPalette(QPalette());
        b->setAutoFillBackground(false);
    }
}

bool Button_pending(const QPushButton* b) {
    return b->property("pending").toBool();
}

// Set while the Journal conversion is asked or runs: the activation that follows the question's closing must not
// ask it again over a row read before the conversion.
bool g_journal_conversion_running = false;
}  // namespace

void f_gentabx::Wire_edit_area() {
    // textChanged also fires when the program sets a text. The handlers therefore rely on loading
    // and showing_record to tell a filled-in record from the user's typing.
    for (QLineEdit* e : {t_mark, t_collection, t_cat, t_item_id, t_item_title}) {
        connect(e, &QLineEdit::textChanged, this, [this, e] { Field_changed(e); });
    }
    connect(t_item_content, &QPlainTextEdit::textChanged, this, [this] { Field_changed(t_item_content); });
    connect(t_date_exp, &Date_picker::changed, this, [this] { Field_changed(t_date_exp); });
    connect(t_date_rem, &Date_picker::changed, this, [this] { Field_changed(t_date_rem); });
    connect(t_date_ref, &Date_picker::changed, this, [this] { Date_ref_changed(); });
    connect(b_add, &QPushButton::clicked, this, [this] { b_add_Click(); });
    connect(b_edit, &QPushButton::clicked, this, [this] { b_edit_Click(); });
    connect(b_save, &QPushButton::clicked, this, [this] { b_save_Click(); });
    // Nothing can be dropped on the edit area.
    for (QWidget* w :
         std::initializer_list<QWidget*>{t_mark, t_collection, t_cat, t_item_id, t_item_title, t_item_content,
                                         t_item_content->viewport(), t_date_exp, t_date_rem, t_date_ref})
        w->setAcceptDrops(false);
    b_add->setEnabled(true);
    fra_edit->setEnabled(false);
}

// The enabled state of the Save button is itself the record of an unsaved change. Code that
// switches the button on or off for another reason changes this answer too.
bool f_gentabx::Edit_pending() const {
    return b_save->isEnabled();
}

// The operation is "ins" for a new item, "edit" for a stored one, and empty when neither is under
// way.
bool f_gentabx::In_edit_mode() const {
    return operation.compare("ins", Qt::CaseInsensitive) == 0 || operation.compare("edit", Qt::CaseInsensitive) == 0;
}

// Switching pending off leaves the colour as it is; End_edit_mode takes it away.
void f_gentabx::Set_save_pending(bool pending, bool colour) {
    b_save->setEnabled(pending);
    if (pending && colour) Set_button_pending(b_save, true);
}

void f_gentabx::Field_changed(QWidget* field) {
    if (loading || showing_record) return;
    // Starting the edit runs a save check, after which this window may be gone. The guarded
    // pointer turns null in that case, and no member may be touched then.
    QPointer<f_gentabx> self(this);
    Start_edit_on_change();
    if (!self) return;
    if (field == t_date_exp) {
        // The reminder follows the expiry.
        t_date_rem->set_value(t_date_exp->value());
    }
    const auto filled = [](const QString& text) { return !text.trimmed().isEmpty(); };
    bool content = filled(t_mark->text()) || filled(t_cat->text()) || filled(t_item_title->text()) ||
                   filled(t_item_content->toPlainText());
    // Which other fields can light Save depends on the field that changed. After a change of Id,
    // title or content a filled Id is enough; after a change of another field a valid date is
    // enough, but the Id does not count. Text of blanks alone counts as empty.
    if (field == t_item_id || field == t_item_title || field == t_item_content) {
        content = content || filled(t_item_id->text());
    } else {
        content =
            content || t_date_rem->value().isValid() || t_date_exp->value().isValid() || t_date_ref->value().isValid();
    }
    // A change of the category can enable Save but does not colour it.
    Set_save_pending(content, field != t_cat);
}

void f_gentabx::Date_ref_changed() {
    if (loading || showing_record) return;
    if (t_collection->text().compare(GLB_collection_name[kJournal_collection], Qt::CaseInsensitive) == 0 &&
        !t_date_ref->value().isValid()) {
        // A journal item keeps its date.
        Reentry_guard showing(showing_record, this);
        t_date_ref->set_value(Wall_clock(Now()));
        return;
    }
    Start_edit_on_change();
    Set_save_pending(true, true);
}

// Has to run before Set_save_pending, because b_edit_Click disables Save. The edit may not start
// at all: b_edit_Click returns early without a current item or when its save check fails.
void f_gentabx::Start_edit_on_change() {
    if (!In_edit_mode()) b_edit_Click();
}

Record_fields f_gentabx::Edit_fields() const {
    Record_fields f;
    f.collection = t_collection->text();
    f.cat = t_cat->text();
    f.mark = t_mark->text();
    f.item_id = t_item_id->text();
    f.item_title = t_item_title->text();
    // The box keeps paragraphs; items keep their lines with CR LF.
    QString content = t_item_content->toPlainText();
    // Existing CR LF pairs are first reduced to LF; otherwise the second step would turn them into
    // CR CR LF.
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    content.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    f.item_content = content;
    f.date_ref = t_date_ref->value();
    // Without date columns the two dates are not taken from their pickers, whatever these hold.
    if (setup.date_columns) {
        f.date_expiry = t_date_exp->value();
        f.date_remind = t_date_rem->value();
    }
    return f;
}

Record_rules f_gentabx::Edit_rules() const {
    Record_rules r;
    r.collection_idx = setup.collection_idx;
    r.date_columns = setup.date_columns;
    r.title_caption = Collection_captions(setup.collection_idx).column[col_item_title];
    r.id_caption = lab_id->text();
    return r;
}

// Puts the buttons, filters and grid back after an edit. It neither saves nor restores the fields,
// so a caller that drops an edit calls Show_stored_record afterwards.
void f_gentabx::End_edit_mode() {
    b_save->setEnabled(false);
    b_add->setEnabled(true);
    b_find->setEnabled(true);
    fra_filters->show();
    for (QPushButton* b : {b_add, b_edit, b_save}) Set_button_pending(b, false);
    // Must come before setFocus, as a disabled widget cannot take the focus.
    grid->setEnabled(true);
    grid->show();
    if (isVisible()) grid->setFocus();
    // Cleared before the refresh below, because grid_RowColChange ignores row changes while an
    // edit is under way.
    operation.clear();
    Update_count_and_caption();
    // The title filter can hold the kNew_item text. The filters are then emptied without reacting
    // to each box, and the table is read again once.
    if (t_filter_title->text().compare(kNew_item, Qt::CaseInsensitive) == 0) {
        Fill_boxes_quietly([this] {
            for (QLineEdit* b : {t_filter_collection, t_filter_cat, t_filter_title, t_filter_content}) b->clear();
        });
        Refresh_keeping_item();
    }
}

void f_gentabx::Show_stored_record() {
    Reentry_guard force(force_show_, this);
    // The grid may have moved while the record was edited: back to that record first.
    if (editing_item_nr_ != 0 && model_) {
        if (const int r = model_->Row_of(editing_item_nr_); r >= 0 && r != current_row()) Set_current_row(r);
    }
    if (current_row() < 0) {
        Clear_edit_area();
    } else {
        Show_current_record();
    }
}

void f_gentabx::grid_RowColChange() {
    // A row change set off by the work below is dropped here, so the save check does not run
    // inside itself.
    if (row_change_busy) return;
    Reentry_guard busy(row_change_busy, this);
    // While a record is edited the grid changes rows only when it is read again (another window's change): the
    // edit area keeps the user's text, and the save finds the row by its item number.
    if (In_edit_mode()) return;
    try {
        // When the check fails the edit area is left as it is, although the grid stands on another
        // row.
        if (!Check_save(true)) return;
        if (current_row() < 0) {
            Clear_edit_area();
        } else {
            Show_current_record();
        }
        // Whatever filling the fields did to the button, a record just shown has nothing to save.
        b_save->setEnabled(false);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

// Starts a new item: first settles a pending change, then fills the fields with starting values,
// and last locks the grid and the other buttons. Nothing is written to the database until a save.
void f_gentabx::b_add_Click() {
    if (Button_pending(b_add)) return;
    QPointer<f_gentabx> self(this);
    if (!Check_save(true) || !self) return;
    // Remembers the row the user came from, while the 0 in editing_item_nr_ says that no stored
    // item is being edited.
    selected_item_nr_ = current_item_nr;
    editing_item_nr_ = 0;
    read_row_.reset();
    operation = QStringLiteral("ins");
    Set_button_pending(b_add, true);
    fra_edit->setEnabled(true);
    grid->setEnabled(false);
    {
        // With the guard set, filling the fields does not reach Field_changed, so starting values
        // alone do not light Save.
        Reentry_guard showing(showing_record, this);
        for (QLineEdit* e : {t_mark, t_item_title, t_cat, t_item_id}) e->clear();
        t_item_content->clear();
        if (!setup.all_collections) t_collection->setText(setup.collection_name);
        // Empty dates whose box, when ticked, starts from now.
        const QDateTime now = Wall_clock(Now());
        for (Date_picker* d : {t_date_exp, t_date_rem, t_date_ref}) {
            if (d != t_date_ref && !setup.date_columns) continue;
            d->set_value(now);
            if (d->offers_empty()) d->set_value({});
        }
        if (setup.collection_idx != kAll_collections) {
            try {
                // The Id is proposed from all Ids of the collection. If the query fails the error
                // is shown, the Id stays empty and the new item goes on.
                QStringList ids;
                Recordset_ptr rs = GLB_database->OpenRecordset("select item_id from repos where collection=?",
                                                               {setup.collection_name});
                for (; !rs->Eof(); rs->MoveNext()) ids << Text_or_empty(rs->Field(0));
                t_item_id->setText(Next_numeric_id(ids));
            } catch (const std::exception& e) {
                Show_error(e);
            }
        }
        if (setup.collection_idx == kJournal_collection) t_date_ref->set_value(Wall_clock(Now()));
        // The fallback is kept in current_cat as well, so the next new item starts from it too.
        if (current_cat.isEmpty()) current_cat = QStringLiteral("Misc");
        t_cat->setText(current_cat);
        // The all-collections table has no collection of its own, and the box still holds that of
        // the record shown before.
        if (setup.all_collections) t_collection->setText(GLB_collection_name[kMisc_collection]);
    }
    if (!self) return;
    // Save stays off until the user changes a field. With New disabled below, insert_content
    // refuses until the edit ends.
    b_save->setEnabled(false);
    t_item_title->setFocus();
    for (QPushButton* b : {b_add, b_edit, b_delete, b_find}) b->setEnabled(false);
    fra_filters->hide();
}

// Turns the record shown into one being edited. It is reached from the Edit button and from the
// first change in a field, so the fields may already hold the user's typing and are not loaded
// again.
void f_gentabx::b_edit_Click() {
    if (!model_ || model_->rowCount() == 0 || current_item_nr == 0) return;
    QPointer<f_gentabx> self(this);
    if (!Check_save(true) || !self) return;
    // Set before the Id is filled in below, whose change signal would otherwise start the edit a
    // second time.
    operation = QStringLiteral("edit");
    editing_item_nr_ = current_item_nr;
    fra_edit->setEnabled(true);
    // Also disables Save; when a field change started the edit, the caller lights it again
    // afterwards.
    for (QPushButton* b : {b_save, b_edit, b_delete, b_find, b_add}) b->setEnabled(false);
    Set_button_pending(b_edit, true);
    // An edit that began by typing leaves the cursor in the field where the user is.
    if (!Focus_in_edit_area()) t_item_title->setFocus();
    fra_filters->hide();
    grid->setEnabled(false);
    if ((setup.collection_idx == 7 || setup.collection_idx == 8) && t_item_id->text().isEmpty()) {
        try {
            QStringList ids;
            Recordset_ptr rs =
                GLB_database->OpenRecordset("select item_id from repos where collection=?", {setup.collection_name});
            for (; !rs->Eof(); rs->MoveNext()) ids << Text_or_empty(rs->Field(0));
            // No showing_record guard here, unlike in b_add_Click: the proposed Id counts as a
            // change and lights Save.
            t_item_id->setText(Next_numeric_id(ids));
        } catch (const std::exception& e) {
            Show_error(e);
        }
    }
}

void f_gentabx::b_save_Click() {
    Check_save(false);
}

void f_gentabx::b_clear_Click() {
    clear_filters();
    grid->setFocus();
}

void f_gentabx::insert_content(const QString& content) {
    // New is disabled while an item is added or edited, so a pushed text cannot overwrite an edit
    // in progress.
    if (!b_add->isEnabled()) {
        Msg_box("Content cannot be inserted now.");
        return;
    }
    QPointer<f_gentabx> self(this);
    b_add_Click();
    // New may have been refused by the save check, or the window closed by it; the text must not
    // land in the stored record then.
    if (!self || !In_edit_mode()) return;
    // Set as if typed, so a text that is not blank lights Save.
    t_item_content->setPlainText(content);
    t_item_title->setFocus();
}

// Each press undoes one layer: first the open list, then a pending change, then the edit mode or
// the focus in the edit area, and last the window itself. The order matters, since closing first
// would skip the question about unsaved text.
void f_gentabx::Escape_pressed(const QObject* target) {
    QPointer<f_gentabx> self(this);
    if (!List1->isHidden()) {
        List1->hide();
        List1->clear();
        return;
    }
    if (b_save->isEnabled()) {
        const Save_outcome outcome = Check_save_outcome(true);
        if (!self) return;
        // A refused save keeps the edit: the user corrects it or answers No.
        if (outcome == Save_outcome::refused) return;
        // Still in edit mode although not refused: the edit is dropped and the fields go back to
        // the stored record.
        if (In_edit_mode()) {
            End_edit_mode();
            Show_stored_record();
        }
        grid->setFocus();
        return;
    }
    // Reached with nothing to save. Focus in the edit area is enough even without an edit, so Esc
    // there goes to the grid and does not close the window.
    if (In_edit_mode() || Focus_in_edit_area(target)) {
        End_edit_mode();
        Show_stored_record();
        grid->setFocus();
        return;
    }
    // The window may sit inside another one, which then has to be closed in its place.
    if (QWidget* frame = Placed_window(); frame != this) {
        frame->close();
    } else {
        close();
    }
}

// Returns true for a key that is used up here. Enter with Shift, Ctrl or Alt does not count as
// Enter and falls through to the date and time hotkey in the title; Enter on the keypad does
// count.
bool f_gentabx::Edit_area_key(QObject* watched, QKeyEvent* event) {
    const int key = event->key();
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                       !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (watched == t_cat && enter) {
        t_item_title->setFocus();
        return true;
    }
    if (watched == t_item_title && enter) {
        // Enter is used up even when there is nothing to save.
        if (b_save->isEnabled()) b_save_Click();
        return true;
    }
    if (watched == t_item_title || watched == t_item_content)
        return Insert_date_time_hotkey(static_cast<QWidget*>(watched), event);
    return false;
}

void f_gentabx::Offer_journal_conversion() {
    // read_row_ is empty while a new item is entered, so the question comes only over a stored
    // record.
    if (setup.collection_idx != kJournal_collection || current_item_nr == 0 || !read_row_) return;
    // A reference date or a title not in the old form means that this record needs no conversion.
    if (read_row_->date_ref.isValid() || !Is_old_journal_title(t_item_title->text())) return;
    // entered() is true when the flag was set already, that is, when this call came from within
    // another one.
    const Reentry_guard running(g_journal_conversion_running);
    if (running.entered()) return;
    QPointer<f_gentabx> self(this);
    if (Msg_box("Your data are stored in the old Journal format. Do you want to convert them in the new format? The "
                "reference date will be moved from the item title to the new ref. date field, the item content into "
                "the item title.",
                Mb::yes_no | Mb::exclamation, "Choice of data conversion") != Mb::yes)
        return;
    try {
        Hourglass_scope busy;
        struct Row {
            qint64 item_nr;
            QDateTime date;
            QString content;
        };
        std::vector<Row> rows;
        Recordset_ptr rs = GLB_database->OpenRecordset(
            "select item_nr, item_title, item_content from repos where collection=? and date_ref is null",
            {GLB_collection_name[kJournal_collection]});
        for (; !rs->Eof(); rs->MoveNext()) {
            const QDateTime d = Title_as_date(Text_or_empty(rs->Field(1)));
            // Titles that do not read as a date are passed over, so those items stay as they are.
            if (d.isValid()) rows.push_back({rs->Field(0).toLongLong(), d, Text_or_empty(rs->Field(2))});
        }
        // All or nothing: an error leaves every item as it was.
        Transaction t(*GLB_database);
        for (const Row& r : rows) {
            // The content becomes the title. If it fits into kShort_field_chars characters the
            // content field is emptied; one character more and the title takes only the beginning,
            // while the content keeps the whole text. The old title survives as date_ref.
            GLB_database->Execute("update repos set date_ref=?, item_title=?, item_content=? where item_nr=?",
                                  {r.date, r.content.left(kShort_field_chars),
                                   r.content.size() <= kShort_field_chars ? QString() : r.content, r.item_nr});
        }
        t.Commit();
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    // Every Journal item may have changed; this table is among the views refreshed, before anything else runs.
    Announce_items_changed();
    // Pending events, such as the window's activation, are handled while the running flag is still
    // set; after the return they could raise the question again.
    if (self) QCoreApplication::processEvents();
}
