#pragma once

#include <QString>
#include <QWidget>

#include "shell/shell_state.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The resizable window that shows a long read-only text; one shared window, reused by every Show_text_window.
class f_msgbox : public QWidget {
public:
    QPlainTextEdit* Text1;
    QPushButton* b_ok;
    QLabel* pic_adjust;

    // Puts GLB_msgbox_text into Text1.
    void Show_text();
    void Arrange_controls();
    // The window width at which the longest line shows without wrapping.
    int Width_for_lines() const;
    void Fit_width();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend void Show_text_window(const QString&, const QString&);
    f_msgbox();
    void Text1_Change();

    QString shown_;  // Text1's text as the box holds it
};

// Shows text under caption in the text window, modeless; an open text window takes the new text and caption.
void Show_text_window(const QString& text, const QString& caption);
// The text window while it is open, else nullptr.
f_msgbox* Text_window();
