/*
 * Shows the items of the chosen month day, of today and of the expired list, beside a strip
 * counting the coming days and a panel that edits one item. Open can read the lists' first rows
 * while the window is being built; Form_Load then lays the window out and Refresh_lists takes
 * those rows over or reads its own. An event filter on the window and its controls sees keys,
 * presses and drags first, and hands most of them to commands through Run_command, which turns
 * exceptions into messages. The flags form_loading, in_set_layout and keeping_panel hold back work
 * that one step would otherwise set off in another.
 */
#include "calendar/f_calendar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSizeF>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "calendar/calendar_commands.h"
#include "calendar/calendar_moves.h"
#include "calendar/day_list_model.h"
#include "calendar/f_print_calendar.h"
#include "calendar/recurrence.h"
#include "calendar/start_day.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/long_work.h"
#include "core/params.h"
#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "shell/active_view.h"
#include "shell/date_picker.h"
#include "shell/f_ghost.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/preferences.h"
#include "shell/shell_state.h"
#include "shell/tab_keys.h"
#include "shell/view_commands.h"
#include "shell/view_frame.h"
#include "shell/window_manager.h"

namespace {

// Green stands for today, blue for another day. The today list stays green, while the month view
// and its list change colour with the selected day.
const QColor kToday_colour(192, 255, 192);
const QColor kOther_day_colour(192, 255, 255);
const QColor kDue_colour(255, 255, 192);
const QColor kHighlight_text(192, 64, 0);

// Layout sizes are in twips, 15 to a pixel, and are rounded to the nearest pixel: 1900 twips give
// 126.67, so 127 pixels.
int Px(double twips) {
    return static_cast<int>(std::lround(twips / 15));
}

// Position and size are rounded apart from each other, so a right edge can fall a pixel off the
// rounded edge: x 20 and width 20 give 1 + 1 = 2, though 40 twips alone would give 3.
QRect To_pixels(const QRectF& r) {
    return QRect(Px(r.x()), Px(r.y()), Px(r.width()), Px(r.height()));
}

// Views and edit boxes paint their background from Base, labels from Window, so both are set. A
// label paints no background of its own unless autoFillBackground is on.
void Set_back_colour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Both flags are written at each call, so passing false takes off an earlier highlight, which is
// how Highlight_strip_day resets its cells.
void Set_text_style(QLabel* label, const QColor& colour, bool bold, bool italic) {
    QFont f = label->font();
    f.setBold(bold);
    f.setItalic(italic);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// The keypad flag is not among those tested, so Delete or Insert on the numeric keypad still
// counts as a plain key.
bool No_modifier(Qt::KeyboardModifiers m) {
    return !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// The menu entry stores "-1" for on and "0" for off. An empty parameter, as before the first
// choice, counts as off, and a number other than zero as on.
bool Hide_expired_today_setting() {
    const QString hide = Get_gen_param("hide_expired_today");
    return !hide.isEmpty() && Lenient_number(hide) != 0;
}

// What the lists read first at now, the list last used last; the month view's list for its day, the others for
// now's.
Calendar_first_lists First_lists_for(const QDateTime& now, const QString& filter, bool hide,
                                     const QString& last_list_kind, const QDate& month_day) {
    Calendar_first_lists first;
    first.now = now;
    first.filter = filter;
    first.hide = hide;
    first.kinds = Refresh_order(last_list_kind);
    // The arrays run in parallel: days[i], and later starts[i], belong to kinds[i], so the order
    // of kinds must not change once they are filled.
    for (size_t i = 0; i < first.kinds.size(); ++i)
        first.days[i] = first.kinds[i] == List_kind::calendar ? month_day : now.date();
    return first;
}

// The time of reading is left out on purpose of the test: lists read a moment ago are still good.
// If midnight passed in between, the days differ and the lists are refused.
bool Same_lists(const Calendar_first_lists& a, const Calendar_first_lists& b) {
    return a.filter == b.filter && a.hide == b.hide && a.kinds == b.kinds && a.days == b.days;
}

// Database work only: on the thread that holds the connection.
void Read_first_lists(Calendar_first_lists& first) {
    // One time serves all the lists, so that none is read against a later moment than another.
    const QDateTime wall = Wall_clock(first.now);
    for (size_t i = 0; i < first.kinds.size(); ++i)
        first.starts[i] = Read_list_start(first.kinds[i], first.days[i], wall, first.hide, first.filter);
}

}  // namespace

// Returns a window that is built but not loaded, which the caller then owns. When the first rows
// could be read, they wait in first_lists_ until Form_Load reaches Refresh_lists.
f_calendar* f_calendar::Open(const Calendar_request& request) {
    // An item to show decides the first day by a read of the window's own; work behind the windows would be waited for
    // first.
    if (request.item_to_select != 0 || Background_work_running()) return new f_calendar(request);
    // As Form_Load finds them in a new window.
    Calendar_first_lists first =
        First_lists_for(Now(), Calendar_filter(QString(), QString()), Hide_expired_today_setting(), QString(), Today());
    std::unique_ptr<f_calendar> window;
    try {
        // The reading touches only first and the building only window and request, so neither
        // depends on how far the other has come.
        Run_long_work(
            QStringLiteral("Opening the calendar"), [&first](Work_progress&) { Read_first_lists(first); },
            [&window, &request] { window = std::make_unique<f_calendar>(request); });
    } catch (const std::exception&) {
        // Read again as the window loads, which tells what failed.
        if (!window) throw;
        // The window was built but the reading failed: it goes out without first_lists_, and
        // Refresh_lists reads for itself. Had the window not been built there would be nothing to
        // return, so the exception goes on to the caller.
        return window.release();
    }
    // Handed over only after Run_long_work has returned, when first is complete.
    window->first_lists_ = std::move(first);
    return window.release();
}

// Builds the controls and the menu only. The request is kept because the item it names is looked
// up in Form_Load, which also chooses the first day.
f_calendar::f_calendar(const Calendar_request& request) : request_(request) {
    setObjectName(window_name());
    Build_controls();
    Build_popup();
    strip_reading_ = std::make_unique<Strip_reading>(
        this, [this](std::optional<Strip_days> days, bool let_go) { Strip_days_read(std::move(days), let_go); });
    // The rows of its lists go back to the system once the window is gone.
    connect(this, &QObject::destroyed, [] { QTimer::singleShot(0, &Release_free_memory); });
}

f_calendar::~f_calendar() = default;

// The object names given here are used at run time: Apply_geometry finds each control by the name
// of its rectangle, so a control renamed here alone would no longer be placed.
void f_calendar::Build_controls() {
    const auto frame = [](const char* name, QWidget* parent) {
        auto* f = new QFrame(parent);
        f->setObjectName(name);
        return f;
    };
    fra_exp_and_today = frame("fra_exp_and_today", this);
    fra_calendar = frame("fra_calendar", this);
    fra_edit = frame("fra_edit", this);
    fra_histo = frame("fra_histo", fra_calendar);
    for (QFrame* f : {fra_exp_and_today, fra_calendar, fra_edit}) f->setFrameShape(QFrame::StyledPanel);

    const auto label = [](const char* name, const QString& text, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        return l;
    };
    // The model and the delegate are children of the view and go with it. Single selection is what
    // lets Current_row take the first selected row as the only one, and uniform sizes spare the
    // view from measuring each row of a long list.
    const auto list = [](const char* name, QWidget* parent) {
        auto* l = new QListView(parent);
        l->setObjectName(name);
        l->setModel(new Day_list_model(l));
        l->setItemDelegate(new Day_list_delegate(l));
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setUniformItemSizes(true);
        l->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return l;
    };
    const auto box = [](const char* name, QWidget* parent) {
        auto* b = new QLineEdit(parent);
        b->setObjectName(name);
        return b;
    };
    // With the Tab policy a click on a button does not take the keyboard focus, which stays in the
    // field or list the user was in.
    const auto button = [](const char* name, const QString& text, QWidget* parent) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };

    Lab_exp = label("Lab_exp", "Expired / Reminded (R)", fra_exp_and_today);
    Lab_today = label("Lab_today", "Today", fra_exp_and_today);
    list_expired = list("list_expired", fra_exp_and_today);
    list_today = list("list_today", fra_exp_and_today);

    monthview = new QCalendarWidget(fra_calendar);
    monthview->setObjectName("monthview");
    monthview->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    monthview->setGridVisible(false);
    // The month view's month and year buttons take the highlighted text colour as they paint: a change at the first
    // paint has the window painted a second time. They are given it before.
    for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"}) {
        // These are the names Qt gives the buttons inside its month view. Where no button has the
        // name, the colour is simply left alone.
        if (auto* b = monthview->findChild<QToolButton*>(QLatin1String(name))) {
            QPalette p = b->palette();
            p.setColor(QPalette::ButtonText, p.color(QPalette::HighlightedText));
            b->setPalette(p);
        }
    }
    List_calendar = list("List_calendar", fra_calendar);

