// The save of the table window's edit area as the window runs it: its fields checked, the questions and the write of
// table_saving.h, and the grid put back on the saved row.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include "core/collections.h"
#include "core/common.h"
#include "core/item_names.h"
#include "core/maps.h"
#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/active_view.h"
#include "shell/date_picker.h"
#include "shell/shell_state.h"
#include "table/category_sequence.h"
#include "table/f_gentabx.h"
#include "table/table_model.h"
#include "table/table_saving.h"

namespace {
// Carries an edit from the edit area to the database and back to the grid. The boxes are trimmed
// and checked, then a plan is made that may put questions to the user through callbacks, and the
// plan is written. Afterwards edit mode ends, the change is announced and the saved row is found
// again by its item number. At the end of a session the same path runs with session_ending_ set,
// and the callbacks answer by themselves so that the edit is kept, as a new item if need be.
// Message boxes can outlive the window, hence the repeated checks of self.
const QString kSave_caption = QStringLiteral("Saving last changes");

// Null and missing dates both become an invalid QDateTime, so an empty date has one form in
// Record_fields.
QDateTime Stored_date(const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.toDateTime() : QDateTime();
}

// Needs a recordset standing on a row. Both the row remembered at display and a later fresh read
// pass through here, so Null texts and dates take the same form in each and can be compared.
Record_fields Stored_fields(const Recordset_ptr& rs) {
    Record_fields f;
    f.collection = Text_or_empty(rs->Field("collection"));
    f.cat = Text_or_empty(rs->Field("cat"));
    f.mark = Text_or_empty(rs->Field("mark"));
    f.item_id = Text_or_empty(rs->Field("item_id"));
    f.item_title = Text_or_empty(rs->Field("item_title"));
    f.item_content = Text_or_empty(rs->Field("item_content"));
    f.date_expiry = Stored_date(rs->Field("date_expiry"));
    f.date_remind = Stored_date(rs->Field("date_remind"));
    f.date_ref = Stored_date(rs->Field("date_ref"));
    return f;
}

// True when another item than item_nr has the collection, category, title and Id of f (as names: every letter folded).
bool Key_taken_by_another(Database& db, const Record_fields& f, qint64 item_nr) {
    const std::vector<Named_item> named = Items_named(db, f.item_title);
    return std::any_of(named.begin(), named.end(), [&](const Named_item& item) {
        return item.item_nr != item_nr && Same_item_key(item, f.collection, f.cat, f.item_title, f.item_id);
    });
}

// Maps the field a failed check names to its box, to put the focus there; nullptr for none, in
// which case the focus is left alone.
QWidget* Field_widget(f_gentabx* w, Record_field f) {
    switch (f) {
        case Record_field::collection:
            return w->t_collection;
        case Record_field::cat:
            return w->t_cat;
        case Record_field::mark:
            return w->t_mark;
        case Record_field::item_id:
            return w->t_item_id;
        case Record_field::item_title:
            return w->t_item_title;
        case Record_field::item_content:
            return w->t_item_content;
        case Record_field::date_expiry:
            return w->t_date_exp;
        case Record_field::date_remind:
            return w->t_date_rem;
        case Record_field::date_ref:
            return w->t_date_ref;
        case Record_field::none:
            break;
    }
    return nullptr;
}
}  // namespace

// Empty when the row has been deleted, which callers must tell apart from a row with empty fields.
std::optional<Record_fields> Read_record_fields(Database& db, qint64 item_nr) {
    Recordset_ptr rs = db.OpenRecordset(QStringLiteral("select * from repos where item_nr=?"), {item_nr});
    if (rs->Eof()) return std::nullopt;
    return Stored_fields(rs);
}

// Keeps the row as it was read, later passed along in the save request as read_row; without a row,
// the old copy is cleared so that it cannot be taken for the new one's.
void f_gentabx::Remember_read_row(const Recordset_ptr& rs) {
    read_row_ = rs && !rs->Eof() ? std::optional<Record_fields>(Stored_fields(rs)) : std::nullopt;
}

void f_gentabx::Save_at_session_end() {
    if (unloading_ || !Edit_pending()) return;
    // The flag holds for the length of this call and is what makes the callbacks in
    // Check_save_outcome answer without asking.
    const Reentry_guard ending(session_ending_);
    Check_save_outcome(false);
}

