#pragma once

#include <QString>
#include <QWidget>

#include "shell/view.h"
#include "shell/window_manager.h"

class QListWidget;

// The plain map window the shell opens while no tag-map window is registered: it lists what the map holds (the
// collections of the top map, the categories of a collection map, the items of a category map).
class Fallback_map_window : public QWidget, public View {
public:
    explicit Fallback_map_window(const Map_open_request& request);

    QString window_name() const override { return QStringLiteral("f_tagmap"); }
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;
    qint64 Get_item_nr() override;
    void Rinfresca() override;

    QListWidget* list() const { return list_; }
    const QString& map_key() const { return key_; }

private:
    void Open_row(int row);

    QString key_;
    QString collection_;
    QString cat_;
    int collection_idx_ = 0;
    bool top_map_ = false;
    QString sql_;
    QListWidget* list_;
};

// nullptr when the key names no map of a collection.
QWidget* Fallback_map_window_for(const Map_open_request& request);

// The plain map chooser "Select collection/category/item", shown modally: the choice lands in GLB_colcat, Cancel
// sets GLB_select_map_cancelled.
void Show_default_map_chooser();
// What OK makes of the three boxes: the map reference, or "" with the message when the map does not exist.
QString Map_choice(const QString& collection, const QString& cat, const QString& item, bool& exists);
