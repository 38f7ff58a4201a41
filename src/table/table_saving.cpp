/*
 * Saves one edited record in two steps: a plan that reads the database and asks the user, then a
 * write that carries the plan out. Write_table_save does not look at the plan's outcome, so its
 * caller must have seen write there; it goes by the plan's kind and item number. The plan opens no
 * transaction, so the database can change between the two steps, and an update still has to notice
 * a row that went meanwhile.
 */
#include "table/table_saving.h"

#include "core/item_names.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "table/category_sequence.h"

namespace {
QVariant Date_param(const QDateTime& d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

// The item that an insert of these fields would duplicate (the same collection, category, title and Id, every letter
// folded, composed or not), 0 for none.
qint64 Duplicate_of(Database& db, const Record_fields& f) {
    // The title picks the candidates, Same_item_key settles the match on the whole key, and the
    // first hit wins.
    for (const Named_item& item : Items_named(db, f.item_title)) {
        if (Same_item_key(item, f.collection, f.cat, f.item_title, f.item_id)) return item.item_nr;
    }
    return 0;
}
}  // namespace

Table_save_plan Plan_table_save(Database& db, const Table_save_request& r, const Table_save_questions& ask) {
    using Outcome = Table_save_plan::Outcome;
    // The plan starts as refused, so a bare return below means that nothing is written. A question
    // without a callback counts as answered no, or as cancel.
    Table_save_plan plan;
    bool insert = r.inserting;
    if (!insert) {
        // The row may have changed or gone since it was shown, through another window or another instance.
        const std::optional<Record_fields> stored = Read_record_fields(db, r.editing_item_nr);
        if (!stored) {
            if (!ask.save_deleted_as_new || !ask.save_deleted_as_new()) return plan;
            // From here the edit is a new item, so it also goes through the duplicate search and
            // may lead to a second question.
            insert = true;
        } else if (r.read_row && *stored != *r.read_row) {
            // The comparison covers all nine fields, letter case included. Without a read_row it
            // is skipped and the update goes ahead unasked.
            const Conflict_choice choice = ask.changed_elsewhere ? ask.changed_elsewhere() : Conflict_choice::cancel;
            if (choice == Conflict_choice::cancel) return plan;
            if (choice == Conflict_choice::take_theirs) {
                plan.outcome = Outcome::take_theirs;
                return plan;
            }
        }
    }
    if (!insert) {
        plan.kind = Table_write_kind::update;
        plan.item_nr = r.editing_item_nr;
    } else if (const qint64 dup = Duplicate_of(db, r.fields); dup != 0) {
        if (!ask.replace_duplicate || !ask.replace_duplicate()) return plan;
        plan.kind = Table_write_kind::replace;
        plan.item_nr = dup;
    } else {
        plan.kind = Table_write_kind::insert;
    }
    plan.outcome = Outcome::write;
    return plan;
}

qint64 Write_table_save(Database& db, const Table_save_request& r, const Table_save_plan& plan) {
    const Record_fields& f = r.fields;
    // Values are bound by position: these six match the first six columns of each statement below,
    // so columns and values must change together.
    const QVariantList texts = {f.collection, f.cat, f.mark, f.item_id, f.item_title, f.item_content};
    qint64 saved_nr = 0;
    Transaction t(db);
    switch (plan.kind) {
        case Table_write_kind::insert:
            db.Execute(
                "insert into repos (collection, cat, mark, item_id, item_title, item_content, date_notified, "
                "date_ref, date_remind, date_expiry) values (?,?,?,?,?,?,NULL,?,?,?)",
                texts + QVariantList{Date_param(f.date_ref), Date_param(f.date_remind), Date_param(f.date_expiry)});
            saved_nr = db.LastInsertId();
            break;
        case Table_write_kind::replace: {
            // The item found again keeps its number and place; its alarm is pending again.
            QString sql = QStringLiteral(
                "update repos set collection=?, cat=?, mark=?, item_id=?, item_title=?, item_content=?, "
                "date_notified=NULL, date_remind=?, date_expiry=?");
            QVariantList params = texts + QVariantList{Date_param(f.date_remind), Date_param(f.date_expiry)};
            // Without a new reference date the stored one stays, whereas an update writes an empty
            // one as Null. The item number is bound last: ninth without this date, tenth with it.
            if (f.date_ref.isValid()) {
                sql += QStringLiteral(", date_ref=?");
                params << Date_param(f.date_ref);
            }
            db.Execute(sql + " where item_nr=?", params << plan.item_nr);
            saved_nr = plan.item_nr;
            break;
        }
        case Table_write_kind::update: {
            QString sql = QStringLiteral(
                "update repos set collection=?, cat=?, mark=?, item_id=?, item_title=?, item_content=?, date_ref=?");
            QVariantList params = texts + QVariantList{Date_param(f.date_ref)};
            // When the window does not edit these dates the stored ones stay, and eight values are
            // bound instead of ten.
            if (r.date_columns) {
                sql += QStringLiteral(", date_remind=?, date_expiry=?");
                params << Date_param(f.date_remind) << Date_param(f.date_expiry);
                // A reminder or expiry moved is to be announced again.
                if (r.read_row &&
                    (r.read_row->date_remind != f.date_remind || r.read_row->date_expiry != f.date_expiry))
                    sql += QStringLiteral(", date_notified=NULL");
            }
            // No row touched means that it went after the plan was made; the throw skips the
            // renumbering and the commit.
            if (db.Execute(sql + " where item_nr=?", params << plan.item_nr) == 0)
                throw App_error(Db_err::record_deleted, QStringLiteral("Record is deleted."));
            saved_nr = plan.item_nr;
            break;
        }
    }
    // Comes after the row is written, because saved_nr must be known to be placed, and before the
    // commit, so that row and order change together.
    Regenerate_sequence_within_cat(db, r.collection_name, f.cat, r.anchor_item_nr, saved_nr);
    t.Commit();
    return saved_nr;
}
