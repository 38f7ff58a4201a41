#include "platform/db_engine.h"

QStringList Db_engine::OrganiserSchema() {
    // Text columns ignore case as the item database always did, with the engine's NOCASE that every tool knows. The
    // unique index makes a repeated item (the same collection, category, title and id, Null counted as empty) fail
    // with the duplicate-key error.
    return {
        "CREATE TABLE repos (item_nr INTEGER PRIMARY KEY AUTOINCREMENT, collection VARCHAR(255) COLLATE NOCASE, "
        "cat VARCHAR(255) COLLATE NOCASE, mark VARCHAR(255) COLLATE NOCASE, item_id VARCHAR(255) COLLATE NOCASE, "
        "seq VARCHAR(255) COLLATE NOCASE, item_title VARCHAR(255) COLLATE NOCASE, item_content LONGTEXT COLLATE "
        "NOCASE, "
        "date_expiry DATETIME, date_remind DATETIME, date_notified DATETIME, date_ref DATETIME)",
        "CREATE UNIQUE INDEX repos_item ON repos (ifnull(collection,'') COLLATE NOCASE, ifnull(cat,'') COLLATE NOCASE, "
        "ifnull(item_title,'') COLLATE NOCASE, ifnull(item_id,'') COLLATE NOCASE)",
        "CREATE INDEX repos_collection_cat ON repos (collection, cat)",
        "CREATE INDEX repos_title ON repos (item_title)",
        "CREATE INDEX repos_expiry ON repos (date_expiry)",
        "CREATE TABLE gen_params (param VARCHAR(255) COLLATE NOCASE, value VARCHAR(255) COLLATE NOCASE)",
        "CREATE INDEX gen_params_param ON gen_params (param)",
        "CREATE TABLE map_params (colcat VARCHAR(255) COLLATE NOCASE, param VARCHAR(255) COLLATE NOCASE, "
        "value VARCHAR(255) COLLATE NOCASE)",
        "CREATE INDEX map_params_key ON map_params (colcat, param)",
        "CREATE TABLE cat_seq (collection VARCHAR(255) COLLATE NOCASE, cat VARCHAR(255) COLLATE NOCASE, seq INTEGER)",
        "CREATE INDEX cat_seq_key ON cat_seq (collection, cat)",
    };
}
