#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

class Calendar_host;
struct Find_state;

// Moves the item into the Journal under the category "Done" (its reference date the day of its expiry, both dates
// emptied, everything else kept) after a Yes to the question, then opens the Journal's table at it. Messages "Item
// not found"; false when nothing changed.
bool Set_done(qint64 item_nr);

// Opens the shown item in a new item editor, or as a sticky note; unsaved changes in the panel are saved first.
// Nothing when the title box is empty or no item is shown.
void Zoom_item(Calendar_host& host, bool sticky);

// The first dated item after `after` (by more than 8.64 seconds) whose title contains the text, earliest first;
// from the beginning again when there is none. Nothing when no title contains it.
struct Found_item {
    qint64 item_nr = 0;
    QDateTime expiry;
    bool wrapped = false;
};
std::optional<Found_item> Find_next_dated_item(const QString& text, const QDateTime& after);

// Asks for a text and shows the next dated item whose title holds it on its day; repeating steps through the
// matches by expiry and starts again after the last. Messages "String not found", "item not found".
void Find_item(Calendar_host& host, Find_state& state);

// Opens the map that the item's title refers to when it exists, else the Agenda's table at the item.
void Open_table_with_item(qint64 item_nr);
