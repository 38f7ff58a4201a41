#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "platform/app_error.h"
#include "platform/db_fwd.h"
#include "platform/dialogs.h"

// The pad's reads and writes apart from its window. Its text lives in one item of its own: collection, category and
// title "pad" (no collection bears that name, so no view of a collection shows it).

struct Pad_row {
    qint64 item_nr = 0;
    QString content;
};
// The pad's row (the first one when there are several), made with an empty text when there is none.
Pad_row Open_pad_record(Database& db);

// The one question a save may ask: the row holds another text than the pad last loaded or saved (another instance
// of the program wrote it). Asked before the write.
using Pad_changed_elsewhere = std::function<Conflict_choice(const QString& theirs)>;
struct Pad_save_outcome {
    enum class Kind { written, took_theirs, cancelled };
    Kind kind = Kind::cancelled;
    QString theirs;  // took_theirs: the row's text
};
// Writes the text into the pad's row while it still holds read, the text last read or written (one statement); a row
// that has gone is made anew with the text. Raises App_error when the write fails; nothing is written then.
Pad_save_outcome Save_pad_text(Database& db, const QString& text, const QString& read,
                               const Pad_changed_elsewhere& ask);

// The export of the pad: 25 blanks, the date and time as dd/mm/yy hh:nn, a line end, then the text.
QString Pad_export_text(const QString& text, const QDateTime& now);

// Writes the text and a line end into a text file of the user's: UTF-8 with the line ends of this system, into a
// new file beside it that then takes its name in one step, so the file is never left half written. A file there
// keeps its permissions, a new one is its owner's alone; a symbolic link at the name is refused. Raises App_error
// with the reason when the file cannot be written; the file is then as it was.
void Write_user_text_file(const QString& path, const QString& text);

// The failure of a Save as as the pad tells it: a disk without room for the text is said to be full, whatever words
// the system found for it ("Unknown error" among them); any other failure is told as it came. needed: the bytes of
// the text; available: the bytes free on the disk that holds the file's folder, -1 when unknown.
App_error Pad_save_as_error(const App_error& failure, const QString& path, qint64 needed, qint64 available);
