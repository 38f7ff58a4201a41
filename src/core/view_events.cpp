#include "core/view_events.h"

View_events& View_events::instance() {
    static View_events events;
    return events;
}

void Announce_items_changed(const QString& except_map_key) {
    Q_EMIT View_events::instance().items_changed(except_map_key);
}

void Announce_database_opened() {
    Q_EMIT View_events::instance().database_opened();
}

void Announce_database_closed() {
    Q_EMIT View_events::instance().database_closed();
}

void Announce_preferences_changed() {
    Q_EMIT View_events::instance().preferences_changed();
}
