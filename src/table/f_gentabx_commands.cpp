// The table window's commands on records and the running of the current row.

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QThread>
#include <utility>

#include "core/common.h"
#include "core/database.h"
#include "core/help.h"
#include "core/links.h"
#include "core/maps.h"
#include "core/reentry_guard.h"
#include "core/view_events.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "platform/window_finder.h"
#include "platform/xdo_keys.h"
#include "shell/active_view.h"
#include "shell/hot_keys.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/view_openers.h"
#include "table/f_gentabx.h"
#include "table/run_item.h"
#include "table/table_model.h"
#include "table/table_popup.h"
#include "table/table_reports.h"

namespace {

// A key script's reach outside the table: paths go to the desktop's opener, windows are found by their title and
// keys typed through the window layer, which needs an X11 session.
class Desktop_script_host : public Key_script_host {
public:
    void run_path(const QString& path) override { Run_path(path); }
    bool activate_window(const QString& title) override { return Activate_window_by_title(title, nullptr); }
    // Sends all steps in one call, each as a chord flag with its UTF-8 value. After a failure
    // told_ limits the message to one per host, and grid_DblClick() makes a new host for each
    // script run.
    void send_keys(const std::vector<Key_step>& keys) override {
        std::vector<xdo_keys::Key_stroke> strokes;
        for (const Key_step& k : keys) strokes.push_back({k.kind == Key_step::Kind::chord, k.value.toStdString()});
        if (!xdo_keys::Send(strokes) && !told_) {
            told_ = true;
            message(No_window_search_message());
        }
    }
    void message(const QString& text) override { Msg_box(text); }
    qint64 elapsed_ms() override { return Elapsed_ms(); }
    // Handles waiting events for up to 50 ms, then sleeps 20 ms, so a loop calling this keeps the
    // windows painted without taking the whole processor. User input is handled here too, in the
    // middle of a script.
    void yield() override {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }

private:
    bool told_ = false;
};

}  // namespace

// Runs the current row: Decide_run() sorts title and content into one kind, with a target where
// the kind needs one, and the switch acts on it. Form_KeyDown() comes here for Return and Enter.
void f_gentabx::grid_DblClick() {
    QPointer<f_gentabx> self(this);
    // Events handled here may close and delete this window, so self has to be tested before any
    // member is read.
    QCoreApplication::processEvents();
    if (!self || current_item_nr == 0) return;
    // Taken from the edit area, not the database, so text typed but not yet saved is what runs.
    const QString content = t_item_content->toPlainText();
    const Run_decision d = Decide_run(t_item_title->text(), content, setup.collection_idx,
                                      [](const QString& key) { return Map_exists(key, true); });
    try {
        switch (d.kind) {
            case Run_kind::key_script: {
                MDIForm1* main = Mdiform();
                // The script handles events while it runs, so the main window is disabled to keep
                // clicks and keys from starting other commands meanwhile. The inner block ends the
                // busy cursor before the window is enabled again.
                if (main) main->setEnabled(false);
                {
                    Hourglass_scope busy;
                    Desktop_script_host host;
                    Run_key_script(Parse_key_script(content), host);
                }
                if (main) main->setEnabled(true);
                break;
            }
            case Run_kind::web_content:
            case Run_kind::web_title:
                Open_url(d.target);
                if (self) grid->setFocus();
                break;
            case Run_kind::dial:
            case Run_kind::link:
            case Run_kind::path:
                grid->setFocus();
                Execute_link(d.target, true);
                break;
            case Run_kind::map:
                Open_map_view(d.target, false);
                break;
            case Run_kind::map_not_found:
                Msg_box("Map \"" + d.target + "\" not found.");
                break;
            case Run_kind::mail:
                sendmail(d.target, QString(), QString());
                break;
            case Run_kind::zoom:
                Open_item_editor(current_item_nr, false);
                break;
        }
    } catch (const std::exception& e) {
        // An exception from a script skips the line that enables the main window again; without
        // this it would stay locked.
        if (MDIForm1* main = Mdiform()) main->setEnabled(true);
        Show_error(e);
    }
}

void f_gentabx::b_find_Click() {
    const QString answer = Input_box("Character string to search for?\r\n(* = show all records)", "Find records", "*");
    if (answer.trimmed().isEmpty()) return;
    // Only an answer of exactly "*" empties the filter boxes and so shows all records; a blank
    // answer has already returned with the filters unchanged.
    const QString text = answer == "*" ? QString() : answer;
    Fill_boxes_quietly([&] {
        t_filter_cat->setText(text);
        t_filter_title->setText(text);
        t_filter_content->setText(text);
        o_or->setChecked(true);
    });
    Filter_changed();
}

