/*
 * Shows one stored text in an editable box and writes it back to the database. Form_Load reads the
 * row and hands its text to Take_text, which sets two baselines: saved_text_ decides whether the
 * box holds unsaved changes, and read_text_ is what a save passes along so that a write by another
 * instance can be noticed. The save commands and closing go through Save_pad, while the end of a
 * session takes a path of its own that asks nothing. Places and sizes are worked out in twips and
 * turned into pixels when they are applied.
 */
#include "items/f_pad.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSizeGrip>
#include <QStorageInfo>
#include <optional>
#include <utility>

#include "core/common.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/text_export.h"
#include "core/utils.h"
#include "core/window_frame.h"
#include "items/edit_content_box.h"
#include "items/form_place.h"
#include "items/pad_layout.h"
#include "items/pad_saving.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/settings_keys.h"
#include "platform/twips.h"
#include "shell/hot_keys.h"
#include "shell/inactivity_lock.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/tab_keys.h"
#include "shell/view_registry.h"

namespace {
constexpr int kPad_picture = 57;

// The prefix, the window name and an underscore, is the one Salva_posizione_non_tagmap_window
// hands to Store_form_place; change both together, or a stored place is no longer found.
QString Geometry_key(const char* name) {
    return Single_window_name(Single_kind::pad) + "_" + name;
}
}  // namespace

// Only builds the controls. The database is not read and no button does anything until Form_Load
// has run.
f_pad::f_pad(QWidget* parent) : QWidget(parent) {
    setObjectName("f_pad");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Pad");
    t_testo = new QPlainTextEdit(this);
    Make_content_box(t_testo);
    Tab_moves_focus(t_testo);
    t_testo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    t_testo->setFont(font);
    b_save_and_exit = new QPushButton("Sa&ve and exit", this);
    b_save = new QPushButton("&Save  (F12)", this);
    b_save_as = new QPushButton("Save &as...", this);
    b_clear = new QPushButton("&Clear", this);
    b_cancel = new QPushButton("&Exit without saving", this);
    pic_adjust = new QSizeGrip(this);
    // Set_layout reads this size back to place the grip, so it has to be set before the first
    // layout.
    pic_adjust->resize(12, 12);
    // The window sees every key before the control with the focus.
    for (QWidget* w :
         std::initializer_list<QWidget*>{this, t_testo, b_save_and_exit, b_save, b_save_as, b_clear, b_cancel})
        w->installEventFilter(this);
}

