#pragma once

#include <QString>
#include <QtGlobal>

// Find in an item's content: ignoring case, from one character after the start of the last hit (so overlapping
// occurrences are found), wrapping once to the start.
struct Edit_find {
    QString find_string;
    qsizetype find_position = 0;  // 1-based start of the next search; 0 before the first

    // The 1-based position of the next hit of find_string in text, 0 when there is none (after the wrap). A text of
    // blanks only finds nothing and changes nothing.
    qsizetype next(const QString& text);
};
