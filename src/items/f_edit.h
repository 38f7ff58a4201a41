#pragma once

#include <QWidget>
#include <optional>

#include "items/edit_find.h"
#include "items/edit_saving.h"
#include "shell/view.h"
#include "shell/view_requests.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSizeGrip;

// The item editor: the title and content of one item, written back on request; in its sticky mode a small yellow
// note without buttons that keeps its own place per item. Opened into an editor slot by the window manager's
// Open_item_editor; an editor of the same item in the same mode is brought forward instead of a second one.
class f_edit : public QWidget, public View {
    Q_OBJECT
public:
    explicit f_edit(const Edit_request& request, QWidget* parent = nullptr);

    // False when the window refused to load: no item asked for, the item is gone, or an editor of the item in the
    // same mode is open already (it is brought forward).
    bool Form_Load(QString* why) override;

    QString window_name() const override { return QStringLiteral("f_edit"); }
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;
    qint64 Get_item_nr() override { return edit_item_nr_; }
    bool Get_sticky_format() const override { return sticky_mode_; }
    // After a change elsewhere: takes the stored texts, asking first when the boxes hold unsaved edits.
    void Rinfresca() override;

    // Writes the boxes when they differ from the texts last loaded (with ask the user decides first), clears the
    // unsaved marks and announces the change. When the row was changed elsewhere since this window read it, the
    // user chooses: keep mine, take theirs or cancel. False when the texts were not written and stay in the boxes
    // (a failure, or Cancel).
    bool Save_item(bool ask);
    // The commands.
    void Save();
    void Save_and_exit();
    void Exit_without_saving();
    void Find_text();
    void Print();
    // Appends an item dropped on the content box to the content, after asking.
    void Paste_dropped_item(qint64 item_nr);
    void Keep_as_normal_item();
    void Delete_this_note();

    bool Has_unsaved_changes() const;
    void Save_at_session_end() override;
    // The content box's text in the form the item keeps it: lines end with CR LF.
    QString Content_text() const;
    void Set_content_text(const QString& content);
    void Load_form_position();
    void Salva_posizione_non_tagmap_window();

    QLabel* lab_do = nullptr;
    QLabel* lab_save = nullptr;
    QLineEdit* t_title = nullptr;
    QPlainTextEdit* t_testo = nullptr;
    QPushButton* b_save_and_exit = nullptr;
    QPushButton* b_save = nullptr;
    QPushButton* b_find = nullptr;
    QPushButton* b_print = nullptr;
    QPushButton* b_cancel = nullptr;
    QSizeGrip* pic_adjust = nullptr;
    QMenu* m_do = nullptr;
    QAction* m_save_and_exit = nullptr;
    QAction* m_save = nullptr;
    QAction* n_no_sticky_note = nullptr;
    QAction* m_delete_this_note = nullptr;
    QAction* m_exit_without_saving = nullptr;
    QAction* m_print = nullptr;
    QAction* m_find = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool Key_press(QObject* watched, QKeyEvent* key);
    bool Drop_event(QEvent* event);
    void Take_texts(const Item_texts& texts);
    void Item_not_found();
    // The item was deleted elsewhere while the window holds unsaved texts: they become a new item at the user's
    // word, or stay in the window. True when they were saved as a new item.
    bool Save_texts_of_gone_item(const Item_texts& mine);
    void Mark_changed();
    void Content_changed();
    void Clear_marks();
    void Set_layout();
    void Keep_least_size();
    void Show_popup(const QPoint& at);

    qint64 edit_item_nr_ = 0;
    int edit_slot_ = 0;
    bool sticky_mode_ = false;
    bool form_loading_ = true;
    bool loaded_ = false;
    bool closing_done_ = false;
    bool discarding_ = false;
    bool keeping_size_ = false;
    // The boxes' texts as last loaded, saved or taken over: the base of unsaved edits.
    QString loaded_title_;
    QString loaded_content_;
    // The row as last read or written: a row that no longer holds its texts was changed elsewhere.
    Edit_row read_;
    Edit_find find_;
    std::optional<Item_texts> init_texts_;
};

// The open editor of the item in that mode, else nullptr; besides is never the answer.
f_edit* Open_editor_of(qint64 item_nr, bool sticky, const f_edit* besides = nullptr);
// The editor of the item in that mode: the open one brought forward, else a new one in the first free editor slot;
// nullptr when none opened.
f_edit* Open_edit_window(qint64 item_nr, bool sticky);

// Registers the editor's factory.
void Register_edit_window();