// The steps depend on their order: the text is in the box before textChanged is connected, and
// loaded_ is set only after the read has succeeded. A failed read returns false with loaded_ still
// false, so that Save_at_session_end writes nothing over a row this window never read.
bool f_pad::Form_Load(QString*) {
    if (const Icon_source* icons = Current_icon_source()) setWindowIcon(icons->picture(kPad_picture));
    try {
        Pad_row row;
        {
            // The inner block ends this scope object before the box is filled, and also before the
            // handler below shows an error.
            const Hourglass_scope busy;
            row = Open_pad_record(Open_database());
        }
        Take_text(row.content);
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
    // Connected after Take_text, so that filling the box at opening does not count as activity of
    // the user.
    connect(t_testo, &QPlainTextEdit::textChanged, this, [] { Record_user_activity(); });
    connect(b_save, &QPushButton::clicked, this, [this] { Save_pad(false); });
    connect(b_save_and_exit, &QPushButton::clicked, this, &f_pad::Save_and_exit);
    connect(b_save_as, &QPushButton::clicked, this, &f_pad::Save_as);
    connect(b_clear, &QPushButton::clicked, this, &f_pad::Clear);
    connect(b_cancel, &QPushButton::clicked, this, &QWidget::close);
    Load_form_position();
    Adapt_mdiform_to_child(this);
    loaded_ = true;
    Set_layout();
    return true;
}

// The text to compare with is read back from the box, not copied from the row. If the row held a
// bare LF where Text gives CR LF, comparing with the row would report a change nobody typed. The
// row's own form goes to read_text_, because the conflict check is about what the database holds.
void f_pad::Take_text(const QString& stored) {
    Set_content_box_text(t_testo, stored);
    saved_text_ = Text();
    read_text_ = stored;
}

QString f_pad::Text() const {
    return Content_box_text(t_testo);
}

bool f_pad::Has_unsaved_changes() const {
    return Text() != saved_text_;
}

// True means the caller may go on, not that something was written: it is also the result when
// nothing changed and when the user answers No. After No the baselines stay as they were, so the
// text still counts as unsaved.
bool f_pad::Save_pad(bool ask) {
    const QString text = Text();
    if (text == saved_text_) return true;
    if (ask && Msg_box("Do you want to save the changes?", Mb::yes_no, GLB_program_title + " - Pad") == Mb::no) {
        return true;
    }
    try {
        // The function passed in puts the question about a conflicting change to the user; its
        // answer comes back as the outcome handled below.
        const Pad_save_outcome outcome = Save_pad_text(Open_database(), text, read_text_, [](const QString&) {
            return Ask_conflict(
                "The pad has been changed by another instance of the program since it was read "
                "here.\r\n\r\nKeep mine: write your text over that change.\r\nTake theirs: show "
                "the other text; your changes are dropped.\r\nCancel: go on editing; nothing is "
                "written.",
                GLB_program_title + " - Pad");
        });
        switch (outcome.kind) {
            case Pad_save_outcome::Kind::written:
                // Both baselines move to the written text. Leaving read_text_ behind would make
                // the next save take this window's own write for a foreign one.
                saved_text_ = text;
                read_text_ = text;
                return true;
            case Pad_save_outcome::Kind::took_theirs:
                // Replaces the box's text and both baselines, so nothing is left unsaved and the
                // caller may go on.
                Take_text(outcome.theirs);
                return true;
            case Pad_save_outcome::Kind::cancelled:
                return false;
        }
    } catch (const std::exception& e) {
        // The text stays in the box: nothing typed is lost.
        Show_error(e);
    }
    // Reached after an exception: the baselines are untouched, so a later try starts from the same
    // state.
    return false;
}

// Tries at most twice and never opens a question. Nothing happens before the load is complete,
// once closing_done_ is set, or when the text is unchanged.
void f_pad::Save_at_session_end() {
    if (!loaded_ || closing_done_ || !Has_unsaved_changes()) return;
    QString text = Text();
    try {
        Database& db = Open_database();
        std::optional<QString> theirs;
        // Stands in for the user: it notes the foreign text and answers cancel, so that the first
        // try leaves the row alone and the texts can be joined.
        const auto note_theirs = [&theirs](const QString& stored) {
            theirs = stored;
            return Conflict_choice::cancel;
        };
        Pad_save_outcome outcome = Save_pad_text(db, text, read_text_, note_theirs);
        if (outcome.kind != Pad_save_outcome::Kind::written && theirs) {
            // Takes the foreign text out and empties the optional. That text is both the upper
            // part of the joined text and the state the second try expects in the row: with "A"
            // stored elsewhere and "B" typed here, "A", an empty line and "B" are written. A
            // further change in between cancels the second try too.
            const QString read = *std::exchange(theirs, std::nullopt);
            text = read + "\r\n\r\n" + text;
            outcome = Save_pad_text(db, text, read, note_theirs);
        }
        // Shows the joined text and resets the baselines, so that a later close finds nothing
        // unsaved.
        if (outcome.kind == Pad_save_outcome::Kind::written) Take_text(text);
    } catch (const std::exception& e) {
        // Goes to the trace instead of a message, which would hold up the end of the session.
        Write_trace(QStringLiteral("f_pad::Save_at_session_end: ") + e.what());
    }
}

// Stays open after a failure or Cancel. After a success the text equals saved_text_, so the
// Save_pad(true) given by closeEvent has nothing to ask.
void f_pad::Save_and_exit() {
    if (!Save_pad(false)) return;
    close();
}

// Empties the box only; the row keeps its text until a save. QPlainTextEdit::clear also drops the
// undo history.
void f_pad::Clear() {
    t_testo->clear();
    t_testo->setFocus();
}

// Writes a copy and leaves saved_text_ alone, so changes still count as unsaved in the pad
// afterwards. A cancelled dialog gives an empty path and ends here.
void f_pad::Save_as() {
    const QString last = Parametro_da_registro(Setting_key::last_saved_file);
    File_dialog_request request;
    request.kind = File_dialog_kind::save;
    request.filter = "Text file (*.txt)|*.txt|All files (*.*)|*.*";
    request.initial_dir = Folder_of(last);
    request.file_name = File_name_of(last);
    const QString path = Show_file_dialog(request).value_or(QString());
    if (path.isEmpty()) return;
    const QString text = Text();
    try {
        Write_user_text_file(path, text);
    } catch (const App_error& e) {
        // The disk's free room is read where the failure is told: a full disk is named as such.
        const QStorageInfo disk(QFileInfo(path).absolutePath());
        // A free room of -1 stands for a volume that could not be queried.
        Show_error(Pad_save_as_error(e, path, text.toUtf8().size() + 1, disk.isValid() ? disk.bytesAvailable() : -1));
        return;
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    try {
        // Remembered only after the file was written; a failure here is shown but does not undo
        // the copy.
        Scrivi_parametro_in_registro(Setting_key::last_saved_file, path);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

// Takes the text from the box, unsaved changes included, and touches neither the row nor the
// baselines.
void f_pad::Export_text_to_notepad() {
    try {
        Show_text_in_wordpad(Pad_export_text(Text(), Now()));
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

bool f_pad::Export_to_text() {
    Export_text_to_notepad();
    return true;
}

// A failed read is shown and the default Stored_place is used instead, so the window still gets a
// place. Without a main window the screen's size takes its part.
void f_pad::Load_form_position() {
    Stored_place stored;
    try {
        stored = Read_stored_place([](const char* name) { return Get_gen_param(Geometry_key(name)); });
    } catch (const std::exception& e) {
        Show_error(e);
    }
    MDIForm1* main = Mdiform();
    const double main_width = main ? Form_width(main) : Screen_width_twips(this);
    const double main_height = main ? Form_height(main) : Screen_height_twips(this);
    const QRectF place = Pad_opening_place(stored, main_width, main_height);
    Resize_form(this, place.width(), place.height());
    Move_form(this, place.left(), place.top());
    Fit_window_in_mdiform(this);
}

void f_pad::Salva_posizione_non_tagmap_window() {
    Store_form_place(this, Single_window_name(Single_kind::pad) + "_");
}

// Runs at the end of loading and on each resize that is not a minimizing.
void f_pad::Set_layout() {
    Pad_layout_input in;
    in.client_width = Px_to_twips(width());
    in.client_height = Px_to_twips(height());
    in.extra_width = GLB_extra_width;
    in.extra_height = GLB_extra_height;
    in.nonclient_width = GLB_nonclient_width;
    in.nonclient_height = GLB_nonclient_height;
    double button_width = 0;
    for (QPushButton* b : {b_save_and_exit, b_save, b_save_as, b_clear, b_cancel}) {
        // Takes the tallest and the widest button as the measure for all. With hints 20, 23 and 21
        // pixels high, 23 wins, which is 345 twips at 15 twips a pixel; a larger height already in
        // the input stays.
        in.button_height = std::max(in.button_height, double(Px_to_twips(b->sizeHint().height())));
        button_width = std::max(button_width, double(Px_to_twips(b->sizeHint().width())));
    }
    in.pic_adjust = QSizeF(Px_to_twips(pic_adjust->width()), Px_to_twips(pic_adjust->height()));
    const QRectF former(Px_to_twips(t_testo->x()), Px_to_twips(t_testo->y()), Px_to_twips(t_testo->width()),
                        Px_to_twips(t_testo->height()));
    const Pad_layout l = Pad_layout_of(in, former);
    // The layout may give no rectangle for the text box, which then keeps the one it has.
    if (l.t_testo) t_testo->setGeometry(Twips_rect_to_px(*l.t_testo));
    b_save_and_exit->setGeometry(Twips_rect_to_px(l.button(Pad_button::save_and_exit)));
    b_save->setGeometry(Twips_rect_to_px(l.button(Pad_button::save)));
    b_save_as->setGeometry(Twips_rect_to_px(l.button(Pad_button::save_as)));
    b_clear->setGeometry(Twips_rect_to_px(l.button(Pad_button::clear)));
    b_cancel->setGeometry(Twips_rect_to_px(l.button(Pad_button::cancel)));
    pic_adjust->move(Twips_rect_to_px(l.pic_adjust).topLeft());
    pic_adjust->raise();
    // The buttons show their captions whole.
    const int least = Twips_to_px(Pad_minimum_width(button_width) - GLB_nonclient_width);
    // A new minimum can resize the window and so lead back here through resizeEvent; setting it
    // only when it differs lets that end.
    if (minimumWidth() != least) setMinimumWidth(least);
}

void f_pad::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!isMinimized()) Set_layout();
}

// Returning true keeps the key from the control. Escape is tested before the modifiers matter,
// while F12 has to come without any, the keypad flag aside.
bool f_pad::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape) {
        if (GLB_sound_playing) Stop_sound();
        close();
        return true;
    }
    if (plain && key->key() == Qt::Key_F12) {
        Save_pad(false);
        return true;
    }
    // Only in the text box, and ahead of the global keys, so that its date and time keys win
    // there.
    if (watched == t_testo && Insert_date_time_hotkey(t_testo, key)) return true;
    return Global_hot_keys(key);
}

// Passes Save_pad(true), so a changed text brings up the question; its false means the text was
// not settled.
void f_pad::closeEvent(QCloseEvent* event) {
    Close_after_saving(this, event, loaded_, closing_done_, [this] { return Save_pad(true); });
}

void Register_pad_window() {
    Register_single_window(Single_kind::pad, [] { return new f_pad; });
}
