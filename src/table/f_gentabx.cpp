/*
 * Runs the table window of a collection: a grid of items, filter boxes and an edit area for the
 * current item. The constructor starts reading rows early; Form_Load builds the model and hands it
 * that job. Filter and sort changes go through Start_requery, which builds the query, and
 * Finish_requery, which shows the first rows once they are there. requery_busy together with the
 * model's Query_pending tells a requery being set up from one waiting for rows. Column widths are
 * kept in cols_ in twips, adjusted by set_layout and stored as parameters.
 */
#include "table/f_gentabx.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/item_names.h"
#include "core/long_work.h"
#include "core/params.h"
#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/active_view.h"
#include "shell/date_picker.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/tab_keys.h"
#include "shell/view_openers.h"
#include "shell/window_manager.h"
#include "table/column_fit.h"
#include "table/grid_interaction.h"
#include "table/key_reader.h"
#include "table/table_lookup.h"
#include "table/table_model.h"
#include "table/table_popup.h"
#include "table/table_reports.h"
#include "table/table_row_drag.h"

namespace {
// The least time between two requeries caused by typing in the filter boxes, and also the time
// after which a requery that had to wait tries again.
constexpr qint64 kPacing_ms = 2000;
constexpr int kDeadlines_picture = 64;
// How long after the last table closed the memory its reading took goes back to the system.
constexpr int kRelease_delay_ms = 1000;

// The table windows in existence.
int g_tables_alive = 0;

// The memory of the tables' readings, the pages their connections keep among it, given back once no table has opened
// for a moment: given back at once, the next table's reading (a table opened right after another closed) would take
// it from the system again, page by page.
QTimer& Release_timer() {
    // The timer belongs to the application object. The QPointer turns null when that object
    // deletes it, so a later call makes a new timer and does not use a dangling pointer.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kRelease_delay_ms);
        QObject::connect(timer, &QTimer::timeout, [] {
            // The timer is started by each table window that goes, also while others stay open.
            // The reader's caches are then kept for the open ones and only free memory is given
            // back.
            if (g_tables_alive == 0) Key_reader::Instance().Release_caches();
            Release_free_memory();
        });
    }
    return *timer;
}

QLineEdit* Box(QWidget* parent, const char* name) {
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    return b;
}

QLabel* Label(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QToolButton* Look(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    b->setEnabled(false);
    return b;
}

// Takes the rectangle in twips. A null widget is skipped, which is what Control returns for a
// value without a control, and negative sizes become 0.
void Place(QWidget* w, const Ctl_rect& r) {
    if (!w) return;
    w->setGeometry(Twips_to_px(r.left), Twips_to_px(r.top), std::max(0, Twips_to_px(r.width)),
                   std::max(0, Twips_to_px(r.height)));
    // A control that got no width is hidden, so it also drops out of the tab order.
    w->setVisible(r.visible && r.width > 0);
}
}  // namespace

// The order matters: the window is counted and the release timer stopped before the early reading
// starts, so the timer cannot give back the caches under it. The rows are asked for before the
// controls are built, so that the query can already run meanwhile.
f_gentabx::f_gentabx(const Table_request& request) : request_(request) {
    ++g_tables_alive;
    Release_timer().stop();
    Start_rows_early();
    setObjectName("f_gentabx");
    skip_first_action = request.skip_first_action;
    Pass_keys_to_hot_keys(this);
    Build_controls();
    pacer_ = new QTimer(this);
    pacer_->setSingleShot(true);
    connect(pacer_, &QTimer::timeout, this, [this] {
        // The requery may ask or tell: it waits while a dialog or a transaction is open, and while another requery
        // is being set up.
        if (Timer_work_must_wait() || Boxes_quiet()) {
            // The change is put off, not lost: the timer runs again for the full pacing time and
            // then looks once more.
            pacer_->start(static_cast<int>(kPacing_ms));
            return;
        }
        Refresh_keeping_item_within(Answer_wait_ms());
    });
    col_resize_timer_ = new QTimer(this);
    col_resize_timer_->setSingleShot(true);
    // With an interval of 0 the timer fires when control is back in the event loop. Several
    // sections resized in one go restart it and lead to a single layout.
    col_resize_timer_->setInterval(0);
    connect(col_resize_timer_, &QTimer::timeout, this, [this] {
        set_layout(false);
        Set_date_columns_all_collections();
    });
    resize(Twips_to_px(9600), Twips_to_px(7200));
    // The item numbers of its rows go back to the system once the window is gone.
    connect(this, &QObject::destroyed, [] { Release_timer().start(); });
}

f_gentabx::~f_gentabx() {
    --g_tables_alive;
    // Still set only when Form_Load did not get as far as handing the job to the model; nobody
    // will take its rows then.
    if (early_rows_) early_rows_->Cancel();
    // The controls are destroyed after this part of the window, and destroying them sends events and signals
    // (focus, hiding, a model's reset): from here on none may reach the window or a helper acting on it.
    for (const QPointer<QObject>& helper : helpers_) delete helper.data();
    // The search also goes into nested controls, matching the way Build_controls installed the
    // filter on them.
    for (QObject* child : findChildren<QObject*>()) {
        child->removeEventFilter(this);
        QObject::disconnect(child, nullptr, this, nullptr);
    }
}

