#pragma once

#include <QString>
#include <functional>
#include <optional>

class f_ghost;

// The one-second tick of the resource window: the inactivity lock and the minute tick (the caption's clock and the
// due-item check). While locked, every window of the organiser is hidden and nobody goes on without the password
// of the open database.

struct Lock_state {
    bool locking = false;             // a lock is in progress (its password dialog waits)
    bool due_check_deferred = false;  // a minute tick came while locked: the due items are announced at unlock
    // The inactivity counter, in seconds; written here alone (Record_user_activity, the tick, the lock).
    qint32 GLB_idle_seconds = 0;
};
extern Lock_state g_lock;
void Reset_lock_state();
inline auto& GLB_idle_seconds = g_lock.GLB_idle_seconds;

// The user acted: the inactivity counter starts again. Every key and mouse action in a window of the organiser
// counts by itself (Install_inactivity_lock watches them); other work that counts as the user's calls this.
void Record_user_activity();

// The lock's password question: nullopt for Cancel, else the answer. Tests install their own (nullptr restores
// the password dialog without its Change Database button).
using Lock_password_asker = std::function<std::optional<QString>()>;
void Set_lock_password_asker(Lock_password_asker asker);

// The tick itself (f_ghost::Timer1_Timer runs it).
void Lock_and_minute_tick(f_ghost& ghost);
// "Lock the program": a lock request, then the tick at once.
void Lock_now();
// The general menu's interval entry: asks for minutes until the answer is valid or empty.
void Change_lock_interval();
// The interval in minutes as the menu shows it ("0.8" for 45 seconds).
QString Lock_interval_minutes_text(qint32 seconds);

// Installs the tick into the resource window and resets the idle counter on every key and mouse event of the
// program's windows.
void Install_inactivity_lock();
