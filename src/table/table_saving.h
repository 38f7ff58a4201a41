#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "platform/db_fwd.h"
#include "platform/dialogs.h"
#include "table/table_validation.h"

// The save of the table window's edit area apart from the window: what it must ask, decided and asked before
// anything is written, and the write, in one transaction. The window reads and checks its fields (Check_record),
// answers the questions with its message boxes and shows the outcome.

struct Table_save_request {
    Record_fields fields;                   // as Check_record gave them back
    bool inserting = false;                 // New was pressed
    qint64 editing_item_nr = 0;             // the row being edited (not inserting)
    std::optional<Record_fields> read_row;  // that row as the window showed it; nullopt when unknown
    bool date_columns = false;              // the window edits the expiry and reminder dates
    QString collection_name;                // the window's collection, whose category is renumbered
    qint64 anchor_item_nr = 0;              // the saved row takes its place right after this one in its category
};

// The questions a save may ask, each at most once and before any write.
struct Table_save_questions {
    // The row was deleted elsewhere while it was edited here: save the edit as a new item?
    std::function<bool()> save_deleted_as_new;
    // The row was changed elsewhere since it was shown here.
    std::function<Conflict_choice()> changed_elsewhere;
    // An item of the same collection, category, title and Id exists: replace it?
    std::function<bool()> replace_duplicate;
};

enum class Table_write_kind { insert, replace, update };
struct Table_save_plan {
    // write: Write_table_save may run; refused: nothing is to be written and the edit stays; take_theirs: the edit is
    // dropped for the stored row.
    enum class Outcome { write, refused, take_theirs };
    Outcome outcome = Outcome::refused;
    Table_write_kind kind = Table_write_kind::insert;
    qint64 item_nr = 0;  // the row replaced or updated
};

// Reads the stored row and any duplicate and asks what needs asking; writes nothing.
Table_save_plan Plan_table_save(Database& db, const Table_save_request& request, const Table_save_questions& ask);

// Writes a plan whose outcome is write: the row, then the renumbering of its category, in one transaction. Gives the
// saved item's number. Raises App_error (3022 for an item that exists already, record_deleted for a row that went
// meanwhile); nothing is written then.
qint64 Write_table_save(Database& db, const Table_save_request& request, const Table_save_plan& plan);
