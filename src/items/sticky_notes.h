#pragma once

#include <QtGlobal>

// Sticky notes: items with the sticky-note mark, shown in the item editor's sticky mode, each where the user left
// it, and opened again at every start.

// A note of the item (nothing for 0); the open note of the item is brought forward.
void Open_sticky_note(qint64 item_nr);
// Closes the open note of every item with the mark (asking about unsaved edits) and opens it anew; ordinary editors
// of those items stay open.
void Open_all_sticky_notes();
