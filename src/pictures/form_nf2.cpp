/*
 * Drives a picture window without a caption bar through keys, a popup menu, mouse drags and a
 * timer that can move it about the screen. Form_Load gives the constructed window its tag, path
 * and list entry; closing runs Unload, which removes the entry and applies the end rule. Geometry
 * is worked out in twips and converted to pixels for Qt. Place, size, drag point and motion flag
 * sit in globals, so they outlast one window. Changing to another window kind sets the shared
 * picture state first, opens the new window and then closes this one.
 */
#include "pictures/form_nf2.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "core/common.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/utils.h"
#include "pictures/form_fs.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/random_source.h"
#include "platform/twips.h"
#include "shell/hot_keys.h"
#include "shell/inactivity_lock.h"
#include "shell/shell_state.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"

// One state for the whole process, created on first use: the timers of several borderless windows
// all advance the same motion.
Motion_state& Borderless_motion() {
    static Motion_state state;
    return state;
}

form_nf2::form_nf2(int number) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), number_(number) {
    Answer_f1(this, help_topic::picture_windows);
    // Closing also deletes the object, so code that goes on after opening another window or
    // handling a key holds a QPointer to itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("form_nf2");
    setWindowTitle(Application_title());
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    Picture1 = new Picture_view(this);
    Picture1->setObjectName("Picture1");
    connect(Picture1, &Picture_view::mouse_pressed, this, &form_nf2::Picture_mouse_down);
    connect(Picture1, &Picture_view::mouse_moved, this, &form_nf2::Picture_mouse_move);
    connect(Picture1, &Picture_view::mouse_released, this, &form_nf2::Picture_mouse_up);
    connect(Picture1, &Picture_view::double_clicked, this, [this] { Full_screen_hand_over(); });
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // The interval is only set here; the timer starts in Form_Load or when motion is switched on.
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &form_nf2::Timer1_Timer);

    m_popup = new QMenu(this);
    m_popup->setObjectName("m_popup");
    m_motion = m_popup->addAction("Motion on/off (M)");
    m_motion->setObjectName("m_motion");
    m_motion->setCheckable(true);
    // The menu goes by this window's timer and copies the result to the shared flag, while
    // Motion_command flips the flag and makes the timer follow. setChecked does not emit
    // triggered, so this handler does not call itself.
    connect(m_motion, &QAction::triggered, this, [this] {
        if (Timer1->isActive())
            Timer1->stop();
        else
            Timer1->start();
        m_motion->setChecked(Timer1->isActive());
        GLB_motion_on = Timer1->isActive();
    });
    m_normal_format = m_popup->addAction("Normal format (H)");
    m_normal_format->setObjectName("m_normal_format");
    connect(m_normal_format, &QAction::triggered, this, &form_nf2::Normal_format_command);
    m_exit = m_popup->addAction("&Exit");
    m_exit->setObjectName("m_exit");
    connect(m_exit, &QAction::triggered, this, &form_nf2::Exit_command);
}

void form_nf2::Form_Load() {
    Tag = Window_tag(number_);
    picture_path = Current_picture();
    QApplication::clipboard()->setText(picture_path);
    // Without a caption bar the title shows only in the desktop's window list.
    setWindowTitle(File_name_of(picture_path));
    // The tag must be set before this, as Unload removes the entry by the same tag.
    Add_window_entry(GLB_borderless_windows, Tag);
    if (GLB_motion_on) {
        Timer1->start();
        m_motion->setChecked(true);
    }
    // A remembered top of 0 counts as no remembered place, and the window then stays where it was
    // put.
    if (GLB_borderless_top != 0) Move_form(this, GLB_borderless_left, GLB_borderless_top);
}

QRectF form_nf2::Window_rect() const {
    return {Form_left(this), Form_top(this), double(Px_to_twips(width())), double(Px_to_twips(height()))};
}

void form_nf2::sopra() {
    // Restacking on X11 leaves the focus where it is.
    raise();
}

void form_nf2::normal_size() {
    Picture1->hide();
    const QSize natural(Twips_to_px(Picture_width()), Twips_to_px(Picture_height()));
    resize(natural);
    Picture1->setGeometry(0, 0, natural.width(), natural.height());
    Picture1->show();
}