    Lab_day_expired = label("Lab_day_expired", "<", fra_histo);
    Lab_histo_expired = label("Lab_histo_expired", QString(), fra_histo);
    lab_day_more = label("lab_day_more", ">", fra_histo);
    lab_histo_more = label("lab_histo_more", QString(), fra_histo);
    // Strip cells are numbered from 1, and cell 1 is today. Slot 0 of the two arrays is not filled
    // here, so loops over the strip must start at 1.
    for (int i = 1; i <= kStrip_days; ++i) {
        Lab_day[i] = new QLabel(fra_histo);
        Lab_day[i]->setObjectName(Day_cell_name(i));
        Lab_histo[i] = new QLabel(fra_histo);
        Lab_histo[i]->setObjectName(Histo_cell_name(i));
    }
    for (QLabel* l : {Lab_day_expired, Lab_histo_expired, lab_day_more, lab_histo_more}) {
        l->setAlignment(Qt::AlignCenter);
    }
    for (int i = 1; i <= kStrip_days; ++i) {
        Lab_day[i]->setAlignment(Qt::AlignCenter);
        Lab_histo[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        Lab_day[i]->setFrameShape(QFrame::Box);
    }

    lab_title = label("lab_title", "title", fra_edit);
    t_item_title = box("t_item_title", fra_edit);
    lab_content = label("lab_content", "content", fra_edit);
    t_item_content = new QPlainTextEdit(fra_edit);
    t_item_content->setObjectName("t_item_content");
    Tab_moves_focus(t_item_content);
    lab_date_exp = label("lab_date_exp", "expiration date", fra_edit);
    t_date_exp = new Date_picker(fra_edit);
    t_date_exp->setObjectName("t_date_exp");
    lab_date_rem = label("lab_date_rem", "reminder date", fra_edit);
    t_date_rem = new Date_picker(fra_edit);
    t_date_rem->setObjectName("t_date_rem");
    lab_mark = label("lab_mark", "mark", fra_edit);
    t_mark = box("t_mark", fra_edit);
    look_mark = button("look_mark", "...", fra_edit);
    lab_cat = label("lab_cat", "category", fra_edit);
    t_cat = box("t_cat", fra_edit);
    look_cat = button("look_cat", "...", fra_edit);
    lab_mark_filter = label("lab_mark_filter", "mark filter", fra_edit);
    t_mark_filter = box("t_mark_filter", fra_edit);
    look_mark_filter = button("look_mark_filter", "...", fra_edit);
    lab_cat_filter = label("lab_cat_filter", "category filter", fra_edit);
    t_cat_filter = box("t_cat_filter", fra_edit);
    look_cat_filter = button("look_cat_filter", "...", fra_edit);
    // A child of the window and not of the panel, so that the panel's edges do not clip it when it
    // is shown.
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->hide();
    b_add = button("b_add", "New (Ins)", fra_edit);
    b_edit = button("b_edit", "Edit (F2)", fra_edit);
    b_save = button("b_save", "Save (F12)", fra_edit);
    b_delete = button("b_delete", "Delete (Del)", fra_edit);
    b_done = button("b_done", "Set done (F8)", fra_edit);
    b_zoom = button("b_zoom", "Zoom (F10)", fra_edit);
    b_find = button("b_find", "Find (F3)", fra_edit);
    b_cancel = button("b_cancel", "Cancel (Esc)", fra_edit);
    // Whether this button is enabled also serves as the mark of unsaved changes: closeEvent asks
    // about saving, and Enter in the title saves, only while it is on.
    b_save->setEnabled(false);

    pic_adjust = label("pic_adjust", QStringLiteral("\u25e2"), this);
    lab_drag = label("lab_drag", QString(), this);
    lab_drag->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Starting a single-shot timer again before it fires pushes it back, so several starts in
    // quick succession end in one count of the strip.
    Timer1->setSingleShot(true);

    connect(monthview, &QCalendarWidget::selectionChanged, this,
            [this] { Run_command([](f_calendar& c) { c.Month_selection_changed(); }); });
    connect(monthview, &QCalendarWidget::clicked, this,
            [this](QDate d) { Run_command([d](f_calendar& c) { c.Month_date_clicked(d); }); });
    connect(monthview, &QCalendarWidget::currentPageChanged, this, [this] { Month_page_changed(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Run_command([](f_calendar& c) { c.Build_histogram(); }); });
    connect(b_save, &QPushButton::clicked, this, [this] { b_save_Click(); });
    // One handler serves the four lookup buttons, and the word passed on tells Build_lookup_list
    // which of them was pressed.
    const std::pair<QPushButton*, const char*> lookups[] = {{look_mark, "mark_edit"},
                                                            {look_cat, "cat_edit"},
                                                            {look_mark_filter, "mark_filter"},
                                                            {look_cat_filter, "cat_filter"}};
    for (const auto& [button, what] : lookups) {
        const QString w = what;
        connect(button, &QPushButton::clicked, this,
                [this, w] { Run_command([w](f_calendar& c) { c.Build_lookup_list(w); }); });
    }
    connect(List1, &QListWidget::itemClicked, this, [this] { Run_command([](f_calendar& c) { c.List1_Click(); }); });
    connect(b_add, &QPushButton::clicked, this, [this] { Run_command([](f_calendar& c) { c.New_item(); }); });
    connect(b_edit, &QPushButton::clicked, this, [this] { Run_command([](f_calendar& c) { c.b_edit_Click(); }); });
    connect(b_delete, &QPushButton::clicked, this, [this] { Run_command([](f_calendar& c) { c.Delete_item(); }); });
    connect(b_cancel, &QPushButton::clicked, this, [this] { Run_command([](f_calendar& c) { c.Cancel_edit(); }); });
    // Makes a handler bound to one field. Text boxes also send textChanged when code sets their
    // text, so Field_changed runs when the panel is filled by the program and not just when the
    // user types.
    const auto changed = [this](QWidget* field) {
        return [this, field] { Run_command([field](f_calendar& c) { c.Field_changed(field); }); };
    };
    connect(t_item_title, &QLineEdit::textChanged, this, changed(t_item_title));
    connect(t_item_content, &QPlainTextEdit::textChanged, this, changed(t_item_content));
    connect(t_mark, &QLineEdit::textChanged, this, changed(t_mark));
    connect(t_cat, &QLineEdit::textChanged, this, changed(t_cat));
    connect(t_date_exp, &Date_picker::changed, this, changed(t_date_exp));
    connect(t_date_rem, &Date_picker::changed, this, changed(t_date_rem));
    connect(t_item_title, &QLineEdit::returnPressed, this, [this] {
        if (b_save->isEnabled()) b_save_Click();
    });
    for (QLineEdit* filter : {t_mark_filter, t_cat_filter}) {
        connect(filter, &QLineEdit::textChanged, this, [this] {
            // Each typed character refills the lists. During loading this is skipped, since
            // Form_Load refreshes them itself once the layout is done.
            if (!form_loading) Run_command([](f_calendar& c) { c.Refresh_lists(); });
        });
    }
    for (List_kind kind : {List_kind::calendar, List_kind::today, List_kind::expired}) {
        QListView* l = List_of(kind);
        const QString name = List_kind_name(kind);
        // Connected only after the list has its model, because setModel gives the view a new
        // selection model and a connection to the former one would be lost. It fires for rows
        // selected by Select_row as well as by the user.
        connect(l->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, name] {
            if (List1->isVisibleTo(this)) List1->hide();
            Run_command([name](f_calendar& c) { c.Select_list_item(name); });
        });
        connect(l, &QListView::doubleClicked, this,
                [this, kind] { Run_command([kind](f_calendar& c) { c.List_double_clicked(kind); }); });
    }
    connect(b_done, &QPushButton::clicked, this, [this] { b_done_Click(); });
    connect(b_zoom, &QPushButton::clicked, this, [this] { Run_command(Installed_calendar_commands().zoom_item); });
    connect(b_find, &QPushButton::clicked, this, [this] { Run_command(Installed_calendar_commands().find_item); });

    // Mouse and drop events of a list are delivered to its viewport, not to the view, so the
    // viewport must accept drops and Drag_event compares with the viewport.
    for (List_kind kind : {List_kind::calendar, List_kind::today, List_kind::expired})
        List_of(kind)->viewport()->setAcceptDrops(true);
    for (int i = 1; i <= kStrip_days; ++i) Lab_day[i]->setAcceptDrops(true);
    // Drops on these controls are not handled in Drag_event itself, which passes them to
    // Dragover_event.
    for (QWidget* w : std::initializer_list<QWidget*>{monthview, fra_histo, t_date_exp, t_date_rem})
        w->setAcceptDrops(true);
    setTabOrder(t_item_title, t_item_content);
    // Key preview: the window sees every key before the control with the focus.
    installEventFilter(this);
    // This stays last: the search takes in the controls that exist now, including the inner ones
    // Qt makes, such as viewports and the month grid. A control added to the window later needs
    // the filter installed on it separately.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

// Builds the menu from the installed commands, then adds two standard entries if the commands did
// not bring entries with those names.
void f_calendar::Build_popup() {
    m_popup = new QMenu(this);
    m_popup->setObjectName("m_popup");
    const Calendar_commands& commands = Installed_calendar_commands();
    QHash<QString, QMenu*> submenus;
    for (const Calendar_submenu& s : commands.submenus) {
        // A submenu can hang only under a parent listed before it. If the parent's name has not
        // been met yet, the submenu lands in the top menu.
        QMenu* parent = s.parent.isEmpty() ? m_popup : submenus.value(s.parent, m_popup);
        QMenu* sub = parent->addMenu(s.caption);
        sub->setObjectName(s.name);
        submenus.insert(s.name, sub);
    }
    for (const Calendar_popup_entry& e : commands.popup) {
        QMenu* menu = e.submenu.isEmpty() ? m_popup : submenus.value(e.submenu, m_popup);
        // The name "-" makes a separator, which gets no object name and no handler.
        if (e.name == "-") {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(e.caption);
        a->setObjectName(e.name);
        a->setCheckable(e.checkable);
        if (e.run) {
            // The function is copied into the handler, so the action does not depend on the entry
            // in the command list staying in place.
            const auto run = e.run;
            connect(a, &QAction::triggered, this, [this, run] { Run_command(run); });
        }
    }
    // Looked up once the installed entries are in: an entry of this name from the commands keeps
    // its own handler, and the one below is made only when there is none.
    m_hide_expired_today = popup_action("m_hide_expired_today");
    if (!m_hide_expired_today) {
        m_hide_expired_today = m_popup->addAction("Hide items expired today");
        m_hide_expired_today->setObjectName("m_hide_expired_today");
        m_hide_expired_today->setCheckable(true);
        // The triggered signal follows a choice in the menu but not setChecked, so when Form_Load
        // restores the tick it neither writes the setting back nor refreshes the lists.
        connect(m_hide_expired_today, &QAction::triggered, this, [this](bool on) {
            Set_gen_param("hide_expired_today", on ? "-1" : "0");
            Set_expired_caption();
            Run_command([](f_calendar& c) { c.Refresh_lists(); });
        });
    }
    m_calendar_start_day = popup_action("m_calendar_start_day");
    if (!m_calendar_start_day) {
        m_calendar_start_day = m_popup->addAction("Change calendar starting day");
        m_calendar_start_day->setObjectName("m_calendar_start_day");
        connect(m_calendar_start_day, &QAction::triggered, this, [] { Set_calendar_start_day(); });
    }
}

// The search goes down into submenus, since each action belongs to the menu it was added to. The
// result is null when no entry has the name, so callers must test it.
QAction* f_calendar::popup_action(const QString& name) const {
    return m_popup ? m_popup->findChild<QAction*>(name) : nullptr;
}

// Gives each entry that has an update function the chance to adjust its action just before the
// menu opens. The popup call returns at once; what the user picks arrives later through the
// triggered signals.
void f_calendar::Show_popup(const QPoint& global_pos) {
    const Calendar_commands& commands = Installed_calendar_commands();
    for (const Calendar_popup_entry& e : commands.popup) {
        if (!e.update) continue;
        if (QAction* a = popup_action(e.name)) e.update(*this, *a);
    }
    m_popup->popup(global_pos);
}

void f_calendar::Set_start_day_caption(const QString& caption) {
    if (m_calendar_start_day) m_calendar_start_day->setText(caption);
}

// While the window is open the tick itself is the setting the lists are read with; the stored
// parameter is copied into it as the window loads.
bool f_calendar::hide_expired_today() const {
    return m_hide_expired_today && m_hide_expired_today->isChecked();
}

void f_calendar::set_hide_expired_today(bool hide) {
    if (m_hide_expired_today) m_hide_expired_today->setChecked(hide);
}

// The common way into commands from signals and events: an exception is shown as a message and
// does not travel into Qt's event handling. An empty function, such as a command nobody installed,
// does nothing.
void f_calendar::Run_command(const std::function<void(f_calendar&)>& command) {
    if (!command) return;
    try {
        command(*this);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

// Prepares the window in an order that matters: fonts before the layout, which measures the
// controls; position before the layout, which starts from the window's size; and the month day
// before the lists, which read it. Errors are shown as messages, and the result is true in the
// end.
bool f_calendar::Form_Load(QString*) {
    Write_trace("calendar form_load start");
    // Scales with the font, from 242 at size 10; size 12 gives 290.4, rounded to 290.
    list_row_height = static_cast<int>(std::nearbyint(GLB_font_size * 242.0 / 10));
    // On screen class 1 mark and category are left out, both of the list rows and of the layout,
    // which are each given this flag.
    mark_cat_shown = GLB_screen_class != 1;
    shown_item_nr = 0;
    form_loading = true;
    monthview_press_time = 0;
    if (f_ghost* ghost = Ghost()) ghost->m_tile->setEnabled(true);

    set_hide_expired_today(Hide_expired_today_setting());
    Set_expired_caption();

    const QString start_day_caption = Load_calendar_start_day();
    monthview->setFirstDayOfWeek(Qt_start_day(GLB_calendar_start_day));

    setWindowTitle("Calendar");
    if (const Icon_source* icons = Current_icon_source()) setWindowIcon(icons->picture(64));

    Set_back_colour(list_today, kToday_colour);
    Set_back_colour(list_expired, kDue_colour);
    Set_back_colour(lab_day_more, kOther_day_colour);

    for (QWidget* w : std::initializer_list<QWidget*>{List_calendar, list_today, list_expired, t_item_title,
                                                      t_item_content, t_date_exp, t_date_rem}) {
        QFont f = w->font();
        // A size of zero or less is not a valid font size, so 10 is used in its place.
        f.setPointSizeF(GLB_font_size > 0 ? GLB_font_size : 10);
        w->setFont(f);
    }

    const bool twelve_hour = Times_are_12_hour();
    const QString format = Short_date_format() + (twelve_hour ? " hh:mm AP" : " HH:mm");
    // Widths in twips. A 12-hour clock needs room for AM or PM, and a font above 10 adds 300: a
    // 12-hour clock at size 12 gives 2530, about 169 pixels. set_layout takes the picker's own
    // size hint instead where that is larger.
    double picker_width = twelve_hour ? 2230 : 1900;
    if (GLB_font_size > 10) picker_width += 300;
    picker_width_ = picker_width;
    for (Date_picker* p : {t_date_exp, t_date_rem}) {
        p->set_display_format(format);
        p->set_value(Now());
    }

    // The day shown first: the reminder's day of the item handed over, else today.
    QDate first_day = Today();
    // Set along with the first day, and only when the item has a valid reminder date. An item
    // without one, or a query that fails, leaves 0 here and the window opens on today.
    edit_item_nr = 0;
    if (request_.item_to_select != 0) {
        try {
            const qint64 n =
                Brs("Select * from repos where item_nr=? and date_remind is not null", {request_.item_to_select});
            if (n > 0) {
                // Brs leaves its rows in calendar_rs, standing at the first one, which is where
                // this field is read from.
                const QDateTime remind = Date_of(calendar_rs->Field("date_remind"));
                if (remind.isValid()) {
                    edit_item_nr = request_.item_to_select;
                    first_day = remind.date();
                }
            }
        } catch (const std::exception& e) {
            Show_error(e);
        }
    }
    Set_month_value(first_day);
    Set_month_colour();
    selected_day = Wall_clock(Month_day());

    if (QMdiSubWindow* frame = Frame_of(this); frame && !frame_watched_) {
        // The frame exists only once the window sits in the main window's area, so it cannot be
        // watched from the constructor. The flag keeps this to one time for the window.
        frame_watched_ = true;
        frame->installEventFilter(this);
        // The calendar is never maximised.
        frame->setWindowFlags(frame->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    }
    Load_form_position();
    set_layout();
    // On this screen class the window keeps to the top left corner at the layout's smallest size,
    // so the grip has no use.
    if (GLB_screen_class == 1) {
        Move_form(this, 0, 0);
        pic_adjust->hide();
    }
    Adapt_mdiform_to_child(this);
    Write_trace("calendar form_load after me.show");

    // A failed read must not leave this method early: form_loading would stay set, and then a
    // resize would make no new layout and the filter boxes would not refresh the lists.
    try {
        Refresh_lists();
    } catch (const std::exception& e) {
        Show_error(e);
    }
    lab_day_more->setToolTip("show next day occupied");
    Lab_day_expired->setToolTip("show previous day occupied");
    Set_start_day_caption(start_day_caption);
    // Cleared before the next call, because Highlight_strip_day returns at once while the window
    // loads; the highlight asked for earlier by Set_month_colour was skipped for that reason.
    form_loading = false;
    Highlight_strip_day();
    Run_command(Installed_calendar_commands().loaded);
    Write_trace("calendar form_load end");
    return true;
}

// Sets the focus at the first show only. Later shows, as after the window was hidden, leave the
// focus where the user had it.
void f_calendar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_once_) return;
    shown_once_ = true;
    Set_initial_focus();
}

// Reads the stored place and size, in twips, and falls back to a centred place and the main
// window's size for each value that is missing. Without a main window the screen's size is used.
void f_calendar::Load_form_position() {
    MDIForm1* main = Mdiform();
    const double main_h = main ? Form_height(main) : Screen_height_twips(this);
    const double main_w = main ? Form_width(main) : Screen_width_twips(this);
    // A value that is blank or not a number counts as missing, so the caller's default applies.
    const auto stored = [](const QString& key, bool& present) {
        const QString v = Get_gen_param(key);
        present = !v.trimmed().isEmpty();
        bool ok = false;
        const double n = v.trimmed().toDouble(&ok);
        if (!ok) present = false;
        return n;
    };
    bool present = false;
    const QString name = window_name();
    double v = stored(name + "_top", present);
    // A stored place of 45000 twips (3000 pixels) or more becomes 0. The default centres the
    // window with the height it has now, before the stored height is applied: a main height of
    // 12000 and a window of 9000 give 1250.
    const double top = present ? (v >= 45000 ? 0 : v) : (main_h - 500 - Form_height(this)) / 2;
    Move_form(this, Form_left(this), top);
    v = stored(name + "_left", present);
    const double left = present ? (v >= 45000 ? 0 : v) : (main_w - Form_width(this)) / 2;
    Move_form(this, left, Form_top(this));
    v = stored(name + "_height", present);
    // A stored height too large for the main window is replaced by the limit: with a main height
    // of 12000, a stored 13000 becomes 11500. The width below follows the same rule with the full
    // main width as its limit.
    const double height = present && v <= main_h - 500 ? v : main_h - 500;
    Resize_form(this, Form_width(this), height);
    v = stored(name + "_width", present);
    const double width = present && v <= main_w ? v : main_w;
    Resize_form(this, width, Form_height(this));
    // Comes last because the place was set before the size, and the two together may reach over
    // the edge.
    Fit_window_in_mdiform(this);
}

// Writes the four values under the same keys Load_form_position reads, rounded to whole twips.
void f_calendar::Salva_posizione_non_tagmap_window() {
    const QString name = window_name();
    Set_gen_param(name + "_top", QString::number(std::lround(Form_top(this))));
    Set_gen_param(name + "_left", QString::number(std::lround(Form_left(this))));
    Set_gen_param(name + "_width", QString::number(std::lround(Form_width(this))));
    Set_gen_param(name + "_height", QString::number(std::lround(Form_height(this))));
}

// Measures the controls, has Calendar_layout compute the rectangles, places the controls and gives
// the window the size the layout returned. It resizes the window itself, so in_set_layout keeps
// On_resize from starting another layout in the middle.
void f_calendar::set_layout() {
    // The layout is made for the reference frame: it is given the size less what this frame adds, and returns its
    // size with it, so that the window keeps its size from one layout (and one opening) to the next.
    const QSizeF extra = Frame_extra_twips(this);
    Calendar_layout_input in;
    in.screen_class = GLB_screen_class;
    in.width = Form_width(this) - extra.width();
    in.height = Form_height(this) - extra.height();
    in.extra_width = extra.width();
    in.extra_height = extra.height();
    in.mark_cat_shown = mark_cat_shown;
    in.needs = Control_needs();
    // Size hints are in pixels, hence the factor of 15. The wider of the computed width and the
    // two pickers' hints is used, so that neither picker's text is cut.
    in.picker_width =
        std::max(picker_width_, 15.0 * std::max(t_date_exp->sizeHint().width(), t_date_rem->sizeHint().width()));
    geometry_ = Calendar_layout(in);
    {
        // The earlier value is kept and put back, not simply set to false: On_resize calls this
        // method with the flag already on and needs it on until it has finished.
        const bool was = in_set_layout;
        in_set_layout = true;
        // The class size first, so that the frames are placed in a window of that size.
        const double min_w = geometry_.min_width, min_h = geometry_.min_height;
        // Screen class 1 takes exactly the smallest size. Elsewhere only the side that is too
        // short grows: with a minimum width of 10000, a width of 9000 is raised while a sufficient
        // height stays.
        if (in.screen_class == 1) {
            Resize_form(this, min_w + extra.width(), min_h + extra.height());
        } else if (in.width < min_w || in.height < min_h) {
            Resize_form(this, std::max(in.width, min_w) + extra.width(), std::max(in.height, min_h) + extra.height());
        }
        in_set_layout = was;
    }
    Apply_geometry();
    const QDate today = Today();
    // Cell i shows the day of the month of today plus i - 1, so on the 30th of a 31-day month the
    // cells read 30, 31, 1, 2 and so on.
    for (int i = 1; i <= kStrip_days; ++i) Lab_day[i]->setText(QString::number(today.addDays(i - 1).day()));
    const bool was = in_set_layout;
    in_set_layout = true;
    Resize_form(this, geometry_.width, geometry_.height);
    in_set_layout = was;
    // Taken after the last resize, so that the resize event which reports this very size is
    // recognised in On_resize and makes no new layout.
    laid_out_for_ = Layout_size();
    // While the window loads, the refresh of its lists that follows the layout counts the strip. A new size changes
    // only how its texts fit, unless the day moved on since it was counted.
    if (form_loading) return;
    if (strip_day == today) {
        Fit_strip_texts();
    } else {
        Build_histogram();
    }
}

// Asks the live controls how much room they need, in twips: a label 20 pixels high counts as 300.
// The answers depend on the fonts, so these must be set before it is called.
Calendar_control_needs f_calendar::Control_needs() const {
    const auto twips = [](int px) { return 15.0 * px; };
    const auto widest = [](std::initializer_list<const QWidget*> widgets) {
        int w = 0;
        for (const QWidget* x : widgets) w = std::max(w, x->sizeHint().width());
        return w;
    };
    const auto tallest = [](std::initializer_list<const QWidget*> widgets) {
        int h = 0;
        for (const QWidget* x : widgets) h = std::max(h, x->minimumSizeHint().height());
        return h;
    };
    Calendar_control_needs n;
    // The tallest control of a group sets one height for the group. The first strip count stands
    // for all its neighbours, which are made alike.
    n.label_height = twips(tallest(
        {lab_title, lab_content, lab_date_exp, lab_date_rem, lab_mark, lab_cat, Lab_exp, Lab_today, Lab_histo[1]}));
    n.box_height = twips(tallest({t_item_title, t_mark, t_cat, t_mark_filter, t_cat_filter, t_date_exp, t_date_rem}));
    const QSize month = monthview->minimumSizeHint();
    n.month_width = twips(month.width());
    n.month_height = twips(month.height());
    n.title_label_width = twips(widest({lab_title}));
    n.content_label_width = twips(widest({lab_content}));
    n.mark_label_width = twips(widest({lab_mark, lab_mark_filter}));
    // The text and the box's frame and margins.
    n.mark_box_width = twips(t_mark_filter->fontMetrics().horizontalAdvance(QStringLiteral("NOT urgent")) +
                             t_mark_filter->minimumSizeHint().width());
    n.cat_label_width = twips(widest({lab_cat, lab_cat_filter}));
    n.button_width = twips(widest({b_add, b_edit, b_save, b_delete, b_done, b_zoom, b_find, b_cancel}));
    // The buttons are all made by the same helper, so one is enough for the height; their widths
    // differ with the captions.
    n.button_height = twips(tallest({b_add}));
    return n;
}

// The frame's share is part of the answer, so a frame that changes its borders while the outer
// size stays the same still leads to a new layout.
std::array<double, 4> f_calendar::Layout_size() const {
    const QSizeF extra = Frame_extra_twips(this);
    return {Form_width(this), Form_height(this), extra.width(), extra.height()};
}

// Moves each control to its rectangle. The window's own rectangle is passed over, as set_layout
// sizes the window, and a name without a control is ignored.
void f_calendar::Apply_geometry() {
    for (const auto& [name, rect] : geometry_.rects) {
        if (name == objectName()) continue;
        // Looked up once: a search of the window's children by name for each control at every layout adds up.
        QPointer<QWidget>& found = controls_by_name_[name];
        // The pointer turns null by itself if its control is destroyed, and then the search is
        // made again.
        if (!found) found = findChild<QWidget*>(name);
        QWidget* w = found.data();
        if (!w) continue;
        w->setGeometry(To_pixels(rect));
        // The layout decides visibility only for the mark and category controls, filters included,
        // and for the strip after the loop. Others, such as the lookup list, are shown and hidden
        // elsewhere, and a layout must not bring them up.
        if (name.startsWith("look_") || name.startsWith("lab_mark") || name.startsWith("lab_cat") ||
            name.startsWith("t_mark") || name.startsWith("t_cat")) {
            w->setVisible(!geometry_.hidden.contains(name));
        }
    }
    fra_histo->setVisible(!geometry_.hidden.contains("fra_histo"));
}

void f_calendar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    On_resize();
}

// Answers a new window size with a new layout when one is needed, and puts the grip back in its
// corner. Resizes made by set_layout itself, and the minimised state, are passed over.
void f_calendar::On_resize() {
    if (in_set_layout || isMinimized()) return;
    QMdiSubWindow* frame = Frame_of(this);
    if (frame && frame->isMinimized()) return;
    // Set before showNormal, which resizes the window and would otherwise come back into this
    // method.
    in_set_layout = true;
    if (frame && frame->isMaximized()) frame->showNormal();
    // A resize to the size of the last layout (the one the first show delivers) needs none again, unless the day moved
    // on since the strip was counted.
    if (!form_loading && (Layout_size() != laid_out_for_ || strip_day != Today())) set_layout();
    in_set_layout = false;
    const QSize grip = pic_adjust->sizeHint();
    // The grip keeps 2 pixels from both edges: in a window of 800 by 600, a grip of 12 by 16 goes
    // to 786, 582.
    pic_adjust->setGeometry(width() - grip.width() - 2, height() - grip.height() - 2, grip.width(), grip.height());
}

// Asks about unsaved changes, stores the window's place and lets go of what the window holds. The
// close is accepted whatever the answer was.
void f_calendar::closeEvent(QCloseEvent* event) {
    if (b_save->isEnabled()) {
        const int answer = Msg_box("Do you want to save record \"" + t_item_title->text() + "\"?",
                                   Mb::yes_no | Mb::question, "Saving changes");
        if (answer == Mb::yes) {
            b_save_Click();
            // Gives events queued by the save a chance to run while the window still has its
            // record set.
            QCoreApplication::processEvents();
        }
    }
    Salva_posizione_non_tagmap_window();
    // The printable calendar prints this calendar's items: it goes with it.
    Unload_single_window(Single_kind::print_calendar);
    // The tile that Form_Load enabled is shared with the maps, so it is switched off only when no
    // map is open either.
    if (Count_open_maps() == 0) {
        if (f_ghost* ghost = Ghost()) ghost->m_tile->setEnabled(false);
    }
    calendar_rs.reset();
    // The strip's result would otherwise come back through Strip_days_read to a window that has
    // closed.
    strip_reading_->Cancel();
    event->accept();
}

// Returning true keeps the event from its control. Drag_event is asked before Mouse_press because
// it must note where a press began, and Mouse_press may consume that press. Events of the frame
// are only observed and go on to it.
bool f_calendar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Frame_of(this)) {
        if (event->type() == QEvent::WindowStateChange) {
            auto* frame = static_cast<QMdiSubWindow*>(watched);
            // Restoring waits for the next turn of the event loop, when the frame has finished its
            // change of state. With the frame as the timer's context, nothing runs if the frame is
            // gone by then.
            if (frame->isMaximized()) QTimer::singleShot(0, frame, [frame] { frame->showNormal(); });
        } else if (event->type() == QEvent::WindowActivate) {
            Activated();
        }
        return false;
    }
    if (Drag_event(watched, event)) return true;
    if (event->type() == QEvent::MouseButtonPress && Mouse_press(watched, static_cast<QMouseEvent*>(event)))
        return true;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        Month_focus_event(watched, static_cast<QFocusEvent*>(event));
    if (event->type() == QEvent::FocusIn) {
        for (List_kind kind : {List_kind::calendar, List_kind::today, List_kind::expired}) {
            if (watched == List_of(kind)) Run_command([kind](f_calendar& c) { c.List_focus_in(kind); });
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Each key once: at the control with the focus, or at the window when no control has it.
        QWidget* focus = QApplication::focusWidget();
        // A key its control ignores is offered to the parents in turn, and they are filtered too.
        // Without this test Handle_key would run again at each parent for one press.
        const bool at_focus = watched == focus || (watched == this && (!focus || !isAncestorOf(focus)));
        if (!at_focus) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((watched == t_item_title || watched == t_item_content) &&
            Insert_date_time_hotkey(static_cast<QWidget*>(watched), key))
            return true;
        return Handle_key(key->key(), key->modifiers());
    }
    return false;
}

// Acts on presses in the month view, the lists, the panel and the strip; true means the control
// does not get the press.
bool f_calendar::Mouse_press(QObject* watched, QMouseEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    // A click in the month view lands on one of its inner controls, so these count as the month
    // view too.
    if (w == monthview || monthview->isAncestorOf(w)) {
        monthview_press_time = Seconds_since_midnight();
        last_focus_control = "monthview";
        List1->hide();
        if (event->button() == Qt::RightButton) {
            Show_popup(event->globalPosition().toPoint());
            // Kept from the month view, so that opening the menu does not also change the selected
            // day.
            return true;
        }
        return false;
    }
    for (List_kind kind : {List_kind::calendar, List_kind::today, List_kind::expired}) {
        QListView* list = List_of(kind);
        if (w != list->viewport()) continue;
        const QModelIndex index = list->indexAt(event->position().toPoint());
        if (!index.isValid()) {
            // A press below the last row selects the first row only if none is selected. The press
            // is then consumed at the end of the branch, so the view cannot clear the selection as
            // it would by default.
            if (Current_row(list) < 0 && List_count(list) > 0) Select_row(list, 0);
        } else {
            // The row is selected for any button, so the menu opened by a right press acts on the
            // row under the pointer.
            Select_row(list, index.row());
        }
        if (event->button() == Qt::RightButton) {
            Show_popup(event->globalPosition().toPoint());
            return true;
        }
        return !index.isValid();
    }
    if (w == fra_edit && event->button() == Qt::RightButton) {
        Show_popup(event->globalPosition().toPoint());
        return true;
    }
    if (event->button() != Qt::LeftButton) return false;
    if (w == Lab_day_expired) {
        Run_command([](f_calendar& c) { c.Show_previous_occupied_day(); });
        return true;
    }
    if (w == lab_day_more) {
        Run_command([](f_calendar& c) { c.Show_next_occupied_day(); });
        return true;
    }
    // The day number and the count under it answer alike.
    for (int i = 1; i <= kStrip_days; ++i) {
        if (w == Lab_day[i] || w == Lab_histo[i]) {
            Run_command([i](f_calendar& c) { c.Strip_click(i); });
            return true;
        }
    }
    return false;
}

// Starts drags from the lists and takes drops on the lists and the strip's days; other targets go
// to Dragover_event. A press is noted but not consumed, so Mouse_press still gets it.
bool f_calendar::Drag_event(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease) drag_armed_ = false;
    for (List_kind kind : {List_kind::calendar, List_kind::today, List_kind::expired}) {
        QListView* list = List_of(kind);
        if (watched != list->viewport()) continue;
        if (type == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(event);
            drag_armed_ = m->button() == Qt::LeftButton;
            drag_start_ = m->position().toPoint();
        } else if (type == QEvent::MouseMove && drag_armed_) {
            auto* m = static_cast<QMouseEvent*>(event);
            // The distance is the horizontal and vertical movement added together: with a start
            // distance of 10, moving 6 across and 5 down is 11 and starts the drag. A shorter
            // movement remains a click.
            if ((m->position().toPoint() - drag_start_).manhattanLength() >= QApplication::startDragDistance()) {
                // Disarmed first, so that further mouse moves do not start a second drag.
                drag_armed_ = false;
                Run_command([kind](f_calendar& c) { c.Start_list_drag(kind); });
                return true;
            }
        } else if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            // An enter event is derived from the move event in Qt, so one cast serves both. The
            // event is consumed whether or not it carries an item, which keeps the view's own drop
            // handling out.
            auto* d = static_cast<QDragMoveEvent*>(event);
            if (Dropped_item_from_mime(d->mimeData())) d->acceptProposedAction();
            return true;
        } else if (type == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(event);
            const QPoint pos = d->position().toPoint();
            bool taken = false;
            const QMimeData* mime = d->mimeData();
            // The answer stays false if the drop throws, because Run_command catches the
            // exception; the drop is then not accepted and the source does not see it as done.
            Run_command([&](f_calendar& c) { taken = c.Drop_on_list(kind, mime, pos); });
            if (taken) d->acceptProposedAction();
            return true;
        }
        return false;
    }
    for (int i = 1; i <= kStrip_days; ++i) {
        // Only the day cells take drops here. The counts below them do not accept drops, so one
        // made there falls to the strip's frame behind.
        if (watched != Lab_day[i]) continue;
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto* d = static_cast<QDragMoveEvent*>(event);
            if (Dropped_item_from_mime(d->mimeData())) d->acceptProposedAction();
            return true;
        }
        if (type == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(event);
            bool taken = false;
            const QMimeData* mime = d->mimeData();
            Run_command([&](f_calendar& c) { taken = c.Drop_on_strip(i, mime); });
            if (taken) d->acceptProposedAction();
            return true;
        }
    }
    return Dragover_event(watched, event);
}

