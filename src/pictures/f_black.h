#pragma once

#include <QWidget>

// The black backdrop: a window covering the whole screen in black that stays behind every other window, so that
// the picture windows stand against black instead of the desktop. Esc closes it.
class f_black : public QWidget {
    Q_OBJECT
public:
    f_black();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// True while the backdrop is loaded.
bool Black_backdrop_open();
// Shows the backdrop (once) behind all windows; closes it.
void Show_black_backdrop();
void Unload_black_backdrop();
f_black* Black_backdrop();
