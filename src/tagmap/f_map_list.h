#pragma once

#include <QStringList>
#include <QWidget>

#include "shell/single_windows.h"
#include "shell/view.h"
#include "shell/view_requests.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

// The maps of the database as "collection: category" rows, sorted without regard to case. With filter_on only the
// maps whose collection or category contains the filter text, taken literally ("*", "?", "#", "[", "%", "_" are
// plain characters); categories that are references ("> ...") and rows without a category are never listed.
QStringList Map_list_entries(const QString& filter, bool filter_on);
// The query Map_list_entries runs, with one bound pattern for the category and one for the collection.
QString Map_list_sql(bool filter_on);
// The bound pattern of a filter text: the text escaped, with "*" on each side.
QString Map_list_pattern(const QString& filter);

// The "Maps" window: the maps of the database narrowed by a filter at every keystroke, or a preset list of item
// references, each openable as a tag map or a table.
class f_list : public QWidget, public View {
    Q_OBJECT
public:
    explicit f_list(const Map_list_request& request, QWidget* parent = nullptr);
    QString window_name() const override { return Single_window_name(Single_kind::map_list); }
    bool Form_Load(QString* why) override;

    // Refills the list from the database.
    void Show_topic_list();
    void Arrange_controls();

    void b_open_item_map_Click();
    void b_open_collection_map_Click();
    void b_open_top_map_Click();
    void b_open_item_table_Click();
    void b_open_collection_table_Click();
    void b_open_top_table_Click();
    void m_storm_Click();

    QListWidget* lista = nullptr;
    QLabel* lab_filter = nullptr;
    QCheckBox* c_filter = nullptr;
    QLineEdit* t_filter = nullptr;
    QPushButton* b_open_item_map = nullptr;
    QPushButton* b_open_collection_map = nullptr;
    QPushButton* b_open_top_map = nullptr;
    QPushButton* b_open_item_table = nullptr;
    QPushButton* b_open_collection_table = nullptr;
    QPushButton* b_open_top_table = nullptr;
    QPushButton* b_cancel = nullptr;
    QMenu* m_popup = nullptr;

    // The rows shown, in order.
    QStringList rows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Where the filter box starts: after the filter's caption and its check box.
    double Filter_box_left() const;
    void t_filter_Change();
    void Fill(const QStringList& rows);
    void Set_count_caption();
    QString Selected_row() const;
    // Keys the window sees before its controls; true when one was taken off.
    bool Form_KeyDown(QObject* watched, QKeyEvent* event);
    void Close_window();

    Map_list_request request_;
    bool loading_ = false;
    bool unloaded_ = false;
};

// Registers the window as the view of Map_list_request.
void Register_map_list_view();
