#include "table/f_gentabx.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/geometry.h"
#include "core/utils.h"
#include "platform/dialogs.h"
#include "shell/active_view.h"
#include "shell/f_password.h"
#include "shell/folder_picker.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/window_manager.h"
#include "shell/window_positions.h"

namespace {
enum Column { col_collection, col_cat, col_title, col_content, col_expiry, col_remind, column_count };

QString Date_text(const QVariant& v) {
    const QDateTime d = v.toDateTime();
    return d.isValid() ? Format_date_time(d) : QString();
}

QString Position_prefix(int collection_idx) {
    return "f_gentabx_" + QString::number(collection_idx);
}
}  // namespace

f_gentabx::f_gentabx(const Table_request& request)
    : request_(request),
      t_any_(new QLineEdit),
      t_collection_(new QLineEdit),
      t_cat_(new QLineEdit),
      t_title_(new QLineEdit),
      t_content_(new QLineEdit),
      lab_count_(new QLabel),
      grid_(new QTableWidget(0, column_count)) {
    setObjectName("f_gentabx");
    Pass_keys_to_hot_keys(this);
    // Starting a new item (add_on_open) comes with the table view.
    collection_idx_ = request.collection_idx;
    deadlines_mode_ = request.deadlines_mode;
    item_to_select_ = request.item_to_select;

    const QString name =
        collection_idx_ >= 1 && collection_idx_ <= kCollection_count ? GLB_collection_name[collection_idx_] : QString();
    setWindowTitle(deadlines_mode_ ? "Calendar items" : name);
    Set_collection_icon(collection_idx_, this);

    auto* boxes = new QFormLayout;
    t_any_->setObjectName("t_any");
    t_collection_->setObjectName("t_collection");
    t_cat_->setObjectName("t_cat");
    t_title_->setObjectName("t_title");
    t_content_->setObjectName("t_content");
    boxes->addRow("Any field", t_any_);
    if (collection_idx_ == kAll_collections) boxes->addRow("Collection", t_collection_);
    boxes->addRow("Category", t_cat_);
    boxes->addRow("Title", t_title_);
    boxes->addRow("Content", t_content_);
    for (QLineEdit* box : {t_any_, t_collection_, t_cat_, t_title_, t_content_}) {
        connect(box, &QLineEdit::returnPressed, this, [this] {
            try {
                Run_query();
            } catch (const std::exception& e) {
                Show_error(e);
            }
        });
    }
    grid_->setObjectName("grid");
    grid_->setHorizontalHeaderLabels({"Collection", "Category", "Title", "Content", "Expiry", "Reminder"});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnHidden(col_collection, collection_idx_ != kAll_collections);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(grid_, 1);
    layout->addWidget(lab_count_);
    resize(640, 420);
}

bool f_gentabx::Form_Load(QString*) {
    const Table_filter filter = Initial_filter(request_);
    t_any_->setText(filter.any);
    t_cat_->setText(filter.cat);
    t_title_->setText(filter.title);
    try {
        // The grid reads through its own connection, as the table's data control does.
        connection_ = Db_engine::OpenDatabase(GLB_db_path, false, false, GLB_password_entered.value_or(QString()));
        Run_query();
        if (item_to_select_ != 0) Select_item(item_to_select_);
        return true;
    } catch (const std::exception& e) {
        Show_error(e);
    }
    return false;
}

f_gentabx::~f_gentabx() = default;

Table_filter f_gentabx::Filter_from_boxes() const {
    Table_filter f;
    f.any = t_any_->text();
    f.collection = collection_idx_ == kAll_collections ? t_collection_->text() : QString();
    f.cat = t_cat_->text();
    f.title = t_title_->text();
    f.content = t_content_->text();
    return f;
}

void f_gentabx::Run_query() {
    const QString name =
        collection_idx_ >= 1 && collection_idx_ <= kCollection_count ? GLB_collection_name[collection_idx_] : QString();
    sql_ = Table_sql(collection_idx_, name, deadlines_mode_, Filter_from_boxes());
    const qint64 keep = Get_item_nr();
    Recordset_ptr rs = connection_->OpenRecordset(sql_);
    grid_->setRowCount(0);
    int row = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++row) {
        grid_->insertRow(row);
        const QString texts[column_count] = {
            rs->Field("collection").toString(),  rs->Field("cat").toString(),
            rs->Field("item_title").toString(),  First_line(rs->Field("item_content").toString()),
            Date_text(rs->Field("date_expiry")), Date_text(rs->Field("date_remind"))};
        for (int c = 0; c < column_count; ++c) {
            auto* cell = new QTableWidgetItem(texts[c]);
            if (c == 0) {
                cell->setData(Qt::UserRole, rs->Field("item_nr").toLongLong());
                cell->setData(Qt::UserRole + 1, rs->Field("item_content").toString());
            }
            grid_->setItem(row, c, cell);
        }
    }
    lab_count_->setText(QString::number(row) + (row == 1 ? " item" : " items"));
    if (keep != 0) Select_item(keep);
}

bool f_gentabx::Select_item(qint64 item_nr) {
    for (int r = 0; r < grid_->rowCount(); ++r) {
        if (grid_->item(r, col_collection)->data(Qt::UserRole).toLongLong() == item_nr) {
            grid_->selectRow(r);
            grid_->setCurrentCell(r, col_title);
            return true;
        }
    }
    return false;
}

qint64 f_gentabx::Get_item_nr() {
    const int r = grid_->currentRow();
    if (r < 0 || !grid_->item(r, col_collection)) return 0;
    return grid_->item(r, col_collection)->data(Qt::UserRole).toLongLong();
}

void f_gentabx::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = Get_item_nr();
    sql = sql_;
    collection_idx = collection_idx_;
    const int r = grid_->currentRow();
    cat = r >= 0 && grid_->item(r, col_cat) ? grid_->item(r, col_cat)->text() : QString();
    const QString content = r >= 0 && grid_->item(r, col_collection)
                                ? grid_->item(r, col_collection)->data(Qt::UserRole + 1).toString()
                                : QString();
    if (content.startsWith("PICDIR=", Qt::CaseInsensitive)) {
        const QString folder = First_line(content.mid(7));
        if (QFileInfo(folder).isDir()) GLB_selected_dir = folder;
    }
}

void f_gentabx::Refresh_table() {
    Run_query();
}

void f_gentabx::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_once_) return;
    shown_once_ = true;
    Restore_window_position(this, Position_prefix(collection_idx_), false);
    Adapt_mdiform_to_child(this);
}

void f_gentabx::closeEvent(QCloseEvent* event) {
    Save_window_position(this, Position_prefix(collection_idx_), false);
    connection_.reset();
    event->accept();
}

void Register_table_windows() {
    Register_view_factory<Table_request>([](const Table_request& r) -> QWidget* { return new f_gentabx(r); });
}
