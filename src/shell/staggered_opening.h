#pragma once

#include <functional>

// Opens several windows one after the other, a fixed time apart, from the event loop: the caller returns once the
// first has opened, the others follow on timer ticks. No opening ever runs inside another one (an opening that
// shows a message lets the others wait until it is done), and nothing waits in a loop of its own.

// open_one opens one window; false stops the sequence (no free slot, nothing to show any more). The first opens at
// once; spacing_ms is measured on the program's clock.
void Open_staggered(int count, int spacing_ms, std::function<bool()> open_one);
// Drops the openings still to come (closing all windows, another database).
void Cancel_staggered_openings();
// Whether openings are still to come.
bool Staggered_openings_pending();
