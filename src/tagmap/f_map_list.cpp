/*
 * Lists the maps of the database as text rows and opens the selected one as a map or a table.
 * Map_list_entries builds the rows from a single query, and the window refills from it when the
 * filter text or its check box changes; a preset list, if given, is shown until then. Both ways
 * end in Fill, which makes the first row current, and Selected_row hands the current row to the
 * handlers that need one. Arrange_controls lays the controls out in twips at load and at each
 * resize.
 */
#include "tagmap/f_map_list.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "core/common.h"
#include "core/database.h"
#include "core/geometry.h"
#include "core/maps.h"
#include "core/utils.h"
#include "platform/twips.h"
#include "platform/twips_rect.h"
#include "shell/mdi_geometry.h"
#include "shell/view_frame.h"
#include "shell/view_registry.h"
#include "shell/window_positions.h"
#include "tagmap/map_dialog_host.h"

namespace {
constexpr double kMin_width = 5500;
constexpr double kMin_height = 3000;

// Ignores case, so "art" comes before "Zoo", which a plain comparison of character codes would
// reverse. Being stable, it leaves rows that differ only in case in the order they came in.
void Sort_rows(QStringList& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}
}  // namespace

// "art" becomes "*art*"; an empty text becomes "**", which matches any text.
QString Map_list_pattern(const QString& filter) {
    return "*" + Like_escape(filter) + "*";
}

// cols starts at the smallest collection and steps to the next larger one until min() yields null;
// pairs does the same with the categories of each collection. Rows (Art, a), (Art, a), (Art, b),
// (Zoo, c) give Art and Zoo, then (Art, a), (Art, b), (Zoo, c): duplicates vanish because each
// step asks for a strictly greater value. The null that ends each chain is dropped by the outer
// condition.
QString Map_list_sql(bool filter_on) {
    // The distinct pairs are read by seeking along the index over collection and category, one seek per collection
    // and category instead of a pass over every item; only those pairs are matched. Rows without a category are
    // left out here already.
    QString sql = QStringLiteral(
        "with recursive cols(c) as (select min(collection) from repos union all "
        "select (select min(collection) from repos where collection > cols.c) from cols where c is not null), "
        "pairs(c, k) as (select c, (select min(cat) from repos where collection = cols.c) from cols "
        "where c is not null union all "
        "select c, (select min(cat) from repos where collection = pairs.c and cat > pairs.k) from pairs "
        "where k is not null) "
        "select c as collection, k as cat from pairs where k is not null");
    // Adds two placeholders, so a caller must bind two values with filter_on and none without it.
    if (filter_on) sql += QStringLiteral(" and (k like ? or c like ?)");
    return sql + QStringLiteral(" order by c, k");
}

QStringList Map_list_entries(const QString& filter, bool filter_on) {
    QStringList rows;
    if (!GLB_database) return rows;
    QVariantList params;
    if (filter_on) params = {Map_list_pattern(filter), Map_list_pattern(filter)};
    Recordset_ptr rs = GLB_database->OpenRecordset(Map_list_sql(filter_on), params);
    for (; !rs->Eof(); rs->MoveNext()) {
        const QVariant cat = rs->Field(1);
        if (cat.isNull()) continue;
        const QString c = cat.toString();
        if (c.isEmpty() || c.startsWith(kReference_prefix)) continue;
        rows << Text_or_empty(rs->Field(0)) + ": " + c;
    }
    Sort_rows(rows);
    return rows;
}

