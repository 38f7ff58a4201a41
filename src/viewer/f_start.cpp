/*
 * Runs the image viewer's panel: it builds and lays out the controls, keeps the viewer's options
 * in step with its settings and searches a folder tree for pictures. Form_Load reads settings into
 * the shared state and the controls; Form_Activate later copies the shared state back into the
 * controls, since other windows may have changed it. GLB_panel_loading marks such writes, so that
 * option handlers can tell them from the user's choices. A search runs in short slices from a
 * timer, with the panel disabled, until it is done, stopped or the panel closes. The stop request
 * is kept outside the window, in the panel state.
 */
#include "viewer/f_start.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStringListModel>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/common.h"
#include "core/help.h"
#include "core/utils.h"
#include "pictures/f_black.h"
#include "pictures/picture_folders.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_keys.h"
#include "shell/active_view.h"
#include "shell/inactivity_lock.h"
#include "shell/opening.h"
#include "shell/shell_state.h"
#include "shell/single_windows.h"
#include "shell/version.h"
#include "shell/view_registry.h"
#include "shell/window_slots.h"
#include "viewer/viewer_commands.h"

Viewer_panel_state g_viewer_panel;

void Reset_viewer_panel_state() {
    g_viewer_panel = Viewer_panel_state{};
}

void Stop_search() {
    // This is only a request: a running search sees it at its next look, between two steps.
    g_viewer_panel.stop_search_ = true;
}

bool Stop_search_requested() {
    return g_viewer_panel.stop_search_;
}

bool Take_stop_search() {
    // Reading and clearing in one go lets a request end one search without lingering for the next.
    return std::exchange(g_viewer_panel.stop_search_, false);
}

void Clear_stop_search() {
    g_viewer_panel.stop_search_ = false;
}

namespace {
// Twips to pixels.
int Px(double twips) {
    // Fixed at 15 twips to the pixel, that is 96 pixels to the inch: 300 twips give 20 pixels, and
    // 100 give 6.67, rounded to 7.
    return static_cast<int>(std::lround(twips / 15.0));
}

// A switch setting as the panel reads it: the number at the start of the text, non-zero meaning on.
bool Switch_on(const QString& key) {
    return Viewer_setting_number(key) != 0;
}

// The number at the start of a text, to the nearest whole number; nullopt-like false when the text is neither a
// number nor blank.
bool Interval_value(const QString& text, int& value) {
    const QString t = text.trimmed();
    // A blank text counts as 0 and is accepted, so emptying the interval box sets the interval to
    // 0.
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    // The whole text must be a number: "1500.6" gives 1501, while "2 s" is refused and leaves
    // value as it was.
    const double d = t.toDouble(&ok);
    if (!ok) return false;
    value = static_cast<int>(std::lround(d));
    return true;
}

// A slice starts no further step after this many milliseconds, so the window can answer in
// between. A step already begun is finished, so a slice may last somewhat longer.
constexpr qint64 kSearch_slice_ms = 25;
}  // namespace

f_start::f_start() {
    Answer_f1(this, help_topic::image_viewer);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle("Image viewer");
    setFocusPolicy(Qt::StrongFocus);
    Build();
}

f_start::~f_start() = default;

QString f_start::window_name() const {
    return Single_window_name(Single_kind::viewer_panel);
}

