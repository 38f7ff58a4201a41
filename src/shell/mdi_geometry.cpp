/*
 * Sizes and places the main window and the views inside it. The functions take a snapshot of the
 * main window with Read_main, decide on its numbers and apply changes through set_size and
 * set_position, which keep the snapshot in step. Tiling carries one cursor through successive
 * Tile_place_window calls, while fitting collects the outer edges of open windows with
 * Extend_bounds. A snapshot does not see changes made through another one, so it must be read
 * again after calling a function that resizes the main window.
 */
#include "shell/mdi_geometry.h"

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QToolBar>
#include <QWidget>
#include <cmath>

#include "core/geometry.h"
#include "core/window_frame.h"
#include "platform/twips.h"
#include "shell/f_ghost.h"
#include "shell/mdiform.h"
#include "shell/window_manager.h"

namespace {
// The main window as these procedures see it. Sizes set here are kept in the record as well, so that later steps
// read them without waiting for the window system.
struct Main_geometry {
    MDIForm1* form = nullptr;
    double left = 0, top = 0, width = 0, height = 0;
    // client_height includes the toolbar, so the height left for views is client_height -
    // toolbar_height. toolbar_height stays 0 while the toolbar is hidden.
    double client_width = 0, client_height = 0, toolbar_height = 0;
    double screen_width = 0, screen_height = 0;
    bool minimized = false, maximized = false;
    bool normal() const { return !minimized && !maximized; }

    void set_size(double w, double h) {
        // The client area grows by as much as the outer size, so the differences must be taken
        // before width and height are overwritten.
        client_width += w - width;
        client_height += h - height;
        width = w;
        height = h;
        Resize_form(form, w, h);
    }
    void set_position(double l, double t) {
        left = l;
        top = t;
        Move_form(form, l, t);
    }
};

Main_geometry Read_main(MDIForm1* main) {
    Main_geometry g;
    g.form = main;
    const QRectF r = Form_rect_twips(main);
    g.left = r.x();
    g.top = r.y();
    g.width = r.width();
    g.height = r.height();
    g.client_width = Px_to_twips(main->width());
    g.client_height = Px_to_twips(main->height());
    if (main->Toolbar1 && main->Toolbar1->isVisible()) g.toolbar_height = Px_to_twips(main->Toolbar1->height());
    g.screen_width = Screen_width_twips(main);
    g.screen_height = Screen_height_twips(main);
    g.minimized = main->isMinimized();
    g.maximized = main->isMaximized();
    return g;
}

bool Window_normal(const QWidget* w) {
    // A view inside the main window is framed by its parent, which may carry the minimized or
    // maximized state; both widgets are therefore tested.
    const QWidget* shown = w->parentWidget() && !w->isWindow() ? w->parentWidget() : w;
    return !shown->isMinimized() && !shown->isMaximized() && !w->isMinimized() && !w->isMaximized();
}

void Back_on_screen(Main_geometry& g) {
    if (!g.normal()) return;
    double left = g.left, top = g.top;
    // Moves by the overhang only: left 8000 and width 5000 on a screen 12000 wide give left 7000.
    if (g.left + g.width > g.screen_width) left = g.screen_width - g.width;
    if (g.top + g.height > g.screen_height) top = g.screen_height - g.height;
    if (left != g.left || top != g.top) g.set_position(left, top);
}
}  // namespace

bool Tile_place_window(QWidget* window, double& x, double& y, double& row_bottom) {
    MDIForm1* main = Mdiform();
    if (!main || !window) return false;
    Main_geometry g = Read_main(main);
    const double w = Form_width(window);
    const double h = Form_height(window);
    // Runs at most twice: a new row sets x to 0, and at 0 the loop ends.
    for (;;) {
        bool new_row = false;
        if (x + w > g.client_width) {
            // With x 6000, w 3000 and a client width of 8000, the main window must become 9175
            // wide. A screen of 9600 allows that; one of 9100 forces a new row.
            if (!g.normal() || x + w + 175 > g.screen_width) {
                new_row = true;
            } else {
                g.set_size(x + w + 175, g.height);
            }
        }
        if (!new_row) {
            if (y + h > g.client_height - g.toolbar_height) {
                if (!g.normal()) return false;
                if (y + h + 460 > g.screen_height) return false;
                g.set_size(g.width, y + h + 460);
            }
            // Tested again because the frame takes part of the outer width. Growing from 8200
            // outer and 8000 client to 9175 leaves a client width of 8975, still too narrow for a
            // right edge at 9000.
            if (x + w > g.client_width) new_row = true;
        }
        // At the start of a row a new row would not help: the window is placed where it is.
        if (new_row && x > 0) {
            x = 0;
            y = row_bottom;
            continue;
        }
        break;
    }
    // A minimized or maximized window is not moved and the cursor does not advance past it; true
    // lets the tiling go on.
    if (!Window_normal(window)) return true;
    Move_form(window, x, y);
    x += w;
    // Keeps the lowest edge reached so far, so that the next row starts below the tallest window.
    if (y + h > row_bottom) row_bottom = std::round(y + h);
    x = std::round(x);
    return true;
}

