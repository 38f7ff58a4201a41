#include "items/f_edit.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSizeGrip>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/params.h"
#include "core/text_export.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "core/window_frame.h"
#include "items/edit_content_box.h"
#include "items/edit_layout.h"
#include "items/form_place.h"
#include "items/gone_item.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/twips.h"
#include "shell/drag_record.h"
#include "shell/hot_keys.h"
#include "shell/inactivity_lock.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/tab_keys.h"
#include "shell/window_manager.h"

namespace {

const QColor kSticky_color(0xFF, 0xFF, 0x80);
const QColor kUnsaved_color(0xC0, 0xFF, 0xFF);
constexpr int kHelp_editor = 66;
constexpr int kHelp_note = 69;

void Yield() {
    QCoreApplication::processEvents();
}

QString Twips_text(double twips) {
    return QString::number(qRound64(twips));
}

QSizeF Twips_size(const QSize& px) {
    return QSizeF(Px_to_twips(px.width()), Px_to_twips(px.height()));
}

// The item number a drag hands to the content box: an item of the calendar's lists (or of another window that hands
// over an item); a tag dragged from a map hands none.
qint64 Dragged_item_of(const QMimeData* mime) {
    const std::optional<Drag_record> record = Drag_record_from_mime(mime);
    return record ? record->dragged_item_nr : 0;
}

}  // namespace

f_edit::f_edit(const Edit_request& request, QWidget* parent) : QWidget(parent) {
    setObjectName("f_edit");
    setAttribute(Qt::WA_DeleteOnClose);
    edit_slot_ = request.slot;
    edit_item_nr_ = request.item_nr;
    sticky_mode_ = request.sticky;
    if (request.init_texts) init_texts_ = Item_texts{request.init_title, request.init_content};

    lab_do = new QLabel(sticky_mode_ ? "Commands" : "Do", this);
    lab_save = new QLabel("Save (F12)", this);
    t_title = new QLineEdit(this);
    t_testo = new QPlainTextEdit(this);
    Make_content_box(t_testo);
    Tab_moves_focus(t_testo);
    b_save_and_exit = new QPushButton("S&ave and exit", this);
    b_save = new QPushButton("&Save (F12)", this);
    b_find = new QPushButton("&Find (F3)", this);
    b_print = new QPushButton("&Print", this);
    b_cancel = new QPushButton("&Exit without saving", this);
    pic_adjust = new QSizeGrip(this);
    pic_adjust->resize(12, 12);
    for (QLabel* l : {lab_do, lab_save}) l->setCursor(Qt::PointingHandCursor);
    lab_save->hide();

    m_do = new QMenu("Do", this);
    m_save_and_exit = m_do->addAction("Save and exit", this, &f_edit::Save_and_exit);
    m_save = m_do->addAction("Save (F12)", this, &f_edit::Save);
    n_no_sticky_note = m_do->addAction("Keep as normal item (not as sticky note)", this, &f_edit::Keep_as_normal_item);
    m_delete_this_note = m_do->addAction("Delete", this, &f_edit::Delete_this_note);
    m_exit_without_saving = m_do->addAction("Exit without saving", this, &f_edit::Exit_without_saving);
    m_print = m_do->addAction("Print", this, &f_edit::Print);
    m_find = m_do->addAction("Find (F3)", this, &f_edit::Find_text);

    QFont font = t_testo->font();
    font.setPointSizeF(GLB_font_size > 0 ? GLB_font_size : 10);
    // Kerning and ligatures of scripts that need no shaping are skipped: laying out the text costs a fraction.
    font.setStyleStrategy(QFont::PreferNoShaping);
    t_testo->setFont(font);
    t_title->setFont(font);
    if (sticky_mode_) {
        for (QPushButton* b : {b_save_and_exit, b_save, b_find, b_print, b_cancel}) b->hide();
        for (QWidget* box : std::initializer_list<QWidget*>{t_title, t_testo}) {
            QPalette p = box->palette();
            p.setColor(QPalette::Base, kSticky_color);
            box->setPalette(p);
        }
    } else {
        lab_do->hide();
    }
    // The window sees every key before the control with the focus, and takes the items dropped on its content.
    for (QWidget* w : std::initializer_list<QWidget*>{this, lab_do, lab_save, t_title, t_testo, b_save_and_exit, b_save,
                                                      b_find, b_print, b_cancel})
        w->installEventFilter(this);
    t_testo->viewport()->installEventFilter(this);

    const Edit_control_needs needs;
    const QSizeF least =
        Edit_minimum_size(sticky_mode_, needs, GLB_extra_width) - QSizeF(GLB_nonclient_width, GLB_nonclient_height);
    setMinimumSize(Twips_to_px(least.width()), Twips_to_px(least.height()));
}

