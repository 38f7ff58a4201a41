#pragma once

#include <QString>
#include <QWidget>

#include "shell/single_windows.h"
#include "shell/view.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// "Open or create map": a collection and a category, typed or picked, opened as a map or a table, or created as a
// new category map holding the filler item. The window is hidden, not closed, after its work, so it keeps its
// texts from one use to the next.
class f_create_map : public QWidget, public View {
    Q_OBJECT
public:
    explicit f_create_map(QWidget* parent = nullptr);
    QString window_name() const override { return Single_window_name(Single_kind::create_map); }
    bool Form_Load(QString* why) override;

    const QString& list_mode() const { return list_mode_; }
    void Fill_list(const QString& what);
    void List1_Click();
    void b_create_map_Click();
    void b_select_Click();
    void b_open_table_view_of_map_Click();
    void b_cancel_Click();
    // Hides the window (its frame in the main window's area).
    void Hide_window();

    QLineEdit* t_collection = nullptr;
    QLineEdit* t_cat = nullptr;
    QLabel* lab_collection = nullptr;
    QLabel* lab_category = nullptr;
    QToolButton* b_look_collections = nullptr;
    QToolButton* b_look_categories = nullptr;
    QPushButton* b_create_map = nullptr;
    QPushButton* b_select = nullptr;
    QPushButton* b_open_table_view_of_map = nullptr;
    QPushButton* b_cancel = nullptr;
    QListWidget* List1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void t_collection_Change();
    void t_cat_Change();

    QString list_mode_;
    bool unloaded_ = false;
};

// Registers the window as the single window of the map creation command.
void Register_create_map_window();
