#pragma once

#include <QStringList>
#include <functional>

#include "shell/lookup_rows.h"

class QListWidget;
class QWidget;

// The lookup lists of the map selection and map creation dialogs.

// The collections 1..44 in index order whose visible flag is set; the mind-management collections only while mind
// management is on. "All collections" is never offered.
QStringList Visible_collection_rows();
// The collections 1..44 in index order whose enabled flag is set.
QStringList Enabled_collection_rows();
// The titles of the items of exactly that collection and category, in the database's order (a missing title reads
// as the empty text).
QStringList Item_title_rows(const QString& collection, const QString& cat);

// Shows list below the dialog's first field, the width of anchor, filled with what rows gives (an error is shown and
// the list stays hidden), and gives it the focus. False when nothing was shown.
bool Show_lookup_list(QListWidget* list, const QWidget* anchor, int dialog_height,
                      const std::function<QStringList()>& rows);
