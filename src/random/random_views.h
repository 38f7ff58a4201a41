#pragma once

#include <QString>
#include <QWidget>

#include "shell/view.h"
#include "shell/view_requests.h"

class QLabel;

// The random map window of one random-map slot. It takes its request as the real one will (the item set, the
// caption, the collection, a picture folder) and says that random maps are not built yet.
class f_storm : public QWidget, public View {
public:
    explicit f_storm(const Random_map_request& request);

    QString window_name() const override { return QStringLiteral("f_storm"); }
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;

    int slot() const { return slot_; }
    const QString& sql() const { return sql_; }
    const QString& caption() const { return caption_; }
    int collection_idx() const { return collection_idx_; }
    const QString& picture_folder() const { return picture_folder_; }
    QLabel* message() const { return message_; }

private:
    int slot_;
    QString sql_;
    QString caption_;
    int collection_idx_ = 0;
    QString picture_folder_;
    QLabel* message_;
};

// Makes these the windows that open for random maps and random items.
void Register_random_windows();