f_list::f_list(const Map_list_request& request, QWidget* parent) : QWidget(parent), request_(request) {
    setObjectName(window_name());
    // The window deletes itself once a close is accepted, so a plain pointer to it must not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    lista = new QListWidget(this);
    lista->setObjectName("lista");
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSize(9);
    lista->setFont(fixed);
    lab_filter = new QLabel("Filter", this);
    c_filter = new QCheckBox(this);
    c_filter->setObjectName("c_filter");
    t_filter = new QLineEdit(this);
    t_filter->setObjectName("t_filter");
    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    b_open_item_map = button("b_open_item_map", "&Open item map");
    b_open_collection_map = button("b_open_collection_map", "Open &collection map");
    b_open_top_map = button("b_open_top_map", "Open &top map");
    b_open_item_table = button("b_open_item_table", "&Open item table");
    b_open_collection_table = button("b_open_collection_table", "Open &collection table");
    b_open_top_table = button("b_open_top_table", "Open top table");
    b_cancel = button("b_cancel", "&Cancel (ESC)");
    b_open_item_map->setDefault(true);
    m_popup = new QMenu("Popup", this);
    m_popup->setObjectName("m_popup");
    QAction* storm = m_popup->addAction("Storm");
    storm->setObjectName("m_storm");

    connect(t_filter, &QLineEdit::textChanged, this, [this] { t_filter_Change(); });
    // The clicked signal comes from the user and not from setChecked, so t_filter_Change can set
    // the box without filling the list a second time.
    connect(c_filter, &QCheckBox::clicked, this, [this] {
        if (!loading_) Show_topic_list();
    });
    connect(lista, &QListWidget::itemDoubleClicked, this, [this] { b_open_item_map_Click(); });
    connect(b_open_item_map, &QPushButton::clicked, this, [this] { b_open_item_map_Click(); });
    connect(b_open_collection_map, &QPushButton::clicked, this, [this] { b_open_collection_map_Click(); });
    connect(b_open_top_map, &QPushButton::clicked, this, [this] { b_open_top_map_Click(); });
    connect(b_open_item_table, &QPushButton::clicked, this, [this] { b_open_item_table_Click(); });
    connect(b_open_collection_table, &QPushButton::clicked, this, [this] { b_open_collection_table_Click(); });
    connect(b_open_top_table, &QPushButton::clicked, this, [this] { b_open_top_table_Click(); });
    connect(b_cancel, &QPushButton::clicked, this, [this] { Close_window(); });
    connect(storm, &QAction::triggered, this, [this] { m_storm_Click(); });
    lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_popup->popup(lista->mapToGlobal(pos)); });
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // At least as wide as three buttons' captions and the filter row need at the font in use.
    int button_px = 0;
    for (const QPushButton* b : {b_open_item_map, b_open_collection_map, b_open_top_map, b_open_item_table,
                                 b_open_collection_table, b_open_top_table, b_cancel})
        button_px = std::max(button_px, b->sizeHint().width());
    // The 500 is what Arrange_controls takes off before it divides the width among three buttons;
    // 1500 is the least width of the filter box and 300 the space to its right. If the widest
    // caption needs 2250 twips, 3 * 2250 + 500 = 7250 wins over 5500.
    const double min_width = std::max({kMin_width, 3 * Px_to_twips(button_px) + 500.0, Filter_box_left() + 1500 + 300});
    setMinimumSize(Twips_to_px(min_width), Twips_to_px(kMin_height));
}

bool f_list::Form_Load(QString*) {
    const Hourglass_scope busy;
    loading_ = true;
    if (QWidget* main = window(); main && main != this) setWindowIcon(main->windowIcon());
    // Its frame in the main window's area is never smaller than the list itself can be, whatever width was stored.
    if (QMdiSubWindow* frame = Frame_of(this)) frame->setMinimumSize(frame->minimumSizeHint());
    Restore_window_position(this, window_name(), false);
    Arrange_controls();
    try {
        if (request_.preset_list.isEmpty()) {
            t_filter->setText(request_.find_text);
            // An empty find text changes nothing in the box: the list is filled as a change would fill it.
            if (request_.find_text.isEmpty()) t_filter_Change();
        } else {
            // Takes the first 1000 entries as given and sorts only those. The filter stays off; a
            // later change of its text or check box replaces these rows with maps from the
            // database.
            QStringList rows = request_.preset_list.mid(0, 1000);
            Sort_rows(rows);
            Fill(rows);
        }
    } catch (const std::exception& e) {
        Show_error(e);
    }
    if (lista->count() == 0) {
        t_filter->setFocus();
    } else {
        lista->setFocus();
    }
    // The preset rows need this, since Fill leaves the caption alone.
    Set_count_caption();
    loading_ = false;
    return true;
}

// The check box follows the text: blanks alone turn the filter off, anything else turns it on. A
// check mark the user removed therefore comes back with the next edit that leaves some text.
void f_list::t_filter_Change() {
    c_filter->setChecked(!t_filter->text().trimmed().isEmpty());
    Show_topic_list();
}

void f_list::Show_topic_list() {
    const Hourglass_scope busy;
    try {
        Fill(Map_list_entries(t_filter->text(), c_filter->isChecked()));
    } catch (const std::exception& e) {
        // Empties the list before the message appears, so that rows of the previous filter do not
        // pass for the result; the caption then counts 0.
        Fill({});
        Show_error(e);
    }
    Set_count_caption();
}

void f_list::Fill(const QStringList& rows) {
    lista->setUpdatesEnabled(false);
    lista->clear();
    lista->addItems(rows);
    if (lista->count() > 0) lista->setCurrentRow(0);
    lista->setUpdatesEnabled(true);
}

void f_list::Set_count_caption() {
    setWindowTitle("Maps - (found: " + QString::number(lista->count()) + ")");
}

QStringList f_list::rows() const {
    QStringList out;
    for (int i = 0; i < lista->count(); ++i) out << lista->item(i)->text();
    return out;
}

// Empty when no row is current, which the handlers take as nothing to open.
QString f_list::Selected_row() const {
    const QListWidgetItem* item = lista->currentItem();
    return item ? item->text() : QString();
}

void f_list::b_open_item_map_Click() {
    const QString row = Selected_row();
    if (!row.isEmpty()) Current_map_dialog_host().open_map(row);
}

