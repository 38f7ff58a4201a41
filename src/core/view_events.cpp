/*
 * Relays announced changes to the views by emitting signals of one shared object, created at its
 * first use; directly connected slots have run by the time the announcing call returns.
 */
#include "core/view_events.h"

View_events& View_events::instance() {
    static View_events events;
    return events;
}

void Announce_items_changed(const QString& except_map_key) {
    Q_EMIT View_events::instance().items_changed(except_map_key, Map_rename{});
}

void Announce_map_renamed(const QString& old_key, const QString& new_key) {
    Q_EMIT View_events::instance().items_changed(QString(), Map_rename{old_key, new_key});
}

void Announce_items_reordered() {
    Q_EMIT View_events::instance().items_reordered();
}

void Announce_calendar_outdated() {
    Q_EMIT View_events::instance().calendar_outdated();
}