void f_calendar::Day_list_clear(QListView* list) {
    if (Day_list_model* m = Day_list_of(list)) m->clear();
}

// Runs when the frame becomes active: records the window as the active view and, unless an entry
// is pending, gives the focus back to the control last used.
void f_calendar::Activated() {
    // The main window's activation reaches every window inside it: only the one the user works in is activated,
    // and another view in front stays there with the keys.
    if (QMdiSubWindow* frame = Frame_of(this)) {
        QMdiArea* area = frame->mdiArea();
        QMdiSubWindow* current = area ? area->currentSubWindow() : nullptr;
        if (current && current != frame) return;
    }
    // Recorded before the test for a pending entry, so the window counts as active in that case
    // too.
    Record_view_activation(this);
    // Coming back to the window (a message closed, another program left) leaves a pending entry as it is: the focus
    // stays in the panel and no row is selected over it, which would check the entry again.
    if (Panel_pending()) return;
    Restore_focus();
}

// The focus may sit on an inner part of a field, such as the editor within a date picker, so
// ancestors are checked as well. The filter boxes count as fields: Delete typed there must not
// delete the item.
bool f_calendar::Edit_field_has_focus() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    for (QWidget* field : std::initializer_list<QWidget*>{t_item_title, t_item_content, t_date_exp, t_date_rem, t_mark,
                                                          t_cat, t_mark_filter, t_cat_filter}) {
        if (focus == field || field->isAncestorOf(focus)) return true;
    }
    return false;
}