void Tile_windows() {
    MDIForm1* main = Mdiform();
    if (!main) return;
    double x = 0, y = 0, bottom = 0;
    if (QWidget* calendar = Single_window(Single_kind::calendar)) {
        if (!Tile_place_window(calendar, x, y, bottom)) return;
    }
    for (int i = 1; i <= GLB_map_count; ++i) {
        if (QWidget* w = Slot_window(View_kind::tag_map, i)) {
            if (!Tile_place_window(w, x, y, bottom)) return;
        }
    }
    for (int i = 1; i <= kEdit_slots; ++i) {
        if (QWidget* w = Slot_window(View_kind::edit, i)) {
            if (!Tile_place_window(w, x, y, bottom)) return;
        }
    }
    // Read afresh because each Tile_place_window call resizes the main window through its own
    // snapshot.
    Main_geometry g = Read_main(main);
    Back_on_screen(g);
}

void Auto_fit_mdiform() {
    MDIForm1* main = Mdiform();
    if (!GLB_mdiform_open || !main) return;
    f_ghost* ghost = Ghost();
    if (!ghost || !ghost->m_mdiform_minimum_size->isChecked()) return;
    // Must be tested here, since Fit_mdiform_to_windows would bring the window back to its normal
    // state.
    if (main->isMinimized() || main->isMaximized()) return;
    Fit_mdiform_to_windows();
}

void Extend_bounds(const QWidget* window, double& max_right, double& max_bottom) {
    // Lets callers pass the window of an empty slot without checking it.
    if (!window) return;
    max_right = std::max(max_right, Right_of_form(window));
    max_bottom = std::max(max_bottom, Bottom_of_form(window));
}

double Mdiform_min_width() {
    MDIForm1* main = Mdiform();
    const QString caption = main ? main->windowTitle() : QString();
    QFont font = Ghost() ? Ghost()->lab_measure->font() : QFont();
    font.setBold(true);
    if (Ghost()) {
        // The label keeps the bold font and the caption afterwards; other users of lab_measure
        // must set their own.
        Ghost()->lab_measure->setFont(font);
        Ghost()->lab_measure->setText(caption);
    }
    return Px_to_twips(QFontMetrics(font).horizontalAdvance(caption)) + 1200;
}

double Mdiform_min_height() {
    return 800;
}

void Fit_mdiform_to_windows() {
    MDIForm1* main = Mdiform();
    if (!main) return;
    if (main->isMinimized() || main->isMaximized()) main->showNormal();
    double right = 0, bottom = 0;
    for (int i = 1; i <= GLB_map_count; ++i) Extend_bounds(Slot_window(View_kind::tag_map, i), right, bottom);
    for (int i = 1; i <= kTable_slots; ++i) Extend_bounds(Slot_window(View_kind::table, i), right, bottom);
    // Item editors and the calendar are not measured, so the fitted main window may be too small
    // for them.
    for (Single_kind kind : {Single_kind::file_search, Single_kind::global_find, Single_kind::map_list}) {
        Extend_bounds(Single_window(kind), right, bottom);
    }
    Main_geometry g = Read_main(main);
    // With nothing open both edges are 0, which gives 175 and 460; the minimums below then decide,
    // 800 for the height.
    double width = right + 175;
    double height = bottom + 460;
    width = std::max(width, Mdiform_min_width());
    height = std::max(height, Mdiform_min_height());
    g.set_size(width, height);
    Back_on_screen(g);
}

void Fit_main_window_to_screen() {
    MDIForm1* main = Mdiform();
    if (!main) return;
    Main_geometry g = Read_main(main);
    double width = g.width, height = g.height;
    if (width > g.screen_width) width = g.screen_width;
    // Keeps 450 of the screen height free: on a screen 10800 high the limit is 10350. The position
    // is not changed here.
    if (height > g.screen_height - 450) height = g.screen_height - 450;
    if (width != g.width || height != g.height) g.set_size(width, height);
}

