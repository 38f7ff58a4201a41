#pragma once

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "calendar/calendar_host.h"
#include "calendar/calendar_layout.h"
#include "calendar/calendar_saving.h"
#include "calendar/day_lists.h"
#include "calendar/strip_reading.h"
#include "platform/db_fwd.h"
#include "shell/single_windows.h"
#include "shell/view.h"
#include "shell/view_requests.h"

class QAction;
class QCalendarWidget;
class QDrag;
class QDropEvent;
class QFocusEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QMimeData;
class QMouseEvent;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class Date_picker;

// What the three lists show first as the window opens: their order and days, the filter and the hiding of today's
// due items at now, and what was read of each.
struct Calendar_first_lists {
    QDateTime now;
    QString filter;
    bool hide = false;
    std::array<List_kind, 3> kinds{};
    std::array<QDate, 3> days{};
    std::array<List_start, 3> starts;
};

// The calendar: the due items, today's items and the items of the day chosen in the month view, the 40-day strip
// and the edit panel. It exists once; the refresh broadcast and the window manager's opener call Rinfresca.
class f_calendar : public QWidget, public View {
public:
    explicit f_calendar(const Calendar_request& request);
    ~f_calendar() override;
    // A new window, built while its lists' first rows are read (the due items at the start take long to read on a
    // large file). The window's factory.
    static f_calendar* Open(const Calendar_request& request);

    QString window_name() const override { return Single_window_name(Single_kind::calendar); }
    bool Form_Load(QString* why) override;
    qint64 Get_item_nr() override { return shown_item_nr; }
    void Rinfresca() override;

    void Salva_posizione_non_tagmap_window();
    // The save offer of a pending edit; ok tells whether the caller may go on.
    void Check_save(bool ask, bool& ok);
    // Runs a query on the shared connection into calendar_rs; returns its number of rows (0 for a blank query).
    qint64 Brs(const QString& sql, const QVariantList& params = {});
    // The item numbers of a list's rows, eight digits each, separated by blanks.
    QString Get_items_listed(const QString& kind) const;

    // Lists.
    void Fill_list(const QDate& day, List_kind kind);
    void Refresh_lists();
    void Set_expired_caption();
    QListView* List_of(List_kind kind) const;
    // Rows of a day list: their number, the item number a row keeps (0 for none), the current row (-1 for none)
    // and selecting one (-1 clears the selection).
    static int List_count(const QListView* list);
    static qint64 Row_item_nr(const QListView* list, int row);
    static QString Row_text(const QListView* list, int row);
    static int Current_row(const QListView* list);
    static void Select_row(QListView* list, int row);
    // The item number of the selected row of the list last used (0 for none).
    qint64 Selected_list_item() const;

    void Set_month_colour();
    // The month view's background by its day: light green for today, light cyan for any other day.
    void Colour_month_view();
    void Highlight_strip_day();
    void Set_initial_focus();
    void Restore_focus();
    // A day list receives the focus: it selects a first row, or the due list hands the focus on.
    void List_focus_in(List_kind kind);
    // The month view keeps the focus only right after a mouse press on it; else it hands the focus on at once.
    void Month_got_focus();
    void Month_lost_focus();
    void set_layout();

    // The popup menu at a point of the screen; the entries update themselves first.
    void Show_popup(const QPoint& global_pos);
    QMenu* popup() const { return m_popup; }
    QAction* popup_action(const QString& name) const;
    void Set_start_day_caption(const QString& caption);
    bool hide_expired_today() const;
    void set_hide_expired_today(bool hide);

    // The last geometry the layout computed (tests).
    const Calendar_geometry& geometry_twips() const { return geometry_; }
    // What the window does with a key before the control with the focus sees it; true when it took the key.
    bool Handle_key(int key, Qt::KeyboardModifiers modifiers);
    // One of the eight edit and filter fields has the focus.
    bool Edit_field_has_focus() const;

    // Edit panel.
    void b_edit_Click();
    void b_save_Click();
    void Cancel_edit();
    void Delete_item();
    void New_item();
    void Show_selected_item();
    // Reads the item into the panel (an item no longer there empties it); the item shown is Get_item_nr().
    void Show_item_in_panel(qint64 item_nr);
    void Reset_after_save();
    void Auto_edit();
    // A row of a day list was selected: its item goes into the panel.
    void Select_list_item(const QString& kind);
    // Selects, in the list of the kind, the row of edit_item_nr (else the first row).
    void Select_item_in_list(const QString& kind);
    // edit_item_nr := the item of the row after the selected one in the list last used, when there is one.
    void Get_position_of_nearest_item();
    void Disable_list_frames();
    void Enable_list_frames();
    void List_double_clicked(List_kind kind);
    // The drop-down of marks or categories for "mark_edit", "cat_edit", "mark_filter" or "cat_filter".
    void Build_lookup_list(const QString& what);
    // A choice in the drop-down.
    void List1_Click();
    QLineEdit* Lookup_target(const QString& what) const;

