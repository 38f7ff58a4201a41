#pragma once

#include <QObject>
#include <QString>

// The one broadcast that every view may listen to: what changed in the database. Views connect to its signals; any
// code that changed something announces it here and never calls the views (or the window manager's refresh)
// itself.
class View_events : public QObject {
    Q_OBJECT
public:
    static View_events& instance();

Q_SIGNALS:
    // Items changed (added, edited, moved, deleted, renamed), and with them maps and collections. The tag maps that
    // show except_map_key ("" for none) have updated themselves already.
    void items_changed(const QString& except_map_key);
    // Only the order of items within their categories changed: the views that show that order re-read.
    void items_reordered();
};

// Announcements; each emits the signal of the same name.
void Announce_items_changed(const QString& except_map_key = QString());
void Announce_items_reordered();
