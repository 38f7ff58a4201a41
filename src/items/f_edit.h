#pragma once

#include <QWidget>

#include "platform/db_fwd.h"
#include "shell/view.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

inline const QString kSticky_note_mark = QStringLiteral("Sticky_Note");

// The item editor: the title and content of one item, written back on request; in its sticky mode a small yellow
// note that keeps its own place per item. Created by its opener into an editor slot; it takes its item from
// GLB_edit_item_nr and its mode from GLB_sticky_request (which it clears) while it loads.
class f_edit : public QWidget, public View {
    Q_OBJECT
public:
    explicit f_edit(int slot, QWidget* parent = nullptr);

    // False when the window refused to load (no item asked for, or the item is gone); it is then closed.
    bool loaded() const { return loaded_; }

    QString window_name() const override { return QStringLiteral("f_edit"); }
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;
    qint64 Get_item_nr() override { return edit_item_nr_; }
    bool Get_sticky_format() const { return sticky_mode_; }
    void Rinfresca() override;

    // Writes the boxes when they differ from the texts last loaded; with ask the user decides first. False when
    // the texts could not be written (they stay in the boxes).
    bool Save_item(bool ask);
    bool Has_unsaved_changes() const;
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
    bool Load_item();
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
    QString loaded_title_;
    QString loaded_content_;
    Recordset_ptr item_rs_;
};

// Creates an editor for GLB_edit_item_nr in the slot; nullptr when it refused to load.
QWidget* Create_edit_window(int slot);
// The opening protocol: the first free editor slot, a new editor there, shown. nullptr when none opened.
f_edit* Open_edit_window(qint64 item_nr, bool sticky);
// Closes and reopens the note of every item marked as sticky note; ordinary editors of those items stay open.
void Open_all_sticky_notes();

// Makes the editor known to the window manager and the opening.
void Register_item_windows();