f_edit* Open_editor_of(qint64 item_nr, bool sticky, const f_edit* besides) {
    for (int slot = 1; slot <= kEdit_slots; ++slot) {
        auto* e = qobject_cast<f_edit*>(Slot_window(View_kind::edit, slot));
        if (e && e != besides && e->Get_item_nr() == item_nr && e->Get_sticky_format() == sticky) return e;
    }
    return nullptr;
}

bool f_edit::Form_Load(QString*) {
    if (edit_item_nr_ == 0) return false;
    // One window per item and mode: two could each keep edits the other would overwrite.
    if (f_edit* open = Open_editor_of(edit_item_nr_, sticky_mode_, this)) {
        if (QMdiSubWindow* frame = Frame_of(open); frame && frame->isMinimized()) frame->showNormal();
        Show_view(open);
        return false;
    }
    std::optional<Edit_row> row;
    try {
        const Hourglass_scope busy;
        row = Read_edit_row(Open_database(), edit_item_nr_);
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
    if (!row) {
        Msg_box("Item not found.");
        return false;
    }
    try {
        if (sticky_mode_ && !Is_sticky_note_mark(row->mark)) {
            // An item has one mark: another one is replaced only when the user agrees.
            bool mark = row->mark.isEmpty();
            if (!mark) {
                mark = Msg_box("The item \"" + row->texts.title + "\" has the mark \"" + row->mark +
                                   "\". Do you want to replace it with the mark of sticky notes, so that the note "
                                   "opens again at every start?",
                               Mb::yes_no | Mb::question) == Mb::yes;
            }
            if (mark && Set_sticky_note_mark(Open_database(), edit_item_nr_, row->mark)) row->mark = kSticky_note_mark;
        }
    } catch (const std::exception& e) {
        // The note opens all the same; only the mark is missing.
        Show_error(e);
    }
    if (QMdiSubWindow* frame = Frame_of(this)) {
        // The frame lays out its caption anew at each of its many looks at the title bar. Set before the caption and
        // the layout, as the buttons take the frame's font.
        QFont caption_font = frame->font();
        caption_font.setStyleStrategy(QFont::PreferNoShaping);
        frame->setFont(caption_font);
    }
    if (const int n = Collection_index(row->collection)) Set_collection_icon(n, this);
    const QString caption = sticky_mode_ ? row->texts.title + " (" + row->collection + ": " + row->cat + ")"
                                         : "Title and content of item \"" + row->collection + ": " + row->cat + " - " +
                                               row->texts.title + "\"";
    // "[*]" shows the unsaved mark; the caption itself stays as loaded.
    setWindowTitle(QString(caption).replace("[*]", "[[*]]") + "[*]");
    read_ = *row;
    // Placed and laid out before the texts come, so that the content is laid out once, at the width it is shown.
    Load_form_position();
    Set_layout();
    Take_texts(row->texts);

    if (QMdiSubWindow* frame = Frame_of(this)) frame->installEventFilter(this);
    connect(t_title, &QLineEdit::textChanged, this, &f_edit::Mark_changed);
    connect(t_testo, &QPlainTextEdit::textChanged, this, &f_edit::Content_changed);
    connect(b_save, &QPushButton::clicked, this, &f_edit::Save);
    connect(b_save_and_exit, &QPushButton::clicked, this, &f_edit::Save_and_exit);
    connect(b_find, &QPushButton::clicked, this, &f_edit::Find_text);
    connect(b_print, &QPushButton::clicked, this, &f_edit::Print);
    connect(b_cancel, &QPushButton::clicked, this, &f_edit::Exit_without_saving);
    form_loading_ = false;
    loaded_ = true;
    // Texts handed over unsaved (a table's edit area) show as this window's own unsaved change.
    if (init_texts_) {
        if (t_title->text() != init_texts_->title) t_title->setText(init_texts_->title);
        if (Content_text() != init_texts_->content) Set_content_text(init_texts_->content);
        init_texts_.reset();
    }
    return true;
}

QString f_edit::Content_text() const {
    return Content_box_text(t_testo);
}

void f_edit::Set_content_text(const QString& content) {
    Set_content_box_text(t_testo, content);
}

bool f_edit::Has_unsaved_changes() const {
    if (discarding_) return false;
    return t_title->text() != loaded_title_ || Content_text() != loaded_content_;
}

void f_edit::Take_texts(const Item_texts& texts) {
    const bool was_loading = form_loading_;
    form_loading_ = true;
    if (t_title->text() != texts.title) t_title->setText(texts.title);
    // Setting a long text again lays it out again.
    if (Content_text() != texts.content) Set_content_text(texts.content);
    form_loading_ = was_loading;
    loaded_title_ = t_title->text();
    loaded_content_ = Content_text();
    read_.texts = texts;
}

void f_edit::Item_not_found() {
    Msg_box("Item not found.");
    discarding_ = true;
    close();
}

bool f_edit::Save_texts_of_gone_item(const Item_texts& mine) {
    const QPointer<f_edit> self(this);
    Edit_row row = read_;
    row.texts = mine;
    const std::optional<qint64> made = Offer_texts_of_gone_item(
        this, loaded_title_, row, "the text stays in this window (\"Exit without saving\" closes it).");
    if (!self || !made) return false;
    edit_item_nr_ = *made;
    read_ = row;
    loaded_title_ = mine.title;
    loaded_content_ = mine.content;
    return true;
}

void f_edit::Mark_changed() {
    // Marked already: each keystroke would set the same palette again and lay out the frame's caption anew.
    if (form_loading_ || isWindowModified()) return;
    setWindowModified(true);
    if (sticky_mode_) {
        lab_save->show();
    } else {
        QPalette p = b_save->palette();
        p.setColor(QPalette::Button, kUnsaved_color);
        b_save->setPalette(p);
        b_save->setAutoFillBackground(true);
    }
}

void f_edit::Content_changed() {
    if (form_loading_) return;
    // Typing in the content counts as activity for the inactivity lock; the title does not.
    Record_user_activity();
    Mark_changed();
}

void f_edit::Clear_marks() {
    setWindowModified(false);
    lab_save->hide();
    b_save->setPalette(QPalette());
    b_save->setAutoFillBackground(false);
}

bool f_edit::Save_item(bool ask) {
    // The box's text is built once: a long content costs a copy of itself each time.
    QString content = Content_text();
    if (!discarding_ && (t_title->text() != loaded_title_ || content != loaded_content_)) {
        try {
            if (ask) {
                // A gone item is told before the question; without a question the save itself finds it gone.
                std::optional<Edit_row> row;
                {
                    const Hourglass_scope busy;
                    row = Read_edit_row(Open_database(), edit_item_nr_);
                }
                if (!row) {
                    if (!Save_texts_of_gone_item({t_title->text(), content})) return false;
                    Clear_marks();
                    Announce_items_changed();
                    return true;
                }
                if (Msg_box("Do you want to save the changes in item \"" + loaded_title_ + "\" ?", Mb::yes_no) ==
                    Mb::no) {
                    return true;
                }
                content = Content_text();
            }
            const Item_texts mine{t_title->text(), content};
            const Edit_save_outcome outcome =
                Save_edit_texts(Open_database(), {edit_item_nr_, mine, read_.texts}, [this](const Item_texts&) {
                    return Ask_conflict("Title or content of item \"" + loaded_title_ +
                                            "\" has been changed by another window or another instance of the "
                                            "program since this window read it.\r\n\r\nKeep mine: write your text "
                                            "over that change.\r\nTake theirs: show the other text; your changes are "
                                            "dropped.\r\nCancel: go on editing; nothing is written.",
                                        "Item changed by another process");
                });
            switch (outcome.kind) {
                case Edit_save_outcome::Kind::written:
                    read_.texts = mine;
                    loaded_title_ = mine.title;
                    loaded_content_ = mine.content;
                    break;
                case Edit_save_outcome::Kind::took_theirs:
                    Take_texts(outcome.theirs);
                    break;
                case Edit_save_outcome::Kind::cancelled:
                    return false;
                case Edit_save_outcome::Kind::gone:
                    if (!Save_texts_of_gone_item(mine)) return false;
                    break;
            }
        } catch (const std::exception& e) {
            // The texts stay in the window, so nothing typed is lost.
            Show_error(e);
            return false;
        }
    }
    Clear_marks();
    Announce_items_changed();
    return true;
}

void f_edit::Save_at_session_end() {
    if (!loaded_ || closing_done_ || !Has_unsaved_changes()) return;
    const Item_texts mine{t_title->text(), Content_text()};
    try {
        Database& db = Open_database();
        Edit_save_outcome::Kind kind = Edit_save_outcome::Kind::cancelled;
        try {
            kind = Save_edit_texts(db, {edit_item_nr_, mine, read_.texts}, [](const Item_texts&) {
                       return Conflict_choice::cancel;
                   }).kind;
        } catch (const App_error& e) {
            // The new title is another item's: that item stays as it is, and the text goes to a new one below.
            if (e.number() != Db_err::duplicate_key) throw;
        }
        if (kind == Edit_save_outcome::Kind::written) {
            read_.texts = mine;
        } else {
            // Deleted or changed elsewhere, or its title taken: the text becomes an item of its own, and the other
            // text stays.
            Edit_row row = read_;
            row.texts = mine;
            edit_item_nr_ = Insert_edit_item_under_free_title(db, row);
            read_ = row;
            t_title->setText(row.texts.title);
        }
        loaded_title_ = read_.texts.title;
        loaded_content_ = mine.content;
        Clear_marks();
    } catch (const std::exception& e) {
        Write_trace(QStringLiteral("f_edit::Save_at_session_end: ") + e.what());
    }
}

void f_edit::Save() {
    QPointer<f_edit> self(this);
    QWidget* frame = Frame_of(this);
    const Qt::WindowStates state = frame ? frame->windowState() : Qt::WindowNoState;
    Save_item(false);
    if (!self || closing_done_) return;
    t_testo->setFocus();
    if (frame && frame->windowState() != state) frame->setWindowState(state);
}

void f_edit::Save_and_exit() {
    QPointer<f_edit> self(this);
    if (Has_unsaved_changes()) {
        if (!Save_item(false)) return;
        if (!self || closing_done_) return;
        hide();
        Yield();
        if (!self) return;
        Announce_items_changed();
        if (!self) return;
    }
    close();
}

void f_edit::Exit_without_saving() {
    discarding_ = true;
    close();
}

void f_edit::Rinfresca() {
    if (!loaded_ || closing_done_) return;
    std::optional<Edit_row> row;
    try {
        const Hourglass_scope busy;
        row = Read_edit_row(Open_database(), edit_item_nr_);
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    // Deleted elsewhere: the window keeps its texts; a save says the item is gone.
    if (!row) return;
    const Item_texts stored = row->texts;
    read_.collection = row->collection;
    read_.cat = row->cat;
    read_.mark = row->mark;
    if (stored.title.compare(read_.texts.title, Qt::CaseInsensitive) == 0 &&
        stored.content.compare(read_.texts.content, Qt::CaseInsensitive) == 0)
        return;
    // Any unsaved edit, one of letter case too, is worth the question: nothing typed is replaced unseen.
    if (Has_unsaved_changes()) {
        const int answer = Msg_box("Title or content of item \"" + loaded_title_ +
                                       "\" has been changed by another process. Do you want to update this window to "
                                       "the new values?",
                                   Mb::yes_no | Mb::critical | Mb::default_button2, "Item changed by another process");
        // No: the base stays as it was, so the next refresh asks again and a save asks before writing over it.
        if (answer != Mb::yes) return;
    }
    Take_texts(stored);
}

void f_edit::Find_text() {
    // Cancel keeps the string of the last search.
    const QString answer = Input_box("String?", "Find text in item content", find_.find_string);
    if (answer.trimmed().isEmpty()) return;
    find_.find_string = answer;
    const qsizetype at = find_.next(Content_text());
    if (at == 0) {
        Msg_box("String not found");
        return;
    }
    QTextCursor cursor = t_testo->textCursor();
    cursor.setPosition(Content_box_position(t_testo, at - 1));
    cursor.setPosition(Content_box_position(t_testo, at - 1 + find_.find_string.size()), QTextCursor::KeepAnchor);
    t_testo->setTextCursor(cursor);
    t_testo->setFocus();
}

void f_edit::Print() {
    // The stored category and title (a title typed but not saved is not printed), the content as the box shows it.
    try {
        Show_text_in_wordpad(Edit_print_text(General_date_time(Now()), read_.cat, read_.texts.title, Content_text()));
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

void f_edit::Paste_dropped_item(qint64 item_nr) {
    if (item_nr == 0 || !loaded_ || closing_done_) return;
    std::optional<Edit_row> dropped;
    try {
        dropped = Read_edit_row(Open_database(), item_nr);
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    if (!dropped) {
        // Deleted since the drag began: there is nothing to paste.
        Msg_box("Item not found.");
        return;
    }
    const QPointer<f_edit> self(this);
    const int answer = Msg_box(
        "Do you want to paste item \"" + dropped->texts.title + "\" into content of item \"" + loaded_title_ + "\"?",
        Mb::yes_no);
    if (!self || answer == Mb::no) return;
    QString text = "\n\n" + Dropped_item_text(dropped->cat, dropped->texts.title, dropped->texts.content);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QTextCursor end(t_testo->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    Show_view(this);
}

void f_edit::Keep_as_normal_item() {
    Unmark_result result = Unmark_result::gone;
    try {
        result = Clear_sticky_note_mark(Open_database(), edit_item_nr_);
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    if (result == Unmark_result::gone) {
        // Texts typed meanwhile are not lost with the item: they are offered as a new item, without the mark.
        if (Has_unsaved_changes()) {
            read_.mark.clear();
            Save_item(false);
            return;
        }
        Item_not_found();
        return;
    }
    QPointer<f_edit> self(this);
    Yield();
    if (self) close();
    Announce_items_changed();
}

void f_edit::Delete_this_note() {
    if (Msg_box("Do you really want to delete record \"" + t_title->text() + "\"?",
                Mb::yes_no | Mb::question | Mb::default_button2, "Deleting sticky note") != Mb::yes)
        return;
    try {
        Delete_edit_item(Open_database(), edit_item_nr_);
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    // The user chose to delete the item: its unsaved edits go with it, with no question about saving them.
    discarding_ = true;
    QPointer<f_edit> self(this);
    Yield();
    Announce_items_changed();
    if (self) close();
}

void f_edit::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = edit_item_nr_;
    sql.clear();
    collection_idx = 0;
    cat.clear();
}

namespace {

const char* const kPlace_names[] = {"top", "left", "width", "height"};

// The keys of an editor's place: "f_edit_top" and so on among the preferences, "#sticky_note_top" and so on among
// the note's own settings.
QStringList Place_keys(bool sticky) {
    QStringList keys;
    for (const char* name : kPlace_names) keys << (sticky ? QString("#sticky_note_") : QString("f_edit_")) + name;
    return keys;
}

// The ordinary editor's place as this process last read or wrote it in the open database: an editor opened and
// closed again in the same place reads and writes none of it. Another instance's change of these keys is seen at the
// next open of the database; the place is a convenience, the last window closed keeps it.
struct Known_place {
    const Database* db = nullptr;
    QString path;
    QStringList values;
};

Known_place& Known_edit_place() {
    static Known_place place;
    return place;
}

bool Is_known(const Known_place& place) {
    return GLB_db_is_open && place.db == &Open_database() && place.path == GLB_db_path;
}

}  // namespace

void f_edit::Load_form_position() {
    const QString key = QString::number(edit_item_nr_);
    Stored_place stored;
    try {
        // The four values in one read.
        const QStringList keys = Place_keys(sticky_mode_);
        QStringList values;
        if (sticky_mode_) {
            values = Get_map_params(key, keys);
        } else if (Known_place& known = Known_edit_place(); Is_known(known)) {
            values = known.values;
        } else {
            values = Get_gen_params(keys);
            known = {&Open_database(), GLB_db_path, values};
        }
        stored = Read_stored_place([&values](const char* name) {
            for (int i = 0; i < 4; ++i) {
                if (qstrcmp(name, kPlace_names[i]) == 0) return values[i];
            }
            return QString();
        });
    } catch (const std::exception& e) {
        Show_error(e);
    }
    MDIForm1* main = Mdiform();
    const QRectF place = Edit_opening_place(sticky_mode_, stored, Screen_width_twips(this), Screen_height_twips(this),
                                            main ? Form_width(main) : Screen_width_twips(this));
    Resize_form(this, place.width(), place.height());
    Move_form(this, place.left(), place.top());
    Fit_window_in_mdiform(this);
}

void f_edit::Salva_posizione_non_tagmap_window() {
    // A minimised window has no place worth keeping.
    if (isMinimized() || (parentWidget() && parentWidget()->isMinimized())) return;
    const QStringList keys = Place_keys(sticky_mode_);
    const double values[] = {Form_top(this), Form_left(this), Form_width(this), Form_height(this)};
    Param_values place;
    for (int i = 0; i < 4; ++i) place.emplace_back(keys[i], Twips_text(values[i]));
    // One read finds what changed; an editor closed where it opened writes nothing.
    if (sticky_mode_) {
        Set_map_params(QString::number(edit_item_nr_), place);
        return;
    }
    Known_place& known = Known_edit_place();
    QStringList texts;
    for (const auto& [key, text] : place) texts << text;
    if (Is_known(known) && known.values == texts) return;
    known = {};
    Set_gen_params(place);
    if (GLB_db_is_open) known = {&Open_database(), GLB_db_path, texts};
}

void f_edit::Set_layout() {
    Edit_layout_input in;
    in.sticky = sticky_mode_;
    in.client_width = Px_to_twips(width());
    in.client_height = Px_to_twips(height());
    in.extra_width = GLB_extra_width;
    in.extra_height = GLB_extra_height;
    in.nonclient_width = GLB_nonclient_width;
    in.nonclient_height = GLB_nonclient_height;
    Edit_control_needs& n = in.needs;
    n.title_height = std::max(n.title_height, double(Px_to_twips(t_title->sizeHint().height())));
    for (QPushButton* b : {b_save_and_exit, b_save, b_find, b_print, b_cancel}) {
        n.button_height = std::max(n.button_height, double(Px_to_twips(b->sizeHint().height())));
        n.button_width = std::max(n.button_width, double(Px_to_twips(b->sizeHint().width())));
    }
    n.lab_do = Twips_size(lab_do->sizeHint());
    n.lab_save = Twips_size(lab_save->sizeHint());
    n.pic_adjust = Twips_size(pic_adjust->size());
    const Edit_layout l = Edit_layout_of(in);
    lab_do->setGeometry(Twips_rect_to_px(l.lab_do));
    lab_save->setGeometry(Twips_rect_to_px(l.lab_save));
    t_title->setGeometry(Twips_rect_to_px(l.t_title));
    t_testo->setGeometry(Twips_rect_to_px(l.t_testo));
    b_save_and_exit->setGeometry(Twips_rect_to_px(l.button(Edit_button::save_and_exit)));
    b_save->setGeometry(Twips_rect_to_px(l.button(Edit_button::save)));
    b_find->setGeometry(Twips_rect_to_px(l.button(Edit_button::find)));
    b_print->setGeometry(Twips_rect_to_px(l.button(Edit_button::print)));
    b_cancel->setGeometry(Twips_rect_to_px(l.button(Edit_button::cancel)));
    pic_adjust->move(Twips_rect_to_px(l.pic_adjust).topLeft());
    pic_adjust->raise();
    // Buttons whose captions need more room make the window's least size wider.
    const QSizeF least =
        Edit_minimum_size(sticky_mode_, n, GLB_extra_width) - QSizeF(GLB_nonclient_width, GLB_nonclient_height);
    const QSize least_px(Twips_to_px(least.width()), Twips_to_px(least.height()));
    if (minimumSize() != least_px) setMinimumSize(least_px);
}

void f_edit::Keep_least_size() {
    QWidget* frame = Frame_of(this);
    QWidget* outer = frame ? frame : this;
    if (keeping_size_ || outer->isMinimized() || outer->isMaximized()) return;
    Edit_control_needs needs;
    for (QPushButton* b : {b_save_and_exit, b_save, b_find, b_print, b_cancel})
        needs.button_width = std::max(needs.button_width, double(Px_to_twips(b->sizeHint().width())));
    const QSizeF least = Edit_minimum_size(sticky_mode_, needs, GLB_extra_width);
    const double width = Form_width(this), height = Form_height(this);
    if (width >= least.width() && height >= least.height()) return;
    keeping_size_ = true;
    Resize_form(this, std::max(width, least.width()), std::max(height, least.height()));
    keeping_size_ = false;
}

void f_edit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Keep_least_size();
    Set_layout();
}

void f_edit::Show_popup(const QPoint& at) {
    m_do->popup(at);
}

void f_edit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        Show_popup(event->globalPosition().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

bool f_edit::Key_press(QObject* watched, QKeyEvent* key) {
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (plain && key->key() == Qt::Key_F1) {
        Show_help_topic(this, sticky_mode_ ? kHelp_note : kHelp_editor);
        return true;
    }
    if (plain && key->key() == Qt::Key_F3) {
        Find_text();
        return true;
    }
    if (plain && key->key() == Qt::Key_F12) {
        Save();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    // Only the content box takes the date and time.
    if (watched == t_testo && Insert_date_time_hotkey(t_testo, key)) return true;
    return Global_hot_keys(key);
}

bool f_edit::Drop_event(QEvent* event) {
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
        return false;
    auto* drop = static_cast<QDropEvent*>(event);
    // Text from elsewhere drops as text.
    if (!Drag_record_from_mime(drop->mimeData())) return false;
    const qint64 item_nr = Dragged_item_of(drop->mimeData());
    if (item_nr == 0) {
        // A drag of the program's own that hands over no item (a tag of a map) drops nothing here. It is taken
        // with no action, since an ignored drag goes on to the windows below, and the main window's background
        // would take it there.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        return true;
    }
    drop->acceptProposedAction();
    // The question waits until the drag is over.
    if (event->type() == QEvent::Drop) {
        QTimer::singleShot(0, this, [this, item_nr] { Paste_dropped_item(item_nr); });
    }
    return true;
}

bool f_edit::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            // A frame made smaller than the window's least size springs back to it.
            if (watched == Frame_of(this)) Keep_least_size();
            break;
        case QEvent::KeyPress:
            return Key_press(watched, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
            if (watched == lab_do && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                Show_popup(lab_do->mapToGlobal(QPoint(0, lab_do->height())));
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (watched == lab_save && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                Save();
                return true;
            }
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (watched == t_testo->viewport()) return Drop_event(event);
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void f_edit::closeEvent(QCloseEvent* event) {
    // No pending events run here: a quit (Ctrl+Q) typed right after Esc would otherwise start inside this closing
    // and close this window a second time.
    Close_after_saving(this, event, loaded_, closing_done_, [this] {
        if (!Has_unsaved_changes()) return true;
        const QPointer<f_edit> self(this);
        if (!Save_item(true)) return false;
        if (self) Announce_items_changed();
        return true;
    });
}

f_edit* Open_edit_window(qint64 item_nr, bool sticky) {
    if (f_edit* open = Open_editor_of(item_nr, sticky)) {
        if (QMdiSubWindow* frame = Frame_of(open); frame && frame->isMinimized()) frame->showNormal();
        Show_view(open);
        return open;
    }
    return qobject_cast<f_edit*>(Open_item_editor(item_nr, sticky));
}

void Register_edit_window() {
    Register_view_factory<Edit_request>([](const Edit_request& r) -> QWidget* { return new f_edit(r); });
}