    // Moving and reordering. target: "calendar", "today", "expired" or a strip position "1".."40".
    void Move_item_to_day(const QString& target, qint64 item_nr, const QString& source_kind);
    void Reorder_item(qint64 target, bool before, qint64 dragged);
    // What a drop does, as the drop handlers run it (tests call them directly); false when the drag carries no item.
    bool Drop_on_list(List_kind kind, const QMimeData* mime, const QPoint& pos);
    bool Drop_on_strip(int position, const QMimeData* mime);
    // How a double click runs an item (true when it ran something); none: the item is zoomed.
    // The drag of the selected row of a list, pressed at press_pos of its viewport, ready to run (null when the row
    // holds no item or another window was active last). The drag shows the row under the pointer.
    QDrag* Make_list_drag(List_kind kind, const QPoint& press_pos);
    // The pointer of a drag: picture 71 when the drag leaves a control (state 1), picture 73 over it.
    static void Check_dragover(QDrag* drag, int state);
    static void Set_item_runner(std::function<bool(qint64)> runner);
    static void Set_button_highlight(QPushButton* button, bool on);
    static bool Button_highlighted(const QPushButton* button);

    // Checks and stores the recurrence code of the item shown in the panel (the recurrence menu's entries).
    void Set_item_recurrence(const QString& code);

    // Day strip and month view.
    void Color_day_strip();
    // The strip's cells keep their share of the window's width: a text wider or taller than its cell gets a
    // smaller font, down to kMin_strip_points.
    void Fit_strip_text(QLabel* label) const;
    void Fit_strip_texts();
    // Shows the strip's counts and the month's bold days from the days last read, and reads them anew behind the
    // window; they show once they have arrived.
    void Build_histogram();
    // Waits up to ms for the strip's reading under way and shows what it read (tests); false when it has not ended.
    bool Wait_for_strip(int ms = 10000);
    void Show_next_free_day();
    void Show_previous_free_day();
    void Show_next_occupied_day();
    void Show_previous_occupied_day();
    // A click on strip position 1..40 (day cell or count label).
    void Strip_click(int position);
    void Month_date_clicked(const QDate& date);
    void Month_selection_changed();
    void Month_page_changed();
    // Sets the month view's value as the program does: no selection event.
    void Set_month_value(const QDate& day);
    // Empties the edit panel (nothing shown).
    void Clear_edit_panel();
    static void Day_list_clear(QListView* list);

    // Where the user last worked: the control ("list_calendar", "monthview", ...) and the day list of kind.
    const QString& Last_focus_control() const { return last_focus_control; }
    const QString& Last_list_kind() const { return last_list_kind; }
    void Remember_last_used(const QString& focus_control, const QString& list_kind);
    // What the search (F3) remembers from one search to the next.
    const Find_state& Find_memory() const { return find_; }
    void Remember_find(const Find_state& find) { find_ = find; }

    // Controls.
    QFrame* fra_exp_and_today;
    QFrame* fra_calendar;
    QFrame* fra_histo;
    QFrame* fra_edit;
    QLabel* Lab_exp;
    QLabel* Lab_today;
    QListView* list_expired;
    QListView* list_today;
    QListView* List_calendar;
    QCalendarWidget* monthview;
    std::array<QLabel*, kStrip_days + 1> Lab_day{};    // 1..40
    std::array<QLabel*, kStrip_days + 1> Lab_histo{};  // 1..40
    QLabel* Lab_day_expired;
    QLabel* Lab_histo_expired;
    QLabel* lab_day_more;
    QLabel* lab_histo_more;
    QLabel* lab_title;
    QLineEdit* t_item_title;
    QLabel* lab_content;
    QPlainTextEdit* t_item_content;
    QLabel* lab_date_exp;
    Date_picker* t_date_exp;
    QLabel* lab_date_rem;
    Date_picker* t_date_rem;
    QLabel* lab_mark;
    QLineEdit* t_mark;
    QPushButton* look_mark;
    QLabel* lab_cat;
    QLineEdit* t_cat;
    QPushButton* look_cat;
    QLabel* lab_mark_filter;
    QLineEdit* t_mark_filter;
    QPushButton* look_mark_filter;
    QLabel* lab_cat_filter;
    QLineEdit* t_cat_filter;
    QPushButton* look_cat_filter;
    QListWidget* List1;
    QPushButton* b_add;
    QPushButton* b_edit;
    QPushButton* b_save;
    QPushButton* b_delete;
    QPushButton* b_done;
    QPushButton* b_zoom;
    QPushButton* b_find;
    QPushButton* b_cancel;
    QLabel* pic_adjust;
    QLabel* lab_drag;
    QTimer* Timer1;
    QMenu* m_popup;
    QAction* m_calendar_start_day = nullptr;
    QAction* m_hide_expired_today = nullptr;