// Returns true when the key is used up. The order decides: the window's own keys come first, then
// the editing keys left to a field, and what remains is offered to the global hot keys.
bool f_calendar::Handle_key(int key, Qt::KeyboardModifiers modifiers) {
    const Calendar_commands& commands = Installed_calendar_commands();
    const bool none = No_modifier(modifiers);
    if (key == Qt::Key_Menu && none) {
        Show_popup(QCursor::pos());
        return true;
    }
    // With an empty title there is nothing to zoom; F10 is then not used up here and goes on to
    // the global hot keys.
    if (key == Qt::Key_F10 && none && !t_item_title->text().isEmpty()) {
        Run_command(commands.zoom_item);
        return true;
    }
    // These keys count only without Shift, Ctrl or Alt, so Shift+F2, for instance, goes on to the
    // global hot keys.
    if (none) {
        switch (key) {
            case Qt::Key_F3:
                Run_command(commands.find_item);
                return true;
            case Qt::Key_F1:
                Show_help_topic(this, 4);
                return true;
            case Qt::Key_F2:
                Run_command([](f_calendar& c) { c.b_edit_Click(); });
                return true;
            case Qt::Key_F9:
                Run_command(commands.set_expired_items_exp_date_today);
                return true;
            case Qt::Key_F12:
                Run_command([](f_calendar& c) { c.b_save_Click(); });
                return true;
            case Qt::Key_F5:
                Run_command(commands.select_today);
                return true;
            case Qt::Key_F8:
                Run_command(commands.set_done);
                return true;
            default:
                break;
        }
    }
    // Left in the day's list leads back to the month view. The key is used up even when the month
    // view is disabled and cannot take the focus.
    if (key == Qt::Key_Left && none && List_calendar->hasFocus()) {
        if (monthview->isEnabled()) monthview->setFocus();
        return true;
    }
    // Escape is the one key here tested without regard to modifiers, so it cancels with Shift or
    // Ctrl held too.
    if (key == Qt::Key_Escape) {
        if (GLB_sound_playing) Stop_sound();
        Run_command([](f_calendar& c) { c.Cancel_edit(); });
        return true;
    }
    // In an edit field Delete and Insert must work on the text, so they reach the item commands
    // only when the focus is elsewhere.
    if (none && key == Qt::Key_Delete && !Edit_field_has_focus()) {
        Run_command([](f_calendar& c) { c.Delete_item(); });
        return true;
    }
    if (none && key == Qt::Key_Insert && !Edit_field_has_focus()) {
        Run_command([](f_calendar& c) { c.New_item(); });
        return true;
    }
    const bool ctrl_alone =
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier;
    // Copy, paste, cut and undo belong to the field being edited and must not reach the global hot
    // keys. With Shift added, as in Ctrl+Shift+Z, the test fails and the key goes on to them.
    if (ctrl_alone && Edit_field_has_focus() &&
        (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X || key == Qt::Key_Z))
        return false;
    const bool taken = Global_hot_keys(modifiers, key);
    return taken;
}

