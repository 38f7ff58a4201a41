#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <map>

#include "core/geometry.h"
#include "shell/shell_state.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;

// The picture store PIC: 0 the generic collection picture, 1..45 the collections, 50..64, 69, 70 toolbar buttons
// and windows, 71..73 drag pointers, n + 100 the large variant of n. The shipped pictures come from the program
// folder's "icons" folder; the user collections 19..42 take "x01.ico".."x24.ico" when present, else picture 0.
class Picture_store : public Icon_source {
public:
    // The folder of the shipped pictures, each read when first asked for.
    void Use_shipped_folder(const QString& folder);
    void Load_user_collections(const QString& program_folder);
    bool Has(int index) const;
    void Set(int index, const QIcon& icon);

    QIcon picture(int index) const override;
    QIcon own_icon(int collection) const override;

private:
    // A shipped picture is read when it is first asked for: a start shows a fifth of them.
    QString folder_;
    mutable std::map<int, QIcon>
        pictures_;  // read or set; a null icon for a shipped file that is missing or unreadable
};

// The folder of the shipped pictures and the file of picture index there.
QString Picture_file(const QString& folder, int index);

// A list kept in alphabetical order without regard to case, as a sorted list box keeps it.
class Sorted_list {
public:
    void AddItem(const QString& text);
    void Clear() { items_.clear(); }
    int ListCount() const { return static_cast<int>(items_.size()); }
    QString List(int i) const { return items_.value(i); }

private:
    QStringList items_;
};

// The hidden resource window: the general menu, the picture store, the measuring label, the sorting list and the
// one-second timer. It lives inside the main window and goes with it; the next main window loads it again.
class f_ghost : public QWidget {
public:
    explicit f_ghost(QWidget* main_window);
    ~f_ghost() override;

    QMenu* m_popup;
    QMenu* m_help;
    QMenu* m_new_stores;
    QMenu* m_open_collection_map;
    QMenu* m_open_random_map;
    QMenu* m_open_random_single_item_frame;
    QMenu* m_options;
    QMenu* m_special_sounds;
    // The entries of the four collection submenus, once built (see Build_collection_menus).
    bool collection_menus_built = false;
    std::array<QAction*, 46> m_collection_x{};
    std::array<QAction*, 46> m_collection_map_x{};
    std::array<QAction*, 46> m_random_map_x{};
    std::array<QAction*, 46> m_random_single_item_frame_x{};

    // The entries whose state other parts read or change.
    QAction* m_show_toolbar;
    QAction* m_large_toolbar;
    QAction* m_mdiform_minimum_size;
    QAction* m_Presence_of_similar_item_indicator;
    QAction* m_skip_login;
    QAction* m_open_start_map_at_startup;
    QAction* m_mind_management_functions;
    QAction* m_sounds;
    QAction* m_allow_automatic_changes;
    QAction* m_tile;
    QAction* m_image_viewer;
    QAction* m_random_item_view;
    QAction* m_random_map_from_pics_in_dir;
    QAction* m_random_item_from_pics_in_dir;
    QAction* m_interval_of_random_item_change;
    QAction* m_calendar_start_day;
    QAction* m_font_size;
    QAction* m_change_auto_dial_prefix;
    QAction* m_lock_interval;

    Picture_store PIC;
    QLabel* lab_measure;
    Sorted_list list_for_sort;
    QTimer* Timer1;
    double minute_tick_reference = 0;  // seconds since midnight
    bool ctrl_m_flag = false;

    // Any entry of the general menu by its control name (separators included).
    QAction* Entry(const QString& name) const;

    void Set_edition_menus();
    void Show_lock_interval_caption();
    // The lock's one-second tick (its handler belongs to the inactivity lock, which installs it).
    void Timer1_Timer();

    // The window's keys, as the main window passes them on while no view is active. key_code and shift as the key
    // handlers see them (Shift 1, Ctrl 2, Alt 4); true when the key was taken.
    bool Form_KeyDown(int key_code, int shift);
    bool Form_KeyPress(int ascii);

private:
    void Build_menu();
    void Load_captions_and_checks();
};

// The resource window while it is loaded, else nullptr; loading it needs the main window.
f_ghost* Ghost();
f_ghost* Load_ghost();

// Services of other parts that the resource window calls; each is installed by the part that provides it.
struct Ghost_services {
    std::function<void()> timer_tick;
};
Ghost_services& Resource_window_services();

// Number text as the old runtime converts a single-precision number: up to 7 digits, the regional decimal
// separator, no trailing zeros.
QString Single_text(double value);
// "Interval of random item change (now = 5 secs)", as the general menu shows it.
QString Change_interval_caption();

// The calendar-day entry's caption from the stored first weekday (1 Sunday .. 7 Saturday; anything else counts as
// Monday), used while the calendar provides none of its own.
QString Calendar_start_day_caption();

// The four collection submenus, built anew (the resource window builds them when one is first opened).
void Build_collection_menus(f_ghost* ghost);
// The right button (2) opens the general menu at the mouse pointer; other buttons do nothing.
void Show_main_popup(int button);
void Change_font_size();
// True when a new interval was stored; the caller updates its caption and timer.
bool Change_random_item_interval();
