/*
 * Checks the named values kept in two tables: gen_params, found by name alone, and map_params,
 * found by map and name. Values can be read one key at a time, several keys in one statement, or
 * all at once into an object, and the tests require the same answers from each way. Where it
 * matters what was stored, they read the rows themselves, since a look-up shows only the first of
 * several duplicates. Every test has its own temporary database, opened as the global one.
 */
#include "core/params.h"

#include <gtest/gtest.h>

#include "core/collections.h"
#include "core/database.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

class Params : public ::testing::Test {
protected:
    void SetUp() override { file_.open_as_glb(); }
    // Reads the rows past the functions under test, so duplicates and leftover rows show up. Both
    // arguments become part of the statement unchanged; "1=1" takes the whole table.
    QStringList values(const QString& table, const QString& where) {
        QStringList out;
        auto rs = GLB_database->OpenRecordset("select value from " + table + " where " + where);
        while (!rs->Eof()) {
            out << rs->Field("value").toString();
            rs->MoveNext();
        }
        return out;
    }
    Temp_database file_;
    Scripted_answerer answers_;
};

// The second write differs only in the letter case of the key and must change the existing row, so
// the table ends with the single value "N".
TEST_F(Params, GenParamsAreFoundWhateverTheCaseOfTheKey) {
    EXPECT_EQ(Get_gen_param("never_written"), "");
    Set_gen_param("Mind_Mgt", "Y");
    EXPECT_EQ(Get_gen_param("MIND_MGT"), "Y");
    Set_gen_param("mind_mgt", "N");
    EXPECT_EQ(values("gen_params", "1=1"), QStringList{"N"});
}

// Keys ignore letter case, values do not: "Pics" and "pics" can be two folders, so the second
// write must go through although only one letter's case differs.
TEST_F(Params, OnlyAChangedValueIsWrittenAndLetterCaseCounts) {
    Set_gen_param("sound_path_startup", "/home/u/Pics/a.wav");
    Set_gen_param("sound_path_startup", "/home/u/pics/a.wav");
    EXPECT_EQ(Get_gen_param("sound_path_startup"), "/home/u/pics/a.wav");
    Set_gen_param("sound_path_startup", "/home/u/pics/a.wav");
    EXPECT_EQ(values("gen_params", "1=1").size(), 1);
}

// Read as patterns, "?" would also fit the key "*", and "*" would fit every key, so each could
// return a value stored under another one.
TEST_F(Params, KeysWithQuotesAndWildcardsMatchOnlyThemselves) {
    Set_gen_param("it's", "1");
    Set_gen_param("?", "question");
    Set_gen_param("*", "star");
    EXPECT_EQ(Get_gen_param("it's"), "1");
    EXPECT_EQ(Get_gen_param("?"), "question");
    EXPECT_EQ(Get_gen_param("*"), "star");
    Set_map_param("O'Brien: Friends", "#start_map", "1");
    EXPECT_EQ(Get_map_param("o'brien: friends", "#START_MAP"), "1");
    EXPECT_EQ(Get_map_param("O'Brien: Friends", "#other"), "");
    EXPECT_TRUE(answers_.messages.isEmpty());
}

// Only the flag is switched. The write made meanwhile is dropped without an error and not kept for
// later, so the key is still missing once the flag is back.
TEST_F(Params, NothingIsStoredWhileTheDatabaseIsClosed) {
    Set_db_is_open(false);
    EXPECT_NO_THROW(Set_gen_param("k", "v"));
    Set_db_is_open(true);
    EXPECT_EQ(Get_gen_param("k"), "");
}

// Reading, writing and deleting all settle on the same one of two equal keys, the first. After
// "first" is changed and deleted, "second" is left untouched, and deleting a key that does not
// exist changes nothing.
TEST_F(Params, DuplicateRowsAreReadChangedAndDeletedFirstOnly) {
    file_.add_map_param("Books", "#x", "first");
    file_.add_map_param("Books", "#x", "second");
    EXPECT_EQ(Get_map_param("Books", "#x"), "first");
    Set_map_param("Books", "#x", "changed");
    EXPECT_EQ(values("map_params", "colcat='Books'"), (QStringList{"changed", "second"}));
    Delete_map_param("Books", "#x");
    EXPECT_EQ(values("map_params", "colcat='Books'"), QStringList{"second"});
    Delete_map_param("Books", "#never");
    EXPECT_EQ(values("map_params", "1=1"), QStringList{"second"});
}

// The values read at once answer every key as its own look-up does: letter case, duplicates, Null and bytes, keys
// with quotes and wildcards, missing keys; and a value written through them is read back from both.
TEST_F(Params, ValuesReadAtOnceAnswerAsTheirOwnLookUps) {
    // "Sounds" and "sounds" are duplicates, since keys ignore letter case. The byte value needs
    // its length given because it contains a zero byte.
    const std::pair<const char*, QVariant> rows[] = {
        {"Sounds", "N"}, {"sounds", "Y"}, {"Empty", QVariant()},      {"bytes", QVariant(QByteArray("\xff\x00", 2))},
        {"it's", "q"},   {"a_%*", "w"},   {"\xc3\x84rger", "umlaut"}, {"Lock_Interval", "15"},
    };
    for (const auto& [param, value] : rows)
        file_.execute("insert into gen_params (param, value) values (?, ?)", {QString::fromUtf8(param), value});
    const Gen_param_access once = Gen_params_read_once();
    // "a_x*" would fit the stored "a_%*" if "%" were a wildcard. The two spellings of "Ärger"
    // differ in a letter outside ASCII; the loop asks only that both ways of reading treat them
    // alike.
    for (const char* key : {"sounds", "SOUNDS", "empty", "bytes", "it's", "IT'S", "a_%*", "a_x*", "\xc3\x84rger",
                            "\xc3\xa4rger", "lock_interval", "never"}) {
        const QString k = QString::fromUtf8(key);
        EXPECT_EQ(once.get(k), Get_gen_param(k)) << key;
    }
    // The loop proves agreement, not correctness; this fixes the answer itself, the first of the
    // two duplicates.
    EXPECT_EQ(once.get("SOUNDS"), "N");
    once.set("LOCK_INTERVAL", "60");
    EXPECT_EQ(once.get("lock_interval"), "60");
    EXPECT_EQ(Get_gen_param("Lock_interval"), "60");
}

