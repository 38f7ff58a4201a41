/*
 * Shows one borderless message box while a long operation runs, and lets the user dismiss it.
 * g_box holds the current box: Please_wait_box creates it on demand, Show_please_wait fills, shows
 * and paints it, and Unload_please_wait takes it away. Two shared settings steer it:
 * GLB_please_wait_mode decides whether the Cancel button appears and records that it was pressed,
 * and GLB_please_wait_closable decides whether a click or Esc may close the box.
 */
#include "shell/f_please_wait.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "core/geometry.h"
#include "platform/dialog_parent.h"
#include "platform/twips.h"

namespace {

constexpr int kMin_width = 6000;
constexpr int kCancel_width = 1920;
constexpr int kCancel_height = 360;

// Null while no box is loaded; a QPointer also turns null by itself when its widget is destroyed.
QPointer<f_please_wait> g_box;

}  // namespace

f_please_wait::f_please_wait() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName("f_please_wait");
    setAttribute(Qt::WA_QuitOnClose, false);
    // It goes away by itself, whatever stands over it: a dialog never takes it for its parent.
    Never_a_dialog_parent(this);
    // Esc ends a call: the box takes the keyboard while it is shown.
    setFocusPolicy(Qt::StrongFocus);

    Label1 = new QLabel(this);
    QFont font = Label1->font();
    font.setFamily("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(12);
    font.setBold(true);
    Label1->setFont(font);
    Label1->setAlignment(Qt::AlignCenter);
    // A click on the text counts as a click on the box.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);

    b_cancel = new QPushButton("Cancel", this);
    b_cancel->resize(Twips_to_px(kCancel_width), Twips_to_px(kCancel_height));
    b_cancel->hide();
    connect(b_cancel, &QPushButton::clicked, this, [] {
        Set_please_wait_mode(kPlease_wait_cancel_pressed);
        Unload_please_wait();
    });

    Label1->setText("Please wait...");
    set_layout();
}

void f_please_wait::set_layout() {
    QString text = Label1->text();
    // The pair goes first; otherwise "\r\n" would become two line breaks.
    text.replace("\r\n", "\n").replace('\r', '\n');
    if (text != Label1->text()) Label1->setText(text);
    Label1->adjustSize();

    const int label_width = Px_to_twips(Label1->width());
    const int label_height = Px_to_twips(Label1->height());
    const int width = std::max(label_width + 600, kMin_width);
    const int label_top = 400;
    Label1->move(Twips_to_px((width - label_width) / 2), Twips_to_px(label_top));
    // All sizes here are in twips. A label of 1500 by 300 gives width 6000, label left 2250 and
    // height 1200; with the Cancel button, its top is 900 and the height 1580.
    int height = label_top + label_height + 500;
    if (GLB_please_wait_mode == kPlease_wait_show_cancel) {
        b_cancel->show();
        const int top = label_top + label_height + 200;
        b_cancel->move(Twips_to_px((width - kCancel_width) / 2), Twips_to_px(top));
        height = top + kCancel_height + 320;
    }
    Resize_form(this, width, height);
    Center_form(this);
}

void f_please_wait::showEvent(QShowEvent* event) {
    set_layout();
    QWidget::showEvent(event);
}

bool f_please_wait::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) set_layout();
    return QWidget::event(event);
}

void f_please_wait::mousePressEvent(QMouseEvent* event) {
    Close_on_request();
    event->accept();
}

void f_please_wait::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Close_on_request();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The permission serves for one close: it is used up here and has to be set again before a click
// or Esc can close another box.
void f_please_wait::Close_on_request() {
    if (!GLB_please_wait_closable) return;
    GLB_please_wait_closable = false;
    Unload_please_wait();
}

void Set_please_wait_mode(const QString& mode) {
    g_dialogs.GLB_please_wait_mode = mode;
}

f_please_wait* Please_wait_box() {
    if (!g_box) g_box = new f_please_wait;
    return g_box;
}

bool Please_wait_loaded() {
    return !g_box.isNull();
}

void Unload_please_wait() {
    if (!g_box) return;
    f_please_wait* box = g_box;
    // Cleared before hide(), so code that runs meanwhile already finds no box. deleteLater keeps
    // the object alive until the box's own handler that led here has returned.
    g_box = nullptr;
    box->hide();
    box->deleteLater();
}

f_please_wait* Show_please_wait(const QString& message) {
    f_please_wait* box = Please_wait_box();
    box->Label1->setText(message);
    box->show();
    box->set_layout();
    box->raise();
    box->activateWindow();
    box->setFocus(Qt::ActiveWindowFocusReason);
    QCoreApplication::processEvents();
    // A handler that ran meanwhile may have closed it.
    return g_box == box ? box : nullptr;
}
