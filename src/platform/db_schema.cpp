#include "platform/connection_triggers.h"
#include "platform/db_engine.h"

QString Db_engine::ItemKeyIndex() {
    // A repeated item (the same collection, category, title and id, and the same expiry and reference date, Null
    // counted as empty) fails with the duplicate-key error. The dates belong to the key: a dated item may recur under
    // its title on other days and times, and a journal keeps one entry of a title per day.
    return "CREATE UNIQUE INDEX repos_item ON repos (ifnull(collection,'') COLLATE NOCASE, ifnull(cat,'') COLLATE "
           "NOCASE, ifnull(item_title,'') COLLATE NOCASE, ifnull(item_id,'') COLLATE NOCASE, ifnull(date_expiry,''), "
           "ifnull(date_ref,''))";
}

QStringList Db_engine::OrganiserSchema() {
    // Text columns ignore case as the item database always did, with the engine's NOCASE that every tool knows.
    QStringList statements = {
        "CREATE TABLE repos (item_nr INTEGER PRIMARY KEY AUTOINCREMENT, collection VARCHAR(255) COLLATE NOCASE, "
        "cat VARCHAR(255) COLLATE NOCASE, mark VARCHAR(255) COLLATE NOCASE, item_id VARCHAR(255) COLLATE NOCASE, "
        "seq VARCHAR(255) COLLATE NOCASE, item_title VARCHAR(255) COLLATE NOCASE, item_content LONGTEXT COLLATE "
        "NOCASE, "
        "date_expiry DATETIME, date_remind DATETIME, date_notified DATETIME, date_ref DATETIME)",
        ItemKeyIndex(),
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
    // their mark. The engine keeps them current on every write of any connection. Indexes that the dated ones replace
    // are dropped from files made before them.
    return {
        "DROP INDEX IF EXISTS repos_due_expiry",
        "DROP INDEX IF EXISTS repos_due_remind",
        "CREATE INDEX IF NOT EXISTS repos_expiry ON repos (date_expiry)",
        "CREATE INDEX IF NOT EXISTS repos_dated_expiry ON repos (date_expiry, mark, seq, date_remind, date_notified, "
        "item_id, item_title, cat) WHERE date_expiry IS NOT NULL",
        "CREATE INDEX IF NOT EXISTS repos_dated_remind ON repos (date_remind, date_expiry, mark, seq, date_notified, "
        "item_id, item_title, cat) WHERE date_remind IS NOT NULL",
        // What the due-item check acts on, due or not yet due: rows not announced yet and recurring ones. The check
        // reads these few, not every row that fell due in the past.
        "CREATE INDEX IF NOT EXISTS repos_pending_expiry ON repos (date_expiry) WHERE date_notified IS NULL OR "
        "substr(item_id, 1, 1) = '+'",
        "CREATE INDEX IF NOT EXISTS repos_pending_remind ON repos (date_remind) WHERE date_notified IS NULL OR "
        "substr(item_id, 1, 1) = '+'",
        // Marks of announcement later than now, which a clock set ahead wrote, are looked up here.
        "CREATE INDEX IF NOT EXISTS repos_notified ON repos (date_notified) WHERE date_notified IS NOT NULL",
        "CREATE INDEX IF NOT EXISTS repos_mark ON repos (mark)",
        // The tables read the order and the filters of their rows from this index alone, every column but the
        // content: their key queries never read the items (a tenth of the file instead of all of it).
        "CREATE INDEX IF NOT EXISTS repos_table_keys ON repos (collection, cat, seq, item_title, date_expiry, mark, "
        "item_id, date_ref, date_remind)",
        // The calendar's strip counts the days of every item with both dates.
        "CREATE INDEX IF NOT EXISTS repos_calendar_days ON repos (date_expiry, date_remind) WHERE date_expiry IS NOT "
        "NULL AND date_remind IS NOT NULL",
        // What refers to what: for each "> " in a content, the text after it to the end of its line, case-folded
        // (repos_ref). The triggers keep it current on every write of any connection, with SQL every tool knows:
        // an item written is marked stale, and the organiser reads the references of the stale items (the few
        // written since it last looked, or all of a file made before these tables, marked once here) and writes
        // them down. A map's referring items are then looked up, not searched in every content.
        "CREATE TABLE IF NOT EXISTS repos_ref (target TEXT, item_nr INTEGER)",
        "CREATE INDEX IF NOT EXISTS repos_ref_target ON repos_ref (target, item_nr)",
        "CREATE INDEX IF NOT EXISTS repos_ref_item ON repos_ref (item_nr)",
        "CREATE TABLE IF NOT EXISTS repos_ref_stale (item_nr INTEGER PRIMARY KEY)",
        // The look for the trigger comes first and alone, so that a file that has it (every start but the first)
        // reads none of its items here.
        "INSERT OR IGNORE INTO repos_ref_stale (item_nr) SELECT r.item_nr FROM (SELECT 1 WHERE NOT EXISTS (SELECT 1 "
        "FROM sqlite_master WHERE type='trigger' AND name='repos_ref_insert')) CROSS JOIN repos AS r WHERE "
        "instr(r.item_content, '> ') > 0",
        "CREATE TRIGGER IF NOT EXISTS repos_ref_insert AFTER INSERT ON repos WHEN instr(new.item_content, '> ') > 0 "
        "BEGIN INSERT OR IGNORE INTO repos_ref_stale (item_nr) VALUES (new.item_nr); END",
        "CREATE TRIGGER IF NOT EXISTS repos_ref_update AFTER UPDATE OF item_content, item_nr ON repos BEGIN "
        "DELETE FROM repos_ref WHERE item_nr = old.item_nr; DELETE FROM repos_ref_stale WHERE item_nr = old.item_nr; "
        "INSERT OR IGNORE INTO repos_ref_stale (item_nr) SELECT new.item_nr WHERE instr(new.item_content, '> ') > 0; "
        "END",
        "CREATE TRIGGER IF NOT EXISTS repos_ref_delete AFTER DELETE ON repos BEGIN "
        "DELETE FROM repos_ref WHERE item_nr = old.item_nr; DELETE FROM repos_ref_stale WHERE item_nr = old.item_nr; "
        "END",
        // Its forerunner listed the items holding "> " for a search through their contents.
        "DROP INDEX IF EXISTS repos_refs",
        // Each item's title composed and case-folded, every letter (repos_fold), for the program's own check for a
        // name already taken: the unique key above folds A to Z only. These triggers, in SQL every tool knows, mark
        // the folded title of an item written as not known (Null); the program's connections fill it in at once, and
        // the opening fills in what another tool left. Every item of a file made before it is marked once here.
        // Beside it the key of the title's place in the alphabet (title_order, letters with accents beside their base
        // letters) with copies of what orders the rows of one title (sort_*): the tables walk a collection's titles
        // in that order from repos_fold_order alone, all collections' from repos_fold_all_order. The key is filled in
        // with the folded title; the copies follow the item in SQL every tool knows. A file whose repos_fold lacks them
        // gets them at the opening (Upgrade_title_order_columns).
        "CREATE TABLE IF NOT EXISTS repos_fold (item_nr INTEGER PRIMARY KEY, fold TEXT, sort_collection VARCHAR(255) "
        "COLLATE NOCASE, sort_cat VARCHAR(255) COLLATE NOCASE, sort_seq VARCHAR(255) COLLATE NOCASE, sort_expiry "
        "DATETIME, title_order BLOB)",
        "CREATE INDEX IF NOT EXISTS repos_fold_key ON repos_fold (fold)",
        "CREATE INDEX IF NOT EXISTS repos_fold_order ON repos_fold (sort_collection, title_order, sort_cat, sort_seq, "
        "sort_expiry)",
        // The same for the table of all collections.
        "CREATE INDEX IF NOT EXISTS repos_fold_all_order ON repos_fold (title_order, sort_collection, sort_cat, "
        "sort_seq, sort_expiry)",
        "INSERT OR IGNORE INTO repos_fold (item_nr) SELECT r.item_nr FROM (SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM "
        "sqlite_master WHERE type='trigger' AND name='repos_fold_insert')) CROSS JOIN repos AS r",
        "CREATE TRIGGER IF NOT EXISTS repos_fold_insert AFTER INSERT ON repos BEGIN "
        "INSERT OR REPLACE INTO repos_fold (item_nr, fold) VALUES (new.item_nr, NULL); END",
        "CREATE TRIGGER IF NOT EXISTS repos_fold_update AFTER UPDATE OF item_title, item_nr ON repos BEGIN "
        "DELETE FROM repos_fold WHERE item_nr = old.item_nr; "
        "INSERT OR REPLACE INTO repos_fold (item_nr, fold) VALUES (new.item_nr, NULL); END",
        "CREATE TRIGGER IF NOT EXISTS repos_fold_delete AFTER DELETE ON repos BEGIN "
        "DELETE FROM repos_fold WHERE item_nr = old.item_nr; END",
        "CREATE TRIGGER IF NOT EXISTS repos_fold_place AFTER UPDATE OF collection, cat, seq, date_expiry ON repos "
        "BEGIN UPDATE repos_fold SET sort_collection = new.collection, sort_cat = new.cat, sort_seq = new.seq, "
        "sort_expiry = new.date_expiry WHERE item_nr = new.item_nr; END",
    };
}

QStringList Connection_triggers(Fold_columns folds) {
    // Typed, pasted, imported or synchronised, an item's texts are stored in one form: two that look the same are
    // the same text. Only texts not yet composed are written again; the check passes most texts by their bytes.
    const QString changed = QStringLiteral(
        "NOT is_composed(new.collection, new.cat, new.mark, new.item_id, new.item_title, new.item_content)");
    const QString compose = QStringLiteral(
        "UPDATE repos SET collection = composed(collection), cat = composed(cat), mark = composed(mark), item_id = "
        "composed(item_id), item_title = composed(item_title), item_content = composed(item_content) WHERE item_nr = "
        "new.item_nr; END");
    QStringList statements = {
        "CREATE TEMP TRIGGER IF NOT EXISTS repos_composed_insert AFTER INSERT ON main.repos WHEN " + changed +
            " BEGIN " + compose,
        "CREATE TEMP TRIGGER IF NOT EXISTS repos_composed_update AFTER UPDATE OF collection, cat, mark, item_id, "
        "item_title, item_content ON main.repos WHEN " +
            changed + " BEGIN " + compose,
    };
    // The file's own triggers mark a title written as not folded (Null); here the row is written folded in its
    // place, once, and the marking row is passed over.
    if (folds == Fold_columns::fold) {
        statements << QStringLiteral(
            "CREATE TEMP TRIGGER IF NOT EXISTS repos_fold_fill BEFORE INSERT ON main.repos_fold WHEN new.fold IS NULL "
            "BEGIN INSERT OR REPLACE INTO repos_fold (item_nr, fold) SELECT item_nr, fold_key(item_title) FROM repos "
            "WHERE item_nr = new.item_nr; SELECT RAISE(IGNORE); END");
    } else if (folds == Fold_columns::fold_and_order) {
        statements << QStringLiteral(
            "CREATE TEMP TRIGGER IF NOT EXISTS repos_fold_fill BEFORE INSERT ON main.repos_fold WHEN new.fold IS NULL "
            "BEGIN INSERT OR REPLACE INTO repos_fold (item_nr, fold, sort_collection, sort_cat, sort_seq, "
            "sort_expiry, title_order) SELECT item_nr, fold_key(item_title), collection, cat, seq, date_expiry, "
            "letters_order(item_title) FROM repos WHERE item_nr = new.item_nr; SELECT RAISE(IGNORE); END");
    }
    return statements;
}

Fold_columns Fold_columns_of(const QString& fold_table_sql) {
    if (fold_table_sql.isEmpty()) return Fold_columns::none;
    return fold_table_sql.contains(QLatin1String("title_order")) ? Fold_columns::fold_and_order : Fold_columns::fold;
}

void Keep_connection_triggers(Database& db) {
    if (db.ReadOnly()) return;
    bool items = false;
    QString folds;
    db.ReadRows(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND name IN ('repos','repos_fold')"), {},
        [&](const Row_view& row) {
            if (row.Text(0) == QLatin1String("repos"))
                items = true;
            else
                folds = row.Text(1);
        });
    if (!items) return;
    // Made again: the file's table of folds may have gained columns since the connection opened.
    db.Execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.repos_fold_fill"));
    for (const QString& sql : Connection_triggers(Fold_columns_of(folds))) db.Execute(sql);
}