void f_start::Build() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    // This helper and the four below give a control its field's name as object name, so it can be
    // found by name in the Qt object tree.
    auto button = [this](QWidget* parent, const char* name, const QString& caption, void (f_start::*slot)()) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto label = [](QWidget* parent, const char* name, const QString& text) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        return l;
    };
    auto box = [](QWidget* parent, const char* name) {
        auto* t = new QLineEdit(parent);
        t->setObjectName(name);
        return t;
    };
    auto check = [](QWidget* parent, const char* name, const QString& text) {
        auto* c = new QCheckBox(text, parent);
        c->setObjectName(name);
        return c;
    };
    auto option = [](QWidget* parent, const char* name, const QString& text) {
        auto* o = new QRadioButton(text, parent);
        o->setObjectName(name);
        return o;
    };

    fra_pictures = new QGroupBox("Pictures", central);
    b_open_picture = button(fra_pictures, "b_open_picture", "show picture...", &f_start::b_open_picture_Click);
    b_open_last_picture =
        button(fra_pictures, "b_open_last_picture", "show last picture", &f_start::b_open_last_picture_Click);
    b_delete_last_picture =
        button(fra_pictures, "b_delete_last_picture", "delete last picture", &f_start::b_delete_last_picture_Click);
    b_edit_last_picture =
        button(fra_pictures, "b_edit_last_picture", "edit last picture", &f_start::b_edit_last_picture_Click);
    b_search_picture = button(fra_pictures, "b_search_picture", "search picture...", &f_start::b_search_picture_Click);
    lab_string1 = label(fra_pictures, "lab_string1", "find 1");
    lab_string2 = label(fra_pictures, "lab_string2", "find 2");
    lab_string3 = label(fra_pictures, "lab_string3", "find 3");
    t_search_string_1 = box(fra_pictures, "t_search_string_1");
    t_search_string_2 = box(fra_pictures, "t_search_string_2");
    t_search_string_3 = box(fra_pictures, "t_search_string_3");
    // Return in a find box only moves the focus to the search button; the search itself starts
    // from that button.
    for (QLineEdit* t : {t_search_string_1, t_search_string_2, t_search_string_3})
        connect(t, &QLineEdit::returnPressed, this, [this] { b_search_picture->setFocus(); });
    // Radio buttons exclude each other within one parent, so "and" and "or" need a parent of their
    // own.
    fra_andor = new QWidget(fra_pictures);
    option_and = option(fra_andor, "option_and", "and");
    option_or = option(fra_andor, "option_or", "or");
    option_and->setChecked(true);

    fra_slides = new QGroupBox("Slide shows", central);
    b_build_slide_show =
        button(fra_slides, "b_build_slide_show", "build and run slide show...", &f_start::b_build_slide_show_Click);
    b_open_slide_show = button(fra_slides, "b_open_slide_show", "run slide show...", &f_start::b_open_slide_show_Click);
    b_resume_slide_show =
        button(fra_slides, "b_resume_slide_show", "resume slide show", &f_start::b_resume_slide_show_Click);
    b_slideshow_from_search_results =
        button(fra_slides, "b_slideshow_from_search_results", "slide show from search results...",
               &f_start::b_slideshow_from_search_results_Click);
    c_random = check(fra_slides, "c_random", "Random slide show");
    c_auto_show = check(fra_slides, "c_auto_show", "Automatic slide show");
    t_interval = box(fra_slides, "t_interval");
    lab_show_interval = label(fra_slides, "lab_show_interval", "Interval (msecs)");

    fra_thumbnails = new QGroupBox("Thumbnails", central);
    b_build_and_show_thumbnails = button(fra_thumbnails, "b_build_and_show_thumbnails", "build and show thumb nails...",
                                         &f_start::b_build_and_show_thumbnails_Click);
    b_show_thumbnail_file = button(fra_thumbnails, "b_show_thumbnail_file", "show thumbnail file...",
                                   &f_start::b_show_thumbnail_file_Click);
    b_thumbnails_from_search_results =
        button(fra_thumbnails, "b_thumbnails_from_search_results", "thumbnails from search results...",
               &f_start::b_thumbnails_from_search_results_Click);

    c_black_screen = check(central, "c_black_screen", "Black screen");
    c_fit_mode = check(central, "c_fit_mode", "Fit mode (enlarging)");
    // The two sort choices get a frame each; under one parent, choosing "sort descending" would
    // clear "sort by file name".
    fra_by_file_name = new QWidget(central);
    o_sort_by_filename = option(fra_by_file_name, "o_sort_by_filename", "sort by file name");
    o_sort_by_datetime = option(fra_by_file_name, "o_sort_by_datetime", "sort by file date/time");
    fra_ascending = new QWidget(central);
    o_sort_ascending = option(fra_ascending, "o_sort_ascending", "sort ascending");
    o_sort_descending = option(fra_ascending, "o_sort_descending", "sort descending");

    lab_last_picture = label(central, "lab_last_picture", "last picture");
    t_last_file = box(central, "t_last_file");
    b_rename_last_pic = button(central, "b_rename_last_pic", "rename", &f_start::b_rename_last_pic_Click);
    lab_last_slideshow = label(central, "lab_last_slideshow", "last slide show");
    t_last_slideshow = box(central, "t_last_slideshow");
    lab_last_thumbnail = label(central, "lab_last_thumbnail", "last thumbnail file");
    t_last_thumbnail_file = box(central, "t_last_thumbnail_file");
    l_picture_editor = label(central, "l_picture_editor", "picture editor");
    t_picture_editor = box(central, "t_picture_editor");
    b_change_editor = button(central, "b_change_editor", "change", &f_start::b_change_editor_Click);
    lab_init_dir_for_search = label(central, "lab_init_dir_for_search", "in. dir for search");
    t_init_dir_for_search = box(central, "t_init_dir_for_search");
    b_change_init_dir_for_search =
        button(central, "b_change_init_dir_for_search", "change", &f_start::b_change_init_dir_for_search_Click);
    lab_search_results = label(central, "lab_search_results", "Search results (0 files)");
    lab_search_results->setAlignment(Qt::AlignCenter);
    List1 = new QListView(central);
    List1->setObjectName("List1");
    // The entries of a QStringListModel are editable, so without this a double click would also
    // open an editor on the path.
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row for all of them, which matters when a search finds thousands
    // of files.
    List1->setUniformItemSizes(true);
    results_model_ = new QStringListModel(this);
    List1->setModel(results_model_);
    connect(List1, &QListView::doubleClicked, this, [this] { List1_DblClick(); });

    // Options.
    connect(c_auto_show, &QCheckBox::toggled, this, [this](bool on) {
        // A change made while loading is no choice of the user, and a mode that the shared state
        // already holds needs no saving. The shared value is -1 for on and 0 for off.
        if (GLB_panel_loading || on == (Show_auto_mode() != 0)) return;
        Set_show_auto_mode(on ? -1 : 0);
        Write_viewer_switch(Setting_key::autom, on);
        // An automatic show needs an interval, so a blank box gets 2000. The text change also sets
        // the interval itself; the setting is written when the editing ends or the panel closes.
        if (on && t_interval->text().trimmed().isEmpty()) t_interval->setText("2000");
    });
    connect(c_black_screen, &QCheckBox::toggled, this, [this](bool on) {
        // Only a real change is saved and passed on to the backdrop; the panel's own refreshing of
        // the box is not.
        if (GLB_panel_loading || on == GLB_black_screen) return;
        GLB_black_screen = on;
        Write_viewer_switch(Setting_key::black_screen, on);
        Follow_black_screen_option();
    });
    connect(c_fit_mode, &QCheckBox::toggled, this, [](bool on) {
        if (GLB_panel_loading) return;
        Set_fit_mode(on);
        Write_viewer_switch(Setting_key::fit_mode, on);
    });
    connect(c_random, &QCheckBox::toggled, this, [](bool on) {
        // Not held back during loading, unlike its neighbours: when Form_Load ticks the box from
        // the setting, this handler carries the choice into the shared state.
        if (on == (Show_random_order() != 0)) return;
        Set_show_random_order(on ? -1 : 0);
        Write_viewer_switch(Setting_key::random, on);
    });
    // One button of the pair is enough to watch, because it also toggles, to false, when the other
    // is chosen.
    connect(o_sort_descending, &QRadioButton::toggled, this, [](bool on) {
        if (!GLB_panel_loading) Set_sort_descending(on);
    });
    connect(o_sort_by_datetime, &QRadioButton::toggled, this, [](bool on) {
        if (!GLB_panel_loading) Set_sort_by_datetime(on);
    });
    connect(t_interval, &QLineEdit::textChanged, this, [](const QString& text) {
        // Set for program changes of the text too, which is why Form_Load clears the flag
        // afterwards and Form_Activate puts its old value back.
        GLB_interval_changed = true;
        int value = 0;
        // A readable number takes effect with each keystroke; an unreadable text leaves the last
        // good interval in force.
        if (Interval_value(text, value)) Set_slide_interval(value);
    });
    connect(t_interval, &QLineEdit::editingFinished, this, [] {
        if (!GLB_interval_changed) return;
        // Saves the interval in force, not the text: after "300" has been changed to "300x", 300
        // is written.
        Write_viewer_setting(Setting_key::interval, QString::number(Slide_interval()));
        GLB_interval_changed = false;
    });
    connect(t_last_file, &QLineEdit::textChanged, this,
            [this](const QString& text) { b_rename_last_pic->setEnabled(!text.trimmed().isEmpty()); });
    // The box starts empty and textChanged has not fired yet, so the button is switched off by
    // hand.
    b_rename_last_pic->setEnabled(false);

    // Menus.
    m_do = menuBar()->addMenu("&Do");
    m_orvane_main_panel = m_do->addAction("Quenvale main window", this, [] {
        Glb_comando.clear();
        start_or_restart(true);
    });
    m_sep_1 = m_do->addSeparator();
    m_add_string_to_names_of_all_files_of_given_directory =
        m_do->addAction("Add string to names of all files in a directory", this, [] { Add_string_to_file_names(); });
    m_remove_string = m_do->addAction("Remove string from names of all files in a directory", this,
                                      [] { Remove_string_from_file_names(); });
    m_rename_all_files =
        m_do->addAction("Rename all files to sequence numbers", this, [] { Rename_pictures_to_sequence(); });
    m_do->addSeparator();
    m_associate = m_do->addAction("Associate file types with this program", this, [this] { m_associate_Click(); });
    m_do->addSeparator();
    m_exit = m_do->addAction("&Exit (ESC)", this, [this] { m_exit_Click(); });
    m_info = menuBar()->addMenu("&?");
    m_info->addAction("&Help", this, [this] { m_help_Click(); });
    // The program has no web site of its own: its readme, which says what it is and who makes it, stands in.
    m_info->addAction("Author's web site", this, [] { Show_readme(); });
    m_info->addAction("&Version history", this, [] { Show_version_history(); });
    m_info->addAction("&About Lumivex", this, [] { About_this_program(); });

    // The panel sees every key before its controls.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    search_timer_ = new QTimer(this);
    // Interval 0 gives the search a slice whenever the event loop has nothing else pending. The
    // timer repeats until Finish_search stops it.
    search_timer_->setInterval(0);
    connect(search_timer_, &QTimer::timeout, this, [this] { Search_tick(); });
}

