#pragma once

#include <QString>
#include <functional>

// The due-item check: announces the items whose reminder or expiry has come, once each, renews the recurring ones
// and opens the calendar. Runs at start-up (at_startup True) and from the minute tick. A call made while another is
// still waiting for its sound or message returns at once.
void Check_expired_items(bool at_startup);

// The query of the due rows the check acts on (not announced yet, or recurring); read from two small indexes when
// indexed (a file that lacks them is read without).
QString Due_items_sql(bool indexed = true);
// Whether any row is due at all (1 or 0), from the indexes of the dates.
QString Any_due_item_sql();

// How the check opens the calendar; by default the window manager's Open_calendar, once the calendar window is
// registered with it (until then nothing opens).
void Set_open_calendar_handler(std::function<void()> handler);

inline const QString kExpired_sound_key = QStringLiteral("sound_path_expirations");
inline const QString kExpired_heading = QStringLiteral("Events expired or to be reminded: ");

// Makes the check part of the opening's start sequence.
void Register_calendar_services();

// Forgets the rows whose renewal failed in this run, so that their error shows again (tests).
void Reset_due_check_state();
