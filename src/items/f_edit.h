#pragma once

#include <QWidget>
#include <optional>
#include <utility>

#include "platform/db_fwd.h"
#include "shell/view.h"
#include "shell/view_requests.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

inline const QString kSticky_note_mark = QStringLiteral("Sticky_Note");

// The item editor: the title and content of one item, written back on request; in its sticky mode a small yellow
// note that keeps its own place per item. Opened into an editor slot by the window manager's Open_item_editor.
class f_edit : public QWidget, public View {
    Q_OBJECT
public:
    explicit f_edit(const Edit_request& request, QWidget* parent = nullptr);

    // False when the window refused to load (no item asked for, or the item is gone).
    bool Form_Load(QString* why) override;

    QString window_name() const override { return QStringLiteral("f_edit"); }
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;
    qint64 Get_item_nr() override { return edit_item_nr_; }
    bool Get_sticky_format() const override { return sticky_mode_; }
    void Rinfresca() override;

    // Writes the boxes when they differ from the texts last loaded; with ask the user decides first. When the row
    // was changed elsewhere since this window read it, the user chooses: keep mine, take theirs or cancel. False
    // when the texts were not written and stay in the boxes (a failure, or Cancel).
    bool Save_item(bool ask);
    bool Has_unsaved_changes() const;
    // The content box's text in the form the item keeps it: lines end with CR LF.
    QString Content_text() const;
    // Puts a stored content into the box. A very long line is shown in pieces, each a paragraph of the box marked
    // as going on the line before, because the box lays out a whole paragraph at every change; the pieces join
    // again without a break in Content_text.
    void Set_content_text(const QString& content);
    // Places and sizes the window from its stored geometry; done when it is first shown.
    void Load_form_position();
    void Salva_posizione_non_tagmap_window();

    QLabel* lab_do = nullptr;
    QLabel* lab_save = nullptr;
    QLineEdit* t_title = nullptr;
    QPlainTextEdit* t_testo = nullptr;
    QPushButton* b_save = nullptr;
    QPushButton* b_save_and_exit = nullptr;
    QPushButton* b_cancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Write_result { written, took_theirs, cancelled, gone };
    bool Load_item();
    Write_result Write_texts();
    void Take_texts(const QString& title, const QString& content);
    void Item_not_found();
    void Mark_changed();
    void Clear_marks();
    void Exit_without_saving();
    void Save_and_exit();

    qint64 edit_item_nr_ = 0;
    int edit_slot_ = 0;
    bool sticky_mode_ = false;
    bool form_loading_ = true;
    bool loaded_ = false;
    bool closing_done_ = false;
    bool positioned_ = false;
    bool discarding_ = false;
    // The boxes' texts as last loaded, saved or taken over: the base of unsaved edits.
    QString loaded_title_;
    QString loaded_content_;
    // The row's texts as last read or written: a row that no longer holds them was changed elsewhere.
    QString read_title_;
    QString read_content_;
    Recordset_ptr item_rs_;
    std::optional<std::pair<QString, QString>> init_texts_;
};

// The first free editor slot, a new editor there, shown; nullptr when none opened.
f_edit* Open_edit_window(qint64 item_nr, bool sticky);
// Closes and reopens the note of every item marked as sticky note; ordinary editors of those items stay open.
void Open_all_sticky_notes();

// Makes the editor known to the window manager and the opening.
void Register_item_windows();