bool f_start::Form_Load(QString*) {
    // With the main window open, the entry that leads to it, its separator and the help menu are
    // hidden here.
    if (GLB_mdiform_open) {
        m_orvane_main_panel->setVisible(false);
        m_sep_1->setVisible(false);
        m_info->menuAction()->setVisible(false);
    }
    setWindowTitle(Application_title().compare("lumivex", Qt::CaseInsensitive) == 0 ? "Lumivex" : "Image viewer");
    // Raised before the first control is filled; otherwise handlers would write settings back
    // while others are still unread.
    GLB_panel_loading = true;
    c_random->setChecked(Viewer_setting_number(Setting_key::random) == -1);
    t_interval->setText(QString::number(Slide_interval()));
    GLB_black_screen = Switch_on(Setting_key::black_screen);
    Set_fit_mode(Switch_on(Setting_key::fit_mode));
    c_fit_mode->setChecked(Fit_mode());
    c_black_screen->setChecked(GLB_black_screen);
    Set_show_auto_mode(Switch_on(Setting_key::autom) ? -1 : 0);
    c_auto_show->setChecked(Show_auto_mode() != 0);
    // The sort order is not read from the settings: each newly opened panel starts with ascending
    // file names.
    Set_sort_descending(false);
    Set_sort_by_datetime(false);
    o_sort_descending->setChecked(false);
    o_sort_ascending->setChecked(true);
    o_sort_by_datetime->setChecked(false);
    o_sort_by_filename->setChecked(true);
    // The centring below uses the window's size, so the layout has to come first.
    Set_panel_layout();
    GLB_panel_loading = false;
    // Filling the interval box above raised the flag. Left standing, it would make closing the
    // panel write a setting that nobody changed.
    GLB_interval_changed = false;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    Follow_black_screen_option();
    // Called directly, since event() ignores an activation during loading. It fills the path boxes
    // and sets the button states, which the lines above leave out.
    Form_Activate();
    t_search_string_1->setFocus();
    return true;
}

