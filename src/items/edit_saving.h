#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

#include "platform/db_fwd.h"
#include "platform/dialogs.h"

// The item editor's reads and writes apart from the window: the row it shows, the save of its title and content
// (what it asks decided before anything is written, the write one statement), the sticky-note mark and the delete
// of a note. The window answers the questions with its message boxes and shows the outcome.

// The mark that makes an item a sticky note; marks compare ignoring case.
inline const QString kSticky_note_mark = QStringLiteral("Sticky_Note");
bool Is_sticky_note_mark(const QString& mark);

// An item's title and content; a field without a value reads as the empty text.
struct Item_texts {
    QString title;
    QString content;
    bool operator==(const Item_texts&) const = default;
};

// The row as the editor shows it.
struct Edit_row {
    QString collection;
    QString cat;
    QString mark;
    Item_texts texts;
};
// nullopt when there is no such item.
std::optional<Edit_row> Read_edit_row(Database& db, qint64 item_nr);

struct Edit_save_request {
    qint64 item_nr = 0;
    Item_texts texts;  // what the window writes
    Item_texts read;   // what the row held when the window read it last
};
// The one question a save may ask: the row holds texts other than the window read (another window or another
// instance of the program changed them). Asked before the write, never inside it.
using Edit_changed_elsewhere = std::function<Conflict_choice(const Item_texts& theirs)>;

struct Edit_save_outcome {
    // written: the texts are the row's now; took_theirs: nothing written, the window takes theirs; cancelled:
    // nothing written, the window keeps its texts; gone: the item was deleted meanwhile, nothing written.
    enum class Kind { written, took_theirs, cancelled, gone };
    Kind kind = Kind::cancelled;
    Item_texts theirs;  // took_theirs: the row's texts
};
// Writes the title and content in one statement that changes the row only while it still holds what the window
// read, compared exactly: a change made between the question and the write is found and asked about in turn.
// Raises App_error when the write fails (3022: the title is taken in the item's category); nothing is written then.
Edit_save_outcome Save_edit_texts(Database& db, const Edit_save_request& request, const Edit_changed_elsewhere& ask);

// Makes a new item of the texts in the row's collection and category, with its mark: the texts of an editor whose
// item was deleted meanwhile. Its number; raises App_error when the write fails (3022: the title is taken in the
// category), nothing is written then.
qint64 Insert_edit_item(Database& db, const Edit_row& row);
// The same without a question to the user: a title taken in the category is followed by " (2)", " (3)" and so on,
// and row takes the title written. The texts of a window that the end of a session keeps.
qint64 Insert_edit_item_under_free_title(Database& db, Edit_row& row);

// Gives the item the sticky-note mark while its mark is still `expected`; false when the item is gone or its mark
// changed meanwhile (nothing written).
bool Set_sticky_note_mark(Database& db, qint64 item_nr, const QString& expected);
// Takes the sticky-note mark off the item; another mark stays.
enum class Unmark_result { cleared, not_a_note, gone };
Unmark_result Clear_sticky_note_mark(Database& db, qint64 item_nr);
// Deletes the item; false when it was gone already.
bool Delete_edit_item(Database& db, qint64 item_nr);
// The items that carry the sticky-note mark, in the order the database gives them.
std::vector<qint64> Sticky_note_items(Database& db);

// The text Print hands to the text export: the date and time, two blanks, the stored category and title, an empty
// line, then the box's content.
QString Edit_print_text(const QString& now_text, const QString& cat, const QString& title, const QString& content);
// The text the drop of an item appends to a content: its category and ": " (none for "Misc"), its title, then a line
// break and its content when it has one.
QString Dropped_item_text(const QString& cat, const QString& title, const QString& content);
