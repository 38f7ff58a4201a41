/*
 * Carries out what the user does to a random item window through its menu, the keys, the mouse and
 * drag and drop. Menu entries are bound to member commands, which flip the window's switches or
 * the shared settings, bring the check marks into line and redraw or move on where needed. Mouse
 * events on the labels and the picture arrive through the event filter: a press sets up a window
 * drag, and the movement and release that follow decide whether it becomes a drag, a drop or a
 * click. A drop works in twips of the main window's area, so points are converted from pixels
 * first.
 */
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include "core/common.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "random/f_random_item.h"
#include "random/random_item_drag.h"
#include "shell/active_view.h"
#include "shell/f_ghost.h"
#include "shell/hot_keys.h"
#include "shell/map_chooser.h"
#include "shell/shell_state.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "shell/viewer_services.h"
#include "shell/window_slots.h"

namespace {
// A press released sooner than this is a click; a longer one a drag, even when the mouse did not move.
constexpr qint64 kClick_ms = 300;

// Any nonzero flag is written as "-1", so 1 and -1 give the same stored text; only 0 gives "0".
QString Flag_text(qint16 on) {
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

// A failed write is shown here and goes no further, so the caller's remaining steps, such as a
// redraw, still run and the setting stays changed in memory.
void Store_preference(const QString& key, const QString& value) {
    try {
        Set_gen_param(key, value);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}
}  // namespace

// Puts the action in actions_ at the place of its enum value, where menu_action() finds it. The
// array starts out with null pointers, so build_menu() must have added an entry before set_check()
// or renew_interval_captions() touches it.
void f_random_item::add_entry(Random_item_menu_entry entry, const char* name, const QString& caption, bool checkable,
                              void (f_random_item::*command)()) {
    auto* action = m_popup->addAction(caption);
    action->setObjectName(name);
    action->setCheckable(checkable);
    QPointer<f_random_item> self(this);
    // An exception must not leave a Qt slot, so each command runs inside Reporting_errors. With
    // this as the context object, the connection ends together with the window.
    connect(action, &QAction::triggered, this, [self, command] {
        if (self) Reporting_errors([&] { (self->*command)(); });
    });
    actions_[size_t(entry)] = action;
}

// The order of the calls is the order the user sees in the menu, while the code finds entries by
// enum value, so lines can be moved without touching the commands. A checkable entry gets no mark
// here; set_check() gives it one.
void f_random_item::build_menu() {
    m_popup = new QMenu(this);
    m_popup->setObjectName("m_popup");
    using E = Random_item_menu_entry;
    add_entry(E::close, "m_close", "Close (ESC)", false, &f_random_item::m_close_Click);
    add_entry(E::autochange, "m_autochange", "Auto change on/off", true, &f_random_item::m_autochange_Click);
    add_entry(E::selection_change_on_off, "m_selection_change_on_off", "Selection change on/off", true,
              &f_random_item::m_selection_change_on_off_Click);
    add_entry(E::random_item_position_change, "m_random_item_position_change", "Position change on/off", true,
              &f_random_item::m_random_item_position_change_Click);
    add_entry(E::color_change, "m_color_change", "Colour change on/off", true, &f_random_item::m_color_change_Click);
    add_entry(E::col_and_cat_visible, "m_col_and_cat_visible", "Collection and category visible on/off", true,
              &f_random_item::m_col_and_cat_visible_Click);
    // The dots in this caption and the next hold the place of the numbers, which
    // renew_interval_captions() fills in.
    add_entry(E::interval_of_random_item_change, "m_interval_of_random_item_change",
              "Interval of random item change (now ... secs)", false,
              &f_random_item::m_interval_of_random_item_change_Click);
    add_entry(E::interval_of_special_effect_modulation, "m_interval_of_special_effect_modulation",
              "Interval of special effect modulation (now ... secs)", false,
              &f_random_item::m_interval_of_special_effect_modulation_Click);
    add_entry(E::fading, "m_fading", "Special fading effect on/off", true, &f_random_item::m_fading_Click);
    add_entry(E::special_color_effect, "m_special_color_effect", "Special color and size effect on/off", true,
              &f_random_item::m_special_color_effect_Click);
    add_entry(E::display_next_item, "m_display_next_item", "Display next item (ENTER)", false,
              &f_random_item::Display_next_item);
    add_entry(E::display_previous_item, "m_display_previous_item", "Display previous item (BACKSPACE)", false,
              &f_random_item::Display_previous_item);
    add_entry(E::view_image, "m_view_image", "View image in normal size", false, &f_random_item::m_view_image_Click);
    add_entry(E::change_selection, "m_change_selection", "Change selection", false,
              &f_random_item::m_change_selection_Click);
    add_entry(E::table_view_of_item, "m_table_view_of_item", "Table view of item", false,
              &f_random_item::m_table_view_of_item_Click);
    add_entry(E::random_map_view_of_items, "m_random_map_view_of_items", "Random map view of item", false,
              &f_random_item::m_random_map_view_of_items_Click);
}

// setChecked() does not emit triggered(), so setting the mark from a command does not run the
// command again. Qt has already flipped the mark when the user clicks; setting it from the flag
// makes the flag decide.
void f_random_item::set_check(Random_item_menu_entry entry, bool on) {
    menu_action(entry)->setChecked(on);
}

// The numbers are read from the globals at the moment of the call, so this has to run after an
// interval has changed.
void f_random_item::renew_interval_captions() {
    menu_action(Random_item_menu_entry::interval_of_random_item_change)
        ->setText("Interval of random item change (now = " + Str_number(GLB_change_interval) + " " +
                  Count_noun(GLB_change_interval, "sec") + ")");
    menu_action(Random_item_menu_entry::interval_of_special_effect_modulation)
        ->setText("Interval of random item modulation (now = " + Str_number(GLB_modulation_interval) + " " +
                  Count_noun(GLB_modulation_interval, "msec") + ")");
}

void f_random_item::m_close_Click() {
    Close_view(this);
}

// Switching on starts the timers, forgets any dragged window and asks for a new entry at once,
// without waiting for the first interval to pass.
void f_random_item::m_autochange_Click() {
    set_auto_change(!auto_change_);
    if (auto_change_) {
        Timer1->start();
        start_effect_timer_if_wanted();
        GLB_random_item_dragged = 0;
        Next_random_item(true);
    } else {
        Timer1->stop();
    }
}

void f_random_item::m_selection_change_on_off_Click() {
    selection_change_ = !selection_change_;
    set_check(Random_item_menu_entry::selection_change_on_off, selection_change_);
}

// Besides flipping the flag it asks for a new entry. Start_window_drag() runs this command too, so
// that request can also come from a mouse press.
void f_random_item::m_random_item_position_change_Click() {
    position_change_ = !position_change_;
    set_check(Random_item_menu_entry::random_item_position_change, position_change_);
    Next_random_item(true);
}

// Nothing is redrawn here; the flag counts from a later display on.
void f_random_item::m_color_change_Click() {
    color_change_ = !color_change_;
    set_check(Random_item_menu_entry::color_change, color_change_);
}

// The shared global is what gets flipped and stored; the window's own flag is then copied from it.
void f_random_item::m_col_and_cat_visible_Click() {
    GLB_random_item_colcat_visible = GLB_random_item_colcat_visible ? 0 : -1;
    colcat_visible_ = GLB_random_item_colcat_visible != 0;
    set_check(Random_item_menu_entry::col_and_cat_visible, colcat_visible_);
    Store_preference("random_item_colcat_visible", Flag_text(GLB_random_item_colcat_visible));
    // Drawn again where it stands.
    const bool keep = position_change_;
    // With position changes off, the display keeps the remembered centre. The flag is only
    // borrowed for this one redraw, so the menu mark is left alone, and the true passed to
    // display_tag() makes it redraw even when selection changes are off.
    position_change_ = false;
    display_tag(true);
    position_change_ = keep;
}

// The user's choice is kept aside and put back afterwards: a window with auto change on goes true,
// false, true, and one with it off stays off. Anything ask() itself writes to auto_change_ is
// overwritten. Events go on being handled while a question is open, so the window may be gone when
// ask() returns, and its members are touched only if self still points to it.
void f_random_item::ask_with_changes_held(const std::function<void()>& ask) {
    QPointer<f_random_item> self(this);
    const Reentry_guard pending(input_pending_, this);
    const bool keep = auto_change_;
    auto_change_ = false;
    ask();
    if (self) auto_change_ = keep;
}

void f_random_item::m_interval_of_random_item_change_Click() {
    ask_with_changes_held([this] {
        QPointer<f_random_item> self(this);
        {
            // The inner block ends the guard as soon as the question is answered, before the
            // captions are renewed.
            const Reentry_guard asking(GLB_input_box_open);
            Change_random_item_interval();
        }
        if (!self) return;
        renew_interval_captions();
        // The general menu shows the same interval.
        if (f_ghost* ghost = Ghost(); ghost && ghost->m_interval_of_random_item_change)
            ghost->m_interval_of_random_item_change->setText(Change_interval_caption());
    });
}

// Asks again until the answer is valid or the user cancels. Cancelling leaves the global, the
// stored preference and the captions as they were.
void f_random_item::m_interval_of_special_effect_modulation_Click() {
    ask_with_changes_held([this] {
        QPointer<f_random_item> self(this);
        const QString question =
            "New interval (milliseconds)?\n\nValue must be between 1 and 300.\n\nNote: values smaller than 40 or "
            "greater than 100 may not be appropriate in some computers. Suggested value is 80.";
        for (;;) {
            QString answer;
            {
                // The flag covers the input box alone; it is released before the answer is judged
                // and before the message about an invalid value appears.
                const Reentry_guard asking(GLB_input_box_open);
                answer = Input_box(question, "Changing interval of random item special effect modulation",
                                   Str_number(GLB_modulation_interval).trimmed());
            }
            if (!self) return;
            const Modulation_answer read = Read_modulation_interval(answer);
            if (read.kind == Modulation_answer::Kind::cancel) return;
            if (read.kind == Modulation_answer::Kind::invalid) {
                Msg_box("Invalid value");
                if (!self) return;
                continue;
            }
            GLB_modulation_interval = static_cast<float>(read.value);
            Store_preference("modulation_interval", Str_number(GLB_modulation_interval));
            renew_interval_captions();
            return;
        }
    });
}

// The two effects exclude each other: switching one on switches the other off, and switching one
// off leaves both off. With fading at 0 and colour at -1, switch_effect(true) gives fading -1 and
// colour 0. Both marks and both preferences are therefore written each time, whichever entry was
// clicked.
void f_random_item::switch_effect(bool fading) {
    qint16& chosen = fading ? GLB_random_item_fading_effect : GLB_random_item_color_effect;
    qint16& other = fading ? GLB_random_item_color_effect : GLB_random_item_fading_effect;
    chosen = chosen ? 0 : -1;
    other = 0;
    set_check(Random_item_menu_entry::fading, GLB_random_item_fading_effect != 0);
    set_check(Random_item_menu_entry::special_color_effect, GLB_random_item_color_effect != 0);
    Store_preference("random_item_special_fading_effect", Flag_text(GLB_random_item_fading_effect));
    Store_preference("random_item_special_color_effect", Flag_text(GLB_random_item_color_effect));
    // One millisecond makes the first tick come almost at once after the start.
    timer_special->setInterval(1);
    if (chosen) {
        timer_special->start();
    } else {
        timer_special->stop();
        fade_.has_target = false;
        // The text gets its normal look back.
        display_tag(true);
    }
}

void f_random_item::m_fading_Click() {
    switch_effect(true);
}

void f_random_item::m_special_color_effect_Click() {
    switch_effect(false);
}

void f_random_item::m_view_image_Click() {
    set_auto_change(false);
    Viewer().Open_picture_in_window(picture_shown_, false);
}

// Auto change is switched off before the map is chosen and is not switched on again here, so it
// stays off even when the user cancels; the old selection then remains.
void f_random_item::m_change_selection_Click() {
    QPointer<f_random_item> self(this);
    set_auto_change(false);
    Map_choice_request request;
    request.preset = map_key_;
    const std::optional<QString> choice = Choose_map(request);
    if (!self || !choice) return;
    Change_selection_to(*choice);
}

void f_random_item::m_table_view_of_item_Click() {
    // The entry is copied, so the pointer from get_if refers to this local copy and not into the
    // history. An entry that does not hold an item number, such as a picture, opens nothing.
    const Random_item_entry entry = history_.current();
    if (const qint64* item_nr = std::get_if<qint64>(&entry)) Open_table_at_item(*item_nr);
}

void f_random_item::m_random_map_view_of_items_Click() {
    Msg_box("Function under construction");
}

// Escape works in two stages: the first press ends auto change, and a press while it is off closes
// the window. A playing sound is stopped in both cases.
void f_random_item::press_escape() {
    if (GLB_sound_playing) Stop_sound();
    if (auto_change_) {
        set_auto_change(false);
    } else {
        Close_view(this);
    }
}

void f_random_item::keyPressEvent(QKeyEvent* event) {
    // Only the menu key looks at this; the other keys below act with or without modifiers, so
    // Shift+Space also shows the next item.
    const bool plain = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    switch (event->key()) {
        case Qt::Key_Escape:
            Reporting_errors([this] { press_escape(); });
            return;
        case Qt::Key_Backspace:
        case Qt::Key_PageUp:
            Reporting_errors([this] { Display_previous_item(); });
            return;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_PageDown:
            Reporting_errors([this] { Display_next_item(); });
            return;
        case Qt::Key_Menu:
            if (plain) {
                m_popup->popup(mapToGlobal(rect().center()));
                return;
            }
            break;
        default:
            break;
    }
    // Keys not handled above, including the menu key with a modifier, are offered to the program's
    // hot keys first and to Qt's default handling only if those do not take them.
    if (!Global_hot_keys(event)) QWidget::keyPressEvent(event);
}

// Turns a pixel point in a control into twips in the main window's area; a null control means the
// point is already relative to the window. With 15 twips to a pixel, a point 20 pixels from the
// left edge of a window standing at 3000 gives 3000 + 300 = 3300.
QPointF f_random_item::area_point(QWidget* control, const QPoint& at) const {
    const QPoint p = control ? control->mapTo(this, at) : at;
    return QPointF(Form_left(this) + Px_to_twips(p.x()), Form_top(this) + Px_to_twips(p.y()));
}

// Runs on every press that is not a right click, before it is known whether a drag follows, so a
// short click also switches position changes off. The drag globals are set first, because the
// position command at the end asks for a new entry and the drag is by then already marked as
// running. Control_released() measures the length of the press from mouse_down_ms_.
void f_random_item::Start_window_drag(double x, double y) {
    GLB_drag_offset_x = x;
    GLB_drag_offset_y = y;
    GLB_random_item_dragged = slot_;
    GLB_dragging_window = true;
    mouse_down_ms_ = Elapsed_ms();
    // A window that is moved by hand keeps the place it is dropped at.
    if (position_change_) m_random_item_position_change_Click();
}

void f_random_item::Drop_window_at(const Drag_record& drag, double x, double y) {
    Drop_dragged_window(drag, x, y, Window_drop_target::itself);
    Clear_window_drag();
    // Has to come after the drop, since it remembers the centre of the place the window has just
    // been given.
    Set_previous_center();
}

// A right click opens the menu and returns before anything is recorded, so its release starts
// neither a click nor a drop. For other buttons the point is kept twice: in pixels of the control
// for the drag threshold, and in twips of the window as the drag offset.
void f_random_item::Control_pressed(QWidget* control, Qt::MouseButton button, const QPoint& at) {
    if (button == Qt::RightButton) {
        m_popup->popup(QCursor::pos());
        return;
    }
    setFocus(Qt::MouseFocusReason);
    pressed_control_ = control;
    press_px_ = at;
    const QPoint in_window = control->mapTo(this, at);
    Start_window_drag(Px_to_twips(in_window.x()), Px_to_twips(in_window.y()));
}

// Tells a click from a drop by the length of the press: on a label 299 ms is a click and 300 ms a
// drop. On the picture every release is a drop, however short.
void f_random_item::Control_released(QWidget* control, const QPoint& at) {
    pressed_control_ = nullptr;
    const QPointF drop = area_point(control, at);
    if (control == picx || Elapsed_ms() - mouse_down_ms_ >= kClick_ms) {
        // The record is built from the globals that Start_window_drag() filled, and
        // Drop_window_at() clears the drag only after using it.
        Drop_window_at(Window_drag_record(GLB_random_item_dragged, GLB_drag_offset_x, GLB_drag_offset_y), drop.x(),
                       drop.y());
        return;
    }
    Clear_window_drag();
    // A click on the item text also switches selection changes off if they are on; a second click
    // leaves them off.
    if (control == lab_item && selection_change_) m_selection_change_on_off_Click();
    if (control == lab_collection || control == lab_cat) {
        // A double click on these opens the table instead: the click waits until that is ruled out.
        click_delay_->start(QApplication::doubleClickInterval());
    } else {
        Display_next_item();
    }
}

// Qt delivers the second press of a double click as a double click event instead of a press. On
// the item text it is therefore handled as an ordinary press, so that the release after it counts
// as a second click and quick clicking steps on each time.
void f_random_item::Control_double_clicked(QWidget* control) {
    if (control == lab_item) {
        Control_pressed(control, Qt::LeftButton, press_px_);
        return;
    }
    // Cancels the click that the first release on a collection or category label left waiting.
    // Clearing pressed_control_ below makes the filter ignore the release that ends the double
    // click.
    click_delay_->stop();
    Clear_window_drag();
    pressed_control_ = nullptr;
    if (control == picx) {
        m_view_image_Click();
    } else {
        Open_table_view();
    }
}

// Returning true keeps an event from the label or picture itself. Watched objects other than these
// four controls, and events not used here, go on to the base class.
bool f_random_item::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || (control != lab_collection && control != lab_cat && control != lab_item && control != picx))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            Reporting_errors([&] { Control_pressed(control, e->button(), e->position().toPoint()); });
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (pressed_control_ != control || drag_running_ || !(e->buttons() & Qt::LeftButton)) break;
            // The distance is the sum of the horizontal and vertical movement: with a start
            // distance of 10, moving 6 across and 4 down is enough to start the drag, while 5 and
            // 4 is not.
            if ((e->position().toPoint() - press_px_).manhattanLength() < QApplication::startDragDistance()) break;
            QPointer<f_random_item> self(this);
            // Mouse moves that arrive while the drag is running must not start a second one, and a
            // release must not be taken for a click; both cases test this flag.
            const Reentry_guard dragging(drag_running_, this);
            // The window is held at the point where the button went down, not where the mouse was
            // when the threshold was passed.
            const QPoint grab = control->mapTo(this, press_px_);
            Run_window_drag(this, control, grab, Window_drag_record(slot_, GLB_drag_offset_x, GLB_drag_offset_y));
            // The window may have been destroyed during the drag. If it still exists, the press is
            // forgotten, so a later release is not handled as a click or drop.
            if (self) pressed_control_ = nullptr;
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (pressed_control_ == control && !drag_running_ && e->button() != Qt::RightButton) {
                Reporting_errors([&] { Control_released(control, e->position().toPoint()); });
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                // Must be set before the call, because Control_double_clicked() passes press_px_
                // on as the point of the new press.
                if (control == lab_item) press_px_ = e->position().toPoint();
                Reporting_errors([&] { Control_double_clicked(control); });
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// Only data that reads as a window drag is accepted; files, text and other drags are refused.
void f_random_item::dragEnterEvent(QDragEnterEvent* event) {
    if (Window_drag_from_mime(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void f_random_item::dragMoveEvent(QDragMoveEvent* event) {
    if (Window_drag_from_mime(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

// Receives a window drag that ends over this window instead of over the free area around it. The
// event's point is relative to this window, so it is converted to the area's twips before the
// drop.
void f_random_item::dropEvent(QDropEvent* event) {
    const std::optional<Drag_record> drag = Window_drag_from_mime(event->mimeData());
    if (!drag) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPointF at = area_point(nullptr, event->position().toPoint());
    Reporting_errors([&] { Drop_window_at(*drag, at.x(), at.y()); });
}