// The backdrop goes behind everything, so the panel is raised over it at once (no yield to the event loop is needed
// for that; a yield here would let other handlers run while the panel is half loaded).
void f_start::Follow_black_screen_option() {
    // The option is compared with what is really on the screen, so a call changes nothing when the
    // two already agree.
    if (GLB_black_screen && !Black_backdrop_open()) {
        Show_black_backdrop();
        raise();
        activateWindow();
    } else if (!GLB_black_screen && Black_backdrop_open()) {
        Unload_black_backdrop();
    }
}

void f_start::Set_panel_layout() {
    // The buttons are as wide as the longest caption needs at the font in use, so that none is cut.
    int button_w = Px(2500);
    for (const QPushButton* b :
         {b_open_picture, b_open_last_picture, b_delete_last_picture, b_edit_last_picture, b_search_picture,
          b_build_slide_show, b_open_slide_show, b_resume_slide_show, b_slideshow_from_search_results,
          b_build_and_show_thumbnails, b_show_thumbnail_file, b_thumbnails_from_search_results})
        button_w = std::max(button_w, b->sizeHint().width());
    const int button_h = Px(300), box_h = Px(240), frame_w = button_w + Px(180);
    const int left = Px(90), first_top = Px(220);
    // Stacks the buttons without gaps and returns the lower edge, where the next control can
    // start. Five buttons of Px(300) = 20 pixels from Px(220) = 15 end at 115.
    auto column = [&](std::initializer_list<QPushButton*> buttons) {
        int top = first_top;
        for (QPushButton* b : buttons) {
            b->setGeometry(left, top, button_w, button_h);
            top += button_h;
        }
        return top;
    };
    auto text_width = [](QWidget* w) { return w->sizeHint().width(); };
    auto fit = [](QWidget* w) { w->resize(w->sizeHint()); };

    // Pictures.
    int bottom =
        column({b_open_picture, b_open_last_picture, b_delete_last_picture, b_edit_last_picture, b_search_picture});
    // The width of the first label serves all three rows, so that the find boxes line up.
    const int find_w = text_width(lab_string1);
    int top = bottom + Px(45);
    for (auto [l, t] : {std::pair{lab_string1, t_search_string_1}, std::pair{lab_string2, t_search_string_2},
                        std::pair{lab_string3, t_search_string_3}}) {
        fit(l);
        l->move(left, top);
        t->setGeometry(left + find_w + Px(45), top, button_w - find_w - Px(120), box_h);
        top += std::max(l->height(), box_h) + Px(90);
    }
    // QRect::bottom() is the last pixel inside, top + height - 1, so 1 is added to get the edge
    // where the next control may begin. The same holds for right() further down.
    const int andor_top = t_search_string_3->geometry().bottom() + 1;
    option_and->setGeometry(Px(315), Px(90), std::max(Px(735), text_width(option_and)), Px(195) + 4);
    option_or->setGeometry(Px(1125), Px(90), std::max(Px(735), text_width(option_or)), Px(195) + 4);
    // The frame takes its size from the two buttons, so they are placed first; their positions
    // count from the frame's own corner.
    fra_andor->setGeometry(Px(250), andor_top, option_or->geometry().right() + 1, option_and->geometry().bottom() + 1);
    fra_pictures->setGeometry(Px(60), Px(60), frame_w, fra_andor->geometry().bottom() + 1 + Px(60));

    // Slides.
    bottom = column({b_build_slide_show, b_open_slide_show, b_resume_slide_show, b_slideshow_from_search_results});
    // The given width is a minimum: a caption that needs more at the font in use gets more, here
    // as for the other options.
    c_random->setGeometry(left, bottom + Px(45), std::max(Px(1725), text_width(c_random)),
                          c_random->sizeHint().height());
    c_auto_show->setGeometry(left, c_random->geometry().bottom() + 1 + Px(45),
                             std::max(Px(1845), text_width(c_auto_show)), c_auto_show->sizeHint().height());
    t_interval->setGeometry(left, c_auto_show->geometry().bottom() + 1 + Px(45), Px(700), Px(285));
    fit(lab_show_interval);
    lab_show_interval->move(t_interval->geometry().right() + 1 + Px(45), t_interval->y());
    // Each group starts from the right edge of the one before, so wider buttons push the later
    // groups along.
    const int slides_left = fra_pictures->geometry().right() + 1 + Px(90);
    fra_slides->setGeometry(slides_left, Px(60), frame_w, t_interval->geometry().bottom() + 1 + Px(75));

    // Thumbnails.
    bottom = column({b_build_and_show_thumbnails, b_show_thumbnail_file, b_thumbnails_from_search_results});
    const int thumbs_left = fra_slides->geometry().right() + 1 + Px(90);
    fra_thumbnails->setGeometry(thumbs_left, Px(60), frame_w, bottom + Px(75));

    // Viewer and sort options.
    c_black_screen->setGeometry(slides_left, fra_slides->geometry().bottom() + 1 + Px(90),
                                std::max(Px(1725), text_width(c_black_screen)), c_black_screen->sizeHint().height());
    c_fit_mode->setGeometry(slides_left, c_black_screen->geometry().bottom() + 1 + Px(90),
                            std::max(Px(1725), text_width(c_fit_mode)), c_fit_mode->sizeHint().height());
    // Stacks two radio buttons closely and fits the frame around them. The first stands at Px(30)
    // = 2; with a height of 18 it ends at 20, and the second starts at 18, overlapping it by 2
    // pixels.
    auto pair = [&](QWidget* frame, QRadioButton* a, QRadioButton* b, int top_at) {
        const int h = std::max(Px(270), a->sizeHint().height());
        const int w = std::max({Px(1650), text_width(a), text_width(b)});
        a->setGeometry(0, Px(30), w, h);
        b->setGeometry(0, a->geometry().bottom() + 1 - Px(30), w, h);
        frame->setGeometry(thumbs_left, top_at, std::max(Px(1875), w), b->geometry().bottom() + 1);
    };
    pair(fra_by_file_name, o_sort_by_filename, o_sort_by_datetime, fra_thumbnails->geometry().bottom() + 1 + Px(45));
    // Hangs directly under the first sort frame, whose geometry must therefore be set already.
    pair(fra_ascending, o_sort_ascending, o_sort_descending, fra_by_file_name->geometry().bottom() + 1);

    const int window_w = fra_thumbnails->geometry().right() + 1 + Px(180);

    // Path rows.
    const int boxes_left_min = Px(500);
    int label_w = 0;
    for (QLabel* l :
         {lab_last_picture, lab_last_slideshow, lab_last_thumbnail, l_picture_editor, lab_init_dir_for_search}) {
        fit(l);
        label_w = std::max(label_w, l->width());
    }
    // All boxes start at the same place, right of the widest label: a label of 100 pixels gives 33
    // + 100 + 3 = 136.
    const int box_left = boxes_left_min + label_w + Px(45);
    const int box_w = Px(5800);
    const int rename_w = Px(1000);
    // The three columns above end at different heights, so the path rows start below the deepest
    // of them.
    const int lower_top = std::max({fra_pictures->geometry().bottom(), fra_ascending->geometry().bottom(),
                                    c_fit_mode->geometry().bottom()}) +
                          1 + Px(90);
    top = lower_top;
    // Places one row and moves top on, so the order of the calls is the order on the screen. The
    // label keeps the width given by fit() above and ends 3 pixels before its box.
    auto row = [&](QLabel* l, QLineEdit* t, int width, QPushButton* b) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(box_left - Px(45) - l->width(), top, l->width(), std::max(l->height(), box_h));
        t->setGeometry(box_left, top, width, box_h);
        if (b) b->setGeometry(box_left + width + Px(45), top - 1, rename_w, std::max(box_h + 2, Px(285)));
        top = l->geometry().bottom() + 1 + Px(90);
    };
    row(lab_last_picture, t_last_file, box_w, b_rename_last_pic);
    // A row without a button takes over the button's space and the gap, so the right edges line
    // up: 387 + 3 + 67 = 457 pixels.
    row(lab_last_slideshow, t_last_slideshow, box_w + Px(45) + rename_w, nullptr);
    row(lab_last_thumbnail, t_last_thumbnail_file, box_w + Px(45) + rename_w, nullptr);
    top -= Px(45);
    row(l_picture_editor, t_picture_editor, box_w, b_change_editor);
    row(lab_init_dir_for_search, t_init_dir_for_search, box_w, b_change_init_dir_for_search);

    const int results_top = t_init_dir_for_search->geometry().bottom() + 1 + Px(90);
    const int list_right = b_change_init_dir_for_search->geometry().right() + 1;
    // Either the groups above or the path rows with their buttons decide the width, whichever
    // reaches further right.
    const int full_w = std::max(window_w, list_right + Px(120));
    lab_search_results->setGeometry(0, results_top, full_w, lab_search_results->sizeHint().height());
    List1->setGeometry(Px(90), lab_search_results->geometry().bottom() + 1, list_right - Px(60) - Px(90), Px(1100));
    centralWidget()->setMinimumSize(full_w, List1->geometry().bottom() + 1 + Px(150));
    // Only the width is fixed here. The height depends on whether the menu bar is shown, and
    // Form_Activate sets it.
    setFixedWidth(full_w);
}

