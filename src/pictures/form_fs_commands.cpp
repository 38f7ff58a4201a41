// The full-screen window's status line, keys, popup menu and commands.

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "core/common.h"
#include "core/links.h"
#include "core/utils.h"
#include "pictures/altered_save.h"
#include "pictures/form_fs.h"
#include "pictures/form_nf.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "pictures/zoom_crop.h"
#include "platform/dialogs.h"
#include "platform/settings_keys.h"
#include "platform/twips.h"
#include "shell/shell_state.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"

namespace {
// Falls back to the primary screen, then to an 800 by 600 rectangle, so the caller has a non-empty
// rectangle to measure against even when Qt reports no screen at all.
QRect Screen_of(const QWidget* w) {
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 800, 600);
}

std::optional<double> Number_in(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

// Creates the status line's labels and the popup menu, all as children of the window, so they go
// when it goes. Several menu entries are also triggered by the key handlers, which keeps one path
// for the menu and the key. The labels start hidden and Update_menu_marks sets the marks, so
// nothing here depends on the state of a show.
void form_fs::Build_controls() {
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setStyleSheet("color: rgb(128, 128, 128); background: black;");
        // Presses on the label reach eventFilter, which passes left clicks to
        // Status_label_clicked.
        l->installEventFilter(this);
        l->hide();
        return l;
    };
    l_show_hide = label("l_show_hide", "Hide status (H)");
    l_auto = label("l_auto", "Manual*/Auto(F9)");
    l_interval = label("l_interval", "Interval=");
    l_random = label("l_random", "Sequential");
    l_exit = label("l_exit", " Exit ");
    l_unseen = label("l_unseen", " Unseen=");
    l_backward = label("l_backward", "<<<<<");
    l_forward = label("l_forward", ">>>>>");
    l_filename = label("l_filename", QString());

    m_popup = new QMenu(this);
    m_popup->setObjectName("m_popup");
    const auto add = [this](const char* name, const QString& text, auto slot) {
        QAction* a = m_popup->addAction(text);
        a->setObjectName(name);
        // With the window as the connection's context, Qt drops the connection when the window is
        // destroyed.
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_end_slide_show = add("m_end_slide_show", "Exit (ESC)", [this] {
        End_slide_show();
        // Uses no member of the window, so it can follow End_slide_show, which closes it.
        Open_image_viewer_panel();
    });
    m_crop = add("m_crop", "Crop or resize image (C)", [this] {
        // The flag has to be set before the other view opens: form_nf::Form_Load copies it into
        // crop_requested while it loads.
        GLB_open_in_crop_mode = true;
        m_open_with_default_viewer->trigger();
    });
    m_show_folder =
        add("m_show_folder", "Show folder containing this picture (F)", [this] { Run_path(Folder_of(picture_path)); });
    m_normal_view = add("m_normal_view", "Close this view and open normal view (B)", [this] {
        // While a show runs, Double_click_action takes the next slide. With the running flag
        // cleared first, it hands the picture over to the normal view instead.
        Set_show_running(false);
        Double_click_action();
    });
    m_open_with_default_viewer =
        add("m_open_with_default_viewer", "Open normal view without closing this view", [this] {
            Set_show_auto_mode(false);
            // The size on the screen is stored in twips before the other window opens, because
            // form_nf::Form_Load takes it as the picture's size there. The picture itself is
            // handed over too, which spares a second decoding.
            GLB_borderless_height = Px_to_twips(Picture1->height());
            Set_borderless_width(Px_to_twips(Picture1->width()));
            GLB_borderless_drag_x = GLB_borderless_drag_y = 0;
            Hand_over_picture(Picture1->picture());
            QPointer<form_fs> self(this);
            Open_picture_in_window(picture_path, true);
            QCoreApplication::processEvents();
            // The events just run may have closed and destroyed this window, hence the test before
            // it is put behind the new one.
            if (self) lower();
        });
    m_restore_uncropped_image =
        add("m_restore_uncropped_image", "Restore image as it was before altering (CTL-Z)", [this] {
            // The reload runs when a restore took place; otherwise the picture on the screen stays
            // as it is.
            if (Restore_original_image(picture_path)) m_refresh_picture_Click();
        });
    m_zoom_in = add("m_zoom_in", "Zoom in (+)", [this] { Zoom_in(); });
    m_zoom_out = add("m_zoom_out", "Zoom out (-)", [this] { Zoom_out(); });
    m_original_resolution = add("m_original_resolution", "Original resolution (/)", [this] { normal_size(); });
    m_main_panel = add("m_main_panel", "Main panel (P)", [this] {
        Open_image_viewer_panel();
        End_slide_show();
    });
    m_sep1 = m_popup->addSeparator();
    m_resume_manual = add("m_resume_manual", "Resume in manual mode (M)", [this] {
        Set_auto_show(false);
        Run_step();
    });
    m_resume_auto = add("m_resume_auto", "Resume in auto mode (U)", [this] { Set_auto_show(true); });
    m_random_mode = add("m_random_mode", "Random mode (R)", [this] {
        Set_random_order(true);
        // An automatic show goes on in the new order by its timer. A manual one has no timer to
        // wait for, so it takes a step at once.
        if (!Show_auto_mode()) Double_click_action();
    });
    m_sequential_mode = add("m_sequential_mode", "Sequential mode (S)", [this] {
        Set_random_order(false);
        // Jump_prompt numbers the slides from 1, so 0 names no slide. It has to be set before the
        // step that follows.
        g_slides.set_current(0);
        Double_click_action();
    });
    m_random_mode->setCheckable(true);
    m_sequential_mode->setCheckable(true);
    m_select_next_picture_number =
        add("m_select_next_picture_number", "Select next picture number", [this] { Jump_prompt(); });
    m_popup->addSeparator();
    m_delete_pic = add("m_delete_pic", "Delete picture (DEL)", [this] { Delete_command(); });
    m_copy_to_clipboard = add("m_copy_to_clipboard", "Copy picture to clipboard (CTL+C)", [this] {
        const Hourglass_scope busy;
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setImage(Picture1->full_image());
    });
    m_edit_picture = add("m_edit_picture", "Edit picture (E)", [this] { edit_last_picture(picture_path); });
    m_refresh_picture = add("m_refresh_picture", "Refresh picture (F5)", [this] { m_refresh_picture_Click(); });
    m_save_as = add("m_save_as", "Save file as... (A)", [this] { Viewer().Save_picture_copy_as(picture_path); });
    m_save_slide_show_file_as =
        add("m_save_slide_show_file_as", "Save slide show file as...", [this] { Save_slide_show_file_as(); });
    m_popup->addSeparator();
    m_hide_mousepointer = add("m_hide_mousepointer", "Hide mousepointer if too central on/off", [this] {
        // Qt flips the mark of a checkable action before it emits triggered, so isChecked already
        // gives the new state, the one to store.
        Write_viewer_switch(Setting_key::hide_mousepointer, m_hide_mousepointer->isChecked());
    });
    m_hide_mousepointer->setCheckable(true);
    m_hide_show_status_bar =
        add("m_hide_show_status_bar", "Hide status bar on/off (H)", [this] { Status_label_clicked(l_show_hide); });
    m_hide_show_status_bar->setCheckable(true);
}

// The marks are copied from the shared settings just before the menu opens, since keys and labels
// change the same settings without going through the menu. The entries that only make sense for a
// show are hidden outside one.
void form_fs::Update_menu_marks() {
    // The mark means hidden, so it is the opposite of GLB_comments_shown.
    m_hide_show_status_bar->setChecked(!GLB_comments_shown);
    m_random_mode->setChecked(Show_random_order() != 0);
    m_sequential_mode->setChecked(Show_random_order() == 0);
    m_hide_mousepointer->setChecked(Viewer_setting_number(Setting_key::hide_mousepointer) != 0);
    for (QAction* a : {m_sep1, m_resume_manual, m_resume_auto, m_random_mode, m_sequential_mode,
                       m_select_next_picture_number, m_save_slide_show_file_as})
        a->setVisible(Show_running());
}

// Does nothing unless the setting asks for it. The first call in a window sends the pointer to the
// bottom right corner wherever it is; later calls move it only out of the middle of the screen, so
// a pointer the user has put near an edge stays there.
void form_fs::Move_pointer_away() {
    if (Viewer_setting_number(Setting_key::hide_mousepointer) == 0) return;
    const QRect screen = Screen_of(this);
    const QPoint far = screen.bottomRight();
    if (!pointer_moved) {
        QCursor::setPos(far);
        pointer_moved = true;
        return;
    }
    // The pointer's position counts from the origin of the whole desktop, so the screen's own
    // corner is taken off first. On a 1920 by 1080 screen the middle runs from 384 to 1536 across
    // and from 216 to 864 down: a pointer at 960, 300 is moved, one at 100, 500 is left.
    const QPoint at = QCursor::pos() - screen.topLeft();
    if (at.x() > 0.2 * screen.width() && at.x() < 0.8 * screen.width() && at.y() > 0.2 * screen.height() &&
        at.y() < 0.8 * screen.height())
        QCursor::setPos(far);
}

void form_fs::Show_popup_menu() {
    Update_menu_marks();
    // popup returns at once; the chosen command runs later from the event loop.
    m_popup->popup(QCursor::pos());
}

// Brings the picture back to its proper ratio and to the middle of the window. The longer side is
// kept and the other worked out from it: at ratio 1.5 a landscape picture of 1200 by 1000 becomes
// 1200 by 800. A ratio of 0 leaves the size alone, which also avoids a division by zero.
void form_fs::Refit() {
    QPointer<form_fs> self(this);
    QCoreApplication::processEvents();
    // Pending events may include the closing of this window, after which no member may be touched.
    if (!self) return;
    QSize s = Picture1->size();
    if (GLB_picture_ratio > 0) {
        if (Picture_width() > Picture_height())
            s.setHeight(std::max(1, int(std::lround(s.width() / GLB_picture_ratio))));
        else
            s.setWidth(std::max(1, int(std::lround(s.height() * GLB_picture_ratio))));
    }
    // A picture larger than the window gets a negative corner and so loses the same amount on both
    // sides: 2400 wide in a window of 1920 starts at -240.
    Picture1->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    Picture1->show();
}

// Works from the size now shown, not from the natural one, so repeated presses build on each
// other. The picture is centred again each time, which drops any shift made with Move_picture. At
// least one pixel is kept each way, so that zooming out cannot reach an empty size.
void form_fs::Zoom(bool zoom_in) {
    Picture1->hide();
    const QSizeF z =
        Full_screen_zoom(QSizeF(Picture1->size()), GLB_picture_ratio, Picture_width() > Picture_height(), zoom_in);
    const QSize s(std::max(1, int(std::lround(z.width()))), std::max(1, int(std::lround(z.height()))));
    Picture1->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    Picture1->show();
}

void form_fs::Zoom_in() {
    Zoom(true);
}

void form_fs::Zoom_out() {
    Zoom(false);
}

void form_fs::normal_size() {
    // An automatic show would replace the picture while the user looks at it in detail.
    Set_show_auto_mode(false);
    const QSize natural(Twips_to_px(Picture_width()), Twips_to_px(Picture_height()));
    // Already at its natural size, the picture is loaded again instead, so the same command
    // switches between the two sizes.
    if (Picture1->size() == natural) {
        m_refresh_picture_Click();
        return;
    }
    Picture1->hide();
    Picture1->setGeometry((width() - natural.width()) / 2, (height() - natural.height()) / 2, natural.width(),
                          natural.height());
    Picture1->show();
}

// Sets no limit, so the picture can be moved past the window's edges. Refit, Zoom and a change to
// natural size centre it again.
void form_fs::Move_picture(int dx, int dy) {
    Picture1->move(Picture1->pos() + QPoint(dx, dy));
}

// In a show this is the next step. Otherwise the picture goes to a framed or borderless window and
// this one closes. Size, drag offset, picture and path are shared values that the new window reads
// as it loads, so all of them are set before it is opened.
void form_fs::Double_click_action() {
    if (Show_running()) {
        Step_request(false);
        return;
    }
    if (!Picture1->has_picture()) return;
    GLB_borderless_height = Px_to_twips(Picture1->height());
    Set_borderless_width(Px_to_twips(Picture1->width()));
    GLB_borderless_drag_x = GLB_borderless_drag_y = 0;
    Hand_over_picture(Picture1->picture());
    Set_current_picture(picture_path);
    QPointer<form_fs> self(this);
    // Any value other than "nf2", an empty one included, leads to the framed window. form_nf
    // writes "nf" here when it becomes active.
    if (GLB_last_picture_window_kind.compare("nf2", Qt::CaseInsensitive) != 0) {
        // Makes form_nf::Form_Load start from the picture's natural size and not from the
        // borderless size stored above.
        Set_next_window_centered(true);
        New_framed_window();
    } else {
        Show_in_borderless_window(picture_path);
    }
    if (self) End_slide_show();
}

// Asks first, with No as the default button, then deletes the file and clears each place that
// still names it. The message box runs an event loop, so the window may be gone when it returns.
void form_fs::Delete_command() {
    if (picture_path.isEmpty()) return;
    QPointer<form_fs> self(this);
    const int answer = Msg_box("Do you really want to delete file " + picture_path + "?",
                               Mb::yes_no | Mb::exclamation | Mb::default_button2, "Deleting last picture");
    if (!self) return;
    activateWindow();
    if (answer != Mb::yes) return;
    if (Delete_picture_keeping_copy(picture_path)) {
        Add_deleted_path(picture_path);
        // The show can have moved to another slide while the question was open, so the slide is
        // changed only when it still names the deleted file. It stays in the table as seen and
        // without a path, which keeps the numbers of the slides after it unchanged.
        if (Show_running() && g_slides.valid(g_slides.current()) && g_slides.path(g_slides.current()) == picture_path) {
            g_slides.set_seen(g_slides.current(), true);
            g_slides.set_path(g_slides.current(), QString());
        }
        picture_path.clear();
        shown_path_.clear();
        Set_current_picture(QString());
        // A write of the deleted picture's name still to come would name it again.
        last_picture_to_write_.reset();
        Set_last_picture_file("");
    }
    if (self) Next_slide_manual();
}

void form_fs::edit_last_picture(const QString& image_file) {
    // Read again on each call, so that an editor newly chosen in the settings is used without a
    // restart.
    Set_picture_editor(Parametro_da_registro(Setting_key::picture_editor));
    if (Picture_editor().isEmpty() || !Path_exist(Picture_editor())) {
        Msg_box("Path of picture editor is wrong.", Mb::ok_only);
        return;
    }
    if (image_file.isEmpty() || !Path_exist(image_file)) {
        Msg_box("No last picture found.", Mb::ok_only);
        return;
    }
    // The picture goes to the editor as one argument, never through a shell.
    if (!QProcess::startDetached(Picture_editor(), {image_file}, Folder_of(image_file)))
        Msg_box("The picture editor " + Picture_editor() + " could not be started.", Mb::ok_only | Mb::exclamation);
}

// Changes the mode and stores it as the user's setting. Commands that merely pause a show, such as
// F5 or saving a copy, call Set_show_auto_mode alone and leave the stored setting as it was.
void form_fs::Set_auto_show(bool automatic) {
    Set_show_auto_mode(automatic);
    Write_viewer_switch(Setting_key::autom, automatic);
    set_comments(GLB_comments_shown, true);
}

// The two menu entries are not an exclusive group, so both marks are set by hand to remain
// opposites.
void form_fs::Set_random_order(bool random) {
    Set_show_random_order(random);
    m_random_mode->setChecked(random);
    m_sequential_mode->setChecked(!random);
    Write_viewer_switch(Setting_key::random, random);
    set_comments(GLB_comments_shown, true);
}

void form_fs::Interval_prompt() {
    const int mode = Show_auto_mode();
    // Automatic mode is off while the box is open and put back afterwards, so the show does not
    // move on behind the question.
    Set_show_auto_mode(false);
    QPointer<form_fs> self(this);
    const QString answer =
        Input_box("New interval?", "Set new interval in milliseconds", QString::number(Slide_interval()));
    if (!self) return;
    // Accepts 1 millisecond to 86,400,000, which is one day and fits an int after rounding: 2500.6
    // is stored as 2501. Cancelled, empty, malformed or out-of-range input keeps the old interval.
    if (const std::optional<double> v = Number_in(answer); v && *v >= 1 && *v <= 86'400'000) {
        Set_slide_interval(static_cast<int>(std::lround(*v)));
        Write_viewer_setting(Setting_key::interval, QString::number(Slide_interval()));
    }
    set_comments(GLB_comments_shown, true);
    Set_show_auto_mode(mode);
    if (Show_auto_mode()) restart_timer();
}

// Asks until a usable number comes, and gives up on empty input or when the window is gone.
// Rounding precedes the range test, so 0.5 counts as slide 1 while 0.4 becomes 0 and is refused.
void form_fs::Jump_prompt() {
    QPointer<form_fs> self(this);
    for (;;) {
        const QString answer =
            Input_box("Picture number? (type a number from 1 to " + QString::number(g_slides.count()) + ")",
                      "Select next picture number", QString::number(g_slides.current()));
        if (!self || answer.trimmed().isEmpty()) return;
        const std::optional<double> v = Number_in(answer);
        if (!v) {
            Msg_box("Format error", Mb::ok_only);
            continue;
        }
        const long n = std::lround(*v);
        if (n < 1 || n > g_slides.count()) {
            Msg_box("Numeber not allowed", Mb::ok_only);
            continue;
        }
        // start_at has to come before the step. The click on the forward label then clears a
        // backward direction left from earlier and runs the step.
        g_slides.start_at(static_cast<int>(n));
        Status_label_clicked(l_forward);
        return;
    }
}

// Carries out the labels' clicks, and also the H and F9 keys and the status bar's menu entry, so
// that all of them change the same state in one place.
void form_fs::Status_label_clicked(QLabel* label) {
    if (label == l_show_hide) {
        // The label's text is the state: blank means that the status line is hidden, so this click
        // shows it, and otherwise hides it.
        GLB_comments_shown = l_show_hide->text().trimmed().isEmpty();
        m_hide_show_status_bar->setChecked(!GLB_comments_shown);
        set_comments(GLB_comments_shown, false);
        m_refresh_picture_Click();
    } else if (label == l_auto) {
        Set_auto_show(!Show_auto_mode());
    } else if (label == l_interval) {
        Interval_prompt();
    } else if (label == l_random) {
        Set_random_order(!Show_random_order());
    } else if (label == l_exit) {
        Open_image_viewer_panel();
        close();
    } else if (label == l_backward) {
        Step_request(true);
    } else if (label == l_forward) {
        g_show.set_backward(false);
        Run_step();
    } else if (label == l_filename) {
        Jump_prompt();
    }
}

bool form_fs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto* label = qobject_cast<QLabel*>(watched); label && label->parent() == this) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Status_label_clicked(label);
            // Presses of the other buttons are swallowed too; an ignored press on a label would go
            // on to the window's own mouse handler.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Works on key codes. A false return leaves the key untaken, as with M, U and Delete outside a