// Several keys read in one statement answer as their own look-ups (letter case, duplicates, Null, missing keys, a
// key asked twice); stored at once, only the values that differ are written.
TEST_F(Params, SeveralKeysAtOnceAnswerAsTheirOwnLookUpsAndWriteOnlyChanges) {
    // "f_edit_topx" is bait: it fits the key "f_edit_t%" asked for below if "%" acts as a
    // wildcard, and must not be mixed up with "f_edit_top".
    file_.execute(
        "insert into gen_params (param, value) values ('F_Edit_Top', '100'), ('f_edit_top', '200'), "
        "('f_edit_left', NULL), ('f_edit_topx', '9')");
    file_.add_map_param("Books", "#x", "first");
    file_.add_map_param("books", "#X", "second");
    const QStringList gen{"f_edit_top", "f_edit_left", "f_edit_width", "F_EDIT_TOP", "f_edit_t%"};
    QStringList one_by_one;
    for (const QString& k : gen) one_by_one << Get_gen_param(k);
    EXPECT_EQ(Get_gen_params(gen), one_by_one);
    EXPECT_EQ(one_by_one, (QStringList{"100", "", "", "100", ""}));
    EXPECT_EQ(Get_map_params("BOOKS", {"#x", "#y"}), (QStringList{"first", ""}));
    EXPECT_EQ(Get_gen_params({}), QStringList{});

    // SQLite's total_changes() counts the rows inserted, updated or deleted through this
    // connection since it was opened, so the difference between two calls is the number of rows
    // written.
    const auto changes = [this] {
        return GLB_database->OpenRecordset("select total_changes() as n")->Field("n").toLongLong();
    };
    const qint64 before = changes();
    Set_gen_params({{"f_edit_top", "100"}, {"f_edit_topx", "9"}});
    Set_map_params("Books", {{"#X", "first"}});
    EXPECT_EQ(changes(), before);
    Set_gen_params({{"f_edit_top", "150"}, {"f_edit_left", "5"}, {"f_edit_width", "7"}, {"f_edit_topx", "9"}});
    Set_map_params("Books", {{"#x", "First"}, {"#y", "new"}});
    // Three general values differ (top, the Null left, the missing width) and two of the map's
    // ("First" for "first", and the new "#y"). "f_edit_topx" is already "9" and is not written, so
    // the count rises by five.
    EXPECT_EQ(changes(), before + 5);
    // The condition also finds the row stored as "F_Edit_Top", so the column itself compares
    // without letter case; only that first row took the new value.
    EXPECT_EQ(values("gen_params", "param = 'f_edit_top'"), (QStringList{"150", "200"}));
    EXPECT_EQ(Get_gen_params({"f_edit_left", "f_edit_width"}), (QStringList{"5", "7"}));
    EXPECT_EQ(Get_map_params("Books", {"#x", "#y"}), (QStringList{"First", "new"}));
    EXPECT_TRUE(answers_.messages.isEmpty());
}

TEST_F(Params, NullAndUnusableValuesReadAsMissing) {
    // The byte 0xff cannot occur in UTF-8, so the second value cannot be read as text. Both rows
    // exist, and a write must still take effect although the key reads as missing.
    const QVariant unusable[] = {QVariant(), QVariant(QByteArray("\xff\x00\xfe", 3))};
    for (const QVariant& v : unusable) {
        file_.execute("delete from gen_params");
        file_.execute("delete from map_params");
        file_.execute("insert into gen_params (param, value) values ('k', ?)", {v});
        file_.execute("insert into map_params (colcat, param, value) values ('Books', '#k', ?)", {v});
        EXPECT_EQ(Get_gen_param("k"), "");
        EXPECT_EQ(Get_map_param("Books", "#k"), "");
        // A value written afterwards replaces it.
        Set_gen_param("k", "v");
        EXPECT_EQ(Get_gen_param("k"), "v");
        Set_map_param("Books", "#k", "w");
        EXPECT_EQ(Get_map_param("Books", "#k"), "w");
    }
    EXPECT_TRUE(answers_.messages.isEmpty());
}

// Writers catch a database error and show it as a message, one per call, so their callers need no
// handler. Get_map_param lets it through as an App_error, which its callers must expect.
TEST_F(Params, MapParamWritersShowErrorsInsteadOfRaisingThem) {
    file_.execute("drop table map_params");
    EXPECT_NO_THROW(Set_map_param("Books", "#x", "1"));
    EXPECT_NO_THROW(Delete_map_param("Books", "#x"));
    // A fatal check, because the next line reads the first message and must not run on an empty
    // list.
    ASSERT_EQ(answers_.messages.size(), 2);
    EXPECT_TRUE(answers_.messages[0].startsWith("Error 3078 - ")) << answers_.messages[0].toStdString();
    try {
        Get_map_param("Books", "#x");
        FAIL() << "no error";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::table_not_found);
    }
}

}  // namespace