// The button stays disabled while the events queued during the command are handled, so a second
// click made in the meantime meets a disabled button and does not set another item done.
void f_calendar::b_done_Click() {
    b_done->setEnabled(false);
    Run_command(Installed_calendar_commands().set_done);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    b_done->setEnabled(true);
}

QDate f_calendar::Month_day() const {
    return monthview->selectedDate();
}

// Refreshes the window, saving a pending entry first if the check allows it. A call that arrives
// during a refresh only asks for one more round, so several such calls together cost a single
// extra pass.
void f_calendar::Rinfresca() {
    // The save check and the refresh may let events run in which the window is destroyed. The
    // pointer is tested after each of them, before a member is touched again.
    const QPointer<f_calendar> alive(this);
    const Reentry_guard guard(refreshing, this);
    // Here entered means that a refresh was already under way, and that one makes the extra round.
    if (guard.entered()) {
        refresh_again = true;
        return;
    }
    do {
        refresh_again = false;
        // A refusal is remembered only while the entry is still pending. Until then later
        // refreshes do not check it again, which would repeat the same message.
        if (!Panel_pending()) refused_at_refresh = false;
        if (!refused_at_refresh) {
            bool ok = true;
            Check_save(true, ok);
            if (!alive) return;
            refused_at_refresh = !ok && Panel_pending();
        }
        monthview->setFirstDayOfWeek(Qt_start_day(GLB_calendar_start_day));
        // An entry not saved (the answer was No to nothing, the check refused it, or nothing was typed yet) stays
        // in the panel as it is: the lists refill behind it without asking again and without showing another item.
        if (!Panel_pending()) {
            Refresh_lists();
        } else {
            // While this guard lives, Refresh_lists leaves out Restore_focus, which would select a
            // row and put its item over the entry.
            const Reentry_guard keeping(keeping_panel, this);
            Refresh_lists();
        }
        if (!alive) return;
    } while (refresh_again);
}

