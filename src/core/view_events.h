#pragma once

#include <QObject>
#include <QString>

// The one broadcast that every view may listen to: what changed in the database or the preferences. Views connect
// to its signals; any code that changed something announces it here and never calls the views itself.
class View_events : public QObject {
    Q_OBJECT
public:
    static View_events& instance();

Q_SIGNALS:
    // Items changed (added, edited, moved, deleted). The tag maps that show except_map_key ("" for none) have
    // updated themselves already.
    void items_changed(const QString& except_map_key);
    void database_opened();
    void database_closed();
    void preferences_changed();
};

// Announcements; each emits the signal of the same name.
void Announce_items_changed(const QString& except_map_key = QString());
void Announce_database_opened();
void Announce_database_closed();
void Announce_preferences_changed();
