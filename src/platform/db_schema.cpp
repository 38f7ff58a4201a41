#include "platform/db_engine.h"

QStringList Db_engine::OrganiserSchema() {
    // Text columns ignore case as the item database always did, with the engine's NOCASE that every tool knows. The
    // unique index makes a repeated item (the same collection, category, title and id, Null counted as empty) fail
    // with the duplicate-key error.
    QStringList statements = {
        "CREATE TABLE repos (item_nr INTEGER PRIMARY KEY AUTOINCREMENT, collection VARCHAR(255) COLLATE NOCASE, "
        "cat VARCHAR(255) COLLATE NOCASE, mark VARCHAR(255) COLLATE NOCASE, item_id VARCHAR(255) COLLATE NOCASE, "
        "seq VARCHAR(255) COLLATE NOCASE, item_title VARCHAR(255) COLLATE NOCASE, item_content LONGTEXT COLLATE "
        "NOCASE, "
        "date_expiry DATETIME, date_remind DATETIME, date_notified DATETIME, date_ref DATETIME)",
        "CREATE UNIQUE INDEX repos_item ON repos (ifnull(collection,'') COLLATE NOCASE, ifnull(cat,'') COLLATE NOCASE, "
        "ifnull(item_title,'') COLLATE NOCASE, ifnull(item_id,'') COLLATE NOCASE)",
        "CREATE INDEX repos_collection_cat ON repos (collection, cat)",
        "CREATE INDEX repos_title ON repos (item_title)",
        "CREATE TABLE gen_params (param VARCHAR(255) COLLATE NOCASE, value VARCHAR(255) COLLATE NOCASE)",
        "CREATE INDEX gen_params_param ON gen_params (param)",
        "CREATE TABLE map_params (colcat VARCHAR(255) COLLATE NOCASE, param VARCHAR(255) COLLATE NOCASE, "
        "value VARCHAR(255) COLLATE NOCASE)",
        "CREATE INDEX map_params_key ON map_params (colcat, param)",
        "CREATE TABLE cat_seq (collection VARCHAR(255) COLLATE NOCASE, cat VARCHAR(255) COLLATE NOCASE, seq INTEGER)",
        "CREATE INDEX cat_seq_key ON cat_seq (collection, cat)",
    };
    return statements + OrganiserIndexes();
}

QStringList Db_engine::OrganiserIndexes() {
    // The due-item check and the calendar's lists read the dated items from the two "dated" indexes alone (each
    // holds what they read but the content, and the expiry one keeps the lists' order); sticky notes are found by
    // their mark. Map references ("> " and a map key) are looked for only among the items whose content holds "> " at
    // all, which the last index lists. The engine keeps them current on every write of any connection. Indexes that
    // the dated ones replace are dropped from files made before them.
    return {
        "DROP INDEX IF EXISTS repos_due_expiry",
        "DROP INDEX IF EXISTS repos_due_remind",
        "CREATE INDEX IF NOT EXISTS repos_expiry ON repos (date_expiry)",
        "CREATE INDEX IF NOT EXISTS repos_dated_expiry ON repos (date_expiry, mark, seq, date_remind, date_notified, "
        "item_id, item_title, cat) WHERE date_expiry IS NOT NULL",
        "CREATE INDEX IF NOT EXISTS repos_dated_remind ON repos (date_remind, date_expiry, mark, seq, date_notified, "
        "item_id, item_title, cat) WHERE date_remind IS NOT NULL",
        "CREATE INDEX IF NOT EXISTS repos_mark ON repos (mark)",
        // The calendar's strip counts the days of every item with both dates.
        "CREATE INDEX IF NOT EXISTS repos_calendar_days ON repos (date_expiry, date_remind) WHERE date_expiry IS NOT "
        "NULL AND date_remind IS NOT NULL",
        "CREATE INDEX IF NOT EXISTS repos_refs ON repos (item_nr) WHERE instr(item_content, '> ') > 0",
    };
}