// Takes the wanted rectangle in twips, moves to its top left corner and sizes the window to the
// fit of the picture inside it. The picture is hidden meanwhile, so it is not shown at a size that
// no longer matches the window.
void form_nf2::Resize_then_fit(const QRectF& window) {
    Picture1->hide();
    Move_form(this, window.left(), window.top());
    const QSizeF fit = Borderless_fit(window.size(), Picture_width(), Picture_height(), GLB_picture_ratio);
    // A very small fit can convert to 0 pixels; the lower bound of 1 keeps the window and picture
    // from vanishing.
    const QSize px(std::max(1, Twips_to_px(fit.width())), std::max(1, Twips_to_px(fit.height())));
    resize(px);
    Picture1->setGeometry(0, 0, px.width(), px.height());
    // Converted back from the whole pixels applied, so the remembered size matches the real window
    // and not the unrounded fit.
    GLB_borderless_height = Px_to_twips(px.height());
    Set_borderless_width(Px_to_twips(px.width()));
    Picture1->show();
}

void form_nf2::Form_KeyDown(int key_code, int shift) {
    if (key_code == 93 && shift == 0) {
        m_popup->popup(QCursor::pos());
    } else if (key_code == 'M') {
        Motion_command();
    } else if (key_code == 'H') {
        Back_to_framed_window();
    }
}

void form_nf2::Form_KeyPress(QChar character) {
    // Upper case makes c and C the same command.
    const QChar c = character.toUpper();
    const double sw = Screen_width_twips(this), sh = Screen_height_twips(this);
    if (c == QChar(27)) {
        // Only this window closes; the end rule decides whether the viewer ends with it.
        close();
    } else if (c == 'C') {
        Center_form(this);
    } else if (c == QChar(13)) {
        Full_screen_hand_over();
    } else if (c == '+') {
        Resize_then_fit(Borderless_enlarge(Window_rect(), sw, sh));
    } else if (c == '-') {
        const QRectF w = Window_rect();
        Resize_then_fit(Borderless_shrink(w, QSizeF(Px_to_twips(Picture1->width()), Px_to_twips(Picture1->height()))));
    } else if (c == '*') {
        Resize_then_fit(Borderless_fill(sw, sh));
    } else if (c == '/') {
        normal_size();
    }
}

void form_nf2::Motion_command() {
    GLB_motion_on = !GLB_motion_on;
    if (GLB_motion_on)
        Timer1->start();
    else
        Timer1->stop();
    m_motion->setChecked(GLB_motion_on);
}

// Place, picture and path are stored before New_framed_window so that they are ready when the new
// window loads. Events processed afterwards may already close this window, hence the check before
// close.
void form_nf2::Back_to_framed_window() {
    GLB_borderless_drag_x = GLB_borderless_drag_y = 0;
    GLB_borderless_top = Form_top(this);
    GLB_borderless_left = Form_left(this);
    Set_borderless_width(Px_to_twips(width()));
    GLB_borderless_height = Px_to_twips(height());
    Hand_over_picture(Picture1->picture());
    Set_next_window_centered(false);
    Set_current_picture(picture_path);
    QPointer<form_nf2> self(this);
    New_framed_window();
    QCoreApplication::processEvents();
    if (self) close();
}

// Unlike Back_to_framed_window, this also ends a running show and restores the cursor, and it
// leaves the remembered place and size alone.
void form_nf2::Normal_format_command() {
    Set_show_running(false);
    unsetCursor();
    Hand_over_picture(Picture1->picture());
    Set_current_picture(picture_path);
    Set_next_window_centered(false);
    QPointer<form_nf2> self(this);
    New_framed_window();
    if (self) close();
}

void form_nf2::Exit_command() {
    // Read before close, because closing runs the end rule; afterwards no member is touched.
    const bool panel = Show_running() || GLB_viewer_panel_open;
    close();
    if (panel) Open_image_viewer_panel();
}

