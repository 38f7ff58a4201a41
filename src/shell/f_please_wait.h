#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// "Show cancel" before the box loads asks for its Cancel button; the button leaves "Cancel pressed". Callers set
// it back to "" when they finish.
extern QString GLB_please_wait_mode;
// True while a click or Esc on the box may abort the caller's operation; the abort sets it to False.
extern bool GLB_please_wait_closable;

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

// The box, loaded when it is not loaded yet (not shown).
f_please_wait* Please_wait_box();
bool Please_wait_loaded();
void Unload_please_wait();
// Loads the box, sets its text ("\r\n" between lines), shows it and lets it paint; nullptr when it was closed
// while it painted.
f_please_wait* Show_please_wait(const QString& message);
