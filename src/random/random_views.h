#pragma once

#include <QString>
#include <QWidget>

#include "shell/view.h"
#include "shell/view_requests.h"

class QLabel;

// The random item window of one random-item slot: takes its item set (or a picture folder), reports an empty set
// as the real window does, and says that random items are not built yet.
class f_random_item : public QWidget, public View {
public:
    explicit f_random_item(const Random_item_request& request);

    QString window_name() const override { return QStringLiteral("f_random_item"); }
    // False when the window refused its item set (or found nothing in it) and must not open.
    bool Form_Load(QString* why) override;
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;

    int slot() const { return slot_; }
    const QString& sql() const { return sql_; }
    qint64 item_count() const { return item_count_; }
    QLabel* message() const { return message_; }

private:
    int slot_;
    Random_item_request request_;
    QString sql_;
    QString colcat_;
    QString picture_folder_;
    qint64 item_count_ = 0;
    QLabel* message_;
};