void form_nf2::Full_screen_hand_over() {
    // Makes the next left-button move in Picture_mouse_move be dropped, so a double click does not
    // turn into a drag.
    GLB_double_click_guard = true;
    GLB_borderless_height = Px_to_twips(Picture1->height());
    Set_borderless_width(Px_to_twips(Picture1->width()));
    GLB_borderless_top = Form_top(this);
    GLB_borderless_left = Form_left(this);
    GLB_borderless_drag_x = GLB_borderless_drag_y = 0;
    Hand_over_picture(Picture1->picture());
    Set_current_picture(picture_path);
    QPointer<form_nf2> self(this);
    QPointer<form_fs> fs(New_full_screen_window());
    QCoreApplication::processEvents();
    if (self) close();
    // Activated last, after this window has closed; the pointer is null if the new window went
    // away while events were processed.
    if (fs) fs->activateWindow();
}

void form_nf2::Picture_mouse_down(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        m_popup->popup(QCursor::pos());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // The grab point in twips within the picture. An x of 0 means no drag, so a press that rounds
    // to 0 at the left edge does not start one.
    GLB_borderless_drag_x = std::round(Px_to_twips(event->position().x()));
    GLB_borderless_drag_y = std::round(Px_to_twips(event->position().y()));
}

void form_nf2::Picture_mouse_move(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (GLB_double_click_guard) {
        GLB_double_click_guard = false;
        return;
    }
    if (GLB_borderless_drag_x == 0) return;
    // The picture moves with the window, so the grab point stays fixed: grabbed at 300 and now at
    // 450, dx is 150, the window moves by 150 and the pointer is over 300 again.
    const double dx = Px_to_twips(event->position().x()) - GLB_borderless_drag_x;
    const double dy = Px_to_twips(event->position().y()) - GLB_borderless_drag_y;
    if (dx == 0 && dy == 0) return;
    Move_form(this, Form_left(this) + dx, Form_top(this) + dy);
    GLB_borderless_left = Form_left(this);
    GLB_borderless_top = Form_top(this);
}

void form_nf2::Picture_mouse_up(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    GLB_borderless_drag_x = GLB_borderless_drag_y = 0;
}

void form_nf2::Timer1_Timer() {
    // Dividing by 1000.0 keeps fractions of a second: 1250 ms becomes 1.25, so ticks 10 ms apart
    // still differ.
    const Motion_step step = Motion_tick(
        Borderless_motion(), Current_clock().elapsed_ms() / 1000.0, [] { return Rnd(); }, Window_rect(),
        Screen_width_twips(this), Screen_height_twips(this));
    if (step.to_front) raise();
    if (step.above_others) sopra();
    Move_form(this, step.left, step.top);
}

void form_nf2::keyPressEvent(QKeyEvent* event) {
    QPointer<form_nf2> self(this);
    Form_KeyDown(Hot_key_code(event->key()), Hot_key_shift(event->modifiers()));
    // The key-down part may have closed and deleted the window. M and H have no branch in
    // Form_KeyPress, so they do not act twice.
    if (!self) return;
    const QChar c = Typed_character(event);
    if (!c.isNull()) Form_KeyPress(c);
}

void form_nf2::mousePressEvent(QMouseEvent* event) {
    // Where the picture does not cover the window (while it is resized).
    outside_press_ = event->button() == Qt::LeftButton;
}

void form_nf2::mouseReleaseEvent(QMouseEvent* event) {
    // Acts only when the left press also began outside the picture. Only the path is passed on
    // here, not the picture in memory.
    if (!outside_press_ || event->button() != Qt::LeftButton) return;
    outside_press_ = false;
    Set_next_window_centered(false);
    Set_current_picture(picture_path);
    QPointer<form_nf2> self(this);
    New_framed_window();
    if (self) close();
}

void form_nf2::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Qt sends this event on losing activation too; only gaining it counts.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    GLB_last_picture_window_kind = "nf2";
    Record_user_activity();
}

void form_nf2::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void form_nf2::Unload() {
    // A second close must not remove the entry or apply the end rule again.
    if (unloaded_) return;
    unloaded_ = true;
    Timer1->stop();
    // An empty tag means Form_Load never ran, so a missing entry is expected and not reported.
    if (!Remove_window_entry(GLB_borderless_windows, Tag) && !Tag.isEmpty()) Report_missing_window_entry();
    Apply_viewer_end_rule(Viewer_window::borderless);
}