void f_list::b_open_collection_map_Click() {
    const QString row = Selected_row();
    if (!row.isEmpty()) Current_map_dialog_host().open_map(Collection_of_map(row));
}

void f_list::b_open_top_map_Click() {
    Current_map_dialog_host().open_top_map();
}

void f_list::b_open_item_table_Click() {
    const QString row = Selected_row();
    if (!row.isEmpty()) Current_map_dialog_host().open_table_of_collection(Collection_of_map(row), Cat_of_map(row));
}

void f_list::b_open_collection_table_Click() {
    const QString row = Selected_row();
    if (!row.isEmpty()) Current_map_dialog_host().open_table_of_collection(Collection_of_map(row), QString());
}

void f_list::b_open_top_table_Click() {
    Current_map_dialog_host().open_table(45);
}

// Rows of a preset list can carry an item part; it is split off and only the rest is passed on.
void f_list::m_storm_Click() {
    QString item_part;
    const QString row = Split_map_reference(Selected_row(), item_part);
    if (!row.isEmpty()) Current_map_dialog_host().open_random_map(row);
}

// With the smallest label width, 330, the box starts at 60 + 330 + 90 + 255 + 45 = 780 twips.
// Arrange_controls subtracts the same four constants to get the label's width back, so a change
// here must be made there too.
double f_list::Filter_box_left() const {
    // The label's caption whole, then the check box.
    return 60 + std::max(330.0, double(Px_to_twips(lab_filter->sizeHint().width()))) + 90 + 255 + 45;
}

void f_list::Arrange_controls() {
    if (isMinimized()) return;
    // The client area stands for the window: the frame sizes the layout takes off are already outside it.
    const double w = Px_to_twips(width());
    const double h = Px_to_twips(height());
    // From 1900 twips of height on, extra height goes to the list alone. At h = 3000 the list gets
    // 1100, the filter row starts at 1280 and a button is (3000 - 1100 - 1000) / 3 = 300 high; at
    // h = 4000 the list gets 2100 and the buttons stay at 300.
    const double list_height = std::max(0.0, h - 1300 - 600);
    lista->setGeometry(Px(60, 60, w - 300, list_height));
    const double filter_top = 60 + list_height + 120;
    const double label_width = Filter_box_left() - 45 - 255 - 90 - 60;
    lab_filter->setGeometry(Px(60, filter_top, label_width, 195));
    c_filter->setGeometry(Px(60 + label_width + 90, filter_top, 255, 255));
    t_filter->setGeometry(Px(Filter_box_left(), filter_top, w - Filter_box_left() - 300, 290));
    const double bw = Round_to_15(w - 500) / 3;
    const double bh = Round_to_15((h - list_height - 1000) / 3);
    QPushButton* grid[3][3] = {{b_open_item_map, b_open_collection_map, b_open_top_map},
                               {b_open_item_table, b_open_collection_table, b_open_top_table},
                               {nullptr, nullptr, b_cancel}};
    double top = filter_top + 290 + 90;
    for (auto& row : grid) {
        for (int c = 0; c < 3; ++c) {
            if (row[c]) row[c]->setGeometry(Px(200 + c * bw, top, bw, bh));
        }
        top += bh;
    }
}

void f_list::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange_controls();
}

// Up moves the focus to the list from another control, but inside the list it keeps its normal
// meaning. A key not taken here is offered to the host's hot keys before the control sees it, also
// while the user types in the filter box.
bool f_list::Form_KeyDown(QObject* watched, QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        Close_window();
        return true;
    }
    // Enter in the list or the filter box reaches the default button.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (watched == lista || watched == t_filter)) {
        b_open_item_map_Click();
        return true;
    }
    if (key == Qt::Key_Up && !(event->modifiers() & Qt::ShiftModifier) && !lista->hasFocus()) {
        lista->setFocus();
        return true;
    }
    return Current_map_dialog_host().global_hot_keys(event->modifiers(), key);
}

bool f_list::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (Form_KeyDown(watched, static_cast<QKeyEvent*>(event))) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Serves the window's bare area; the list opens the same menu through customContextMenuRequested.
void f_list::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) m_popup->popup(QCursor::pos());
}

void f_list::Close_window() {
    Close_view(this);
}

void f_list::closeEvent(QCloseEvent* event) {
    // A repeated close event neither saves the position nor calls Auto_fit_mdiform again.
    if (!unloaded_) {
        unloaded_ = true;
        try {
            Save_window_position(this, window_name(), false);
        } catch (const std::exception& e) {
            Show_error(e);
        }
        Auto_fit_mdiform();
    }
    event->accept();
}

void Register_map_list_view() {
    // The window is made without a parent and frees itself on closing through WA_DeleteOnClose.
    Register_view_factory<Map_list_request>(
        [](const Map_list_request& request) -> QWidget* { return new f_list(request); });
}