void f_gentabx::b_delete_Click() {
    if (!model_ || model_->rowCount() == 0 || current_item_nr == 0) return;
    QPointer<f_gentabx> self(this);
    if (!Check_save(true) || !self) return;
    const int no_default = Mb::yes_no | Mb::question | Mb::default_button2;
    if (Msg_box("Do you really want to delete record \"" + t_item_title->text() + "\"?", no_default,
                "Deleting record") != Mb::yes) {
        if (self) grid->setFocus();
        return;
    }
    try {
        // Counts the category's rows in the database, including those the filter hides. A count of
        // 1 means that the category goes with this record, which calls for a second question.
        Recordset_ptr count = GLB_database->OpenRecordset("Select count(*) from repos where collection=? and cat=?",
                                                          {t_collection->text(), t_cat->text()});
        if (count->Field(0).toLongLong() == 1 &&
            Msg_box("This is the last item of a category. If you delete it, the category will also be deleted. Do "
                    "you want to proceed?",
                    no_default, "Deleting record") != Mb::yes) {
            if (self) grid->setFocus();
            return;
        }
        if (!self) return;
        // Both positions are read before Filter_changed() reloads the rows and loses them.
        const int P = current_row();
        const int T = first_visible_row();
        VL_database->Execute("delete from repos where item_nr=?", {current_item_nr});
        Filter_changed();
        set_layout(false);
        const int n = model_->rowCount();
        if (n > 0) {
            // Keeps the selection at the same height in the view. With P = 9, T = 5 and 9 rows
            // left, row becomes 8 and the scroll value 8 - 4 = 4. The lower bound of 0 covers a
            // list that shrank by more than one row.
            const int row = std::min(P, n - 1);
            Set_current_row(row);
            if (T >= 0) grid->verticalScrollBar()->setValue(std::max(0, row - (P - T)));
            Show_current_record();
        } else {
            Clear_edit_area();
        }
        Update_count_and_caption();
        Announce_items_changed();
        // The keys go on working on the rows, without a click first.
        if (self) grid->setFocus();
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

// Runs at each activation, but the opening actions happen once. Their flags are cleared before
// events are handled or a box opens, because closing a box can activate the window again and would
// otherwise repeat the action.
void f_gentabx::Form_Activate() {
    Record_view_activation(this);
    Record_active_map_key(this, current_map_key);
    if (request_.add_on_open) {
        // Opened to create an item: insert mode instead of any prompt.
        request_.add_on_open = false;
        first_activation_ = false;
        QPointer<f_gentabx> self(this);
        QCoreApplication::processEvents();
        if (self) b_add_Click();
        return;
    }
    QPointer<f_gentabx> self(this);
    const bool first = first_activation_;
    if (first_activation_) {
        first_activation_ = false;
        if (request_.request_find) {
            // Opened from a map's search in the collection: the user came to type a search text.
            skip_first_action = false;
            b_find_Click();
            return;
        }
        const int idx = setup.collection_idx;
        if (skip_first_action) {
            skip_first_action = false;
        } else if (!scheduled_mode && (idx == 2 || idx == 3 || idx == 4 || idx == 9)) {
            b_find_Click();
        }
    }
    if (self) Offer_journal_conversion();
    if (self && first && !request_.new_item_content.isEmpty()) {
        // The user goes on in the table: the new row takes the title.
        insert_content(std::exchange(request_.new_item_content, QString()));
    }
}

// Returns true when the key has been dealt with and false to leave it to the focused widget. Order
// matters: the keys tested before in_field also work while a text field has the focus.
bool f_gentabx::Form_KeyDown(QKeyEvent* e, QObject* target) {
    // Only Shift, Ctrl and Alt count, so the keypad's Enter, which carries KeypadModifier, still
    // passes as unmodified.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = e->key();
    if (mods == Qt::NoModifier && key == Qt::Key_Menu) {
        Show_table_popup(*this, QCursor::pos());
        return true;
    }
    if (mods == Qt::NoModifier && key == Qt::Key_F10 && b_zoom->isEnabled()) {
        m_expand_edit_area_Click(*this);
        return true;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        Escape_pressed(target);
        return true;
    }
    if (mods == Qt::NoModifier && key == Qt::Key_F12 && b_save->isEnabled()) {
        b_save_Click();
        return true;
    }
    if (mods == Qt::NoModifier && key == Qt::Key_F1) {
        Show_help_topic(this, 3);
        return true;
    }
    const bool in_field = Focus_in_edit_area(target);
    const bool function_key = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    // Inside a field, Insert, Delete and Return stay with the text: Delete in the content box
    // removes a character, not the record. Function keys go on, so F2 and F3 work there as well.
    if (!function_key && in_field && !(mods & (Qt::ControlModifier | Qt::AltModifier))) return false;
    if (mods != Qt::NoModifier) return false;
    if (key == Qt::Key_Insert) {
        b_add_Click();
        return true;
    }
    if (key == Qt::Key_F2 && b_edit->isEnabled()) {
        b_edit_Click();
        return true;
    }
    if (key == Qt::Key_Delete && !cell_edit_started && b_delete->isEnabled()) {
        b_delete_Click();
        return true;
    }
    if (key == Qt::Key_F3 && b_find->isEnabled()) {
        b_find_Click();
        return true;
    }
    // Return runs the row only when the grid itself receives the key; without a target the focus
    // decides.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (target ? target == grid : grid->hasFocus())) {
        grid_DblClick();
        return true;
    }
    return false;
}

bool f_gentabx::Focus_in_edit_area(const QObject* target) const {
    // A focused filter box counts too while the edit area is enabled.
    const QWidget* f =
        target && target->isWidgetType() ? static_cast<const QWidget*>(target) : QApplication::focusWidget();
    // Without a target widget the focused one is judged, and no focus at all gives false.
    return f && fra_edit->isEnabled() && (fra_edit->isAncestorOf(f) || fra_filters->isAncestorOf(f));
}
