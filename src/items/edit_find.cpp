/*
 * Finds successive hits, carrying the 1-based resume point between calls.
 */
#include "items/edit_find.h"

qsizetype Edit_find::next(const QString& text) {
    if (find_string.trimmed().isEmpty()) return 0;
    if (find_position <= 0) find_position = 1;
    for (;;) {
        const qsizetype at = text.indexOf(find_string, find_position - 1, Qt::CaseInsensitive);
        if (at >= 0) {
            find_position = at + 2;
            return at + 1;
        }
        // A miss from position 1 covered the whole text, so the loop ends.
        if (find_position == 1) return 0;
        find_position = 1;
    }
}