// True means that the caller may go on. A declined save gives false just as a refused one does,
// even though the stored record is shown again.
bool f_gentabx::Check_save(bool confirm) {
    const Save_outcome o = Check_save_outcome(confirm);
    return o == Save_outcome::nothing_pending || o == Save_outcome::saved;
}

f_gentabx::Save_outcome f_gentabx::Check_save_outcome(bool confirm) {
    const bool inserting = operation.compare("ins", Qt::CaseInsensitive) == 0;
    // The Save button's state serves as the mark of a pending edit; nothing is trimmed or checked
    // without one.
    if (!b_save->isEnabled()) return Save_outcome::nothing_pending;
    QPointer<f_gentabx> self(this);
    {
        // The flag is held while the program itself rewrites the boxes, so that these changes can
        // be told from the user's typing.
        Reentry_guard quiet(requery_busy, this);
        for (QLineEdit* e : {t_collection, t_mark, t_cat, t_item_title}) {
            if (const QString t = Trim_blanks(e->text()); t != e->text()) e->setText(t);
        }
        const QString content = t_item_content->toPlainText();
        // Set only when trimming changed something, because setPlainText resets the cursor and the
        // undo history.
        if (const QString t = Trim_blanks(content); t != content) t_item_content->setPlainText(t);
    }
    if (confirm) {
        const int answer = Msg_box("Do you want to save record \"" + t_item_title->text() + "\"?",
                                   Mb::yes_no | Mb::question, kSave_caption);
        if (!self) return Save_outcome::declined;
        if (answer != Mb::yes) {
            // No means giving up the edit: the stored values return to the edit area.
            Show_stored_record();
            return Save_outcome::declined;
        }
    }
    const Record_check check = Check_record(Edit_fields(), Edit_rules());
    if (!check.ok) {
        Msg_box(check.message);
        if (!self) return Save_outcome::refused;
        // A hidden box cannot usefully take the focus, so the message alone has to do.
        if (QWidget* field = Field_widget(this, check.field); field && field->isVisible()) field->setFocus();
        return Save_outcome::refused;
    }
    // The checked fields are used from here on, not the boxes. The reference stays valid to the
    // end because check lives as long as the function, and the callbacks capture it.
    const Record_fields& f = check.fields;
    Hourglass_scope busy;
    // The current row and the top row are noted before the write, since the grid's rows may be
    // loaded anew after it.
    const int saved_pos = current_row();
    const int saved_top = first_visible_row();
    Table_save_request request;
    request.fields = f;
    request.inserting = inserting;
    request.editing_item_nr = editing_item_nr_;
    request.read_row = read_row_;
    request.date_columns = setup.date_columns;
    request.collection_name = setup.collection_name;
    // A new item is placed relative to the selected row, an edited one relative to itself.
    request.anchor_item_nr = inserting ? selected_item_nr_ : editing_item_nr_;
    Table_save_questions ask;
    // At the end of a session the edit is kept without a question: where it cannot go to its row, as a new item.
    bool keep_as_new = false;
    ask.save_deleted_as_new = [this, &f] {
        return session_ending_ ||
               Msg_box("Item \"" + f.item_title +
                           "\" has been deleted by another window while it was being edited here. Save it as a new "
                           "item?",
                       Mb::yes_no | Mb::exclamation, kSave_caption) == Mb::yes;
    };
    ask.changed_elsewhere = [this, &f, &keep_as_new] {
        // Neither version may be lost and nobody can be asked: the choice is cancel, and
        // keep_as_new tells plan_as_new to try again as an insert.
        if (session_ending_) {
            keep_as_new = true;
            return Conflict_choice::cancel;
        }
        return Ask_conflict("Item \"" + f.item_title +
                                "\" has been changed by another window since it was shown here.\r\n\r\nKeep mine: "
                                "write your changes over that change.\r\nTake theirs: show the stored item; your "
                                "changes are dropped.\r\nCancel: go on editing; nothing is written.",
                            kSave_caption);
    };
    ask.replace_duplicate = [this, &f, &keep_as_new] {
        if (session_ending_) {
            keep_as_new = true;
            return false;
        }
        // No is the default button, so a hasty Enter does not replace the other item.
        return Msg_box("Item " + f.item_title + " already exists with same id. Replace it?",
                       Mb::yes_no | Mb::question | Mb::default_button2, kSave_caption) == Mb::yes;
    };
    // A new item under the first free title: "<title> (2)", "(3)" and so on.
    const auto plan_as_new = [&]() {
        // At the end of a session a row still stored whose new title (or Id) is another item's keeps the edit as a
        // new item: its update would fail on the duplicate, and the other item stays as it was.
        if (session_ending_ && !inserting && Read_record_fields(*VL_database, editing_item_nr_) &&
            Key_taken_by_another(*VL_database, f, editing_item_nr_))
            keep_as_new = true;
        Table_save_plan plan = keep_as_new ? Table_save_plan{} : Plan_table_save(*VL_database, request, ask);
        // Each try clears keep_as_new; replace_duplicate sets it again when the title is taken
        // too. For "Notes" the tries are "Notes (2)", then "Notes (3)", up to 999. The number is
        // added to the title in f, which stays unchanged, so suffixes do not pile up.
        for (int n = 2; plan.outcome == Table_save_plan::Outcome::refused && keep_as_new && n < 1000; ++n) {
            keep_as_new = false;
            request.inserting = true;
            request.fields.item_title = QStringLiteral("%1 (%2)").arg(f.item_title).arg(n);
            plan = Plan_table_save(*VL_database, request, ask);
        }
        return plan;
    };
    qint64 saved_nr = 0;
    try {
        const Table_save_plan plan = plan_as_new();
        // The questions asked during planning may have seen the window closed.
        if (!self) return Save_outcome::refused;
        switch (plan.outcome) {
            case Table_save_plan::Outcome::refused:
                return Save_outcome::refused;
            case Table_save_plan::Outcome::take_theirs: {
                // Noted before edit mode ends, as the row is looked up by this number after the
                // refresh.
                const qint64 item = editing_item_nr_;
                End_edit_mode();
                Refresh_table();
                if (const int r = model_->Row_of(item); r >= 0) Set_current_row(r);
                Show_stored_record();
                return Save_outcome::declined;
            }
            case Table_save_plan::Outcome::write:
                break;
        }
        saved_nr = Write_table_save(*VL_database, request, plan);
    } catch (const App_error& e) {
        if (e.number() == Db_err::duplicate_key) {
            // For these two collections the message names the Id alone; elsewhere it names title
            // and category.
            Msg_box(setup.collection_idx == 7 || setup.collection_idx == 8
                        ? "Id " + t_item_id->text() + " is already used."
                        : "Item \"" + f.item_title + "\" already exists in category \"" + f.cat +
                              "\" with the same Id.");
        } else {
            Show_error(e);
        }
        return Save_outcome::refused;
    } catch (const std::exception& e) {
        Show_error(e);
        return Save_outcome::refused;
    }

    // Edit mode ends before the announcement, so that whatever reacts to it does not meet an edit
    // that is already written.
    End_edit_mode();
    Announce_items_changed();
    if (!self) return Save_outcome::saved;
    if (model_->rowCount() == 0) {
        Clear_edit_area();
        return Save_outcome::saved;
    }
    int row = model_->Row_of(saved_nr);
    if (row < 0) {
        const QList<QLineEdit*> boxes = {t_filter_mark,  t_filter_collection, t_filter_cat,
                                         t_filter_title, t_filter_content,    t_filter_date_ref};
        bool filtered = false;
        // One filled filter box is enough. With all of them empty, the filters are not why the row
        // is missing, and nothing is cleared.
        for (QLineEdit* b : boxes) filtered = filtered || !b->text().isEmpty();
        if (filtered) {
            // The saved row no longer matches the filters: it is shown in the unfiltered table.
            Fill_boxes_quietly([&boxes] {
                for (QLineEdit* b : boxes) b->clear();
            });
            // Called once after all boxes are empty, instead of once for each box cleared.
            Filter_changed();
            row = model_->Row_of(saved_nr);
        }
    }
    if (row >= 0) {
        Set_current_row(row);
        // Keeps the row at its old height in the window. If row 12 was current with row 8 on top,
        // the distance is 4, so a saved row now at 30 puts 26 on top; one at 2 gives -2, raised to
        // 0.
        if (saved_pos >= 0 && saved_top >= 0)
            grid->verticalScrollBar()->setValue(std::max(0, row - (saved_pos - saved_top)));
    }
    Show_current_record();
    grid->show();
    if (isVisible()) grid->setFocus();
    // The record is already written, so a failure here is shown but the outcome remains saved.
    try {
        Remove_map_placeholder(f.collection + ": " + f.cat);
    } catch (const std::exception& e) {
        Show_error(e);
    }
    return Save_outcome::saved;
}
