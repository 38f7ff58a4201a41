#include "items/f_edit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <optional>

#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/active_view.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/preferences.h"
#include "shell/subsystem_services.h"
#include "shell/window_manager.h"

namespace {

constexpr double kFar_away = 45000;
constexpr double kScreen_height_margin = 500;
constexpr int kMin_width = 6000, kMin_height = 3000;
constexpr int kSticky_min_width = 2000, kSticky_min_height = 1500;
constexpr double kSticky_default_size = 3000;
constexpr double kSticky_right_gap = 120;
const QColor kSticky_color(0xFF, 0xFF, 0x80);
const QColor kUnsaved_color(0xC0, 0xFF, 0xFF);

QString Twips_text(double twips) {
    return QString::number(qRound64(twips));
}

void Yield() {
    QCoreApplication::processEvents();
}

const QString kChanged_caption = QStringLiteral("Item changed by another process");

// Lines longer than this are shown in pieces of about kPiece characters, cut after a blank where there is one.
constexpr qsizetype kLong_line = 10000;
constexpr qsizetype kPiece = 2000;
// The user state of a paragraph of the content box that goes on the line of the paragraph before it.
constexpr int kContinues_line = 1;

bool Is_break(QChar c) {
    // What the box itself takes as the end of a paragraph.
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

// Where a piece of a long line ends: after the last blank in the second half of the piece, else at the piece's end
// (never between the two halves of a surrogate pair); a short rest stays with the last piece.
qsizetype Piece_end(const QString& text, qsizetype from, qsizetype line_end) {
    qsizetype cut = from + kPiece;
    if (line_end - cut < kPiece / 2) return line_end;
    for (qsizetype i = cut; i > from + kPiece / 2; --i) {
        if (text[i - 1] == u' ') return i;
    }
    if (text[cut - 1].isHighSurrogate()) --cut;
    return cut;
}

// Backspace and Delete at a cut that is no line break of the content take the character beyond the cut, as they
// would on an unbroken line.
class Piece_keys : public QObject {
public:
    explicit Piece_keys(QPlainTextEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::NoModifier) return false;
        QTextCursor cursor = box_->textCursor();
        if (cursor.hasSelection()) return false;
        const QTextBlock block = cursor.block();
        if (key->key() == Qt::Key_Backspace && cursor.atBlockStart() && block.userState() == kContinues_line) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
            cursor.deletePreviousChar();
            box_->setTextCursor(cursor);
            return true;
        }
        if (key->key() == Qt::Key_Delete && cursor.atBlockEnd() && block.next().isValid() &&
            block.next().userState() == kContinues_line) {
            cursor.movePosition(QTextCursor::NextCharacter);
            cursor.deleteChar();
            box_->setTextCursor(cursor);
            return true;
        }
        return false;
    }

private:
    QPlainTextEdit* box_;
};

}  // namespace

f_edit::f_edit(const Edit_request& request, QWidget* parent) : QWidget(parent) {
    setObjectName("f_edit");
    setAttribute(Qt::WA_DeleteOnClose);
    lab_do = new QLabel("Commands", this);
    lab_save = new QLabel("Save (F12)", this);
    t_title = new QLineEdit(this);
    t_testo = new QPlainTextEdit(this);
    b_save = new QPushButton("&Save (F12)", this);
    b_save_and_exit = new QPushButton("S&ave and exit", this);
    b_cancel = new QPushButton("&Exit without saving", this);
    lab_save->hide();
    Pass_keys_to_hot_keys(this);
    new Piece_keys(t_testo);

    edit_slot_ = request.slot;
    edit_item_nr_ = request.item_nr;
    sticky_mode_ = request.sticky;
    if (request.init_texts) init_texts_ = std::pair(request.init_title, request.init_content);

    QFont font = t_testo->font();
    font.setPointSizeF(GLB_font_size > 0 ? GLB_font_size : 10);
    t_testo->setFont(font);
    t_title->setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    if (sticky_mode_) {
        auto* top = new QHBoxLayout;
        top->addWidget(lab_do);
        top->addSpacing(Twips_to_px(90));
        top->addWidget(lab_save);
        top->addStretch();
        layout->addLayout(top);
        for (QPushButton* b : {b_save, b_save_and_exit, b_cancel}) b->hide();
        QPalette p = palette();
        p.setColor(QPalette::Base, kSticky_color);
        t_title->setPalette(p);
        t_testo->setPalette(p);
        setMinimumSize(Twips_to_px(kSticky_min_width), Twips_to_px(kSticky_min_height));
    } else {
        lab_do->hide();
        setMinimumSize(Twips_to_px(kMin_width), Twips_to_px(kMin_height));
    }
    layout->addWidget(t_title);
    layout->addWidget(t_testo, 1);
    if (!sticky_mode_) {
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(b_save);
        buttons->addWidget(b_save_and_exit);
        buttons->addStretch();
        buttons->addWidget(b_cancel);
        layout->addLayout(buttons);
    }
}