    // Window state.
    QDateTime selected_day;
    QString edit_mode;
    QString shown_seq, shown_collection, shown_cat, shown_item_id, shown_colcat;
    qint64 insert_near_item_nr = 0;
    QDateTime new_item_day;
    Recordset_ptr calendar_rs;
    int list_row_height = 242;
    bool mark_cat_shown = true;
    bool form_loading = false;
    bool in_set_layout = false;
    // The day the strip was last counted from.
    QDate strip_day;
    // The days with entries as last read; empty until the first reading arrives.
    Strip_days strip_days_;
    bool filling_panel = false;
    bool selecting_item = false;
    // While the lists refill behind a pending entry: no row selected meanwhile replaces the panel.
    bool keeping_panel = false;
    // A refresh is under way (its check may be asking); one that arrives meanwhile is done again after it.
    bool refreshing = false;
    bool refresh_again = false;
    // The pending entry failed its check at a refresh and has not been changed since: further refreshes (the due
    // check's broadcast and its opening, the next minute) refill the lists behind it without telling it again.
    bool refused_at_refresh = false;
    bool list_button_down = false;
    double monthview_press_time = 0;
    QString lookup_list_for;
    bool building_lookup_list = false;
    // GLB_edit_item_nr as the calendar keeps it: the item its lists select after their next refill, 0 for none.
    qint64 edit_item_nr = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    qint64 shown_item_nr = 0;
    QString last_list_kind;
    QString last_focus_control;
    Find_state find_;

    void Build_controls();
    void Build_popup();
    void Load_form_position();
    void Apply_geometry();
    // What the controls need at their fonts, for the layout.
    Calendar_control_needs Control_needs() const;
    void On_resize();
    void Activated();
    void b_done_Click();
    void Run_command(const std::function<void(f_calendar&)>& command);
    void Finish_navigation(const QDate& day);
    void Drop_changes();
    Calendar_panel_values Panel_values() const;
    // The panel holds an entry or edit that is not saved (New or Edit pressed, or a field changed).
    bool Panel_pending() const;
    bool Insert_item(qint64& saved);
    bool Update_item(qint64& saved, QDateTime& moved_to);
    void Field_changed(QWidget* field);
    void Start_list_drag(List_kind kind);
    bool Inside_month_view(const QObject* object) const;
    void Month_focus_event(QObject* watched, QFocusEvent* event);
    void Pass_focus_on_from_month_view();
    bool month_focus_inside_ = false;
    bool Drag_event(QObject* watched, QEvent* event);
    // The controls that show the drag picture but take no drop: the month view, the strip's frame and its count
    // and end cells, and four fields of the edit panel.
    bool Drag_over_control(const QObject* watched) const;
    bool Dragover_event(QObject* watched, QEvent* event);
    QDrag* Running_drag(const QDropEvent* event) const;
    QPointer<QDrag> own_drag_;
    QPointer<QDrag> dragover_drag_;
    QPoint drag_start_;
    bool drag_armed_ = false;
    bool Mouse_press(QObject* watched, QMouseEvent* event);
    QDate Month_day() const;

    Calendar_request request_;
    Calendar_geometry geometry_;
    // The controls the layout places, by name.
    QHash<QString, QPointer<QWidget>> controls_by_name_;
    // The point size a strip text was fitted to, by its text, room and font: fitting the same again (the day labels
    // once more when the counts arrive) measures nothing.
    mutable QHash<QString, double> strip_fits_;
    // The window's size and its frame's share, in twips, that the last layout was made for.
    std::array<double, 4> laid_out_for_{};
    std::array<double, 4> Layout_size() const;
    bool shown_once_ = false;
    bool frame_watched_ = false;
    double picker_width_ = 1900;
    // Fills the list of kind with what start read of it.
    void Show_list(const QDate& day, List_kind kind, const QDateTime& now, const QString& filter, bool hide,
                   List_start start);
    void Show_strip_days();
    void Strip_days_read(std::optional<Strip_days> days, bool let_go);
    // Read while the window was built, for Form_Load; dropped when what it loads differs.
    std::optional<Calendar_first_lists> first_lists_;
    // Last: it stops its thread before the controls it fills go.
    std::unique_ptr<Strip_reading> strip_reading_;
};

constexpr double kMin_strip_points = 5;

// How long after a mouse press on the month view its arrival of the focus counts as that press's.
constexpr double kMonth_focus_seconds = 0.2;
// press_time and now in seconds since midnight; a press_time of 0 means no press yet.
bool Month_view_keeps_focus(double press_time, double now);

// Makes f_calendar the window that opens for the calendar, and the calendar's services those of the shell.
void Register_calendar_window();

// The entries of a lookup drop-down: "(exit)", "(clear)", the marks 1, 2, 3 (and "NOT 3" for the filter) and the
// marks or categories of the dated items.
QStringList Lookup_entries(const QString& what, Database& db);