void f_start::Form_Activate() {
    // A minimized or maximized window keeps its size; otherwise the height is the content's, plus
    // the menu bar when it is visible.
    if (!isMinimized() && !isMaximized())
        setFixedHeight(centralWidget()->minimumHeight() +
                       (menuBar()->isVisible() ? menuBar()->sizeHint().height() : 0));
    Record_view_activation(this);
    Record_user_activity();
    // Has to come before the last-picture buttons and box below, which read the current picture.
    Make_last_picture_current();
    // The writes that follow only mirror the shared state; without the mark the option handlers
    // would treat them as new choices.
    GLB_panel_loading = true;
    o_sort_descending->setChecked(Sort_descending());
    o_sort_ascending->setChecked(!Sort_descending());
    o_sort_by_datetime->setChecked(Sort_by_datetime());
    o_sort_by_filename->setChecked(!Sort_by_datetime());
    c_auto_show->setChecked(Show_auto_mode() != 0);
    c_black_screen->setChecked(GLB_black_screen);
    c_random->setChecked(Show_random_order() != 0);
    {
        // Showing the interval raises the flag through textChanged. Putting back the old value
        // keeps an unsaved edit pending and keeps a mere display from being saved.
        const bool changed = GLB_interval_changed;
        t_interval->setText(QString::number(Slide_interval()));
        GLB_interval_changed = changed;
    }
    GLB_panel_loading = false;
    // There is a show to resume only when the slide table has a current slide, that is when it is
    // not 0.
    b_resume_slide_show->setEnabled(g_slides.current() != 0);
    const bool picture = !Current_picture().isEmpty();
    b_open_last_picture->setEnabled(picture);
    b_delete_last_picture->setEnabled(picture);
    b_edit_last_picture->setEnabled(picture);
    Set_next_window_centered(true);
    // With no editor assigned the box is left as it is, not emptied.
    if (!Picture_editor().trimmed().isEmpty()) t_picture_editor->setText(Picture_editor());
    t_last_file->setText(Current_picture());
    t_last_slideshow->setText(Slide_show_list());
    t_last_thumbnail_file->setText(Thumbnail_list());
    t_init_dir_for_search->setText(Search_root().trimmed());
    if (t_init_dir_for_search->text().isEmpty()) {
        // The home folder stands where a drive's root would.
        const QString home = QDir::homePath();
        t_init_dir_for_search->setText(home);
        Set_search_root(home);
        // Saved at once, so the box, the shared search root and the setting agree, and the next
        // activation finds a folder.
        Write_viewer_setting(Setting_key::init_dir_for_search, home);
    }
}

