#pragma once

#include <QString>
#include <QWidget>

#include "pictures/borderless_layout.h"

class Picture_view;
class QAction;
class QMenu;
class QMouseEvent;
class QTimer;

// The borderless picture window: the picture alone, without frame or caption, moved by dragging it, resized by
// keys, and optionally drifting over the desktop, bouncing off the screen's edges.
class form_nf2 : public QWidget {
    Q_OBJECT
public:
    // number: the window's number in GLB_borderless_forms, given out by Show_in_borderless_window.
    explicit form_nf2(int number);

    // The load: the window's number, its picture path, its place in the list, the motion and the remembered place.
    void Form_Load();

    void normal_size();
    // Above all ordinary windows, without taking the focus and without staying on top.
    void sopra();

    void Form_KeyDown(int key_code, int shift);
    void Form_KeyPress(QChar character);
    void Motion_command();
    void Normal_format_command();
    void Exit_command();
    void Back_to_framed_window();
    void Full_screen_hand_over();
    void Timer1_Timer();

    Picture_view* Picture1;
    QTimer* Timer1;
    QMenu* m_popup;
    QAction* m_motion;
    QAction* m_normal_format;
    QAction* m_exit;
    QString Tag;
    QString picture_path;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Picture_mouse_down(QMouseEvent* event);
    void Picture_mouse_move(QMouseEvent* event);
    void Picture_mouse_up(QMouseEvent* event);
    void Resize_then_fit(const QRectF& window);
    QRectF Window_rect() const;
    void Unload();

    const int number_;
    bool unloaded_ = false;
    bool outside_press_ = false;
};

// The drift state all borderless windows share.
Motion_state& Borderless_motion();