// show.
bool form_fs::Form_KeyDown(int key_code, int shift) {
    const bool show = Show_running();
    // A twip is 1/1440 inch, so 480 make a third of an inch: 32 pixels at 96 to the inch.
    const int step = Twips_to_px(480);
    // The Ctrl combinations come before the switch, which does not look at shift for letters:
    // Ctrl+C would otherwise open the crop view.
    if (shift == 2 && key_code == 'Z') {
        m_restore_uncropped_image->trigger();
        return true;
    }
    if (shift == 2 && key_code == 'C') {
        m_copy_to_clipboard->trigger();
        return true;
    }
    switch (key_code) {
        case 37:
            // The picture moves right for code 37 and left for 39, which brings the part hidden on
            // the opposite side into view.
            Move_picture(step, 0);
            return true;
        case 39:
            Move_picture(-step, 0);
            return true;
        case 38:
            Move_picture(0, step);
            return true;
        case 40:
            Move_picture(0, -step);
            return true;
        case 93:
            if (shift != 0) return false;
            Show_popup_menu();
            return true;
        case 'A':
            Set_show_auto_mode(false);
            m_save_as->trigger();
            return true;
        case 'B':
            Set_show_auto_mode(false);
            // Cleared before the call, so that Double_click_action leaves for the normal view and
            // does not take the next slide.
            Set_show_running(false);
            Double_click_action();
            return true;
        case 'C':
            m_crop->trigger();
            return true;
        case 'M':
            if (!show) return false;
            Set_show_auto_mode(false);
            m_resume_manual->trigger();
            return true;
        case 'U':
            if (!show) return false;
            m_resume_auto->trigger();
            return true;
        case 116:  // F5
            Set_show_auto_mode(false);
            m_refresh_picture_Click();
            return true;
        case 120:  // F9
            if (show) Status_label_clicked(l_auto);
            return true;
        case 46:  // Delete
            if (!show) return false;
            Set_show_auto_mode(false);
            Delete_command();
            return true;
        case 33:  // Page Up
        case 8:   // Backspace
            if (show) Step_request(true);
            return true;
        case 34:  // Page Down
        case 32:  // Space
            if (show) Step_request(false);
            return true;
        default:
            return false;
    }
}

// Works on typed characters, with upper and lower case alike. Every path returns true: a character
// without a command of its own still fits the picture to its ratio and centres it.
bool form_fs::Form_KeyPress(QChar character) {
    const QChar c = character.toUpper();
    if (c == QChar(27)) {
        // Alone, the picture closes; the organiser and the other windows stay.
        if (Show_running()) {
            setCursor(Qt::ArrowCursor);
            End_slide_show();
        } else {
            close();
        }
        return true;
    }
    switch (c.unicode()) {
        case 'E':
            m_edit_picture->trigger();
            return true;
        case 'F':
            m_show_folder->trigger();
            return true;
        case 'H':
            Status_label_clicked(l_show_hide);
            return true;
        case 'S':
            m_sequential_mode->trigger();
            return true;
        case 'R':
            m_random_mode->trigger();
            return true;
        case 13:
            // While a step is loading, Enter is taken but has no effect, so it cannot start
            // another step or a hand-over halfway through.
            if (!loading) Double_click_action();
            return true;
        case '+':
            Zoom_in();
            return true;
        case '-':
            Zoom_out();
            return true;
        case '/':
            normal_size();
            Refit();
            return true;
        default:
            Refit();
            return true;
    }
}
