#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// A category or collection that changed its name: the map key it had and the one it has now (both empty when the
// change renamed nothing).
struct Map_rename {
    QString old_key;
    QString new_key;
    bool empty() const { return old_key.isEmpty(); }
};
Q_DECLARE_METATYPE(Map_rename)

// The one broadcast that every view may listen to: what changed in the database. Views connect to its signals; any
// code that changed something announces it here and never calls the views (or the window manager's refresh)
// itself. Each signal carries all that its listeners need to know of the change.
class View_events : public QObject {
    Q_OBJECT
public:
    static View_events& instance();

Q_SIGNALS:
    // Items changed (added, edited, moved, deleted, renamed), and with them maps and collections. The tag maps that
    // show except_map_key ("" for none) have updated themselves already. When a category or a collection was
    // renamed, rename holds its old and new map key, so that a map of the old key goes on under the new one.
    void items_changed(const QString& except_map_key, const Map_rename& rename);
    // Only the order of items within their categories changed: the views that show that order re-read.
    void items_reordered();
    // What only the calendar shows may be out of date: its first day of the week changed, or it was asked for again
    // while open.
    void calendar_outdated();
};

// Announcements; each emits the signal of the same name.
void Announce_items_changed(const QString& except_map_key = QString());
// Items changed by renaming the map old_key to new_key.
void Announce_map_renamed(const QString& old_key, const QString& new_key);
void Announce_items_reordered();
void Announce_calendar_outdated();
