#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "platform/db_fwd.h"
#include "shell/view.h"
#include "table/table_query.h"

class QLabel;
class QLineEdit;
class QTableWidget;

// The table of one collection (45: all collections): its rows in a grid, read through a connection of its own to
// the open database file. Editing in the grid, new items and the table's print command come with the table view.
class f_gentabx : public QWidget, public View {
public:
    explicit f_gentabx(const Table_request& request);
    ~f_gentabx() override;

    bool Form_Load(QString* why) override;

    QString window_name() const override { return QStringLiteral("f_gentabx"); }
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;
    qint64 Get_item_nr() override;
    void Refresh_table() override;
    void Rinfresca() override { Refresh_table(); }

    int collection_idx() const { return collection_idx_; }
    const QString& sql() const { return sql_; }
    QTableWidget* grid() const { return grid_; }
    QLineEdit* t_cat() const { return t_cat_; }
    QLineEdit* t_title() const { return t_title_; }
    QLineEdit* t_any() const { return t_any_; }
    // Selects the row of an item; false when the table does not show it.
    bool Select_item(qint64 item_nr);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Table_filter Filter_from_boxes() const;
    void Run_query();

    int collection_idx_ = 0;
    bool deadlines_mode_ = false;
    Table_request request_;
    bool shown_once_ = false;
    qint64 item_to_select_ = 0;
    QString sql_;
    std::unique_ptr<Database> connection_;
    QLineEdit* t_any_;
    QLineEdit* t_collection_;
    QLineEdit* t_cat_;
    QLineEdit* t_title_;
    QLineEdit* t_content_;
    QLabel* lab_count_;
    QTableWidget* grid_;
};

// Makes f_gentabx the window that opens for a table.
void Register_table_windows();