bool f_edit::Form_Load(QString* why) {
    if (edit_item_nr_ == 0) return false;
    try {
        if (!Load_item()) {
            Msg_box("Item not found.");
            return false;
        }
        const QString collection = Text_or_empty(item_rs_->Field("collection")),
                      cat = Text_or_empty(item_rs_->Field("cat"));
        const QString title = Text_or_empty(item_rs_->Field("item_title"));
        if (sticky_mode_ && Text_or_empty(item_rs_->Field("mark")).compare(kSticky_note_mark, Qt::CaseInsensitive) != 0)
            GLB_database->Execute("update repos set mark = ? where item_nr = ?", {kSticky_note_mark, edit_item_nr_});
        setWindowTitle(sticky_mode_ ? title + " (" + collection + ": " + cat + ")"
                                    : "Title and content of item \"" + collection + ": " + cat + " - " + title + "\"");
        Take_texts(title, Text_or_empty(item_rs_->Field("item_content")));
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }

    connect(t_title, &QLineEdit::textChanged, this, &f_edit::Mark_changed);
    connect(t_testo, &QPlainTextEdit::textChanged, this, &f_edit::Mark_changed);
    connect(b_save, &QPushButton::clicked, this, [this] {
        Save_item(false);
        t_testo->setFocus();
    });
    connect(b_save_and_exit, &QPushButton::clicked, this, &f_edit::Save_and_exit);
    connect(b_cancel, &QPushButton::clicked, this, &f_edit::Exit_without_saving);
    form_loading_ = false;
    loaded_ = true;
    // Texts handed over unsaved (a table's edit area) show as this window's own unsaved change.
    if (init_texts_) {
        if (t_title->text() != init_texts_->first) t_title->setText(init_texts_->first);
        if (Content_text() != init_texts_->second) Set_content_text(init_texts_->second);
        init_texts_.reset();
    }
    return true;
}

bool f_edit::Load_item() {
    const Hourglass_scope busy;
    return Query_count("select * from repos where item_nr=" + QString::number(edit_item_nr_), item_rs_) > 0;
}

void f_edit::Item_not_found() {
    Msg_box("Item not found.");
    discarding_ = true;
    close();
}

QString f_edit::Content_text() const {
    // A paragraph's raw text keeps non-breaking spaces; paragraphs and typed line separators end with CR LF.
    const QTextDocument* doc = t_testo->document();
    QString out;
    out.reserve(doc->characterCount() + doc->blockCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin() && b.userState() != kContinues_line) out += QLatin1String("\r\n");
        for (const QChar c : b.text()) {
            if (c == QChar::LineSeparator) {
                out += QLatin1String("\r\n");
            } else {
                out += c;
            }
        }
    }
    return out;
}

void f_edit::Set_content_text(const QString& content) {
    QString text;
    text.reserve(content.size());
    std::vector<qsizetype> continuing;  // where pieces of long lines start in text
    for (qsizetype i = 0; i <= content.size();) {
        qsizetype end = i;
        while (end < content.size() && !Is_break(content[end])) ++end;
        const bool long_line = end - i > kLong_line;
        for (qsizetype from = i; from < end || from == i;) {
            const qsizetype to = long_line ? Piece_end(content, from, end) : end;
            if (from != i) {
                text += u'\n';
                continuing.push_back(text.size());
            }
            text += QStringView(content).mid(from, to - from);
            if (to == end) break;
            from = to;
        }
        if (end >= content.size()) break;
        text += content[end];
        i = end + 1;
        // The box takes CR LF as one paragraph end.
        if (content[end] == u'\r' && i < content.size() && content[i] == u'\n') ++i;
    }
    t_testo->setPlainText(text);
    QTextDocument* doc = t_testo->document();
    for (const qsizetype at : continuing) {
        QTextBlock b = doc->findBlock(int(at));
        if (b.isValid() && b.position() == at) b.setUserState(kContinues_line);
    }
}

bool f_edit::Has_unsaved_changes() const {
    if (discarding_) return false;
    return t_title->text() != loaded_title_ || Content_text() != loaded_content_;
}

void f_edit::Take_texts(const QString& title, const QString& content) {
    const bool was_loading = form_loading_;
    form_loading_ = true;
    if (t_title->text() != title) t_title->setText(title);
    // Setting a long text again lays it out again.
    if (Content_text() != content) Set_content_text(content);
    form_loading_ = was_loading;
    loaded_title_ = t_title->text();
    loaded_content_ = Content_text();
    read_title_ = title;
    read_content_ = content;
}

