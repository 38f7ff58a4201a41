#include "pictures/f_black.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "platform/dialogs.h"

namespace {
bool g_black_open = false;

QPointer<f_black>& Backdrop() {
    static QPointer<f_black> backdrop;
    return backdrop;
}

// Under X11 the backdrop is a desktop window, which window managers keep below every other window even once it is
// clicked. As a plain window it would not stay there: a frameless window covering the whole screen is taken for a
// full-screen one while it has the focus, and a click gives it the focus and puts it above all (openbox does so
// whatever its "below" state).
void Keep_below_as_desktop(QWidget* w) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    w->winId();
    QWindow* window = w->windowHandle();
    if (!window) return;
    // The xcb platform's window type "desktop", applied whenever the window's flags are set: they are set twice to
    // end as they were.
    window->setProperty("_q_xcb_wm_window_type", 0x000002);
    const Qt::WindowFlags flags = window->flags();
    window->setFlags(flags | Qt::MaximizeUsingFullscreenGeometryHint);
    window->setFlags(flags);
}
}  // namespace

f_black::f_black() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("f_black");
    setWindowTitle(Application_title());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    // The whole screen, the task bar's band included.
    const QScreen* screen = QGuiApplication::primaryScreen();
    setGeometry(screen ? screen->geometry() : QRect(0, 0, 800, 600));
    Keep_below_as_desktop(this);
    g_black_open = true;
}

void f_black::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A click on the backdrop activates it for a moment; once another window is active it goes back behind all.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) lower();
}

void f_black::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) close();
}

void f_black::closeEvent(QCloseEvent* event) {
    g_black_open = false;
    // A closed backdrop is deleted later; a backdrop asked for before that must be a new one.
    if (Backdrop() == this) Backdrop() = nullptr;
    event->accept();
}

void Show_black_backdrop() {
    if (!Backdrop()) Backdrop() = new f_black;
    Backdrop()->show();
    Backdrop()->lower();
}

void Unload_black_backdrop() {
    if (Backdrop()) Backdrop()->close();
    g_black_open = false;
}

bool Black_backdrop_open() {
    return g_black_open;
}

f_black* Black_backdrop() {
    return Backdrop();
}
