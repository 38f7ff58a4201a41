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
#include <QVBoxLayout>

#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/utils.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/active_view.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/preferences.h"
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

}  // namespace

f_edit::f_edit(int slot, QWidget* parent) : QWidget(parent) {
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

    if (GLB_edit_item_nr == 0) return;
    edit_slot_ = slot;
    edit_item_nr_ = GLB_edit_item_nr;
    sticky_mode_ = GLB_sticky_request;
    GLB_sticky_request = false;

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

    try {
        if (!Load_item()) {
            Msg_box("Item not found.");
            return;
        }
        const QString collection = Text_or_empty(item_rs_->Field("collection")),
                      cat = Text_or_empty(item_rs_->Field("cat"));
        const QString title = Text_or_empty(item_rs_->Field("item_title"));
        if (sticky_mode_ && Text_or_empty(item_rs_->Field("mark")).compare(kSticky_note_mark, Qt::CaseInsensitive) != 0)
            GLB_database->Execute("update repos set mark = ? where item_nr = ?", {kSticky_note_mark, edit_item_nr_});
        setWindowTitle(sticky_mode_ ? title + " (" + collection + ": " + cat + ")"
                                    : "Title and content of item \"" + collection + ": " + cat + " - " + title + "\"");
        t_title->setText(title);
        t_testo->setPlainText(Text_or_empty(item_rs_->Field("item_content")));
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    loaded_title_ = t_title->text();
    loaded_content_ = t_testo->toPlainText();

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
}

bool f_edit::Load_item() {
    Set_hourglass(-1);
    const qint64 count = Query_count("select * from repos where item_nr=" + QString::number(edit_item_nr_), item_rs_);
    Set_hourglass(0);
    return count > 0;
}

void f_edit::Item_not_found() {
    Msg_box("Item not found.");
    loaded_title_ = t_title->text();
    loaded_content_ = t_testo->toPlainText();
    close();
}

bool f_edit::Has_unsaved_changes() const {
    return t_title->text() != loaded_title_ || t_testo->toPlainText() != loaded_content_;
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
        Set_hourglass(-1);
        try {
            GLB_database->Execute("update repos set item_content = ?, item_title = ? where item_nr = ?",
                                  {t_testo->toPlainText(), t_title->text(), edit_item_nr_});
        } catch (const std::exception& e) {
            // The texts stay in the window, so nothing typed is lost.
            Set_hourglass(0);
            Show_error(e);
            return false;
        }
        loaded_content_ = t_testo->toPlainText();
        loaded_title_ = t_title->text();
    }
    Clear_marks();
    Refresh_after_item_change();
    Set_hourglass(0);
    return true;
}

void f_edit::Save_and_exit() {
    if (Has_unsaved_changes()) {
        if (!Save_item(false)) return;
        QPointer<f_edit> self(this);
        hide();
        Yield();
        if (!self) return;
        Refresh_after_item_change();
        if (!self) return;
    }
    close();
}

void f_edit::Exit_without_saving() {
    t_testo->setPlainText(loaded_content_);
    t_title->setText(loaded_title_);
    close();
}

void f_edit::Rinfresca() {
    if (!loaded_ || closing_done_) return;
    Recordset_ptr rs;
    Set_hourglass(-1);
    const qint64 count = Query_count("select * from repos where item_nr=" + QString::number(edit_item_nr_), rs);
    Set_hourglass(0);
    if (count == 0) return;
    item_rs_ = rs;
    const QString title = Text_or_empty(rs->Field("item_title")), content = Text_or_empty(rs->Field("item_content"));
    if (title.compare(loaded_title_, Qt::CaseInsensitive) == 0 &&
        content.compare(loaded_content_, Qt::CaseInsensitive) == 0)
        return;
    if (t_title->text().compare(loaded_title_, Qt::CaseInsensitive) != 0 ||
        t_testo->toPlainText().compare(loaded_content_, Qt::CaseInsensitive) != 0) {
        const int answer = Msg_box("Title or content of item \"" + loaded_title_ +
                                       "\" has been changed by another process. Do you want to update this window to "
                                       "the new values?",
                                   Mb::yes_no | Mb::critical | Mb::default_button2, "Item changed by another process");
        if (answer != Mb::yes) return;
    }
    const bool was_loading = form_loading_;
    form_loading_ = true;
    t_testo->setPlainText(content);
    t_title->setText(title);
    form_loading_ = was_loading;
    loaded_title_ = t_title->text();
    loaded_content_ = t_testo->toPlainText();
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
        Refresh_after_item_change();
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

QWidget* Create_edit_window(int slot) {
    auto* w = new f_edit(slot);
    if (!w->loaded()) {
        delete w;
        return nullptr;
    }
    return w;
}

f_edit* Open_edit_window(qint64 item_nr, bool sticky) {
    GLB_edit_item_nr = item_nr;
    GLB_sticky_request = sticky;
    const int slot = Free_edit_slot();
    if (slot == 0) {
        GLB_sticky_request = false;
        return nullptr;
    }
    auto* w = static_cast<f_edit*>(Create_edit_window(slot));
    if (!w) return nullptr;
    Place_view(w, View_kind::edit, slot);
    return w;
}

void Open_all_sticky_notes() {
    Set_hourglass(-1);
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
    Set_hourglass(0);
}

void Register_item_windows() {
    Set_slot_window_factory(View_kind::edit, Create_edit_window);
    Opening_hooks().open_all_sticky_notes = Open_all_sticky_notes;
    Register_shell_command("Open_all_sticky_notes", Open_all_sticky_notes);
}
