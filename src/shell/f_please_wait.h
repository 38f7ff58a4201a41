#pragma once

#include <QString>
#include <QWidget>

#include "shell/shell_state.h"

class QLabel;
class QPushButton;

// The values of GLB_please_wait_mode (Dialog_state).
inline const QString kPlease_wait_show_cancel = QStringLiteral("Show cancel");
inline const QString kPlease_wait_cancel_pressed = QStringLiteral("Cancel pressed");

// The modeless box without title bar that says a long operation runs. There is one at a time.
class f_please_wait : public QWidget {
public:
    QLabel* Label1;
    QPushButton* b_cancel;

    // Sizes the box to Label1's text and centres it; call it after changing the text while the box is shown.
    void set_layout();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend f_please_wait* Please_wait_box();
    f_please_wait();
    void Close_on_request();
};

// GLB_please_wait_mode: the box shown next gets its Cancel button (kPlease_wait_show_cancel), the button was pressed
// (kPlease_wait_cancel_pressed), or neither (""); the caller sets it back when it finishes.
void Set_please_wait_mode(const QString& mode);

// The box, loaded when it is not loaded yet (not shown).
f_please_wait* Please_wait_box();
bool Please_wait_loaded();
void Unload_please_wait();
// Loads the box, sets its text ("\r\n" between lines), shows it and lets it paint; nullptr when it was closed
// while it painted.
f_please_wait* Show_please_wait(const QString& message);
