#include "exchange/f_sync.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/hot_keys.h"
#include "shell/window_manager.h"

f_sync::f_sync() : message_(new QLabel(this)) {
    setObjectName("f_sync");
    Pass_keys_to_hot_keys(this);
    setWindowTitle("Synchronize local database with foreign database");
    message_->setObjectName("lab_message");
    message_->setText("Synchronisation with a foreign database is not built yet.");
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    resize(420, 160);
}

void Register_exchange_windows() {
    Register_single_window(Single_kind::synchronisation, [] { return new f_sync; });
}