void f_gentabx::Build_controls() {
    grid = new QTableView(this);
    grid->setObjectName("grid");
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    // Scrolling by item makes the scroll bar's value a row number. Find_item_again and
    // Rows_completed count on this when they put an item back on its line.
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    // Only a starting width; Update_count_and_caption replaces it with what the row numbers need.
    grid->verticalHeader()->setFixedWidth(Twips_to_px(180));
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    // Lets a column be dragged down to nothing, which the code behind grid_ColResize then treats
    // as a column to hide.
    grid->horizontalHeader()->setMinimumSectionSize(0);

    fra_filters = new QFrame(this);
    fra_filters->setObjectName("fra_filters");
    lab_filters = Label(fra_filters, "lab_filters", QStringLiteral("filters"));
    t_filter_collection = Box(fra_filters, "t_filter_collection");
    t_filter_cat = Box(fra_filters, "t_filter_cat");
    t_filter_mark = Box(fra_filters, "t_filter_mark");
    t_filter_id = Box(fra_filters, "t_filter_id");
    t_filter_date_ref = Box(fra_filters, "t_filter_date_ref");
    t_filter_title = Box(fra_filters, "t_filter_title");
    t_filter_content = Box(fra_filters, "t_filter_content");
    look_filter_collection = Look(fra_filters, "look_filter_collection");
    look_filter_cat = Look(fra_filters, "look_filter_cat");
    b_clear = Button(fra_filters, "b_clear", QStringLiteral("Clear"));
    fra_andor = new QFrame(fra_filters);
    fra_andor->setObjectName("fra_andor");
    fra_andor->setFrameShape(QFrame::StyledPanel);
    // Both buttons have a frame of their own as parent, so checking one unchecks the other and no
    // other button is drawn into the group.
    o_or = new QRadioButton(QStringLiteral("or"), fra_andor);
    o_or->setObjectName("o_or");
    o_and = new QRadioButton(QStringLiteral("and"), fra_andor);
    o_and->setObjectName("o_and");
    o_or->setGeometry(Twips_to_px(30), Twips_to_px(120), Twips_to_px(495), Twips_to_px(230));
    o_and->setGeometry(Twips_to_px(560), Twips_to_px(120), Twips_to_px(615), Twips_to_px(230));
    o_or->setChecked(true);

    fra_edit = new QFrame(this);
    fra_edit->setObjectName("fra_edit");
    lab_collection = Label(fra_edit, "lab_collection", QStringLiteral("Collection"));
    lab_cat = Label(fra_edit, "lab_cat", QStringLiteral("Cat."));
    lab_mark = Label(fra_edit, "lab_mark", QStringLiteral("Mark"));
    lab_id = Label(fra_edit, "lab_id", QStringLiteral("Id"));
    lab_date_ref = Label(fra_edit, "lab_date_ref", QStringLiteral("Date"));
    lab_title = Label(fra_edit, "lab_title", QStringLiteral("Title"));
    lab_date_exp = Label(fra_edit, "lab_date_exp", QStringLiteral("Expiration date"));
    lab_date_rem = Label(fra_edit, "lab_date_rem", QStringLiteral("Reminder date"));
    lab_content = Label(fra_edit, "lab_content", QStringLiteral("Content"));
    t_collection = Box(fra_edit, "t_collection");
    t_cat = Box(fra_edit, "t_cat");
    t_mark = Box(fra_edit, "t_mark");
    t_item_id = Box(fra_edit, "t_item_id");
    t_item_title = Box(fra_edit, "t_item_title");
    t_date_exp = new Date_picker(fra_edit);
    t_date_exp->setObjectName("t_date_exp");
    t_date_rem = new Date_picker(fra_edit);
    t_date_rem->setObjectName("t_date_rem");
    t_date_ref = new Date_picker(fra_edit);
    t_date_ref->setObjectName("t_date_ref");
    // A locale whose short time format has an am/pm mark gets a twelve-hour picker: 14:05 is shown
    // as 02:05 PM, otherwise as 14:05.
    const bool am_pm = QLocale().timeFormat(QLocale::ShortFormat).contains("ap", Qt::CaseInsensitive);
    for (Date_picker* d : {t_date_exp, t_date_rem, t_date_ref}) {
        d->set_display_format(Short_date_format() + (am_pm ? " hh:mm AP" : " HH:mm"));
        // Wide enough to show what a row holds; the save refuses what lies outside the years 1900 to 9999.
        d->edit()->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::UTC));
        // The dates start empty; ticking the box of an empty date starts from now.
        d->edit()->setDateTime(Wall_clock(Now()));
        d->set_value(QDateTime());
    }
    t_item_content = new QPlainTextEdit(fra_edit);
    t_item_content->setObjectName("t_item_content");
    Tab_moves_focus(t_item_content);
    look_collection = Look(fra_edit, "look_collection");
    look_cat = Look(fra_edit, "look_cat");
    b_browse = Button(fra_edit, "b_browse", QStringLiteral("file"));
    b_browse->setToolTip(QStringLiteral("Insert link to a file"));
    b_browse_dir = Button(fra_edit, "b_browse_dir", QStringLiteral("dir"));
    b_browse_dir->setToolTip(QStringLiteral("Insert link to a directory"));

    b_add = Button(this, "b_add", QStringLiteral("New (Ins)"));
    b_edit = Button(this, "b_edit", QStringLiteral("Edit (F2)"));
    b_save = Button(this, "b_save", QStringLiteral("Save (F12)"));
    b_delete = Button(this, "b_delete", QStringLiteral("Delete (Del)"));
    b_zoom = Button(this, "b_zoom", QStringLiteral("&Zoom (F10)"));
    b_find = Button(this, "b_find", QStringLiteral("Find (F3)"));
    b_storm = Button(this, "b_storm", QStringLiteral("Stor&m"));
    b_exit = Button(this, "b_exit", QStringLiteral("Cancel (Esc)"));
    // There is no row to act on yet. Update_count_and_caption enables Delete, Edit and Zoom when
    // items have been found.
    for (QPushButton* b : {b_add, b_edit, b_save, b_delete, b_zoom, b_storm}) b->setEnabled(false);
    b_storm->hide();
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->hide();
    pic_adjust = new QLabel(this);
    pic_adjust->setObjectName("pic_adjust");

    connect(b_exit, &QPushButton::clicked, this, [this] { Escape_pressed(); });
    connect(b_find, &QPushButton::clicked, this, [this] { b_find_Click(); });
    connect(b_delete, &QPushButton::clicked, this, [this] { b_delete_Click(); });
    connect(b_zoom, &QPushButton::clicked, this, [this] { m_expand_edit_area_Click(*this); });
    connect(grid, &QTableView::doubleClicked, this, [this] { grid_DblClick(); });
    connect(b_clear, &QPushButton::clicked, this, [this] {
        clear_filters();
        grid->setFocus();
    });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { grid_HeadClick(c); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int c, int, int px) { grid_ColResize(c, px); });
    Wire_filter_row();
    Wire_edit_area();
    // Must follow the making of the controls, as findChildren sees only those that exist. From
    // here on eventFilter gets their events before they do.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    Wire_grid_interaction(*this);
    Wire_lookup_list(*this);
    keep_helper(new Table_row_drag(*this));
}

// textChanged also comes from setText and clear, textEdited only from the user. While the boxes
// are quiet the first is ignored, so that code can fill them without a requery; the second then
// still starts the pacer, so that what the user typed is applied later.
void f_gentabx::Wire_filter_row() {
    for (QLineEdit* b : {t_filter_mark, t_filter_collection, t_filter_cat, t_filter_title, t_filter_content}) {
        connect(b, &QLineEdit::textChanged, this, [this] {
            if (!Boxes_quiet()) Box_changed();
        });
    }
    connect(t_filter_date_ref, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only a text that reads as a date starts a requery; a half typed one leaves the rows as
        // they are.
        if (!Boxes_quiet() && Filter_date(text).isValid()) Box_changed();
    });
    // A change the user makes (a key, a paste, a cut, an undo, a drop) while a requery is being set up is not
    // dropped: it is applied after it, with the usual pacing.
    for (QLineEdit* b : {t_filter_mark, t_filter_collection, t_filter_cat, t_filter_title, t_filter_content}) {
        connect(b, &QLineEdit::textEdited, this, [this] {
            if (Boxes_quiet() && !loading) pacer_->start(static_cast<int>(kPacing_ms));
        });
    }
    connect(t_filter_date_ref, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (Boxes_quiet() && !loading && Filter_date(text).isValid()) pacer_->start(static_cast<int>(kPacing_ms));
    });
    for (QLineEdit* b : {t_filter_mark, t_filter_cat, t_filter_title, t_filter_content}) {
        // Build_controls installs the same filter again on all controls. Qt then only moves it to
        // the front, so it does not run twice for one event.
        b->installEventFilter(this);
        // The right button is used by eventFilter here, so the line edit's own menu must not open
        // on top of that. The request goes on to the parents and ends in contextMenuEvent.
        b->setContextMenuPolicy(Qt::NoContextMenu);
    }
    // clicked does not come from setChecked, so set_filters, clear_filters and Form_Load can
    // switch the buttons without starting a requery.
    connect(o_and, &QRadioButton::clicked, this, [this] {
        if (loading) return;
        Refresh_keeping_item();
        if (grid->isEnabled() && isVisible()) grid->setFocus();
    });
    connect(o_or, &QRadioButton::clicked, this, [this] {
        Refresh_keeping_item();
        if (grid->isEnabled() && isVisible()) grid->setFocus();
    });
}

