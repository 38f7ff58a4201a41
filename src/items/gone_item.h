#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "items/edit_saving.h"

class QObject;

// Texts whose item was deleted by another window or another instance of the program while they were edited. The
// question comes before anything is written: Yes makes them a new item of the row's collection and category, with
// its mark. The new item's number; nothing on No, when `window` went during the question, or when the write failed
// (said; nothing is written). `read_title` is the title the window read; `kept` says where No leaves the text.
std::optional<qint64> Offer_texts_of_gone_item(QObject* window, const QString& read_title, const Edit_row& row,
                                               const QString& kept);
