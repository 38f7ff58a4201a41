#pragma once

#include <QWidget>

class QLabel;

// The synchronisation window, shown from the general menu. Synchronising with a foreign database is not built
// yet, and the window says so.
class f_sync : public QWidget {
public:
    f_sync();
    QLabel* message() const { return message_; }

private:
    QLabel* message_;
};

// Makes f_sync the window of the general menu's synchronisation entry.
void Register_exchange_windows();
