#include "core/database.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/item_names.h"
#include "core/new_database.h"
#include "platform/connection_triggers.h"
#include "platform/db_transaction.h"
#include "support/killed_writes.h"
#include "support/plain_sqlite.h"
#include "support/test_db.h"

namespace {

int Error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const App_error& e) {
        return e.number();
    }
    return 0;
}

QStringList Columns(Database& db) {
    auto rs = db.OpenRecordset("select * from repos where 0=1");
    QStringList names;
    for (int i = 0; i < rs->FieldCount(); ++i) names << rs->FieldName(i);
    return names;
}

TEST(QueryCount, CountsBeyondSixteenBitsAndLeavesTheFirstRowCurrent) {
    Temp_database f;
    f.open_as_glb();
    Transaction rows(*GLB_database);
    for (int i = 0; i < 40000; ++i) {
        GLB_database->Execute("insert into repos (collection, cat, item_title) values ('c', 'k', ?)",
                              {QString::number(i).rightJustified(5, '0')});
    }
    rows.Commit();
    EXPECT_EQ(Query_count("select * from repos order by item_title"), 40000);
    EXPECT_EQ(GLB_recordset->Field("item_title").toString(), "00000");
    EXPECT_EQ(Query_count("select * from repos where item_title like '0001#'"), 10);
}

TEST(QueryCount, EmptyResultLeavesAnUpdatableSetThatInsertsIntoTheQueriedTable) {
    Temp_database f;
    f.open_as_glb();
    EXPECT_EQ(Query_count("select * from map_params where colcat='Books' and param='#x'"), 0);
    ASSERT_TRUE(GLB_recordset->Eof());
    GLB_recordset->AddNew();
    GLB_recordset->SetField("colcat", "Books");
    GLB_recordset->SetField("param", "#x");
    GLB_recordset->SetField("value", "1");
    GLB_recordset->Update();
    EXPECT_EQ(Query_count("select * from map_params"), 1);
    EXPECT_EQ(GLB_recordset->Field("value").toString(), "1");
}

TEST(QueryCount, OwnRecordSetSurvivesANestedQueryCount) {
    Temp_database f;
    f.add_items({{"Books", "a", "one"}, {"Books", "b", "two"}});
    f.open_as_glb();
    Recordset_ptr mine;
    EXPECT_EQ(Query_count("select * from repos order by item_title", mine), 2);
    EXPECT_EQ(GLB_recordset, nullptr);
    EXPECT_EQ(Query_count("select * from repos where item_title='two'"), 1);
    EXPECT_EQ(mine->Field("item_title").toString(), "one");
    mine->MoveNext();
    EXPECT_EQ(mine->Field("item_title").toString(), "two");
}

TEST(QueryCount, NeedsAnOpenDatabaseAndReportsBadSql) {
    EXPECT_EQ(Error_of([] { Query_count("select * from repos"); }), Db_err::object_not_set);
    Temp_database f;
    f.open_as_glb();
    EXPECT_EQ(Error_of([] { Query_count("select * from repos where"); }), Db_err::syntax_error);
}

TEST(AddDateRefField, AppendsTheColumnLastAndOldRowsGetNull) {
    Temp_database f({QString(), false});
    f.add_item({"Books", "a", "old"});
    {
        auto db = f.open();
        EXPECT_FALSE(Columns(*db).contains("date_ref"));
    }
    Set_database(f.open(true));
    Set_db_is_open(true);
    Add_date_ref_field();
    Set_database(nullptr);
    Set_db_is_open(false);
    auto db = f.open();
    const QStringList cols = Columns(*db);
    ASSERT_EQ(cols.size(), 12);
    EXPECT_EQ(cols.last(), "date_ref");
    auto rs = db->OpenRecordset("select * from repos");
    EXPECT_TRUE(rs->Field("date_ref").isNull());
    EXPECT_EQ(rs->FieldInfo(11).type, Db_type::date_time);
}

