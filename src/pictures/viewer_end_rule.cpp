/*
 * Works out what follows when one viewer window closes, from which window it was and what else is
 * still open, and keeps the text lists of open windows. The decision is a plain calculation that
 * changes nothing, so acting on it is left to the caller. Adding, removing and looking up an entry
 * share one exact search, so they agree on what counts as listed.
 */
#include "pictures/viewer_end_rule.h"

Viewer_end_decision Viewer_end_rule(Viewer_window closing, const Viewer_presence& p) {
    Viewer_end_decision d;
    switch (closing) {
        case Viewer_window::framed:
        case Viewer_window::borderless:
            d.show_panel = !p.picture_window && !p.show_running && !p.thumbnails_open && p.panel_open;
            d.end_program = !d.show_panel && !p.picture_window && !p.thumbnails_open && !p.mdiform_open &&
                            !p.panel_open && !p.reloading;
            d.raise_thumbnails = closing == Viewer_window::framed && p.thumbnails_open;
            break;
        case Viewer_window::full_screen:
            d.show_panel = p.panel_open;
            d.end_program = !p.picture_window && !p.panel_open && !p.thumbnails_open && !p.mdiform_open;
            break;
        case Viewer_window::thumbnail_sheet:
            d.end_program = !p.picture_window && !p.panel_open && !p.mdiform_open && !p.reloading;
            break;
        case Viewer_window::panel:
            d.end_program = !p.picture_window && !p.thumbnails_open && !p.mdiform_open;
            break;
    }
    return d;
}

QString Window_tag(int number) {
    return QString("%1").arg(number, 4, 10, QChar('0'));
}

namespace {
// Where the entry stands in the list, matching whole entries only ("|0001" is not part of "|00012").
qsizetype Entry_at(const QString& list, const QString& tag) {
    const QString entry = "|" + tag;
    // A hit inside a longer number is passed over and the search goes on one character later: for
    // "0001" in "|00012|0001" the hit at 0 ends before a "2", so the result is 6.
    for (qsizetype at = list.indexOf(entry); at >= 0; at = list.indexOf(entry, at + 1)) {
        const qsizetype end = at + entry.size();
        if (end == list.size() || list[end] == u'|') return at;
    }
    return -1;
}
}  // namespace

bool Add_window_entry(QString& list, const QString& tag) {
    if (Entry_at(list, tag) >= 0) return false;
    list += "|" + tag;
    return true;
}

bool Remove_window_entry(QString& list, const QString& tag) {
    const qsizetype at = Entry_at(list, tag);
    if (at < 0) return false;
    list.remove(at, tag.size() + 1);
    return true;
}

bool Has_window_entry(const QString& list, const QString& tag) {
    return Entry_at(list, tag) >= 0;
}

int First_window_entry(const QString& list) {
    if (!list.startsWith(u'|')) return 0;
    const qsizetype next = list.indexOf(u'|', 1);
    // In "|0001|0002" the next bar is at 5, so four characters are read, giving 1; with a single
    // entry, -1 takes the rest.
    return list.mid(1, next < 0 ? -1 : next - 1).toInt();
}