// Sees an event before the control it is meant for. Keys for the whole window come first, then
// those of the edit area, then the arrow keys and the right click in the filter boxes. Returning
// true keeps the event from the control; what none of them takes goes on as usual.
bool f_gentabx::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && Form_KeyDown(static_cast<QKeyEvent*>(event), watched)) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && Edit_area_key(watched, static_cast<QKeyEvent*>(event))) return true;
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Line edits outside the filter frame, such as those of the edit area, are dropped here. With
    // box null the comparisons further down are false as well.
    if (box && box->parentWidget() != fra_filters) box = nullptr;
    if (box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // The key only moves the focus: it is used up here, so the grid's current row stays
            // where it was.
            grid->setFocus();
            return true;
        }
    }
    const bool emptied_by_right_click =
        box == t_filter_mark || box == t_filter_cat || box == t_filter_title || box == t_filter_content;
    if (emptied_by_right_click && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // A right click empties the box (its change requeries); the category box then offers the popup.
        box->clear();
        if (box == t_filter_cat) Show_table_popup(*this, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void f_gentabx::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) return QWidget::mousePressEvent(event);
    event->accept();
    Show_table_popup(*this, event->globalPosition().toPoint());
}

void f_gentabx::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    event->accept();
    if (!In_edit_mode()) m_expand_edit_area_Click(*this);
}

void f_gentabx::contextMenuEvent(QContextMenuEvent* event) {
    // The right press has opened the popup already; the main window's menu is not this window's.
    event->accept();
}

// Gives the MDI sub-window when this window is the widget inside one, otherwise the window itself.
// Place, size and minimized state must be read and set there, because the inner widget merely
// fills the sub-window's frame.
QWidget* f_gentabx::Placed_window() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->widget() == this) return sub;
    return const_cast<f_gentabx*>(this);
}

int f_gentabx::Screen_rows() const {
    // The window's height bounds the grid's, also before the window is laid out; one more for a row cut at the foot.
    const int row_px = std::max(1, grid->verticalHeader()->defaultSectionSize());
    // A window 480 pixels high with rows of 24 gives 480 / 24 + 1 = 21 rows. The lower limit of 1
    // above keeps the division from a zero row height.
    return Placed_window()->height() / row_px + 1;
}

// Returns false when the window cannot be used. why then holds the reason, or is empty when the
// error has been shown here already. loading stays set to the end, so boxes filled and sizes
// changed on the way start no requery or layout of their own, and no column widths are saved
// before they have been read.
bool f_gentabx::Form_Load(QString* why) {
    Reentry_guard load_guard(loading, this);
    Hourglass_scope busy;
    try {
        scheduled_mode = request_.deadlines_mode;
        const int idx = request_.collection_idx;
        if (idx < 1 || idx > kCollection_count) {
            if (why) *why = QStringLiteral("No collection was handed over to the table.");
            return false;
        }
        setup = Make_table_setup(idx, GLB_collection_name[idx]);
        sort = Default_sort(idx);
        item_to_select_ = request_.item_to_select;
        caption_base = setup.collection_name;
        if (scheduled_mode) {
            o_and->setChecked(true);
            if (const Icon_source* icons = Current_icon_source()) setWindowIcon(icons->picture(kDeadlines_picture));
        } else {
            Set_collection_icon(idx, this);
        }
        QFont grid_font = grid->font();
        grid_font.setPointSizeF(GLB_font_size);
        grid->setFont(grid_font);
        for (QWidget* w : std::initializer_list<QWidget*>{t_cat, t_collection, t_item_id, t_mark, t_item_title,
                                                          t_item_content, t_date_exp, t_date_rem, t_date_ref}) {
            QFont f = w->font();
            // Fonts are only made larger: one already bigger than the setting stays as it is,
            // while the grid above takes the setting either way.
            if (f.pointSizeF() < GLB_font_size) {
                f.setPointSizeF(GLB_font_size);
                w->setFont(f);
            }
        }
        if (idx == 7 || idx == 8) t_item_id->setAlignment(Qt::AlignRight);
        // A journal item always has its date.
        t_date_ref->set_offers_empty(idx != kJournal_collection);
        setWindowTitle(caption_base);

        // The grid reads through the tables' connection beside the shared one, on the key of the open database.
        if (!GLB_database || !GLB_database->IsOpen())
            throw App_error(Db_err::object_not_set, QStringLiteral("Object variable or With block variable not set"));
        VL_database = Key_reader::Instance().Rows_connection(*GLB_database);
        setup.keys_index = Has_table_keys_index(*VL_database);
        model_ = new Table_model(VL_database.get(), setup, this);
        // Hands over the early job. With early_rows_ cleared the destructor no longer cancels it.
        model_->Offer_job(std::exchange(early_rows_, nullptr));
        // Both callbacks must be in place before the first query starts, since its rows may come
        // after Form_Load has returned. The one for the first rows then finishes the requery.
        model_->on_completed = [this] { Rows_completed(); };
        model_->on_first_rows_ready = [this] { Finish_requery(); };
        grid->setModel(model_);
        Wire_row_editing();
        // setModel gives the view a new selection model, so a connection made before it would stay
        // with the old one.
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { grid_RowColChange(); });

        // The flag keeps a second load from connecting again, which would run Form_Activate twice
        // for one activation.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && !activation_watched_) {
            activation_watched_ = true;
            connect(sub, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates old_state, Qt::WindowStates new_state) {
                        // Only the change into the active state counts; maximizing a window that
                        // is already active changes its state too.
                        if ((new_state & Qt::WindowActive) && !(old_state & Qt::WindowActive)) Form_Activate();
                    });
        }
        Load_form_position();
        // The window opens at once; the rows of a large table follow while it answers.
        if (Pending_filters_exist()) {
            // Fills the boxes and starts the requery itself, so just one query is started
            // whichever branch is taken.
            set_filters();
        } else {
            Start_requery(Answer_wait_ms(), {});
        }
        set_layout(true);
        Update_count_and_caption();
        return true;
    } catch (const std::exception& e) {
        Show_error(e);
        if (why) why->clear();
    }
    return false;
}

Table_filters f_gentabx::Filters_from_boxes() const {
    Table_filters f;
    f.mark = t_filter_mark->text();
    f.collection = t_filter_collection->text();
    f.cat = t_filter_cat->text();
    f.item_id = t_filter_id->text();
    f.title = t_filter_title->text();
    f.content = t_filter_content->text();
    f.date_ref = t_filter_date_ref->text();
    f.use_or = o_or->isChecked();
    f.scheduled_mode = scheduled_mode;
    return f;
}

// A negative wait means that the call comes back only when the first rows are shown or the query
// has failed. The current item is not looked for afterwards; Refresh_keeping_item does that.
bool f_gentabx::Filter_changed() {
    return Start_requery(-1, {});
}