TEST(AddDateRefField, LeavesATableThatHasItInAnyCaseAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("upper.mdb");
    Db_engine::CreateDatabase(path, "",
                              {"CREATE TABLE repos (item_nr INTEGER PRIMARY KEY AUTOINCREMENT, collection TEXT, "
                               "item_title TEXT, DATE_REF DATETIME, item_content TEXT)"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    Set_database(Db_engine::OpenDatabase(path, true, false, ""));
    Set_db_is_open(true);
    Add_date_ref_field();
    EXPECT_EQ(Columns(*GLB_database), (QStringList{"item_nr", "collection", "item_title", "DATE_REF", "item_content"}));
    Set_database(nullptr);
    Set_db_is_open(false);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

qint64 Number(Database& db, const QString& sql) {
    qint64 n = -1;
    db.ReadRows(sql, {}, [&n](const Row_view& row) { n = row.Int(0); });
    return n;
}

QString Plan(Database& db, const QString& sql) {
    QStringList steps;
    auto rs = db.OpenRecordset("EXPLAIN QUERY PLAN " + sql);
    for (; !rs->Eof(); rs->MoveNext()) steps << rs->Field(rs->FieldCount() - 1).toString();
    return steps.join(" | ");
}

// A file made without what Add_missing_indexes adds, in dir, open as the shared connection; its statements.
QStringList Open_older_file(const QTemporaryDir& dir) {
    QStringList schema = Db_engine::OrganiserSchema();
    const QStringList added = Db_engine::OrganiserIndexes();
    schema.removeIf([&](const QString& s) { return added.contains(s); });
    const QString path = dir.filePath("older.mdb");
    Db_engine::CreateDatabase(path, {}, schema);
    Set_database(Db_engine::OpenDatabase(path, true, false, {}));
    Set_db_is_open(true);
    return schema;
}

// A file made before the indexes existed gets them, and the lookups of the start and of map opening use them
// instead of reading every item.
TEST(AddMissingIndexes, MakesWhatAnOlderFileLacksForTheLookupsThatNeedThem) {
    QTemporaryDir dir;
    const QStringList schema = Open_older_file(dir);
    const std::pair<QString, const char*> lookups[] = {
        {"Select * from repos where mark ='Sticky_Note'", "USING INDEX repos_mark"},
        {"select * from repos where date_expiry >= 38000 order by date_expiry", "(date_expiry>?)"},
    };
    for (const auto& [sql, index] : lookups) EXPECT_FALSE(Plan(*GLB_database, sql).contains(index));
    EXPECT_TRUE(Add_missing_indexes());
    for (const auto& [sql, index] : lookups) {
        EXPECT_TRUE(Plan(*GLB_database, sql).contains(index)) << Plan(*GLB_database, sql).toStdString();
    }
    // Running it again changes nothing.
    EXPECT_TRUE(Add_missing_indexes());
    Set_database(nullptr);
    // A connection that may not write cannot make them: that is no error, the program goes on without them.
    const QString other = dir.filePath("read-only.mdb");
    Db_engine::CreateDatabase(other, {}, schema);
    Set_database(Db_engine::OpenDatabase(other, false, true, {}));
    EXPECT_FALSE(Add_missing_indexes());
    Set_database(nullptr);
    Set_db_is_open(false);
}

// Every start looks for what the file lacks. A file that has it all has none of its items read for that (a million
// items took seconds); one made before the map references has every item that refers to a map marked once.
TEST(AddMissingIndexes, ReadsNoItemOfAFileThatHasEverything) {
    Temp_database db;
    db.execute(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) insert into repos "
        "(collection, cat, item_title, item_content) select 'Agenda', 'week', 'T' || i, 'see > Books: x' from n");
    db.execute("delete from repos_ref_stale");
    Set_database(Db_engine::OpenDatabase(db.path(), true, false, {}));
    Set_db_is_open(true);
    int checks = 0;
    GLB_database->SetCancelCheck([&checks] {
        ++checks;
        return false;
    });
    EXPECT_TRUE(Add_missing_indexes());
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(Number(*GLB_database, "select count(*) from repos_ref_stale"), 0);
    for (const char* sql : {"drop trigger repos_ref_insert", "drop trigger repos_ref_update",
                            "drop trigger repos_ref_delete", "drop table repos_ref", "drop table repos_ref_stale"})
        GLB_database->Execute(sql);
    EXPECT_TRUE(Add_missing_indexes());
    EXPECT_GT(checks, 0);
    EXPECT_EQ(Number(*GLB_database, "select count(*) from repos_ref_stale"), 20000);
    Set_database(nullptr);
    Set_db_is_open(false);
}

// A file made before the references were kept has every item that refers to a map marked once, at the opening that
// makes the references' tables; later openings mark nothing (the triggers mark what is written from then on).
TEST(AddMissingIndexes, MarksTheReferringItemsOfAnOlderFileOnceOnly) {
    QTemporaryDir dir;
    Open_older_file(dir);
    GLB_database->Execute(
        "insert into repos (collection, cat, item_title, item_content) values ('a', 'b', 'refers', 'x\r\n> Books: n'), "
        "('a', 'b', 'plain', 'no reference'), ('a', 'b', 'also', '> Films')");
    const auto stale = [] {
        QStringList titles;
        GLB_database->ReadRows(
            "select item_title from repos where item_nr in (select item_nr from repos_ref_stale) order by item_nr", {},
            [&titles](const Row_view& row) { titles << row.Text(0); });
        return titles;
    };
    EXPECT_TRUE(Add_missing_indexes());
    EXPECT_EQ(stale(), (QStringList{"refers", "also"}));
    // Written down since (as the program does): the next opening marks none of them again.
    GLB_database->Execute("delete from repos_ref_stale");
    EXPECT_TRUE(Add_missing_indexes());
    EXPECT_EQ(stale(), QStringList());
    Set_database(nullptr);
    Set_db_is_open(false);
}

// The items' key: a repeated item is refused, while a dated item may come again under its title on another day or at
// another time, and the Journal keeps one entry of a title per day.
TEST(ItemKey, RefusesRepeatsButNotTheSameTitleAtAnotherDate) {
    const QDateTime rent(QDate(2005, 2, 1), QTime(0, 0)), later(QDate(2005, 3, 1), QTime(0, 0));
    const auto dated = [](const char* collection, const char* cat, const char* title, const QDateTime& expiry,
                          const QDateTime& ref = {}) {
        Test_item it{collection, cat, title};
        it.date_expiry = expiry;
        it.date_ref = ref;
        return it;
    };
    struct Case {
        const char* what;
        Test_item stored, added;
        bool refused;
    };
    const Case cases[] = {
        {"undated, same title", {"Books", "Novels", "Emma"}, {"books", "NOVELS", "emma"}, true},
        {"undated, other category", {"Books", "Novels", "Emma"}, {"Books", "Sagas", "Emma"}, false},
        {"dated, other day", dated("Agenda", "Misc", "Pay rent", rent), dated("Agenda", "Misc", "Pay rent", later),
         false},
        {"dated, same day at another time", dated("Agenda", "Misc", "Dentist", rent),
         dated("Agenda", "Misc", "Dentist", rent.addSecs(9 * 3600)), false},
        {"dated, same day and time", dated("Agenda", "Misc", "Dentist", rent), dated("Agenda", "Misc", "Dentist", rent),
         true},
        {"dated beside undated", {"Agenda", "Misc", "Dentist"}, dated("Agenda", "Misc", "Dentist", rent), false},
        {"journal, done on other days", dated("Journal", "Done", "Pay rent", {}, rent),
         dated("Journal", "Done", "Pay rent", {}, later), false},
        {"journal, done twice the same day", dated("Journal", "Done", "Pay rent", {}, rent),
         dated("Journal", "Done", "Pay rent", {}, rent), true},
    };
    for (const Case& c : cases) {
        Temp_database f;
        f.add_item(c.stored);
        EXPECT_EQ(Error_of([&] { f.add_item(c.added); }), c.refused ? Db_err::duplicate_key : 0) << c.what;
    }
}

// A file of an earlier build gets the key as it opens, in one step: its items stay, and what the key now allows
// can be written; a second opening has nothing to do.
TEST(ItemKey, AFileOfAnEarlierBuildGetsTheKeyAtItsOpening) {
    for (const char* password : {"", "Secret"}) {
        SCOPED_TRACE(password);
        Temp_database::Options o;
        o.password = password;
        Temp_database f(o);
        f.execute("drop index repos_item");
        f.execute(Item_key_of_earlier_builds());
        Test_item done{"Journal", "Done", "Pay rent"};
        done.date_ref = QDateTime(QDate(2005, 1, 1), QTime(0, 0));
        f.add_items({done, {"Books", "Novels", "Emma"}});
        done.date_ref = QDateTime(QDate(2005, 2, 1), QTime(0, 0));
        EXPECT_EQ(Error_of([&] { f.add_item(done); }), Db_err::duplicate_key);
        f.open_as_glb();
        EXPECT_TRUE(Upgrade_item_key(*GLB_database));
        EXPECT_FALSE(Upgrade_item_key(*GLB_database));
        EXPECT_TRUE(Add_missing_indexes());
        EXPECT_EQ(GLB_database->OpenRecordset("select sql from sqlite_master where name='repos_item'")->Field(0),
                  Db_engine::ItemKeyIndex());
        EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos")->Field(0).toLongLong(), 2);
        EXPECT_EQ(Error_of([&] { f.add_item(done); }), 0);
        EXPECT_EQ(Error_of([&] { f.add_item({"books", "novels", "EMMA"}); }), Db_err::duplicate_key);
        f.close_glb();
    }
}

// A file made before the folded titles, written by a tool (or a build) that stored what it was given: two titles
// that differ only by an accented capital, and one composed and decomposed. The titles by item number.
QMap<qint64, QString> Make_file_before_folds(const QString& path, int more_items = 0) {
    QStringList schema = Db_engine::OrganiserSchema();
    const QStringList added = Db_engine::OrganiserIndexes();
    schema.removeIf([&](const QString& s) { return added.contains(s); });
    Db_engine::CreateDatabase(path, {}, schema);
    Plain_sqlite tool(path);
    tool.exec(
        QString::fromUtf8("insert into repos (collection, cat, item_title) values ('a', 'b', 'Öl'), ('a', 'b', "
                          "'öl'), ('a', 'b', 'caf\u00e9'), ('a', 'b', 'cafe\u0301'), ('a', 'b', 'Zebra')"));
    if (more_items > 0) {
        tool.exec(QString("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) insert into "
                          "repos (collection, cat, item_title, item_content) select 'a', 'c', 'Ä' || i, 'x' from n")
                      .arg(more_items));
    }
    QMap<qint64, QString> titles;
    Db_engine::OpenDatabase(path, false, true, {})
        ->ReadRows("select item_nr, item_title from repos", {},
                   [&titles](const Row_view& row) { titles[row.Int(0)] = row.Text(1); });
    return titles;
}

QMap<qint64, QString> Titles_as_a_tool_reads_them(const QString& path) {
    Plain_sqlite tool(path);
    QMap<qint64, QString> titles;
    const QStringList rows = tool.column("select item_nr || '|' || item_title from repos");
    for (const QString& row : rows) titles[row.section('|', 0, 0).toLongLong()] = row.section('|', 1);
    return titles;
}

// What the opening does: the tables and triggers of the folded titles, the connection's own triggers, the folds.
void Upgrade_title_folds(Database& db, qint64 batch) {
    ASSERT_TRUE(Add_missing_indexes());
    Keep_connection_triggers(db);
    while (Fill_title_folds(db, batch) > 0) {
    }
}

std::set<qint64> Numbers_named(Database& db, const QString& title) {
    std::set<qint64> numbers;
    for (const Named_item& item : Items_named(db, title)) numbers.insert(item.item_nr);
    return numbers;
}

// The upgrade keeps every row as it was, those that are now one name included: nothing is merged without the user.
// Afterwards each is found by its name, and the file stays one that standard tools check and rebuild.
// Standard sqlite finds the file whole, and rebuilds and checks its indexes without the program's functions.
void Expect_standard_tools_keep_it_whole(Plain_sqlite& tool) {
    EXPECT_EQ(tool.column("PRAGMA integrity_check"), QStringList{"ok"});
    EXPECT_EQ(tool.exec("REINDEX"), "");
    EXPECT_EQ(tool.column("PRAGMA integrity_check"), QStringList{"ok"});
}

TEST(TitleFolds, AnOlderFileKeepsItsItemsOfOneNameAndFindsThemAll) {
    QTemporaryDir dir;
    const QString path = dir.filePath("older.mdb");
    const QMap<qint64, QString> before = Make_file_before_folds(path);
    Set_database(Db_engine::OpenDatabase(path, true, false, {}));
    Set_db_is_open(true);
    EXPECT_EQ(Title_folds_missing(*GLB_database), 0) << "no table of folds yet";
    ASSERT_TRUE(Add_missing_indexes());
    EXPECT_EQ(Title_folds_missing(*GLB_database), 5);
    Upgrade_title_folds(*GLB_database, 2);
    EXPECT_EQ(Title_folds_missing(*GLB_database), 0);
    const qint64 ol = before.key(QString::fromUtf8("Öl")), small_ol = before.key(QString::fromUtf8("öl"));
    const qint64 cafe = before.key(QString::fromUtf8("caf\u00e9")), cafe2 = before.key(QString::fromUtf8("cafe\u0301"));
    EXPECT_EQ(Numbers_named(*GLB_database, QString::fromUtf8("ÖL")), (std::set<qint64>{ol, small_ol}));
    EXPECT_EQ(Numbers_named(*GLB_database, QString::fromUtf8("CAFÉ")), (std::set<qint64>{cafe, cafe2}));
    EXPECT_EQ(Numbers_named(*GLB_database, "zebra").size(), 1u);
    EXPECT_TRUE(Numbers_named(*GLB_database, "Ol").empty());
    // A title renamed and an item added by the program are found by their new names at once.
    GLB_database->Execute("update repos set item_title = 'Zebu' where item_title = 'Zebra'");
    GLB_database->Execute("insert into repos (collection, cat, item_title) values ('a', 'b', 'Ärger')");
    EXPECT_EQ(Title_folds_missing(*GLB_database), 0);
    EXPECT_EQ(Numbers_named(*GLB_database, "ZEBU").size(), 1u);
    EXPECT_TRUE(Numbers_named(*GLB_database, "zebra").empty());
    EXPECT_EQ(Numbers_named(*GLB_database, QString::fromUtf8("äRGER")).size(), 1u);
    Set_database(nullptr);
    Set_db_is_open(false);
    // A compaction copies the folds as they are: nothing is left to fill in at the next start.
    Db_engine::CompactDatabase(path, path + ".c", {});
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + ".c", path));
    EXPECT_EQ(Title_folds_missing(*Db_engine::OpenDatabase(path, false, true, {})), 0);

    QMap<qint64, QString> after = Titles_as_a_tool_reads_them(path);
    EXPECT_EQ(after.size(), 6);
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it.value() != "Zebra") {
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key();
        }
    }
    Plain_sqlite tool(path);
    Expect_standard_tools_keep_it_whole(tool);
}

