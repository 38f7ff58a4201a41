#pragma once

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/common.h"
#include "platform/db_fwd.h"
#include "random/random_item_choice.h"
#include "random/random_item_effects.h"
#include "shell/drag_record.h"
#include "shell/view.h"
#include "shell/view_requests.h"
#include "shell/window_drag.h"

// Runs a handler of a timer, a key, the mouse or the menu: a failure is reported, and the window goes on.
template <class Handler>
void Reporting_errors(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

class QAction;
class QLabel;
class QMenu;
class QTimer;
// A reading of a selection's item numbers on a worker (f_random_item.cpp).
struct Item_id_load;
class Database_readers;

// A handle for each entry of a random item window's menu, by which the window's code reaches it: a misspelt handle
// does not build. Its object name is given where the entry is made.
enum class Random_item_menu_entry {
    close,
    autochange,
    selection_change_on_off,
    random_item_position_change,
    color_change,
    col_and_cat_visible,
    interval_of_random_item_change,
    interval_of_special_effect_modulation,
    fading,
    special_color_effect,
    display_next_item,
    display_previous_item,
    view_image,
    change_selection,
    table_view_of_item,
    random_map_view_of_items,
};
inline constexpr int kRandom_item_menu_entry_count = int(Random_item_menu_entry::random_map_view_of_items) + 1;

// Tests: runs on the worker once its connection is open, with the flag that tells it to stop (nullptr: nothing).
void Set_item_id_load_hook(std::function<void(const std::atomic<bool>& stop)> hook);

// A random item window: one item of an item set, or one picture of a folder, at a time, somewhere on the main
// window's area, replaced at an interval by another drawn at random. It keeps the last ten entries so that the user
// can step back and forth, can animate its text, and is dragged as a whole by any of its labels or its picture.
class f_random_item : public QWidget, public View, public Draggable_window {
    Q_OBJECT
public:
    explicit f_random_item(const Random_item_request& request);
    ~f_random_item() override;

    QString window_name() const override { return QStringLiteral("f_random_item"); }
    // The opening: false when the item set is refused or empty (the window has told the user why).
    bool Form_Load(QString* why) override;
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;
    qint64 Get_item_nr() override { return current_item_nr_; }

    // Shows the history entry at the current position; manual redraws it even when selection changes are off.
    void display_tag(bool manual);
    // Remembers the window's horizontal centre, which later changes keep while position changes are off.
    void Set_previous_center() override;

    // Restarts the change interval and, when allowed, draws a new entry, records it and shows it.
    void Next_random_item(bool force);
    void Display_next_item();
    void Display_previous_item();
    // The ticks of the two timers.
    void Timer1_Timer();
    void timer_special_Timer();

    // The grab of the window at x, y (twips in the window), and a drop at x, y (twips in the main window's area).
    void Start_window_drag(double x, double y);
    void Drop_window_at(const Drag_record& drag, double x, double y);
    // The mouse on one of the labels or the picture, at a point inside it (pixels).
    void Control_pressed(QWidget* control, Qt::MouseButton button, const QPoint& at);
    void Control_released(QWidget* control, const QPoint& at);
    void Control_double_clicked(QWidget* control);

    // Runs the opening again on a new item set (the "Change selection" command after the map is chosen).
    void Change_selection_to(const QString& map_key);

    QAction* menu_action(Random_item_menu_entry entry) const { return actions_[size_t(entry)]; }

    // Waits up to ms for the item numbers being read on the worker and takes them; false while they are still being
    // read (tests).
    bool Wait_for_item_ids(int ms);

    // What the window shows and how it is set, for the commands and the tests.
    int slot() const { return slot_; }
    const QString& sql() const { return sql_; }
    const QString& map_key() const { return map_key_; }
    const Random_item_history& history() const { return history_; }
    const QStringList& pictures() const { return pictures_; }
    const QString& picture_shown() const { return picture_shown_; }
    bool auto_change() const { return auto_change_; }
    bool selection_change() const { return selection_change_; }
    bool position_change() const { return position_change_; }
    bool color_change() const { return color_change_; }
    bool colcat_visible() const { return colcat_visible_; }
    double previous_center() const { return previous_center_; }
    const Fade_state& fade() const { return fade_; }
    bool effect_rising() const { return fade_.rising; }
    // The font size lab_item has, as the font system gives it.
    double item_font_size() const;
    void set_effect_rising(bool rising) { fade_.rising = rising; }

    QLabel* lab_collection;
    QLabel* lab_cat;
    QLabel* lab_item;
    QLabel* picx;
    QTimer* Timer1;
    QTimer* timer_special;
    QMenu* m_popup;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_menu();
    void add_entry(Random_item_menu_entry entry, const char* name, const QString& caption, bool checkable,
                   void (f_random_item::*command)());
    void set_check(Random_item_menu_entry entry, bool on);
    void renew_interval_captions();

    // The opening steps, for a new window and again for a new selection.
    bool open_selection(const Random_item_request& request, bool rerun);
    QString picture_folder_of_item(const QString& reference);
    // The item numbers of the selection, read again only when the file has been written since (by any connection).
    // A small selection is read at once; a large one on a worker, and item_ids_ stays empty (ids_sql_ too) until they
    // are there. False after an error, which has been shown.
    bool Load_item_ids();
    // The worker's numbers, when it is done and they are for sql_ at state.
    bool take_loaded_ids(const std::pair<qint64, qint64>& state);
    void start_id_load(const std::pair<qint64, qint64>& state);
    void stop_id_load();
    // A draw without the numbers: a random item number between the selection's least and greatest, and the item
    // of the selection at or after it.
    bool draw_without_ids(Random_item_entry& entry);
    bool choose_entry(Random_item_entry& entry);
    void restart_change_timer();
    bool changes_paused() const;

    // The display's steps.
    bool read_item(qint64 item_nr, bool& show_picture, QString& sound_path, QString& picture_path);
    QSizeF load_picture(const QString& path);
    void lay_out(bool show_picture, const QSizeF& picture_size);
    void place_window();
    void finish_display(bool show_picture, bool manual, const QString& sound_path);
    void keep_inside();
    void fit_window_to_item_label();
    void set_item_font_size(double points);
    int normal_item_font_size() const;
    void set_window_visible(bool visible);
    void raise_window();
    void resize_window(const QSizeF& twips);

    // The effects.
    void effect_restart();
    void fading_tick();
    void size_tick();
    void stop_effect();
    void start_effect_timer_if_wanted();

    // The commands.
    void m_close_Click();
    void m_autochange_Click();
    void m_selection_change_on_off_Click();
    void m_random_item_position_change_Click();
    void m_color_change_Click();
    void m_col_and_cat_visible_Click();
    void m_interval_of_random_item_change_Click();
    void m_interval_of_special_effect_modulation_Click();
    void m_fading_Click();
    void m_special_color_effect_Click();
    void m_view_image_Click();
    void m_change_selection_Click();
    void m_table_view_of_item_Click();
    void m_random_map_view_of_items_Click();
    void switch_effect(bool fading);
    // Runs a question of the window with its changes held: no automatic change, and the effect timer waits.
    void ask_with_changes_held(const std::function<void()>& ask);
    void set_auto_change(bool on);
    void press_escape();

    QSizeF main_area() const;
    QSizeF window_size() const;
    QPointF area_point(QWidget* control, const QPoint& at) const;

    int slot_ = 0;
    bool loading_ = false;
    bool none_found_ = false;
    bool choosing_ = false;
    bool opened_ = false;
    QString sql_;
    QString map_key_;
    Recordset_ptr item_recordset_;
    // The selection's item numbers in its order, for sql_ at the file's state (data version, own changes) then.
    std::vector<qint64> item_ids_;
    QString ids_sql_;
    std::pair<qint64, qint64> ids_state_{-1, -1};
    std::shared_ptr<Item_id_load> id_load_;
    std::thread id_thread_;
    // Stops the worker whenever the file must be let go (Release_database_readers); a later change reads again.
    std::unique_ptr<Database_readers> id_readers_;
    QString picture_folder_;
    QStringList pictures_;
    Picture_cycle picture_cycle_;
    Random_item_history history_;
    qint64 current_item_nr_ = 0;
    QString picture_shown_;
    // The picture whose failure this window has told already: it is told again only for another picture.
    QString error_told_for_;
    bool auto_change_ = true;
    bool selection_change_ = true;
    bool color_change_ = true;
    bool position_change_ = true;
    bool colcat_visible_ = false;
    bool item_bold_ = true;
    double previous_center_ = 0;
    bool input_pending_ = false;
    qint64 mouse_down_ms_ = 0;
    QPoint press_px_;
    QPointer<QWidget> pressed_control_;
    bool drag_running_ = false;
    QTimer* click_delay_ = nullptr;
    Fade_state fade_;
    Random_item_request request_;
    std::array<QAction*, kRandom_item_menu_entry_count> actions_{};
};