f_edit::Write_result f_edit::Write_texts() {
    const QString title = t_title->text(), content = Content_text();
    for (;;) {
        // Written only while the row still holds what this window read: another instance's change is never
        // overwritten unseen, not even one made between the check and the write.
        const qint64 written = GLB_database->Execute(
            "update repos set item_content = ?, item_title = ? where item_nr = ? and ifnull(item_title, '') = ? "
            "collate binary and ifnull(item_content, '') = ? collate binary",
            {content, title, edit_item_nr_, read_title_, read_content_});
        if (written > 0) {
            read_title_ = title;
            read_content_ = content;
            return Write_result::written;
        }
        if (!Load_item()) return Write_result::gone;
        const QString their_title = Text_or_empty(item_rs_->Field("item_title")),
                      their_content = Text_or_empty(item_rs_->Field("item_content"));
        const Conflict_choice choice =
            Ask_conflict("Title or content of item \"" + loaded_title_ +
                             "\" has been changed by another window or another instance of the program since this "
                             "window read it.\r\n\r\nKeep mine: write your text over that change.\r\nTake theirs: "
                             "show the other text; your changes are dropped.\r\nCancel: go on editing; nothing is "
                             "written.",
                         kChanged_caption);
        Set_hourglass(-1);
        switch (choice) {
            case Conflict_choice::keep_mine:
                read_title_ = their_title;
                read_content_ = their_content;
                break;
            case Conflict_choice::take_theirs:
                Take_texts(their_title, their_content);
                return Write_result::took_theirs;
            case Conflict_choice::cancel:
                return Write_result::cancelled;
        }
    }
}

void f_edit::Mark_changed() {
    if (form_loading_) return;
    if (sticky_mode_) {
        lab_save->show();
    } else {
        QPalette p = b_save->palette();
        p.setColor(QPalette::Button, kUnsaved_color);
        b_save->setPalette(p);
        b_save->setAutoFillBackground(true);
    }
}

void f_edit::Clear_marks() {
    lab_save->hide();
    b_save->setPalette(QPalette());
    b_save->setAutoFillBackground(false);
}

bool f_edit::Save_item(bool ask) {
    std::optional<Hourglass_scope> busy;
    if (Has_unsaved_changes()) {
        try {
            if (!Load_item()) {
                Item_not_found();
                return true;
            }
        } catch (const std::exception& e) {
            Show_error(e);
            return false;
        }
        if (ask) {
            const int answer =
                Msg_box("Do you want to save the changes in item \"" + loaded_title_ + "\" ?", Mb::yes_no);
            if (answer == Mb::no) return true;
        }
        busy.emplace();
        Write_result result = Write_result::written;
        try {
            result = Write_texts();
        } catch (const std::exception& e) {
            // The texts stay in the window, so nothing typed is lost.
            busy.reset();
            Show_error(e);
            return false;
        }
        switch (result) {
            case Write_result::written:
                loaded_content_ = Content_text();
                loaded_title_ = t_title->text();
                break;
            case Write_result::took_theirs:
                break;
            case Write_result::cancelled:
                return false;
            case Write_result::gone:
                busy.reset();
                Item_not_found();
                return true;
        }
    }
    Clear_marks();
    Announce_items_changed();
    return true;
}

void f_edit::Save_and_exit() {
    if (Has_unsaved_changes()) {
        if (!Save_item(false)) return;
        QPointer<f_edit> self(this);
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
    Recordset_ptr rs;
    qint64 count = 0;
    {
        const Hourglass_scope busy;
        count = Query_count("select * from repos where item_nr=" + QString::number(edit_item_nr_), rs);
    }
    if (count == 0) return;
    item_rs_ = rs;
    const QString title = Text_or_empty(rs->Field("item_title")), content = Text_or_empty(rs->Field("item_content"));
    if (title.compare(read_title_, Qt::CaseInsensitive) == 0 &&
        content.compare(read_content_, Qt::CaseInsensitive) == 0)
        return;
    if (t_title->text().compare(loaded_title_, Qt::CaseInsensitive) != 0 ||
        Content_text().compare(loaded_content_, Qt::CaseInsensitive) != 0) {
        const int answer = Msg_box("Title or content of item \"" + loaded_title_ +
                                       "\" has been changed by another process. Do you want to update this window to "
                                       "the new values?",
                                   Mb::yes_no | Mb::critical | Mb::default_button2, "Item changed by another process");
        if (answer != Mb::yes) return;
    }
    Take_texts(title, content);
}

void f_edit::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = edit_item_nr_;
    sql.clear();
    collection_idx = 0;
    cat.clear();
}