// The program killed while it folds the titles of an older file: the file is whole with every row as it was, and the
// next opening finishes the work.
TEST(TitleFolds, AnUpgradeKilledPartWayLeavesTheFileWholeAndTheNextOpeningFinishesIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("older.mdb");
    const QMap<qint64, QString> before = Make_file_before_folds(path, 1200);
    const auto upgrade = [&path] {
        Set_database(Db_engine::OpenDatabase(path, true, false, {}));
        Set_db_is_open(true);
        Upgrade_title_folds(*GLB_database, 300);
        Set_database(nullptr);
        Set_db_is_open(false);
    };
    const int killed = Kill_at_growing_writes(
        {path}, upgrade,
        [&](int kill_at, bool) {
            {
                Plain_sqlite tool(path);
                EXPECT_EQ(tool.column("PRAGMA integrity_check"), QStringList{"ok"}) << kill_at;
            }
            EXPECT_EQ(Titles_as_a_tool_reads_them(path), before) << kill_at;
            upgrade();
            Plain_sqlite tool(path);
            EXPECT_EQ(tool.value("select count(*) from repos_fold where fold is null"), "0") << kill_at;
            EXPECT_EQ(tool.value("select count(*) from repos_fold"), "1205") << kill_at;
            EXPECT_EQ(tool.value("select fold from repos_fold where item_nr = (select max(item_nr) from repos)"),
                      QString::fromUtf8("ä1200"))
                << kill_at;
        },
        100000);
    EXPECT_GT(killed, 2);
}