// Runs a query and returns its number of rows, 0 for blank SQL or an empty result. The rows stay
// in calendar_rs, replacing those of the query before, so a caller must read its fields before the
// next call.
qint64 f_calendar::Brs(const QString& sql, const QVariantList& params) {
    if (sql.trimmed().isEmpty()) return 0;
    calendar_rs = Open_database().OpenRecordset(sql, params);
    if (calendar_rs->Eof()) return 0;
    return calendar_rs->RecordCount();
}

QListView* f_calendar::List_of(List_kind kind) const {
    switch (kind) {
        case List_kind::calendar:
            return List_calendar;
        case List_kind::today:
            return list_today;
        case List_kind::expired:
            break;
    }
    return list_expired;
}

int f_calendar::List_count(const QListView* list) {
    const Day_list_model* m = Day_list_of(list);
    return m ? m->count() : 0;
}

qint64 f_calendar::Row_item_nr(const QListView* list, int row) {
    const Day_list_model* m = Day_list_of(list);
    return m ? m->item_nr(row) : 0;
}

QString f_calendar::Row_text(const QListView* list, int row) {
    const Day_list_model* m = Day_list_of(list);
    return m ? m->row_text(row) : QString();
}

// Goes by the selection and not by the view's current index, which can point at a row while
// nothing is selected. Returns -1 for none.
int f_calendar::Current_row(const QListView* list) {
    if (!list || !list->selectionModel()) return -1;
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// A row out of range clears the selection; Show_list passes -1 for just that. Selecting a row
// fires selectionChanged and so runs Select_list_item.
void f_calendar::Select_row(QListView* list, int row) {
    Day_list_model* m = Day_list_of(list);
    if (!m || !list->selectionModel()) return;
    if (row < 0 || row >= m->count()) {
        list->selectionModel()->clear();
        return;
    }
    // Rows come into the model page by page, so it is brought as far as this row before an index
    // to it is made and scrolled to.
    m->show_to(row);
    const QModelIndex index = m->index(row);
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(index);
}

// The item selected in the list used last, or 0 when last_list_kind names no list.
qint64 f_calendar::Selected_list_item() const {
    const std::optional<List_kind> kind = List_kind_of(last_list_kind);
    const QListView* list = kind ? List_of(*kind) : nullptr;
    return list ? Row_item_nr(list, Current_row(list)) : 0;
}

// Returns the item numbers in list order, each padded with zeros to one fixed length and parted by
// spaces; with a length of 6, item 42 would read 000042. An unknown kind gives an empty string.
QString f_calendar::Get_items_listed(const QString& kind) const {
    const std::optional<List_kind> k = List_kind_of(kind);
    if (!k) return QString();
    const Day_list_model* m = Day_list_of(List_of(*k));
    QStringList numbers;
    for (int i = 0; m && i < m->count(); ++i)
        numbers << QString::number(m->item_nr(i)).rightJustified(kRow_number_length, '0').right(kRow_number_length);
    return numbers.join(' ');
}

void f_calendar::Fill_list(const QDate& day, List_kind kind) {
    const QString filter = Calendar_filter(t_mark_filter->text(), t_cat_filter->text());
    const bool hide = hide_expired_today();
    const QDateTime now = Wall_clock(Now());
    // Emptied before the read, so if the read throws the list stands empty and does not show rows
    // of another day or filter.
    Day_list_of(List_of(kind))->clear();
    // The number of rows first; the rows themselves, only their item numbers, as the list comes to them.
    Show_list(day, kind, now, filter, hide, Read_list_start(kind, day, now, hide, filter, false));
}

// Fills a list from a count and a reader that fetches pages on demand, so a long list opens
// without reading all its rows.
void f_calendar::Show_list(const QDate& day, List_kind kind, const QDateTime& now, const QString& filter, bool hide,
                           List_start start) {
    QListView* list = List_of(kind);
    Day_list_model* model = Day_list_of(list);
    if (kind == List_kind::calendar) Color_day_strip();
    Day_list_model::Context context;
    context.kind = kind;
    context.day = day;
    context.now = now;
    context.mark_cat_shown = mark_cat_shown;
    // A negative count is raised to 0 first, since the conversion to an unsigned type would make
    // it enormous.
    const size_t count = static_cast<size_t>(std::max<qint64>(start.count, 0));
    // A first page read with the count is the list's first page.
    auto read = std::make_shared<List_start>(std::move(start));
    // Each page continues from the key of the last row before it, passed in as after; a null key
    // asks for the beginning. The reader leaves the key of its own last row in last for the next
    // call.
    const auto reader = [kind, day, now, hide, filter, read](const List_key* after, size_t limit, List_key& last) {
        if (!after && limit <= kList_page && !read->first.empty()) {
            last = read->last;
            // The page is handed out once and leaves an empty one behind, so a later read from the
            // beginning goes to the database for fresh rows.
            return std::exchange(read->first, {});
        }
        std::vector<List_record> records;
        records.reserve(limit);
        const List_query q = List_sql(kind, day, now, hide, filter, after, static_cast<int>(limit));
        Open_database().ReadRows(q.sql, q.params, [&](const Row_view& row) {
            records.emplace_back();
            records.back().item_nr = row.Int(0);
            // Only the item number is filled in; the mark tells that the rest of the row is still
            // to be read.
            records.back().pending = true;
            last = List_key_of(row);
        });
        return records;
    };
    model->reset(context, count, reader);
    // The selection is cleared in all three lists, not just the one filled, so no row stays
    // selected beside an item that may have changed.
    for (QListView* l : {list_expired, list_today, List_calendar}) Select_row(l, -1);
}

// Refills the three lists, then the strip, then the focus. A single time is used for all, so one
// refresh cannot straddle midnight.
void f_calendar::Refresh_lists() {
    const QDateTime now = Now();
    if (form_loading) {
        // As the window opens, its lists' counts and first rows are read together; on a large file with thousands
        // of due items that takes long, which the window spends answering (unless work behind the windows runs,
        // which long work would wait for: they are read here then). A new window has read them as it was built.
        Calendar_first_lists first = First_lists_for(now, Calendar_filter(t_mark_filter->text(), t_cat_filter->text()),
                                                     hide_expired_today(), last_list_kind, Month_day());
        // The rows read by Open are used only if they answer the same question: the filter, the
        // hide setting, the order and the days must all match. Otherwise they are read anew.
        if (first_lists_ && Same_lists(*first_lists_, first)) {
            first = std::move(*first_lists_);
        } else if (Background_work_running()) {
            Read_first_lists(first);
        } else {
            Run_long_work(QStringLiteral("Opening the calendar"),
                          [&first](Work_progress&) { Read_first_lists(first); });
        }
        // Dropped whether used or not, so a later load cannot pick up old rows.
        first_lists_.reset();
        // The time at which the rows were read, which can be a little earlier than now, so later
        // pages follow the same limits as the first.
        const QDateTime wall = Wall_clock(first.now);
        for (size_t i = 0; i < first.kinds.size(); ++i)
            Show_list(first.days[i], first.kinds[i], wall, first.filter, first.hide, std::move(first.starts[i]));
    } else {
        for (List_kind kind : Refresh_order(last_list_kind)) {
            const QDate day = kind == List_kind::calendar ? Month_day() : now.date();
            Fill_list(day, kind);
        }
    }
    Build_histogram();
    // Selecting a row puts its item in the panel, so this is skipped while an unsaved entry must
    // stay there.
    if (!keeping_panel) Restore_focus();
}

void f_calendar::Set_expired_caption() {
    Lab_exp->setText(Expired_caption(hide_expired_today()));
}

void f_calendar::Set_month_colour() {
    Colour_month_view();
    Set_back_colour(List_calendar, Month_day() == Today() ? kToday_colour : kOther_day_colour);
    Highlight_strip_day();
}

void f_calendar::Colour_month_view() {
    const QColor c = Month_day() == Today() ? kToday_colour : kOther_day_colour;
    // The days' grid takes the colour as its base: a style sheet would do the same, restyling the whole month view
    // (every control in it polished again) at each opening.
    if (auto* days = monthview->findChild<QAbstractItemView*>()) {
        QPalette p = days->palette();
        // With the colour unchanged the palette is left alone, which spares the grid a repaint.
        if (p.color(QPalette::Base) == c) return;
        p.setColor(QPalette::Base, c);
        days->setPalette(p);
    }
}

// Marks where the selected day lies: on its strip cell, or on the arrow to the left or right when
// it is off the strip.
void f_calendar::Highlight_strip_day() {
    if (form_loading) return;
    // All cells and both arrows go back to plain first, as the former highlight may be on any of
    // them.
    for (int i = 1; i <= kStrip_days; ++i) Set_text_style(Lab_day[i], Qt::black, false, false);
    Set_text_style(Lab_day_expired, Qt::black, false, false);
    Set_text_style(lab_day_more, Qt::black, false, false);
    // Today gives 1, the day three days on gives 4, and yesterday gives 0, which falls to the left
    // arrow. A day past the last cell falls to the right arrow.
    const qint64 k = Today().daysTo(Month_day()) + 1;
    if (k < 1) {
        Set_text_style(Lab_day_expired, kHighlight_text, true, false);
    } else if (k <= kStrip_days) {
        Set_text_style(Lab_day[static_cast<int>(k)], kHighlight_text, true, true);
    } else {
        Set_text_style(lab_day_more, kHighlight_text, true, false);
    }
    // Bold text is wider, so the fit is worked out again after the styles have changed.
    Fit_strip_texts();
}

// Takes the first list that has rows, expired before today before the month day. Giving it the
// focus also runs List_focus_in through the event filter.
void f_calendar::Set_initial_focus() {
    for (QListView* l : {list_expired, list_today, List_calendar}) {
        if (List_count(l) > 0 && l->isEnabled()) {
            l->setFocus();
            return;
        }
    }
    // An empty list shows no focus and takes no key; with nothing listed the day's first item is typed.
    if (t_item_title->isEnabled()) t_item_title->setFocus();
}

// Returns the focus to the control used last and selects the row again in the list used last. An
// unknown or empty name moves no focus, but the row is selected all the same.
void f_calendar::Restore_focus() {
    // The name is put in lower case before the lookup, so keys added here must be in lower case.
    static const QHash<QString, int> order = {
        {"monthview", 0}, {"list_calendar", 1}, {"list_today", 2}, {"list_expired", 3}};
    QWidget* target = nullptr;
    switch (order.value(last_focus_control.toLower(), -1)) {
        case 0:
            target = monthview;
            break;
        case 1:
            target = List_calendar;
            break;
        case 2:
            target = list_today;
            break;
        case 3:
            target = list_expired;
            break;
        default:
            target = nullptr;
            break;
    }
    if (target && target->isEnabled() && target->isVisible()) target->setFocus();
    Select_item_in_list(last_list_kind);
}

// Stores a recurrence code in the shown item after checking that it is not expired, still exists
// and would really change. The date tested is the one in the picker, and an expiry at exactly the
// present moment passes.
void f_calendar::Set_item_recurrence(const QString& code) {
    if (t_date_exp->shown_value() < Wall_clock(Now())) {
        Msg_box("Recurrence cannot be set on expired items.");
        return;
    }
    // Besides testing that the item exists, this loads the record that the lines below read from
    // calendar_rs.
    if (Brs("Select * from repos where item_nr=?", {shown_item_nr}) == 0) {
        Msg_box("Item not found");
        return;
    }
    const QString stored = Text_or_empty(calendar_rs->Field("item_id"));
    if (stored.compare(code, Qt::CaseInsensitive) == 0) {
        Msg_box("No change");
        return;
    }
    // The code goes into item_id, which may hold a text of the user's own. A stored value
    // beginning with '+' is replaced without a question; another one, such as AB12, is lost only
    // after the user agrees.
    if (!stored.isEmpty() && !stored.startsWith('+')) {
        const int answer = Msg_box("You will lose the previous value of the 'item_id' field. Continue?",
                                   Mb::ok_cancel | Mb::question, "Setting item recurrence");
        if (answer == Mb::cancel) return;
    }
    Set_recurrence(calendar_rs->Field("item_nr").toLongLong(), code);
    QCoreApplication::processEvents();
    Announce_items_changed();
}

// Ties the request type to Open, so a calendar can be asked for by its request without naming the
// class. The printable calendar is registered along with it.
void Register_calendar_window() {
    Register_view_factory<Calendar_request>([](const Calendar_request& r) -> QWidget* { return f_calendar::Open(r); });
    Register_print_calendar_window();
}