void f_edit::Load_form_position() {
    const QString key = QString::number(edit_item_nr_);
    const auto stored = [&](const QString& name) -> std::optional<double> {
        const QString v = sticky_mode_ ? Get_map_param(key, "#sticky_note_" + name) : Get_gen_param("f_edit_" + name);
        if (v.isEmpty()) return std::nullopt;
        return Lenient_number(v);
    };
    const double sw = Screen_width_twips(this), sh = Screen_height_twips(this);
    const double usable_height = sh - kScreen_height_margin;
    try {
        const auto h = stored("height"), w = stored("width");
        const double height = h ? std::min(*h, usable_height) : (sticky_mode_ ? kSticky_default_size : usable_height);
        const double width = w ? std::min(*w, sw) : (sticky_mode_ ? kSticky_default_size : sw);
        Resize_form(this, width, height);
        const auto t = stored("top"), l = stored("left");
        const double top = t ? (*t >= kFar_away ? 0 : *t) : (usable_height - height) / 2;
        double left = 0;
        if (l) {
            left = *l >= kFar_away ? 0 : *l;
        } else if (sticky_mode_) {
            MDIForm1* main = Mdiform();
            left = (main ? Form_width(main) : sw) - width - kSticky_right_gap;
        } else {
            left = (sw - width) / 2;
        }
        Move_form(this, left, top);
    } catch (const std::exception& e) {
        Show_error(e);
    }
    Fit_window_in_mdiform(this);
}

void f_edit::Salva_posizione_non_tagmap_window() {
    if (isMinimized() || (parentWidget() && parentWidget()->isMinimized())) return;
    const QString key = QString::number(edit_item_nr_);
    const std::pair<const char*, double> values[] = {
        {"top", Form_top(this)}, {"left", Form_left(this)}, {"width", Form_width(this)}, {"height", Form_height(this)}};
    for (const auto& [name, v] : values) {
        if (sticky_mode_) {
            Set_map_param(key, QString("#sticky_note_") + name, Twips_text(v));
        } else {
            Set_gen_param(QString("f_edit_") + name, Twips_text(v));
        }
    }
}

void f_edit::closeEvent(QCloseEvent* event) {
    if (!loaded_ || closing_done_) {
        event->accept();
        return;
    }
    QPointer<f_edit> self(this);
    Yield();
    if (!self) return;
    if (Has_unsaved_changes()) {
        if (!Save_item(true)) {
            // Nothing could be written: the window stays, with the user's text.
            event->ignore();
            return;
        }
        if (!self) return;
        hide();
        Yield();
        if (!self) return;
        Announce_items_changed();
        if (!self) return;
    }
    closing_done_ = true;
    try {
        Salva_posizione_non_tagmap_window();
    } catch (const std::exception& e) {
        Show_error(e);
    }
    event->accept();
}

void f_edit::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first showing finds the window in its frame, where its stored place applies.
    if (positioned_ || !loaded_) return;
    positioned_ = true;
    Load_form_position();
}

void f_edit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12 && event->modifiers() == Qt::NoModifier) {
        Save_item(false);
        t_testo->setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}

f_edit* Open_edit_window(qint64 item_nr, bool sticky) {
    return qobject_cast<f_edit*>(Open_item_editor(item_nr, sticky));
}

void Open_all_sticky_notes() {
    const Hourglass_scope busy;
    try {
        const Recordset_ptr rs = GLB_database->OpenRecordset("Select * from repos where mark ='Sticky_Note'");
        for (; !rs->Eof(); rs->MoveNext()) {
            const qint64 nr = rs->Field("item_nr").toLongLong();
            for (int slot = 1; slot <= kEdit_slots; ++slot) {
                auto* note = qobject_cast<f_edit*>(Slot_window(View_kind::edit, slot));
                if (note && note->Get_item_nr() == nr && note->Get_sticky_format()) {
                    Close_view(note);
                    Yield();
                }
            }
            if (Free_edit_slot() == 0) break;
            Open_edit_window(nr, true);
        }
    } catch (const std::exception& e) {
        Show_error(e);
    }
    Yield();
}

namespace {
class Item_window_services : public Item_services {
public:
    void Open_all_sticky_notes() override { ::Open_all_sticky_notes(); }
};
}  // namespace

void Register_item_windows() {
    static Item_window_services services;
    Set_item_services(&services);
    Register_view_factory<Edit_request>([](const Edit_request& r) -> QWidget* { return new f_edit(r); });
}