// Items whose row of repos_fold does not hold what the item says now (folded title, place in the alphabet, the
// copies that order one title's rows), with rows left of items that are gone.
qint64 Fold_rows_astray(Database& db) {
    return Number(db,
                  "select (select count(*) from repos r left join repos_fold f using (item_nr) where f.item_nr is null "
                  "or f.fold is not fold_key(r.item_title) or f.title_order is not letters_order(r.item_title) or "
                  "f.sort_collection is not r.collection collate binary or f.sort_cat is not r.cat collate binary "
                  "or f.sort_seq is not r.seq collate binary or f.sort_expiry is not r.date_expiry) + (select "
                  "count(*) from repos_fold where item_nr not in (select item_nr from repos))");
}

void Bring_up_to_date(Database& db) {
    Bring_title_folds_up_to_date(db, 3, [](double) {});
}

// Each title's place in the alphabet and what orders the rows of one title follow every write of an item: at once
// when the program writes; when another tool does, the file's own triggers keep the copies and mark a title written,
// and the opening makes its key.
TEST(TitleFolds, EachTitlesPlaceInTheAlphabetFollowsEveryWriteOfItsItem) {
    struct Case {
        const char* what;
        const char* sql;
        bool marked;  // written by another tool, left for the opening
    };
    const Case cases[] = {
        {"insert",
         "insert into repos (collection, cat, item_title, seq, date_expiry) values ('C', 'k', '\u00c9mile', '002', "
         "47000)",
         true},
        {"decomposed insert", "insert into repos (collection, cat, item_title) values ('C', 'k', 'E\u0301clair')",
         true},
        {"title", "update repos set item_title = '\u00c4pfel' where item_title = 'apple'", true},
        {"collection", "update repos set collection = 'D' where item_title = 'zoo'", false},
        {"category", "update repos set cat = 'M' where item_title = 'zoo'", false},
        {"sequence", "update repos set seq = '007' where item_title = 'Oben'", false},
        {"date", "update repos set date_expiry = 46000.5 where item_title = 'Oben'", false},
        {"collection of all", "update repos set collection = 'c'", false},
        {"item number", "update repos set item_nr = 900 where item_title = 'zoo'", true},
        {"delete", "delete from repos where item_title = 'Oben'", false},
    };
    for (const bool program : {true, false}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (program ? ", by the program" : ", by another tool");
            Temp_database file;
            for (const char* title : {"zoo", "\u00d6l", "apple", "Oben"}) file.add_item(Test_item("C", "k", title));
            {
                const auto db = file.open();
                Bring_up_to_date(*db);
                ASSERT_EQ(Fold_rows_astray(*db), 0) << what;
                if (program) {
                    db->Execute(QString::fromUtf8(c.sql));
                    EXPECT_EQ(Fold_rows_astray(*db), 0) << what;
                    EXPECT_EQ(Title_folds_missing(*db), 0) << what;
                    continue;
                }
            }
            Plain_sqlite tool(file.path());
            tool.exec(QString::fromUtf8(c.sql));
            tool.close();
            const auto db = file.open();
            EXPECT_EQ(Title_folds_missing(*db), c.marked ? 1 : 0) << what;
            // A title not placed yet is not left out of the tables: they sort by the column meanwhile.
            EXPECT_EQ(Title_order_usable(*db), !c.marked) << what;
            if (!c.marked) {
                EXPECT_EQ(Fold_rows_astray(*db), 0) << what;
            }
            Bring_up_to_date(*db);
            EXPECT_TRUE(Title_order_usable(*db)) << what;
            EXPECT_EQ(Fold_rows_astray(*db), 0) << what;
            EXPECT_EQ(Title_folds_missing(*db), 0) << what;
        }
    }
}

