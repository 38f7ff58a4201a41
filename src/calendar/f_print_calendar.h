#pragma once

#include <QWidget>

class QDateEdit;
class QPushButton;

// The small window that asks for the range of the printable calendar. It is modeless: the calendar stays usable
// beside it, and it stays open after each Print.
class f_print_calendar : public QWidget {
public:
    f_print_calendar();

    QDateEdit* date_from = nullptr;
    QDateEdit* date_to = nullptr;
    QPushButton* b_print = nullptr;
    QPushButton* b_exit = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool shown_once_ = false;
};

// Shows the print-calendar window, creating it when it is not loaded; returns it.
f_print_calendar* Show_print_calendar();
// Makes f_print_calendar the single window of the toolbar's and the calendar menu's print command.
void Register_print_calendar_window();