bool f_start::event(QEvent* e) {
    // While loading, Form_Load makes this call itself at its end. During a search the panel stays
    // as it is, so switching windows does not refresh it midway.
    if (e->type() == QEvent::WindowActivate && !GLB_panel_loading && !searching()) Form_Activate();
    return QMainWindow::event(e);
}

void f_start::associate_menu_enabled(bool onoff) {
    m_associate->setEnabled(onoff);
}

bool f_start::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && Key_preview(static_cast<QKeyEvent*>(e))) return true;
    return QMainWindow::eventFilter(watched, e);
}

bool f_start::Key_preview(QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape) {
        // The two calls differ: the first raises the shared request, the second ends this panel's
        // own search at once. A request left over is cleared when the next search starts.
        Stop_search();
        stop_search();
        close();
        return true;
    }
    if (key->key() == Qt::Key_V && key->modifiers() == Qt::ControlModifier) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // The key is taken only when the clipboard holds an image, so pasting text into the boxes
        // works as usual.
        if (data && data->hasImage()) {
            Paste_picture();
            return true;
        }
    }
    return false;
}

void f_start::Paste_picture() {
    const QImage image = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
    // The clipboard can announce an image that does not convert; there is then nothing to show.
    if (image.isNull()) return;
    // The folder must exist before the picture is written into it.
    Create_tmp_dir();
    // The pasted picture lives in the viewer's own folder, so it goes with the other working files.
    const QString path = Tmp_dir() + "/clibpoard_image.bmp";
    // Each paste uses the same file name, so the earlier picture goes first and at most one is
    // kept.
    QFile::remove(path);
    if (!image.save(path, "BMP")) {
        Msg_box("Error 75 - The pasted picture cannot be written to " + path, Mb::ok_only);
        return;
    }
    Open_picture_in_window(path, false);
}