// Keys made under another version of the order of letters may sort otherwise: such a file sorts titles by the column
// until the opening has made every key again, a batch at a time with its progress, and noted the version.
TEST(TitleFolds, KeysOfAnotherVersionOfTheOrderAreMadeAgainAtTheOpening) {
    Temp_database file;
    for (int i = 0; i < 10; ++i) file.add_item(Test_item("C", "k", QString::fromUtf8("\u00c4 %1").arg(i)));
    {
        const auto db = file.open();
        EXPECT_TRUE(Title_order_stale(*db)) << "a new file notes its version at its first opening";
        Bring_up_to_date(*db);
        EXPECT_TRUE(Title_order_usable(*db));
        EXPECT_FALSE(Title_order_stale(*db));
    }
    {
        Plain_sqlite tool(file.path());
        tool.exec(
            "update gen_params set value = 'root secondary 1.0.0.0' where param = 'title_order_version'; "
            "update repos_fold set title_order = x'01'");
    }
    EXPECT_FALSE(Title_order_usable(*file.open(false, true))) << "read only, the keys stay as they are";
    const auto db = file.open();
    EXPECT_FALSE(Title_order_usable(*db));
    EXPECT_TRUE(Title_order_stale(*db));
    EXPECT_EQ(Fold_rows_astray(*db), 10);
    std::vector<double> progress;
    Bring_title_folds_up_to_date(*db, 3, [&progress](double done) { progress.push_back(done); });
    EXPECT_EQ(Fold_rows_astray(*db), 0);
    EXPECT_TRUE(Title_order_usable(*db));
    EXPECT_EQ(Number(*db, "select count(*) from gen_params where param = 'title_order_version'"), 1);
    EXPECT_GE(progress.size(), 4u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LT(progress.back(), 1.0);
}

// A file whose folded titles came before their places in the alphabet gets the columns at its opening, keeps every
// row and fold, and has every key made; standard tools still check and rebuild it.
TEST(TitleFolds, AFileWithFoldsButNoPlacesInTheAlphabetGetsThemAtItsOpening) {
    QTemporaryDir dir;
    const QString path = dir.filePath("folds.mdb");
    QStringList schema = Db_engine::OrganiserSchema();
    schema.removeIf([](const QString& s) {
        return s.contains(QLatin1String("repos_fold_place")) ||
               (s.startsWith(QLatin1String("CREATE INDEX")) && s.contains(QLatin1String("title_order")));
    });
    schema.replaceInStrings(QRegularExpression("CREATE TABLE IF NOT EXISTS repos_fold \\(.*\\)$"),
                            "CREATE TABLE IF NOT EXISTS repos_fold (item_nr INTEGER PRIMARY KEY, fold TEXT)");
    Db_engine::CreateDatabase(path, {}, schema);
    {
        const auto db = Db_engine::OpenDatabase(path, false, false, {});
        for (const char* title : {"zoo", "\u00d6l", "apple"}) {
            db->Execute("insert into repos (collection, cat, item_title) values ('C', 'k', ?)",
                        {QString::fromUtf8(title)});
        }
        EXPECT_FALSE(Has_title_order_columns(*db));
        EXPECT_EQ(Title_folds_missing(*db), 0);
    }
    Set_database(Db_engine::OpenDatabase(path, true, false, {}));
    Set_db_is_open(true);
    ASSERT_TRUE(Add_missing_indexes());
    EXPECT_TRUE(Has_title_order_columns(*GLB_database));
    EXPECT_TRUE(Title_order_stale(*GLB_database));
    Keep_connection_triggers(*GLB_database);
    Bring_up_to_date(*GLB_database);
    EXPECT_EQ(Fold_rows_astray(*GLB_database), 0);
    GLB_database->Execute("insert into repos (collection, cat, item_title) values ('C', 'k', 'Oben')");
    EXPECT_EQ(Fold_rows_astray(*GLB_database), 0) << "the connection fills the new columns at once";
    Set_database(nullptr);
    Set_db_is_open(false);
    Plain_sqlite tool(path);
    EXPECT_EQ(tool.value("select count(*) from repos_fold"), "4");
    Expect_standard_tools_keep_it_whole(tool);
}

TEST(NewDatabaseCommand, CreatesTheFourTablesAndNeverOverwrites) {
    QTemporaryDir dir;
    const QString path = dir.filePath("new.mdb");
    EXPECT_EQ(Run_new_database_command(path), 0);
    {
        auto db = Db_engine::OpenDatabase(path, false, false, "");
        EXPECT_EQ(db->TableNames(), (QStringList{"cat_seq", "gen_params", "map_params", "repos", "repos_fold",
                                                 "repos_ref", "repos_ref_stale"}));
        EXPECT_EQ(Columns(*db),
                  (QStringList{"item_nr", "collection", "cat", "mark", "item_id", "seq", "item_title", "item_content",
                               "date_expiry", "date_remind", "date_notified", "date_ref"}));
        db->Execute("insert into repos (collection, cat, item_title) values ('a', 'b', 'c')");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    EXPECT_NE(Run_new_database_command(path), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_NE(Run_new_database_command(dir.filePath("no/such/folder/x.mdb")), 0);
}

// A folder that is not there is named, and nothing is made on the way.
TEST(NewDatabaseCommand, NamesTheMissingFolder) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QString path, message;
    } cases[] = {
        {dir.filePath("no/such/x.mdb"),
         "The folder '" + dir.filePath("no/such") + "' does not exist; the database was not created.\n"},
        {dir.filePath("plain/x.mdb"),
         "'" + dir.filePath("plain") + "' is not a folder; the database was not created.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        testing::internal::CaptureStderr();
        const int code = Run_new_database_command(c.path);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_EQ(said, c.message.toStdString());
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));
}

}  // namespace

namespace {

// The shared connection is a static of its own, closed as the process ends; the engine's table of open files must
// still be there then. Freed memory is filled with garbage in the child, so a use after the end shows as a crash.
TEST(SharedConnection, StillOpenWhenTheProcessEndsClosesWithoutTouchingWhatIsGone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::mallopt(M_PERTURB, 0xa5);
            static Temp_database db;
            db.add_item({"Books", "Novels", "Dune", "Herbert"});
            Set_database(db.open());
            Set_db_is_open(true);
            Query_count("select * from repos");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
