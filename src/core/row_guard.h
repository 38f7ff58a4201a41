#pragma once

#include <QStringList>
#include <QVariantList>

#include "platform/db_fwd.h"

// Writes that change an item only while it still holds what the writer read, so that a change another window or
// another instance of the program made meanwhile is found instead of written over.

// Some columns of a row of repos and the values they held when the writer read them, as stored.
struct Row_as_read {
    qint64 item_nr = 0;
    QStringList columns;
    QVariantList values;
};

// Whether the row still holds what was read, compared exactly: the case of letters counts, Null and the empty text
// are one value. False when the row is gone.
bool Row_unchanged(Database& db, const Row_as_read& read);

// Gives the row's columns the values in one statement that changes it only while it still holds what was read (as
// Row_unchanged compares). False when nothing was written: the row is gone or holds something else.
bool Write_if_unchanged(Database& db, const Row_as_read& read, const QStringList& columns, const QVariantList& values);