// Builds the query from the boxes and the sort and starts it. With a negative wait_ms it waits for
// the first rows; otherwise it waits at most that long, and the model's callback finishes the rest
// later. True therefore also means that rows are still on their way, and false that nothing was
// started or that it failed. then runs after the new rows are shown, and not after a failure; if a
// newer requery overtakes this one, its then is dropped with it.
bool f_gentabx::Start_requery(int wait_ms, std::function<void()> then) {
    if (!model_) return false;
    // A requery waiting for its rows is overtaken: the newer one reads the boxes and the file as they are now.
    if (requery_busy && !model_->Query_pending()) return false;
    // Messages shown on the way run an event loop of their own, in which the window can be closed
    // and deleted. self turns null in that case and must be asked before members are used again.
    QPointer<f_gentabx> self(this);
    if (!loading) last_requery_ms_ = Elapsed_ms();
    // The boxes are read now, so a requery still waiting in the pacer would only repeat this one.
    pacer_->stop();
    Table_query q;
    try {
        // Asked for each title sort, and only then: titles another tool wrote since are left out of the walk of the
        // titles' places until the next opening has placed them, and meanwhile the title sort reads the column.
        if (sort.sort_col == col_item_title) {
            try {
                setup.letters_order = Title_order_usable(*VL_database);
            } catch (const App_error&) {
                // A failed check counts as not usable, and the requery goes on with the sort by
                // the column.
                setup.letters_order = false;
            }
        }
        // A filter that cannot be read (nested too deeply) is said and not applied.
        q = Build_table_query(setup, Filters_from_boxes(), sort, content_limit);
    } catch (const App_error& e) {
        // A syntax error ends the requery without a message and the rows on show stay; other
        // errors are shown.
        if (e.number() != Db_err::syntax_error) Show_error(e);
        return false;
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
    {
        Reentry_guard guard(requery_busy, this);
        Hourglass_scope busy;
        if (sort.sort_col == col_item_content) {
            // Any_record_with_content_too_long reads the member, so the new filter has to be in it
            // before the check.
            where_clause = q.where_clause;
            try {
                if (Any_record_with_content_too_long()) {
                    Msg_box(
                        "Sort on this column is not possible due to the presence of one or more records with content "
                        "> 1096 characters.");
                    return false;
                }
            } catch (const std::exception& e) {
                Show_error(e);
                return false;
            }
        }
        // Widths the user has dragged must be stored now, because Finish_requery works out the
        // columns again from the stored ones. While loading there is nothing of the user's to
        // store.
        if (!loading) Save_col_widths();
    }
    if (!self) return false;
    // Stays set until Finish_requery is through. While the query is pending a newer requery may
    // still overtake this one; afterwards it is refused until the rows have been put in place.
    requery_busy = true;
    // Must be set before the query starts, as Finish_requery does nothing without it.
    pending_requery_ = Pending_requery{q, std::move(then), false, wait_ms};
    model_->Set_first_rows(Screen_rows());
    if (wait_ms < 0) {
        Hourglass_scope busy;
        model_->Start_query(q.key_sql, -1);
        return Finish_requery();
    }
    if (model_->Start_query(q.key_sql, wait_ms)) return Finish_requery();
    // The window answers meanwhile; its rows and caption stay those of the last requery until the new rows come.
    grid->viewport()->setCursor(Qt::BusyCursor);
    return true;
}

// Shows the first rows of the pending requery, then sets columns, current row and caption. It is
// called by Start_requery when the rows came in time and by the model's callback otherwise; a call
// with no requery waiting returns at once.
bool f_gentabx::Finish_requery() {
    if (!pending_requery_ || !model_->Query_pending()) return false;
    // Moved out first, because the second try below and a follow-up requery put a new one in its
    // place.
    Pending_requery p = std::move(*pending_requery_);
    pending_requery_.reset();
    QPointer<f_gentabx> self(this);
    grid->viewport()->unsetCursor();
    try {
        // The header sizes its sections anew for the new rows; the stored widths are applied after.
        Reentry_guard quiet_header(applying_columns_, this);
        model_->Take_first_rows();
    } catch (const App_error& e) {
        // The query's numeric form met a value of another type. The fallback query is then tried
        // once; the numeric_fallback flag turns a second mismatch into an ordinary error, so the
        // two cannot go round for ever.
        if (e.number() == Db_err::type_mismatch && p.query.has_numeric_rewrite && !p.numeric_fallback) {
            if (setup.collection_idx == 6 || t_collection->text() == GLB_collection_name[kAll_collections]) {
                Msg_box("Check data format of item title");
                if (!self) return false;
            }
            p.numeric_fallback = true;
            // Copied before p is moved away on the way into pending_requery_.
            const Sql_part fallback = p.query.numeric_fallback_key_sql;
            const int wait_ms = p.wait_ms;
            pending_requery_ = std::move(p);
            if (model_->Start_query(fallback, wait_ms)) return Finish_requery();
            grid->viewport()->setCursor(Qt::BusyCursor);
            return true;
        }
        requery_busy = false;
        if (self && e.number() != Db_err::syntax_error) Show_error(e);
        return false;
    } catch (const std::exception& e) {
        requery_busy = false;
        Show_error(e);
        return false;
    }
    // Replaced only when the new rows have been taken, so current_sql, which form_attributes hands
    // out, belongs to the rows in the grid and not to a query that failed.
    where_clause = p.query.where_clause;
    current_sql = p.query.sql;
    {
        Reentry_guard guard(requery_busy, this);
        set_col_widths();
        // The boxes follow the columns: a window whose rows came after its opening was laid out without them.
        if (!loading) set_layout(false);
        Update_col_headers();
        // Show_current_record raises this count. Comparing it later tells whether choosing a row
        // has already filled the edit area, which saves reading the record a second time.
        const int shown = records_shown_;
        // The item asked for at opening is wanted once; later requeries keep the row the user is
        // on.
        const qint64 wanted = std::exchange(item_to_select_, 0);
        int wanted_row = wanted != 0 ? model_->Row_of_read(wanted) : -1;
        // Further down than the first rows: a requery that waits finds it now, one that answers when the rest come.
        if (wanted != 0 && wanted_row < 0 && !model_->Is_complete() && p.wait_ms < 0)
            wanted_row = model_->Row_of(wanted);
        if (wanted_row >= 0) Set_current_row(wanted_row);
        if (current_row() < 0 && model_->rowCount() > 0) Set_current_row(0);
        if (wanted != 0 && wanted_row < 0 && !model_->Is_complete()) {
            keep_item_ = wanted;
            keep_line_ = 0;
            keep_row_set_ = current_row();
        }
        if (current_row() < 0) {
            Clear_edit_area();
        } else if (records_shown_ == shown) {
            // Not moved to another row, or not shown when it did: the row's fields may have changed.
            Show_current_record();
        }
        Update_count_and_caption();
    }
    requery_busy = false;
    // requery_busy is already cleared here, so the follow-up may itself start a requery. It is
    // skipped when the window has gone in the meantime.
    if (self && p.then) p.then();
    return true;
}

int f_gentabx::current_row() const {
    const QModelIndex i = grid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// The row at the top edge of the viewport, or -1 when there is none; Find_item_again leaves the
// scrolling alone in that case.
int f_gentabx::first_visible_row() const {
    return grid->rowAt(0);
}

// A row outside the model is ignored. The current column is kept, so the grid need not scroll
// sideways; when it is hidden or there is none, the title column is taken.
void f_gentabx::Set_current_row(int row) {
    if (!model_ || row < 0 || row >= model_->rowCount()) return;
    int column = grid->currentIndex().isValid() ? grid->currentIndex().column() : col_item_title;
    if (grid->isColumnHidden(column)) column = col_item_title;
    grid->setCurrentIndex(model_->index(row, column));
}

// The first change is applied at once, later ones at most every two seconds. With a requery at
// 10000 ms, a key at 10500 starts the pacer for 2000 - 500 = 1500 ms; a key at 11000 finds it
// running and changes nothing; at 12000 one requery reads both. A negative difference, from a
// clock that went back, counts as long ago.
void f_gentabx::Box_changed() {
    if (loading) return;
    const qint64 since = Elapsed_ms() - last_requery_ms_;
    if (last_requery_ms_ < 0 || since >= kPacing_ms || since < 0) {
        Refresh_keeping_item_within(Answer_wait_ms());
    } else if (!pacer_->isActive()) {
        pacer_->start(static_cast<int>(kPacing_ms - since));
    }
}

// True while a requery is being set up or its rows are put in place, and while Fill_boxes_quietly
// runs. It is false while rows are awaited, since a change may then overtake the query.
bool f_gentabx::Boxes_quiet() const {
    return requery_busy && !Rows_pending();
}

bool f_gentabx::Requery_pending() const {
    return pacer_->isActive();
}

bool f_gentabx::Rows_pending() const {
    return model_ && model_->Query_pending();
}

// Brings a requery forward that the pacer is holding back; without one it does nothing.
void f_gentabx::Run_pending_requery() {
    if (!pacer_->isActive()) return;
    pacer_->stop();
    Refresh_keeping_item_within(Answer_wait_ms());
}

void f_gentabx::Refresh_keeping_item() {
    Refresh_keeping_item_within(-1);
}

// Item, row and first visible row are noted before the query, because the new rows change them,
// and are carried to Find_item_again. Nothing happens while another requery is being set up.
void f_gentabx::Refresh_keeping_item_within(int wait_ms) {
    if (!model_ || (requery_busy && !model_->Query_pending())) return;
    const qint64 P = current_item_nr;
    const int A = current_row();
    const int B = first_visible_row();
    Start_requery(wait_ms, [this, P, A, B, wait_ms] { Find_item_again(P, A, B, wait_ms < 0); });
}

// Puts the current row back on item P, which was in row A with row B at the top. If the item is
// gone, the row number is kept, limited to the rows there are. With A 40 and B 30, an item now in
// row 25 is scrolled to 25 - (40 - 30) = 15, so it stands on the same line of the screen as
// before.
void f_gentabx::Find_item_again(qint64 P, int A, int B, bool may_wait) {
    // A row further down than the first rows: a requery that waits reads the rest now, one that answers looks for
    // the item again when the rest have come.
    if (A >= model_->rowCount() && may_wait) model_->Complete();
    const int n = model_->rowCount();
    // With no row or a single one there is no other row to choose; only the edit area is brought
    // up to date.
    if (n < 2) {
        Show_current_record();
        return;
    }
    int row = std::clamp(A < 0 ? 0 : A, 0, n - 1);
    // Forgets an item that an earlier requery was still looking for, so that Rows_completed cannot
    // jump to it.
    keep_item_ = 0;
    if (model_->Item_nr(row) != P) {
        const int r = model_->Row_of_read(P);
        if (r >= 0) {
            row = r;
        } else if (!model_->Is_complete() && P != 0) {
            // Looked for again among the rest of the rows, which come right after the first screen.
            keep_item_ = P;
            // The item's line on the screen, counted from the first visible row.
            keep_line_ = A >= 0 && B >= 0 ? A - B : 0;
            keep_row_set_ = row;
        }
    }
    Set_current_row(row);
    if (A >= 0 && B >= 0) grid->verticalScrollBar()->setValue(std::max(0, row - (A - B)));
}

// Called when the rest of the rows has been read. The count and caption are brought up to date
// first, then the item that was not among the first rows is looked for once more.
void f_gentabx::Rows_completed() {
    Update_count_and_caption();
    const qint64 item = std::exchange(keep_item_, 0);
    // Only while the user has not moved to another row meanwhile.
    if (item == 0 || current_row() != keep_row_set_) return;
    const int r = model_->Row_of_read(item);
    // The item is not among the new rows at all, so the row chosen earlier stays.
    if (r < 0) return;
    Set_current_row(r);
    grid->verticalScrollBar()->setValue(std::max(0, r - keep_line_));
}

// For changed data rather than changed filters: the model lets go of the rows it holds before the
// same query runs again.
void f_gentabx::Refresh_table() {
    if (!model_) return;
    model_->Forget_rows();
    Refresh_keeping_item_within(Answer_wait_ms());
}

void f_gentabx::Update_count_and_caption() {
    record_count = model_ ? model_->Item_count() : 0;
    b_storm->setEnabled(record_count != 0);
    b_delete->setEnabled(record_count != 0 && !In_edit_mode());
    b_edit->setEnabled(record_count != 0 && !In_edit_mode());
    b_zoom->setEnabled(record_count != 0);
    const QString count = QString::number(record_count);
    // The row numbers as wide as the digits of the count need.
    QHeaderView* rows = grid->verticalHeader();
    // While rows are still coming, the item count and the model's row count may differ. The larger
    // one decides, so the numbers fit in either case. For 1234 rows, four digits are measured.
    const qint64 most_rows = std::max<qint64>(record_count, model_ ? model_->rowCount() : 0);
    rows->setFixedWidth(Header_width_px(rows, Widest_row_number(rows->fontMetrics(), most_rows)));
    setWindowTitle(scheduled_mode ? caption_base + " - SCHEDULED ITEMS ONLY (items found: " + count + ")"
                                  : caption_base + " (items found: " + count + ")");
}

// kNew_item as the find text is a marker and not a text to search for. A wanted item and the
// deadlines mode count as well, although they put no text into a box.
bool f_gentabx::Pending_filters_exist() const {
    const bool find = !request_.find_text.isEmpty() && request_.find_text != kNew_item;
    return find || !request_.filter_cat.isEmpty() || !request_.filter_title.isEmpty() || item_to_select_ != 0 ||
           scheduled_mode;
}

// Setting requery_busy while no query is pending makes Boxes_quiet true, so the boxes being filled
// do not each ask for a requery. The caller starts a single one afterwards.
void f_gentabx::Fill_boxes_quietly(const std::function<void()>& fill) {
    {
        Reentry_guard quiet(requery_busy, this);
        fill();
    }
}

// Used by both Start_rows_early and set_filters, so that the early query matches the one asked for
// later. A find text goes into several boxes joined by "or"; a given category or title replaces
// its box and switches to "and". Finding "abc" with the category "K" gives the category K and abc
// as title and content, joined by "and". In the table of all collections the find text also goes
// into the collection, unless the search is global.
Table_filters Opening_filters(const Table_request& request, bool all_collections) {
    Table_filters f;
    f.scheduled_mode = request.deadlines_mode;
    f.use_or = !request.deadlines_mode;
    const QString find = request.find_text == kNew_item ? QString() : request.find_text;
    if (!find.isEmpty()) {
        if (all_collections && !request.global_find) f.collection = find;
        f.cat = f.title = f.content = find;
        f.use_or = true;
    }
    if (!request.filter_cat.isEmpty()) {
        f.cat = request.filter_cat;
        f.use_or = false;
    }
    if (!request.filter_title.isEmpty()) {
        f.title = request.filter_title;
        f.use_or = false;
    }
    return f;
}

// The answer goes into the setup from which the query is built, so a database without this index
// gets a query made for that case.
bool Has_table_keys_index(Database& db) {
    return !db.OpenRecordset("select name from sqlite_master where type='index' and name='repos_table_keys'")->Eof();
}

// Starts the opening query before the window has controls or a model. It must come to the same
// query as set_filters and Start_requery will, so a change in how either of them chooses sort or
// filters has to be made here too.
void f_gentabx::Start_rows_early() {
    const int idx = request_.collection_idx;
    if (idx < 1 || idx > kCollection_count || !GLB_database || !GLB_database->IsOpen()) return;
    try {
        // The query Form_Load starts, as it will stand after the boxes have taken the request.
        Table_setup s = Make_table_setup(idx, GLB_collection_name[idx]);
        s.keys_index = Has_table_keys_index(*GLB_database);
        Table_sort first_sort = Default_sort(idx);
        // The same sort that set_filters chooses for the deadlines mode.
        if (request_.deadlines_mode) first_sort.sort_col = col_date_expiry;
        // This sort is allowed only after the check for long contents in Start_requery, so its
        // query is not started ahead of that.
        if (first_sort.sort_col == col_item_content) return;
        if (first_sort.sort_col == col_item_title) s.letters_order = Title_order_usable(*GLB_database);
        const Table_query q =
            Build_table_query(s, Opening_filters(request_, s.all_collections), first_sort, content_limit);
        early_rows_ = Table_model::Start_early(GLB_database->Spec(), q.key_sql);
    } catch (const std::exception&) {
        // Form_Load starts it again and says what is wrong.
    }
}

void f_gentabx::set_filters() {
    if (!Pending_filters_exist()) return;
    // From here on the request has been taken up. The filters are worked out before the boxes are
    // touched, because the request's texts are emptied on the way.
    skip_first_action = true;
    const Table_filters f = Opening_filters(request_, setup.all_collections);
    Fill_boxes_quietly([this, &f] {
        if (scheduled_mode) sort.sort_col = col_date_expiry;
        if (!f.collection.isEmpty()) t_filter_collection->setText(f.collection);
        if (!f.cat.isEmpty()) t_filter_cat->setText(f.cat);
        if (!f.title.isEmpty()) t_filter_title->setText(f.title);
        if (!f.content.isEmpty()) t_filter_content->setText(f.content);
        (f.use_or ? o_or : o_and)->setChecked(true);
        // Used up, so that a later call does not write the opening texts over what the user has
        // typed since.
        request_.find_text.clear();
        request_.filter_cat.clear();
        request_.filter_title.clear();
        request_.global_find = false;
    });
    Start_requery(Answer_wait_ms(), {});
}

// Clearing also leaves the deadlines mode, since that limits the rows just as a filter does; sort
// and icon go back with it. The boxes are emptied quietly and one requery follows, which keeps the
// current item if it is still found.
void f_gentabx::clear_filters() {
    Fill_boxes_quietly([this] {
        if (scheduled_mode) {
            sort.sort_col = col_collection;
            scheduled_mode = false;
            Set_collection_icon(setup.collection_idx, this);
        }
        for (QLineEdit* b :
             {t_filter_mark, t_filter_collection, t_filter_cat, t_filter_title, t_filter_content, t_filter_date_ref})
            b->clear();
        o_or->setChecked(true);
    });
    Refresh_keeping_item();
}

// Header_click changes the sort in place and tells whether the click calls for a requery at all.
void f_gentabx::grid_HeadClick(int column) {
    if (!Header_click(sort, column)) return;
    Start_requery(Answer_wait_ms(), {});
}

// Looks among the rows the requery would show, base conditions and filter together, for a content
// above 1096 characters; exactly 1096 still passes. The filter is put in brackets so that an "or"
// inside it cannot loosen the other conditions.
bool f_gentabx::Any_record_with_content_too_long() {
    Sql_part sql(
        "Select repos.item_nr from repos left join cat_seq on repos.collection=cat_seq.collection and "
        "repos.cat=cat_seq.cat ");
    sql.add(Table_base_where(setup, content_limit)).add(" and len(item_content)> 1096  ");
    if (!where_clause.empty()) sql.add(" and (").add(where_clause).add(") ");
    // One row is enough for the answer. The parameters go along with the text, as the filter's
    // values are not written into it.
    Recordset_ptr rs = GLB_database->OpenRecordset(sql.text + " limit 1", sql.params);
    return !rs->Eof();
}

// The stored widths are read from the parameters once per window and then kept in memory, where
// Save_col_widths keeps them up to date. A parameter that is empty leaves its entry as it was.
void f_gentabx::set_col_widths() {
    if (!stored_widths_read_) {
        for (int c = 1; c <= setup.last_col; ++c) {
            const QString v = Get_gen_param(Column_width_key(setup.collection_idx, c));
            if (!v.isEmpty()) stored_widths_[static_cast<size_t>(c)] = v;
        }
        stored_widths_read_ = true;
    }
    cols_ = Apply_column_rules(
        setup, cols_,
        [this](const QString& key) -> std::optional<QString> {
            // Translates the key back into a column, so the rules get the widths kept in memory
            // and do not read the parameters again. A key that fits no column of this table has no
            // width.
            for (int c = 1; c <= setup.last_col; ++c)
                if (key == Column_width_key(setup.collection_idx, c)) return stored_widths_[static_cast<size_t>(c)];
            return std::nullopt;
        },
        Least_column_widths(grid, setup));
    if (setup.date_columns) Set_date_columns_all_collections();
    Apply_columns_to_grid();
}

void f_gentabx::Save_col_widths() {
    if (!GLB_db_is_open) return;
    const auto values = Column_widths_to_store(setup, cols_);
    for (int c = 1; c <= setup.last_col; ++c) {
        const size_t i = static_cast<size_t>(c);
        if (!cols_[i].visible) cols_[i].width = 0;
        // This runs with each requery, so only widths that differ from the stored ones are
        // written.
        if (stored_widths_read_ && stored_widths_[i] == values[i]) continue;
        Set_gen_param(Column_width_key(setup.collection_idx, c), values[i]);
        stored_widths_[i] = values[i];
    }
}

// Setting widths and hiding columns makes the header send sectionResized. The guard lets
// grid_ColResize tell these changes from the user's own; without it they would be read back from
// rounded pixels and start another layout.
void f_gentabx::Apply_columns_to_grid() {
    if (!model_) return;
    Reentry_guard applying(applying_columns_, this);
    for (int c = 0; c < model_->columnCount(); ++c) {
        const Grid_column& g = cols_[static_cast<size_t>(c)];
        grid->setColumnHidden(c, !g.visible);
        if (g.visible) grid->setColumnWidth(c, Twips_to_px(g.width));
    }
}

// Takes over a width the user has dragged, turned into twips. The timer then does the layout.
void f_gentabx::grid_ColResize(int column, int new_px) {
    if (applying_columns_ || column < 0 || column >= kTable_columns) return;
    Grid_column& g = cols_[static_cast<size_t>(column)];
    g.width = Px_to_twips(new_px);
    // Below 100 twips this column is given up whole: dragged to 90, it becomes hidden with width
    // 0.
    if (cols_[col_seq].width < 100) cols_[col_seq] = {0, false, false};
    // Showing this column is not left to dragging, and neither is the collection column in a table
    // of a single collection; both are put back to hidden whatever the header reports.
    cols_[col_item_nr] = {0, false, false};
    if (!setup.all_collections) cols_[col_collection] = {0, false, false};
    // Laid out once the header has finished its own work: a column narrowed to nothing is hidden there.
    col_resize_timer_->start();
}

// The date captions depend on the widths of their columns, so new widths need new captions.
void f_gentabx::Set_date_columns_all_collections() {
    if (!setup.date_columns || !model_) return;
    Update_col_headers();
}

void f_gentabx::Update_col_headers() {
    if (!model_) return;
    const Table_captions t = Collection_captions(setup.collection_idx);
    std::array<QString, kTable_columns> caps = t.column;
    lab_title->setText(t.lab_title);
    lab_content->setText(t.lab_content);
    lab_date_ref->setText(t.lab_date_ref);
    if (setup.date_columns) {
        caps[col_date_expiry] = Expiry_caption(cols_[col_date_expiry].width);
        caps[col_date_remind] = Remind_caption(cols_[col_date_remind].width);
    }
    // A sort column below 1 puts the star on column 2; one beyond the last column gets none.
    const int s = sort.sort_col < 1 ? 2 : sort.sort_col;
    if (s < kTable_columns) caps[static_cast<size_t>(s)] += '*';
    model_->Set_captions(caps);
}

// Fills the edit area from the current row, or empties it when there is none. force_show_ lets it
// replace even a record that is being edited.
void f_gentabx::Show_current_record() {
    // A record being edited keeps the edit area (a requery while it is edited moves only the grid).
    if (In_edit_mode() && !force_show_) return;
    const int row = current_row();
    if (!model_ || row < 0) {
        Clear_edit_area();
        return;
    }
    Reentry_guard showing(showing_record, this);
    fra_edit->setEnabled(true);
    const auto text = [&](int c) { return Text_or_empty(model_->Field(row, c)); };
    current_item_nr = model_->Item_nr(row);
    current_cat = text(col_cat);
    // Collection and category joined into one text: "Notes" and "A" give "Notes: A".
    current_map_key = text(col_collection) + ": " + current_cat;
    t_collection->setText(text(col_collection));
    t_cat->setText(current_cat);
    t_mark->setText(text(col_mark));
    t_item_id->setText(text(col_item_id));
    t_item_title->setText(text(col_item_title));
    t_date_ref->set_value(model_->Field(row, col_date_ref).toDateTime());
    if (setup.date_columns) {
        t_date_exp->set_value(model_->Field(row, col_date_expiry).toDateTime());
        t_date_rem->set_value(model_->Field(row, col_date_remind).toDateTime());
    }
    // The grid keeps only the start of a content; the edit area shows it whole.
    QString content;
    try {
        Recordset_ptr rs =
            VL_database->OpenRecordset(QStringLiteral("Select * from repos where item_nr=?"), {current_item_nr});
        Remember_read_row(rs);
        // There is no row when the item was deleted after the grid had read it; the content is
        // then shown empty.
        if (!rs->Eof()) content = Text_or_empty(rs->Field("item_content"));
    } catch (const std::exception&) {
        content = text(col_item_content);
    }
    t_item_content->setPlainText(content);
    // Comes after the boxes are filled, as nothing in the record has been changed yet.
    b_save->setEnabled(false);
    Publish_current_record(*this);
    ++records_shown_;
}

// Leaves the window without a current record: the item number 0 means none, and picture_folder
// tests for it. Like Show_current_record it keeps its hands off a record being edited unless
// forced.
void f_gentabx::Clear_edit_area() {
    if (In_edit_mode() && !force_show_) return;
    Reentry_guard showing(showing_record, this);
    current_item_nr = 0;
    current_map_key.clear();
    // The dates keep their values, and the category stays for New.
    for (QLineEdit* e : {t_collection, t_cat, t_mark, t_item_id, t_item_title}) e->clear();
    t_item_content->clear();
    b_save->setEnabled(false);
    fra_edit->setEnabled(false);
    read_row_.reset();
    Publish_current_record(*this);
}

void f_gentabx::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = current_item_nr;
    sql = current_sql.literal;
    collection_idx = setup.collection_idx;
    cat = current_cat;
}

QString f_gentabx::picture_folder() const {
    // Only the "PICDIR=" form: a plain folder path in the content is no picture folder here.
    return current_item_nr == 0 ? QString() : Picdir_folder(t_item_content->toPlainText());
}

void f_gentabx::Load_form_position() {
    const QString p = Table_position_prefix(setup.collection_idx);
    QWidget* w = Placed_window();
    const QString top = Get_gen_param(p + "_top"), left = Get_gen_param(p + "_left");
    const QString height = Get_gen_param(p + "_height"), width = Get_gen_param(p + "_width");
    double hh = 7200, ww = 9600;
    if (!height.isEmpty() && !width.isEmpty()) {
        hh = Stored_number(height);
        ww = Stored_number(width);
    }
    // Sized first: a window without a stored place is centred by the size it opens with.
    Resize_form(w, ww, hh);
    // Comes before the centring, which must use the size the window ends up with.
    check_form_size_limits();
    QWidget* area = w->parentWidget();
    const double area_w = area ? Px_to_twips(area->width()) : Screen_width_twips(w);
    const double area_h = area ? Px_to_twips(area->height()) : Screen_height_twips(w);
    // Without a stored place the window is centred: in an area 15000 twips high, a window of 7200
    // gets the top (15000 - 7200) / 2 = 3900. A window larger than the area would get a negative
    // value, which becomes 0 so that its upper left corner stays in view.
    double t = top.isEmpty() ? (area_h - Form_height(w)) / 2 : Stored_edge(Stored_number(top));
    double l = left.isEmpty() ? (area_w - Form_width(w)) / 2 : Stored_edge(Stored_number(left));
    if (t < 0) t = 0;
    if (l < 0) l = 0;
    Move_form(w, l, t);
}

// Minimized and maximized windows are left out, because their size is not one the user has set.
void f_gentabx::check_form_size_limits() {
    QWidget* w = Placed_window();
    MDIForm1* main = Mdiform();
    if (!main || w->isMinimized() || w->isMaximized() || main->isMinimized() || main->isMaximized()) return;
    Size_limits limits;
    const QRectF r = Form_rect_twips(main);
    limits.main_width = r.width();
    limits.main_height = r.height();
    if (main->Toolbar1 && main->Toolbar1->isVisible()) limits.toolbar_height = Px_to_twips(main->Toolbar1->height());
    double width = Form_width(w), height = Form_height(w);
    const double old_w = width, old_h = height;
    Limit_table_size(width, height, limits);
    // Resizing leads through resizeEvent back to this method. Doing it only when the limits
    // changed something ends that circle.
    if (width != old_w || height != old_h) Resize_form(w, width, height);
}

// A minimized window has neither the place nor the size to be remembered, so the last stored ones
// stay; the column widths are then not written here either.
void f_gentabx::Save_form_position() {
    QWidget* w = Placed_window();
    if (w->isMinimized() || !GLB_db_is_open) return;
    const QString p = Table_position_prefix(setup.collection_idx);
    Set_gen_param(p + "_top", QString::number(qRound(Form_top(w))));
    Set_gen_param(p + "_left", QString::number(qRound(Form_left(w))));
    Set_gen_param(p + "_height", QString::number(qRound(Form_height(w))));
    Set_gen_param(p + "_width", QString::number(qRound(Form_width(w))));
    Save_col_widths();
}

// Links the names the layout uses to the controls. A new name needs a case here; without one its
// control is never placed, and set_layout uses the result for its labels without a null test.
QWidget* f_gentabx::Control(Ctl c) const {
    switch (c) {
        case Ctl::grid:
            return grid;
        case Ctl::fra_filters:
            return fra_filters;
        case Ctl::lab_filters:
            return lab_filters;
        case Ctl::t_filter_collection:
            return t_filter_collection;
        case Ctl::look_filter_collection:
            return look_filter_collection;
        case Ctl::t_filter_cat:
            return t_filter_cat;
        case Ctl::look_filter_cat:
            return look_filter_cat;
        case Ctl::t_filter_mark:
            return t_filter_mark;
        case Ctl::t_filter_id:
            return t_filter_id;
        case Ctl::t_filter_date_ref:
            return t_filter_date_ref;
        case Ctl::t_filter_title:
            return t_filter_title;
        case Ctl::t_filter_content:
            return t_filter_content;
        case Ctl::b_clear:
            return b_clear;
        case Ctl::fra_andor:
            return fra_andor;
        case Ctl::fra_edit:
            return fra_edit;
        case Ctl::lab_collection:
            return lab_collection;
        case Ctl::t_collection:
            return t_collection;
        case Ctl::look_collection:
            return look_collection;
        case Ctl::lab_cat:
            return lab_cat;
        case Ctl::t_cat:
            return t_cat;
        case Ctl::look_cat:
            return look_cat;
        case Ctl::lab_mark:
            return lab_mark;
        case Ctl::t_mark:
            return t_mark;
        case Ctl::lab_id:
            return lab_id;
        case Ctl::t_item_id:
            return t_item_id;
        case Ctl::lab_date_ref:
            return lab_date_ref;
        case Ctl::t_date_ref:
            return t_date_ref;
        case Ctl::lab_title:
            return lab_title;
        case Ctl::t_item_title:
            return t_item_title;
        case Ctl::lab_date_exp:
            return lab_date_exp;
        case Ctl::t_date_exp:
            return t_date_exp;
        case Ctl::lab_date_rem:
            return lab_date_rem;
        case Ctl::t_date_rem:
            return t_date_rem;
        case Ctl::lab_content:
            return lab_content;
        case Ctl::t_item_content:
            return t_item_content;
        case Ctl::b_browse:
            return b_browse;
        case Ctl::b_browse_dir:
            return b_browse_dir;
        case Ctl::b_add:
            return b_add;
        case Ctl::b_edit:
            return b_edit;
        case Ctl::b_save:
            return b_save;
        case Ctl::b_delete:
            return b_delete;
        case Ctl::b_zoom:
            return b_zoom;
        case Ctl::b_find:
            return b_find;
        case Ctl::b_storm:
            return b_storm;
        case Ctl::b_exit:
            return b_exit;
        case Ctl::List1:
            return List1;
        case Ctl::pic_adjust:
            return pic_adjust;
        case Ctl::count:
            break;
    }
    return nullptr;
}

// Measures the window and its texts in twips, lets Table_layout work out the rectangles and column
// widths, and applies both. The columns go in and come back changed, so a later layout starts from
// the last result. The argument has no effect.
void f_gentabx::set_layout(bool) {
    // Resizing the window in here calls resizeEvent, which asks for a layout again; in_layout_
    // stops that inner call.
    if (in_layout_ || unloading_ || !model_) return;
    Reentry_guard guard(in_layout_, this);
    check_form_size_limits();
    QWidget* w = Placed_window();
    Table_layout_input in;
    in.width = Form_width(w);
    in.height = Form_height(w);
    // The frame of this very window (the sub-window's inside the main window), in logical pixels: the window
    // system's frame, measured at the start, is drawn unscaled on a scaled desktop and has another size.
    const QSizeF extra = Frame_extra_twips(this);
    in.extra_width = qRound(extra.width());
    in.extra_height = qRound(extra.height());
    in.nonclient_width = in.extra_width + kReference_frame_width;
    in.nonclient_height = in.extra_height + kReference_frame_height;
    in.setup = setup;
    // isHidden tells whether the button itself was hidden. isVisible would also be false for a
    // button that is merely waiting for its window to be shown.
    in.storm_visible = !b_storm->isHidden();
    in.minimized = w->isMinimized();
    for (Ctl c : {Ctl::lab_filters, Ctl::lab_collection, Ctl::lab_cat, Ctl::lab_mark, Ctl::lab_id, Ctl::lab_date_ref,
                  Ctl::lab_title, Ctl::lab_date_exp, Ctl::lab_date_rem, Ctl::lab_content}) {
        in.given_width[static_cast<size_t>(c)] = Px_to_twips(Control(c)->sizeHint().width());
    }
    // At least as wide as the picker needs for its date, time, box and button.
    const double picker =
        std::max<double>(GLB_font_size > 10 ? 2200 : 1900, Px_to_twips(t_date_ref->sizeHint().width()));
    for (Ctl c : {Ctl::t_date_exp, Ctl::t_date_rem, Ctl::t_date_ref}) in.given_width[static_cast<size_t>(c)] = picker;
    in.least_column = Least_column_widths(grid, setup);
    in.least_width[static_cast<size_t>(Ctl::t_item_id)] =
        Px_to_twips(Box_width_px(t_item_id, Widest_id_text(t_item_id->fontMetrics())));
    // The title and content filters keep room for a typed word: nine letters of an average width.
    for (QLineEdit* box : {t_filter_title, t_filter_content}) {
        in.least_width[static_cast<size_t>(box == t_filter_title ? Ctl::t_filter_title : Ctl::t_filter_content)] =
            Px_to_twips(Box_width_px(box, QString(9, QLatin1Char('n'))));
    }
    // The ampersand in a caption marks the shortcut letter and is not drawn, so "&Zoom (F10)" is
    // measured as "Zoom (F10)".
    for (const auto& [c, b] : {std::pair{Ctl::b_add, b_add},
                               {Ctl::b_edit, b_edit},
                               {Ctl::b_save, b_save},
                               {Ctl::b_delete, b_delete},
                               {Ctl::b_zoom, b_zoom},
                               {Ctl::b_find, b_find},
                               {Ctl::b_storm, b_storm},
                               {Ctl::b_exit, b_exit}}) {
        // The caption whole, with the margins the style keeps on either side of it.
        const int text = b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&')));
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                           2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        in.least_width[static_cast<size_t>(c)] = Px_to_twips(text + margin);
    }
    const Table_layout_result r = Table_layout(in, cols_);
    // Without a result the controls and columns keep the places they have.
    if (!r.laid_out) return;
    cols_ = r.columns;
    Apply_columns_to_grid();
    for (size_t i = 0; i < kCtl_count; ++i) {
        const Ctl c = static_cast<Ctl>(i);
        // Place also shows or hides a control. These two are shown and hidden by other rules, so
        // the button gets only its geometry further down and the list is left alone.
        if (c == Ctl::List1 || c == Ctl::b_storm) continue;
        // The edit area's date row belongs to the dated tables only.
        Place(Control(c), r.at[i]);
    }
    // Must follow the loop, as Place may just have made these four visible.
    if (!setup.date_columns) {
        for (QWidget* d : std::initializer_list<QWidget*>{lab_date_exp, t_date_exp, lab_date_rem, t_date_rem})
            d->hide();
    }
    if (r.title_font_bold_12) {
        for (QWidget* t : std::initializer_list<QWidget*>{t_item_title, t_item_content}) {
            QFont f = t->font();
            f.setPointSize(12);
            f.setBold(true);
            t->setFont(f);
        }
    }
    b_storm->setGeometry(Twips_to_px(r[Ctl::b_storm].left), Twips_to_px(r[Ctl::b_storm].top),
                         Twips_to_px(r[Ctl::b_storm].width), Twips_to_px(r[Ctl::b_storm].height));
    // Raised last, so that both stay on top where the filter boxes reach under them.
    b_clear->raise();
    fra_andor->raise();
}

// During loading Form_Load does the layout itself at its end, and a closing window needs none.
void f_gentabx::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (loading || unloading_) return;
    check_form_size_limits();
    set_layout(false);
}

void f_gentabx::closeEvent(QCloseEvent* event) {
    QPointer<f_gentabx> self(this);
    // A pending edit is saved or dropped as the user answers; one that cannot be saved keeps the window open.
    if (!unloading_ && Check_save_outcome(true) == Save_outcome::refused) {
        // self is null when the window was deleted while the question was open.
        if (self) event->ignore();
        return;
    }
    if (!self) return;
    // Set before anything is saved: from here on resizing starts no layout, and another close does
    // not ask about the edit again.
    unloading_ = true;
    pacer_->stop();
    try {
        Save_form_position();
    } catch (const std::exception& e) {
        // A place that cannot be stored is only written to the trace; the window closes all the
        // same.
        Write_trace(QString("f_gentabx Save_form_position: ") + e.what());
    }
    event->accept();
}

// The factory only builds the window and starts its first query; setup, model and layout come with
// Form_Load.
void Register_table_windows() {
    Register_view_factory<Table_request>([](const Table_request& r) -> QWidget* { return new f_gentabx(r); });
}