void f_start::closeEvent(QCloseEvent* event) {
    stop_search();
    Stop_collecting_folder_pictures();
    // An interval still being typed has not been saved yet, because the panel may close before the
    // box reports the end of editing.
    if (GLB_interval_changed) {
        Write_viewer_setting(Setting_key::interval, QString::number(Slide_interval()));
        GLB_interval_changed = false;
    }
    QMainWindow::closeEvent(event);
    // Remembers whether the close was accepted; hideEvent needs it to tell a closed panel from one
    // that is merely hidden.
    closing_ = event->isAccepted();
}

void f_start::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // The window manager has let the panel go by now (GLB_viewer_panel_open is false).
    if (closing_ && !GLB_viewer_panel_open) {
        // Cleared before the end rule runs, so that a further hide event does not apply it again.
        closing_ = false;
        Apply_viewer_end_rule(Viewer_window::panel);
    }
}

Search_terms f_start::terms() const {
    return {{t_search_string_1->text(), t_search_string_2->text(), t_search_string_3->text()}, option_and->isChecked()};
}

void f_start::b_search_picture_Click() {
    if (searching()) return;
    // The terms are read once, so the question shows the same terms that the search then uses.
    const Search_terms t = terms();
    if (Msg_box(Search_question(t, Search_root()), Mb::yes_no | Mb::question) != Mb::yes) return;
    // The slices leave the event loop free between them, so the controls and menus are disabled to
    // keep other commands from starting meanwhile.
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    setFocus();
    Set_hourglass(-1);
    // Italic type marks a count that is still growing; Finish_search sets it upright again.
    QFont italic = lab_search_results->font();
    italic.setItalic(true);
    lab_search_results->setFont(italic);
    results_.clear();
    results_model_->setStringList({});
    lab_search_results->setText("Search results (0 files)");
    // A stop asked for while nothing ran must not end this search at its first entry.
    Clear_stop_search();
    search_ = std::make_unique<Picture_search>(Search_root(), t);
    // Started after search_ is filled, because a tick without a search returns at once.
    search_timer_->start();
}