void Adapt_mdiform_to_child(QWidget* child) {
    MDIForm1* main = Mdiform();
    if (!main || !child) return;
    Main_geometry g = Read_main(main);
    if (!g.normal() || !Window_normal(child)) return;
    // Done before measuring, so that the right edge is taken at the child's final place.
    if (Form_left(child) < 0) Move_form(child, 0, Form_top(child));
    // The part of the child beyond the client area: a right edge at 7000 in a client width of 6400
    // gives 600. The window grows by all of it or, if the screen lacks the room, not at all.
    double d = Right_of_form(child) - g.client_width;
    if (d > 0 && g.width + d <= g.screen_width) g.set_size(g.width + d, g.height);
    if (Form_top(child) < 0) Move_form(child, Form_left(child), 0);
    if (g.normal()) {
        d = Bottom_of_form(child) - (g.client_height - g.toolbar_height);
        if (d > 0 && g.height + d <= g.screen_height) g.set_size(g.width, g.height + d);
        if (g.left + g.width > g.screen_width) g.set_position(0, g.top);
        if (g.top + g.height > g.screen_height - 400) g.set_position(g.left, 0);
    }
    Fit_main_window_to_screen();
    // Fit_main_window_to_screen may have changed the size through its own snapshot, and the limits
    // below depend on it.
    g = Read_main(main);
    if (g.left < 0 || g.top < 0) g.set_position(std::max(0.0, g.left), std::max(0.0, g.top));
    if (main->isMinimized()) return;
    // A height of 9000 with a toolbar of 600 gives 7930, so a child 3000 high that ends lower
    // moves to top 4930. A child taller than the limit starts at 0 and keeps its size.
    const double limit_bottom = g.height - 470 - g.toolbar_height;
    if (Bottom_of_form(child) > limit_bottom) {
        Move_form(child, Form_left(child), std::max(0.0, limit_bottom - Form_height(child)));
    }
    const double limit_right = g.width - 180;
    if (Right_of_form(child) > limit_right) {
        Move_form(child, std::max(0.0, limit_right - Form_width(child)), Form_top(child));
    }
}

void Fit_window_in_mdiform(QWidget* window) {
    MDIForm1* main = Mdiform();
    if (!main || !window) return;
    Move_form(window, std::max(0.0, Form_left(window)), std::max(0.0, Form_top(window)));
    if (main->isMinimized()) main->showNormal();
    Main_geometry g = Read_main(main);
    // These minimums keep the subtractions below positive: at least 1190 remains for the height
    // and 3820 for the width.
    if (g.height < 2000 || g.width < 4000) g.set_size(std::max(g.width, 4000.0), std::max(g.height, 2000.0));
    double width = Form_width(window), height = Form_height(window);
    if (height > g.height - 810) height = g.height - 810;
    if (width > g.width - 180) width = g.width - 180;
    if (width != Form_width(window) || height != Form_height(window)) Resize_form(window, width, height);
}

void Fit_tree_window(QWidget* window) {
    MDIForm1* main = Mdiform();
    // Only a window at most 1000 high is stretched over the main window; a taller one keeps its
    // size and place.
    if (!main || !window || Form_height(window) > 1000) return;
    const Main_geometry g = Read_main(main);
    Move_form(window, 0, 0);
    Resize_form(window, g.width - 140, g.height - 1200);
}

double Random_map_height() {
    MDIForm1* main = Mdiform();
    if (!main) return 0;
    const Main_geometry g = Read_main(main);
    // A main window 9000 high with an extra height of 300 and a toolbar of 600 leaves 7620. The 0
    // returned above means that there is no main window.
    return std::round(g.height - GLB_extra_height - g.toolbar_height - 480);
}

double Random_map_width() {
    MDIForm1* main = Mdiform();
    if (!main) return 0;
    const Main_geometry g = Read_main(main);
    return std::round(g.width - GLB_extra_width - 170);
}

void Update_tile_menu() {
    // Reads the current state once, so it has to be called again after a tag map or the calendar
    // opens or closes.
    if (f_ghost* ghost = Ghost()) ghost->m_tile->setEnabled(Count_open_maps() > 0 || GLB_calendar_open);
}