void f_start::Add_results(QStringList found) {
    if (found.isEmpty()) return;
    // The results list in the folder order of the sheet and the shows.
    std::sort(found.begin(), found.end(), Natural_less);
    // The list is already in order, so merging the sorted new part at this seam saves sorting the
    // whole list for every slice. a1, a10 with a new a2 becomes a1, a2, a10.
    const qsizetype middle = results_.size();
    results_ += found;
    std::inplace_merge(results_.begin(), results_.begin() + middle, results_.end(), Natural_less);
    results_model_->setStringList(results_);
}

void f_start::Search_tick() {
    if (!search_) return;
    QElapsedTimer clock;
    clock.start();
    bool going = true;
    while (going && clock.elapsed() < kSearch_slice_ms) {
        // Only looks at the request and leaves it standing, so that Take_stop_search below still
        // finds it and ends the search.
        if (Stop_search_requested()) break;
        // Each step is limited in size, so the clock and the stop request are looked at often;
        // false means that the search is through.
        going = search_->step(512);
    }
    // Collected before the search can be ended below, which releases it. What was found before a
    // stop therefore stays in the list.
    Add_results(search_->take_found());
    lab_search_results->setText(Search_progress_text(search_->folders(), search_->entries(), results_.size()));
    if (Take_stop_search()) going = false;
    if (!going) Finish_search();
}

void f_start::Finish_search() {
    search_timer_->stop();
    // Read before the next line releases the search that holds the count.
    const qint64 unreadable = search_ ? search_->unreadable() : 0;
    // Released before the message box below opens. The box runs an event loop of its own, and
    // handlers called from it then find no search in progress.
    search_.reset();
    QFont upright = lab_search_results->font();
    upright.setItalic(false);
    lab_search_results->setFont(upright);
    Set_hourglass(0);
    centralWidget()->setEnabled(true);
    menuBar()->setEnabled(true);
    // A panel that is no longer visible ends its search without a message.
    if (unreadable > 0 && isVisible())
        Msg_box(Count_text(unreadable, "folder") + " could not be read and " + (unreadable == 1 ? "was" : "were") +
                    " left out of the search.",
                Mb::ok_only | Mb::information);
}

void f_start::stop_search() {
    // Without a running search this does nothing, so Escape and closing can both call it.
    if (search_) Finish_search();
}

void Register_viewer_panel() {
    // The panel deletes itself after closing, through the attribute set in its constructor.
    Register_single_window(Single_kind::viewer_panel, [] { return new f_start; });
}
