/*
 * Exercises the record sets that a Database opens on a temporary file: walking, reading fields,
 * editing, appending, deleting, and the error numbers given when a call is refused. Each test
 * fills the file through the fixture or through Execute, opens a set, and then compares what the
 * set shows with a second, freshly opened set or a count. Several tests open another connection to
 * the same file and change rows behind a set, which pins down when a value is read from the table
 * and when the set's own copy is used. The later tests concentrate on sets of a whole table and on
 * long values, and the last ones on Execute, transactions and closing.
 */
#include <gtest/gtest.h>

#include "platform/db_engine.h"
#include "support/test_db.h"

namespace {

// Turns a refusal into a number that can be compared. The result 0 means that no App_error was
// thrown, so a check for "some error" has to be written as not equal to 0. An exception of another
// type is not caught here and fails the test.
int Error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const App_error& e) {
        return e.number();
    }
    return 0;
}

// GoogleTest builds a new fixture object for each test, so no test sees the rows of another.
// Members are destroyed in reverse order of declaration: db_ must stay below file_, so that the
// connection goes before the file it has open.
class DbRecordset : public ::testing::Test {
protected:
    void SetUp() override { db_ = file_.open(); }
    // Opens a set of its own, so it tells what the table holds and not what the set under test
    // believes. The condition is pasted into the SQL as it stands, so values in it must already be
    // quoted; the default 1=1 keeps the clause valid when all rows are wanted.
    qint64 count(const QString& where = "1=1") {
        return db_->OpenRecordset("select * from repos where " + where)->RecordCount();
    }
    Temp_database file_;
    std::unique_ptr<Database> db_;
};

TEST_F(DbRecordset, WalksRowsBothWaysAndReportsEofAndBof) {
    file_.add_items({{"c", "k", "a"}, {"c", "k", "b"}, {"c", "k", "c"}});
    auto rs = db_->OpenRecordset("select * from repos order by item_title");
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->Field("ITEM_TITLE").toString(), "a");
    rs->MoveLast();
    EXPECT_EQ(rs->Field(QString("item_title")).toString(), "c");
    // Positions count from 0, so the last of three rows is at 2.
    EXPECT_EQ(rs->AbsolutePosition(), 2);
    rs->MovePrevious();
    EXPECT_EQ(rs->Field(u"item_title").toString(), "b");
    // From "b" at position 1 the first move reaches "c" at 2 and the second goes one past the end,
    // which is still allowed. Only a further move from there is an error.
    rs->MoveNext();
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(Error_of([&] { rs->MoveNext(); }), Db_err::no_current_record);
    EXPECT_EQ(Error_of([&] { rs->Field("item_title"); }), Db_err::no_current_record);
    // Setting a position also leads back from past the end to a real row.
    rs->SetAbsolutePosition(1);
    EXPECT_EQ(rs->Field("item_title").toString(), "b");
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    // The set stands before its first row here, yet the unknown name is what gets reported: the
    // name is checked before the current row is. A known name without a row gave no_current_record
    // above.
    EXPECT_EQ(Error_of([&] { rs->Field("nosuch"); }), Db_err::item_not_found);
    EXPECT_EQ(rs->FieldCount(), 12);
    EXPECT_EQ(rs->FieldName(11), "date_ref");
    EXPECT_EQ(rs->FieldInfo(6).type, Db_type::text);
    EXPECT_EQ(rs->FieldInfo(6).size, 255);
    EXPECT_EQ(rs->FieldInfo(7).type, Db_type::memo);
    EXPECT_EQ(rs->FieldInfo(8).type, Db_type::date_time);
}

// Fields asked for by name give their own column whatever the order of the questions, row after row; of two columns
// of one name, the name gives the first.
TEST_F(DbRecordset, FieldsByNameGiveTheirColumnInAnyOrder) {
    file_.add_items({{"c1", "k1", "t1"}, {"c2", "k2", "t2"}, {"c3", "k3", "t3"}});
    auto rs = db_->OpenRecordset("select * from repos order by item_nr");
    // The first and last orders are equal, with two different ones between them, and the last then
    // meets the first again on the next row. A look-up that relies on the names coming in the same
    // sequence as before would give a wrong column here.
    const QStringList orders[] = {{"collection", "cat", "item_title"},
                                  {"item_title", "collection", "cat"},
                                  {"cat", "ITEM_TITLE", "collection"},
                                  {"collection", "cat", "item_title"}};
    for (int row = 1; !rs->Eof(); ++row, rs->MoveNext()) {
        for (const QStringList& order : orders) {
            for (const QString& name : order) {
                // The fixture's values carry their row number, so the expected text can be built:
                // in row 2, "cat" must give "k2" and "ITEM_TITLE" must give "t2".
                const QString expected = name.toLower() == "cat" ? "k" : name.toLower() == "collection" ? "c" : "t";
                EXPECT_EQ(rs->Field(name).toString(), expected + QString::number(row)) << name.toStdString();
            }
        }
    }
    // The two conditions cut the product of the table with itself down to one row, with item 1 as
    // a and item 2 as b. Column 0 is then "t1" and column 2 is "t2", both named item_title.
    auto twins = db_->OpenRecordset(
        "select a.item_title, a.cat, b.item_title from repos a, repos b where a.item_nr = 1 and b.item_nr = 2");
    // The look-ups are repeated so that the name is also asked for after column 2 was read by
    // number and after the name was resolved before; it must still lead to column 0.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(twins->Field(2).toString(), "t2");
        EXPECT_EQ(twins->Field("cat").toString(), "k1");
        EXPECT_EQ(twins->Field("item_title").toString(), "t1");
        EXPECT_EQ(twins->FieldIndex("item_title"), 0);
    }
}

// A name matches its column whatever its case and however it is written (UTF-8, Latin-1, UTF-16), and a name of the
// same length that differs in one letter matches none, also right after the look-up of the column it nearly names.
TEST_F(DbRecordset, NamesMatchInEveryCaseAndEncodingAndNothingElse) {
    file_.add_items({{"c1", "k1", "t1"}});
    auto rs = db_->OpenRecordset("select item_title, cat from repos");
    // QAnyStringView does not own its characters. That is enough here because each name is a
    // string literal, which lives as long as the program.
    const struct {
        QAnyStringView name;
        int index;
    } cases[] = {{"item_title", 0},         {"ITEM_Title", 0},           {u"Item_Title", 0}, {QLatin1String("CAT"), 1},
                 {"cat", 1},                {"item_titlf", -1},          {u"item_titlf", -1}, {"cot", -1},
                 {QLatin1String("cAt"), 1}, {"item_title ", -1},        {"item_title", 0},   {"cat", 1}};
    // The second round asks for every name again after all the others have been looked up, so an
    // answer remembered from the first round must still be right.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            EXPECT_EQ(rs->FieldIndex(c.name), c.index) << c.name.toString().toStdString();
            // Names that match no column are tested by FieldIndex alone, since Field would throw
            // item_not_found for them.
            if (c.index >= 0) {
                EXPECT_EQ(rs->Field(c.name).toString(), c.index == 0 ? "t1" : "k1");
            }
        }
    }
}

TEST_F(DbRecordset, EmptyResultStaysUpdatableAndAddNewInsertsIntoTheTable) {
    auto rs = db_->OpenRecordset("select * from gen_params where param='nothing'");
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(Error_of([&] { rs->MoveFirst(); }), Db_err::no_current_record);
    rs->AddNew();
    rs->SetField("param", "mind_mgt");
    rs->SetField("value", "Y");
    // While a new row is pending, Field reads the values set so far, although the set has no
    // current row.
    EXPECT_EQ(rs->Field("value").toString(), "Y");
    rs->Update();
    EXPECT_EQ(rs->RecordCount(), 1);
    // Update adds the row to the set and its count but does not move to it: the set stays at its
    // end. MoveLastModified is the step that makes the new row current.
    EXPECT_TRUE(rs->Eof());
    rs->MoveLastModified();
    EXPECT_EQ(rs->Field("param").toString(), "mind_mgt");
    // The name is written in capitals on purpose: the comparison in SQL has to ignore case to find
    // the row stored as "mind_mgt".
    auto check = db_->OpenRecordset("select value from gen_params where param='MIND_MGT'");
    ASSERT_FALSE(check->Eof());
    EXPECT_EQ(check->Field("value").toString(), "Y");
}

TEST_F(DbRecordset, EditUpdateAndDeleteChangeTheRowsBehindTheSet) {
    const auto nrs = file_.add_items({{"c", "k", "a"}, {"c", "k", "b"}, {"c", "k", "c"}});
    auto rs = db_->OpenRecordset("select item_title, item_content from repos order by item_title");
    // A field can be set only between Edit or AddNew and the Update that ends it.
    EXPECT_EQ(Error_of([&] { rs->SetField("item_title", "x"); }), Db_err::update_without_edit);
    rs->MoveNext();
    rs->Edit();
    rs->SetField("item_content", "new text");
    rs->Update();
    EXPECT_EQ(rs->Field("item_content").toString(), "new text");
    rs->Edit();
    rs->SetField("item_content", "dropped");
    rs->MoveFirst();  // moving drops a pending change
    rs->MoveNext();
    EXPECT_EQ(rs->Field("item_content").toString(), "new text");
    rs->Delete();
    // After Delete the set still stands on the removed row, whose fields can no longer be read,
    // while the count has already dropped from 3 to 2.
    EXPECT_EQ(Error_of([&] { rs->Field("item_title"); }), Db_err::record_deleted);
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->MoveNext();
    EXPECT_EQ(rs->Field("item_title").toString(), "c");
    // "c" was at position 2 before the deletion; with "b" gone it moves up to 1.
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_EQ(count(), 2);
    // The row is looked up by its item number, which shows that the deletion hit exactly the
    // second item added and not merely some row.
    EXPECT_EQ(count("item_nr=" + QString::number(nrs[1])), 0);
    auto a = db_->OpenRecordset("select item_content from repos where item_nr=" + QString::number(nrs[0]));
    EXPECT_EQ(a->Field("item_content").toString(), "");
}

TEST_F(DbRecordset, DatesAndNullsRoundTripThroughFields) {
    const QDateTime when(QDate(2005, 1, 8), QTime(17, 50, 3));
    auto rs = db_->OpenRecordset("repos");
    rs->AddNew();
    rs->SetField("collection", "Agenda");
    rs->SetField("item_title", "meeting");
    rs->SetField("date_expiry", when);
    // A date without a time is stored as midnight of that day, and the text set for date_ref is
    // converted to a date in the same way. Both are compared as QDateTime below.
    rs->SetField("date_remind", QDate(2005, 1, 7));
    rs->SetField("date_ref", "2005/01/06");
    rs->Update();
    // The item number is not set by hand, so the engine assigns it, and this is how the caller
    // learns which one it was.
    const qint64 nr = rs->LastInsertId();
    EXPECT_GT(nr, 0);
    auto back = db_->OpenRecordset("select * from repos where item_nr=" + QString::number(nr));
    EXPECT_EQ(back->Field("item_nr").toLongLong(), nr);
    EXPECT_EQ(back->Field("date_expiry").toDateTime(), when);
    EXPECT_EQ(back->Field("date_remind").toDateTime(), QDateTime(QDate(2005, 1, 7), QTime(0, 0)));
    EXPECT_EQ(back->Field("date_ref").toDateTime(), QDateTime(QDate(2005, 1, 6), QTime(0, 0)));
    EXPECT_TRUE(back->Field("date_notified").isNull());
    EXPECT_TRUE(back->Field("mark").isNull());
    back->Edit();
    // An invalid QVariant stands for null and clears the field.
    back->SetField("date_expiry", QVariant());
    back->Update();
    // The table holds a single row, so a query without a condition reads the one just changed.
    EXPECT_TRUE(db_->OpenRecordset("select date_expiry from repos")->Field("date_expiry").isNull());
    back->Edit();
    // The refused value leaves the edit open: the next call is refused because of its field, not
    // with update_without_edit. An item number may be chosen for a new row but not changed in an
    // existing one.
    EXPECT_EQ(Error_of([&] { back->SetField("date_expiry", "not a date"); }), Db_err::conversion_error);
    EXPECT_EQ(Error_of([&] { back->SetField("item_nr", 5); }), Db_err::field_not_updatable);
}

TEST_F(DbRecordset, RepeatedItemIsADuplicateKey) {
    file_.add_item({"Books", "Novels", "Emma"});
    // The unique key ignores case, so this item is the same as the first one.
    const Test_item same_with_other_case("books", "NOVELS", "emma");
    EXPECT_EQ(Error_of([&] { file_.add_item(same_with_other_case); }), Db_err::duplicate_key);
    Test_item with_empty_id("Books", "Novels", "Emma");
    // An empty item_id does not tell two items apart, while the value "2" further down does, which
    // makes the id a part of the key.
    with_empty_id.item_id = "";
    EXPECT_EQ(Error_of([&] { file_.add_item(with_empty_id); }), Db_err::duplicate_key);
    with_empty_id.item_id = "2";
    EXPECT_NO_THROW(file_.add_item(with_empty_id));
    auto rs = db_->OpenRecordset("Select * from repos");
    rs->AddNew();
    rs->SetField("collection", "Books");
    rs->SetField("cat", "Novels");
    rs->SetField("item_title", "EMMA");
    // The key is checked when the row is written, so the clash appears at Update and not while the
    // fields are being set.
    EXPECT_EQ(Error_of([&] { rs->Update(); }), Db_err::duplicate_key);
    EXPECT_EQ(count(), 2);
}

TEST_F(DbRecordset, QueriesThatCannotChangeRowsRefuseToTry) {
    file_.add_items({{"c", "k", "a"}, {"c", "j", "b"}});
    // In each of these queries a result row or its only column has no single stored value behind
    // it: rows merged by distinct or group by, an aggregate, a computed text. The blank between
    // max and its bracket is deliberate, as the function must be recognised with it too.
    for (const char* sql :
         {"select distinct cat from repos", "select max (item_nr) from repos",
          "select cat, count(*) from repos group by cat", "select item_title || 'x' as t from repos"}) {
        auto rs = db_->OpenRecordset(sql);
        EXPECT_FALSE(rs->Updatable()) << sql;
        EXPECT_EQ(Error_of([&] { rs->AddNew(); }), Db_err::read_only) << sql;
    }
    // OpenRecordset is for reading only. The count on the next line shows that the refused
    // statement was not run either.
    EXPECT_EQ(Error_of([&] { db_->OpenRecordset("delete from repos"); }), Db_err::invalid_operation);
    EXPECT_EQ(count(), 2);
    // Words inside literals are data: this set can change its row.
    auto rs = db_->OpenRecordset(
        "select item_title from repos where item_title <> 'distinct, count(*) group by'"
        " and cat='k'");
    ASSERT_TRUE(rs->Updatable());
    rs->Edit();
    rs->SetField("item_title", "renamed");
    rs->Update();
    // Only the item of category "k" is in the set, so exactly one row may carry the new title; the
    // other item has category "j".
    EXPECT_EQ(count("item_title='renamed' and cat='k'"), 1);
}

TEST_F(DbRecordset, JoinWhoseColumnsComeFromOneTableWritesThatTable) {
    const auto nrs = file_.add_items({{"Books", "Novels", "Emma"}});
    file_.add_cat_seq("Books", "Novels", 1);
    // The second table serves only for joining and sorting; every column in the list belongs to
    // repos. That is why the set can be changed in spite of the join.
    auto rs = db_->OpenRecordset(
        "Select item_nr,repos.collection,repos.cat,mark,item_id,repos.seq,date_ref, item_title ,item_content from "
        "repos left join cat_seq on repos.collection=cat_seq.collection and repos.cat=cat_seq.cat order by "
        "cat_seq.seq");
    ASSERT_TRUE(rs->Updatable());
    rs->Edit();
    // A name with its table in front is accepted for writing too. The value has leading zeros to
    // show that it is stored as text: as a number it would read back as 7.
    rs->SetField("repos.seq", "007");
    rs->SetField("cat", "Classics");
    rs->Update();
    auto back = db_->OpenRecordset("select * from repos where item_nr=" + QString::number(nrs[0]));
    EXPECT_EQ(back->Field("seq").toString(), "007");
    EXPECT_EQ(back->Field("cat").toString(), "Classics");
    // Changing the category of the item must not reach the joined table, although the two were
    // equal through the join condition.
    auto seq = db_->OpenRecordset("select * from cat_seq");
    EXPECT_EQ(seq->Field("cat").toString(), "Novels");
}

// Long values of a set that can change its rows are read from their rows when asked for; every way of reading a
// set gives them back as they were written.
TEST_F(DbRecordset, LongValuesReadBackWhateverTheSetAndTheWayThrough) {
    // One repetition is 6 UTF-16 units but 12 bytes in UTF-8 (2, 2, 3, 4 and 1), so the text has
    // 600 units and 1200 bytes. Mixing up the two lengths would cut it or read too far.
    const QString accents = QString::fromUtf8("\u00E4\u00DF\u20AC\U0001F600 ").repeated(100);
    // The lengths run from nothing to 300000 characters, with 255 and 256 next to each other, so
    // that short and long values meet in one set.
    const QStringList contents = {"",
                                  "short",
                                  QString(255, 'a'),
                                  QString(256, 'b'),
                                  accents,
                                  QString(5000, 'c') + "\r\nend",
                                  QString(300000, 'd')};
    for (int i = 0; i < contents.size(); ++i) {
        db_->Execute("insert into repos (collection, cat, item_title, item_content) values ('c', 'k', ?, ?)",
                     {QString::number(i), contents[i]});
    }
    db_->Execute("create table pictures (nr INTEGER PRIMARY KEY, data BLOB)");
    const QByteArray blob(70000, '\x01');
    db_->Execute("insert into pictures (data) values (?)", {blob});
    // Each item's content by its number (the items are numbered from 1 in a new file).
    const auto expected = [&](Recordset& rs) { return contents[rs.Field("item_nr").toInt() - 1]; };
    // The number beside each query is the count of rows it must give. The pattern 'k*' has to work
    // as a wildcard to reach 7, and leaving out the titles '2' and '4' takes two of the seven rows
    // away.
    const std::pair<QString, int> queries[] = {
        {"select * from repos order by item_nr", 7},
        {"repos", 7},
        {"select item_content, item_nr from repos where cat like 'k*' order by item_nr", 7},
        {"select * from repos order by item_nr desc", 7},
        {"select * from repos where item_title not in ('2', '4') order by item_nr", 5},
        // columns of two tables: the set cannot change rows and holds every value itself
        {"select repos.item_nr, repos.item_content, gen_params.param from repos left join gen_params on "
         "gen_params.param=repos.cat order by repos.item_nr",
         7}};
    for (const auto& [sql, rows] : queries) {
        auto rs = db_->OpenRecordset(sql);
        ASSERT_EQ(rs->RecordCount(), rows) << sql.toStdString();
        // Backwards first, so that no value is read before the rows after it.
        for (rs->MoveLast(); !rs->Bof(); rs->MovePrevious()) {
            EXPECT_EQ(rs->Field("item_content").toString(), expected(*rs)) << sql.toStdString();
        }
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            EXPECT_EQ(rs->Field("item_content").toString(), expected(*rs)) << sql.toStdString();
        }
    }
    EXPECT_EQ(db_->OpenRecordset("select * from pictures")->Field("data").toByteArray(), blob);
}

// Texts of every length go into the file as the same UTF-8, however they are bound: written through a statement
// and through the set, they read back whole, the engine counts their characters (a surrogate pair is one), and an
// equal text bound again finds them.
TEST_F(DbRecordset, TextsOfAnyLengthAreStoredAsTheSameCharacters) {
    const QString unit = QString::fromUtf8("a\u00E9\u20AC\U0001F600");  // 1, 2, 3 and 4 bytes; 5 UTF-16 units
    // Five units make ten bytes, so 4095 units give 8190 bytes and 4100 give 8200.
    for (const qsizetype units : {qsizetype(5), qsizetype(4095), qsizetype(4100), qsizetype(200000)}) {
        SCOPED_TRACE(units);
        const QString text = unit.repeated(units / 5) + QString(units % 5, 'z');
        // Each repetition counts 5 units but only 4 characters, because its last character is a
        // surrogate pair: 4095 units are 819 repetitions and so 3276 characters.
        const qint64 code_points = units / 5 * 4 + units % 5;
        db_->Execute("delete from repos");
        db_->Execute("insert into repos (collection, cat, item_title, item_content) values ('c', 'k', 'one', ?)",
                     {text});
        auto rs = db_->OpenRecordset("repos");
        rs->AddNew();
        rs->SetField("collection", "c");
        rs->SetField("item_title", "two");
        rs->SetField("item_content", text);
        rs->Update();
        // The condition compares with the text bound once more, so both rows are found only if
        // Execute and the set stored the same characters. Casting to a blob makes length count
        // bytes instead of characters.
        auto back = db_->OpenRecordset(
            "select item_title, item_content, length(item_content) as n, length(cast(item_content as blob)) as bytes "
            "from repos where item_content = ? order by item_title",
            {text});
        ASSERT_EQ(back->RecordCount(), 2);
        for (; !back->Eof(); back->MoveNext()) {
            EXPECT_EQ(back->Field("item_content").toString(), text);
            EXPECT_EQ(back->Field("n").toLongLong(), code_points);
            EXPECT_EQ(back->Field("bytes").toLongLong(), text.toUtf8().size());
        }
        // One character off is another text.
        EXPECT_EQ(count("item_content = '" + QString(text).replace(0, 1, 'b').replace("'", "''") + "'"), 0);
    }
}

TEST_F(DbRecordset, LongValuesShowTheirRowAsItIsWhenAskedFor) {
    const QString long_text = QString(1000, 'x');
    const auto nrs = file_.add_items({{"c", "k", "a", long_text + "a"},
                                      {"c", "k", "b", long_text + "b"},
                                      {"c", "k", "c", long_text + "c"},
                                      {"c", "k", "d", long_text + "d"}});
    auto rs = db_->OpenRecordset("select * from repos order by item_nr");
    EXPECT_EQ(rs->Field("item_title").toString(), "a");
    // Another connection changes and deletes rows behind the set before their long values are asked for.
    const auto other = file_.open();
    other->Execute("update repos set item_content='changed' where item_title in ('a', 'c')");
    other->Execute("delete from repos where item_title='d'");
    // In the order of the item numbers: "a" was changed, "b" was left alone and "c" was changed.
    // The set was opened before those changes, so the new texts can come only from the table at
    // the time of asking.
    const QStringList seen = {"changed", long_text + "b", "changed"};
    for (const QString& expected : seen) {
        EXPECT_EQ(rs->Field("item_content").toString(), expected);
        rs->MoveNext();
    }
    // The short title of the deleted row is still there because the set had already read it; only
    // the long content has to be fetched from the row, and that is where the deletion shows.
    EXPECT_EQ(rs->Field("item_title").toString(), "d");
    EXPECT_EQ(Error_of([&] { rs->Field("item_content"); }), Db_err::record_deleted);
    rs->MoveFirst();
    rs->MoveNext();
    // Writing through the set keeps its long values, and a long value written shows at once.
    rs->Edit();
    rs->SetField("mark", "m");
    rs->Update();
    EXPECT_EQ(rs->Field("item_content").toString(), long_text + "b");
    rs->Edit();
    rs->SetField("item_content", long_text + "new");
    rs->Update();
    EXPECT_EQ(rs->Field("item_content").toString(), long_text + "new");
    // A new set confirms that the text is in the table and not only in the set that wrote it.
    EXPECT_EQ(db_->OpenRecordset("select * from repos where item_nr=?", {nrs[1]})->Field("item_content").toString(),
              long_text + "new");
}

TEST_F(DbRecordset, AQueryWhoseLongValuesWereReadThroughCopiesThemNextTime) {
    const QString long_text = QString(1000, 'x');
    for (int i = 0; i < 200; ++i) {
        db_->Execute("insert into repos (collection, item_title, item_content) values ('c', ?, ?)",
                     {QString::number(i), long_text + QString::number(i)});
    }
    const QString sql = "select * from repos order by item_nr";
    const auto other = file_.open();
    // Both rounds open the same query and then change row 0 from the other connection. In the
    // first round the content is fetched when asked for, so it ends in "changed". In the second
    // the set copied its contents on opening, before the change, and so still gives "0".
    for (const char* expected : {"changed", "0"}) {
        auto rs = db_->OpenRecordset(sql);
        other->Execute("update repos set item_content=? where item_title='0'", {long_text + "changed"});
        EXPECT_EQ(rs->Field("item_content").toString(), long_text + expected);
        // Reading the content of every row is what makes the next opening of this query copy the
        // contents. Without this loop the second round would behave like the first.
        for (; !rs->Eof(); rs->MoveNext()) rs->Field("item_content");
        // Puts the old content back, so that the second set finds "0" when it opens.
        other->Execute("update repos set item_content=? where item_title='0'", {long_text + "0"});
    }
}

// A set of every row of a table reads its rows when they are first asked for, a batch at a time, and keeps only the
// last batches: every way of walking it gives each row's values, whichever columns were asked for first.
TEST_F(DbRecordset, WholeTableSetsGiveEveryRowWhateverTheWayAndTheColumnsAsked) {
    constexpr int kRows = 5000;
    // Every third content is long: item 3 gives 300 letters and "3", while item 4 gives just "4".
    // Short and long values thus alternate all through the table.
    const auto content_of = [](int i) { return i % 3 ? QString::number(i) : QString(300, 'x') + QString::number(i); };
    // One transaction around all the inserts saves a commit for each of the 5000 rows.
    db_->BeginTrans();
    // The item numbers are odd, 2 * i + 1, so a number is never equal to its row's position. The
    // check below gets the position back by whole division: number 7 belongs to row 3.
    for (int i = 0; i < kRows; ++i) {
        // The dates run against the item numbers, so that an index gives the rows in another order.
        db_->Execute(
            "insert into repos (item_nr, collection, item_title, item_content, date_expiry) "
            "values (?, 'c', ?, ?, ?)",
            {2 * i + 1, QString::number(i), content_of(i), kRows - i});
    }
    db_->CommitTrans();
    for (const QString sql : {"select * from repos", "repos", "select item_content, item_title, item_nr from repos",
                              "select item_nr, len(item_content) as n, item_title, item_content from repos"}) {
        auto rs = db_->OpenRecordset(sql);
        ASSERT_EQ(rs->RecordCount(), kRows) << sql.toStdString();
        // Mismatches are summed up and asserted once for each query, so a fault that runs through
        // thousands of rows gives one failure message.
        int wrong = 0;
        // The row at each position, with its content or without.
        const auto check = [&](int at, bool content) {
            const int i = rs->Field("item_nr").toInt() / 2;
            wrong += i != at;
            wrong += rs->Field("item_title").toString() != QString::number(i);
            if (content) wrong += rs->Field("item_content").toString() != content_of(i);
            // Only the last query has the computed column n; for the others FieldIndex gives -1
            // and the comparison is skipped.
            if (content && rs->FieldIndex("n") >= 0) wrong += rs->Field("n").toInt() != content_of(i).size();
        };
        // Forwards, the contents asked for only halfway; backwards; then jumping about.
        int at = 0;
        // The first half of the rows is read without contents, so asking for them begins in the
        // middle of the walk. The loop leaves at one past the last position, from where the
        // backward walk counts down.
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) check(at, at >= kRows / 2), ++at;
        EXPECT_EQ(at, kRows);
        for (rs->MoveLast(); !rs->Bof(); rs->MovePrevious()) check(--at, true);
        // The step 7919 has no factor in common with 5000, so the 300 positions are all different
        // and far apart: 0, 2919, 838 and so on. The content is asked for only at every other
        // jump.
        for (int k = 0; k < 300; ++k) {
            rs->SetAbsolutePosition(k * 7919 % kRows);
            check(k * 7919 % kRows, k % 2);
        }
        EXPECT_EQ(wrong, 0) << sql.toStdString();
        // A content read through, written through the set: the row shows what was written, its neighbour its own.
        const int last = kRows - 3;  // 300 characters and more
        rs->SetAbsolutePosition(last);
        rs->Edit();
        rs->SetField("item_content", QString(400, 'y'));
        rs->Update();
        // Leaving the written row and coming back makes the set show it again after a neighbour
        // was read.
        rs->SetAbsolutePosition(last - 1);
        EXPECT_EQ(rs->Field("item_content").toString(), content_of(last - 1)) << sql.toStdString();
        rs->SetAbsolutePosition(last);
        EXPECT_EQ(rs->Field("item_content").toString(), QString(400, 'y')) << sql.toStdString();
        // Restores the content so that the next query of the loop starts from the same table.
        db_->Execute("update repos set item_content=? where item_nr=?", {content_of(last), 2 * last + 1});
    }
}

TEST_F(DbRecordset, WholeTableSetKeepsTheOrderOfItemNumbersHoweverFarApart) {
    const qint64 nrs[] = {5000000000LL, 7, 300, 2, 1000000};
    // The numbers are inserted unsorted, one of them too big for 32 bits, and the dates follow the
    // order of insertion. Reading in date order would begin with 5000000000; the set must sort by
    // number.
    for (int k = 0; k < 5; ++k) {
        db_->Execute("insert into repos (item_nr, collection, item_title, date_expiry) values (?, 'c', ?, ?)",
                     {nrs[k], QString::number(nrs[k]), k});
    }
    const auto titles = [&](const QString& sql) {
        QStringList seen;
        auto rs = db_->OpenRecordset(sql);
        for (; !rs->Eof(); rs->MoveNext()) seen << rs->Field("item_title").toString();
        return seen;
    };
    EXPECT_EQ(titles("select * from repos"), QStringList({"2", "7", "300", "1000000", "5000000000"}));
}

// The aggregate that collects a table's row ids for a set works only for the set that reads them.
TEST_F(DbRecordset, RowIdCollectorFailsOutsideTheSetThatReadsTheIds) {
    file_.add_items({{"c", "k", "a"}, {"c", "k", "b"}});
    // Any error will do here, so the check is only that there is one. RecordCount is called as
    // well, in case opening the set alone does not yet run the query.
    EXPECT_NE(Error_of([&] { db_->OpenRecordset("select orv_collect_rowids(item_nr) from repos")->RecordCount(); }),
              0);
    auto rs = db_->OpenRecordset("select * from repos");
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Field("item_title").toString(), "a");
    // The same query is tried again while a whole-table set is open that has read its ids, since
    // that set must not leave the collector usable for others.
    EXPECT_NE(Error_of([&] { db_->OpenRecordset("select orv_collect_rowids(item_nr) from repos")->RecordCount(); }),
              0);
}

// Rows are read as they are when the set first reads them: another connection's change shows, a row it deleted
// is "deleted", and a row it added is not in the set.
TEST_F(DbRecordset, WholeTableSetShowsRowsAsTheyAreWhenItFirstReadsThem) {
    file_.add_items({{"c", "k", "a"}, {"c", "k", "b"}, {"c", "k", "c"}});
    auto rs = db_->OpenRecordset("select * from repos");
    // Asking for the count settles which rows belong to the set, but no field has been read yet
    // when the other connection makes its changes.
    ASSERT_EQ(rs->RecordCount(), 3);
    const auto other = file_.open();
    other->Execute("update repos set item_title='b2' where item_title='b'");
    other->Execute("delete from repos where item_title='c'");
    other->Execute("insert into repos (collection, cat, item_title) values ('c', 'k', 'd')");
    EXPECT_EQ(rs->Field("item_title").toString(), "a");
    rs->MoveNext();
    EXPECT_EQ(rs->Field("item_title").toString(), "b2");
    rs->MoveNext();
    EXPECT_EQ(Error_of([&] { rs->Field("item_title"); }), Db_err::record_deleted);
    rs->Edit();
    rs->SetField("item_title", "c2");
    // Edit and SetField are accepted on the missing row; the deletion is reported only when Update
    // tries to write it. The change is still pending after that, so it is cancelled before moving
    // on.
    EXPECT_EQ(Error_of([&] { rs->Update(); }), Db_err::record_deleted);
    rs->CancelUpdate();
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    // The row deleted elsewhere still counts and the one added elsewhere does not: the set keeps
    // the three rows it began with.
    EXPECT_EQ(rs->RecordCount(), 3);
}

// A whole-table set opened again has the rows the table has then, after any change since the last one: by this
// connection or another, committed or rolled back, to the rows or to the table itself.
TEST_F(DbRecordset, WholeTableSetOpenedAgainHasTheRowsOfTheTableAsItIsThen) {
    // Each table by the column that tells its rows apart.
    const auto column = [](const QString& table) { return table == "repos" ? "item_title" : "body"; };
    // Walks a set of the whole table and also checks that its count agrees with the rows it really
    // gave.
    const auto whole = [&](const QString& table) {
        QStringList seen;
        auto rs = db_->OpenRecordset("select * from " + table);
        for (; !rs->Eof(); rs->MoveNext()) seen << rs->Field(column(table)).toString();
        EXPECT_EQ(rs->RecordCount(), seen.size());
        return seen;
    };
    // The rows in the order of their row ids, read without a whole-table set.
    const auto truth = [&](const QString& table) {
        QStringList seen;
        db_->ReadRows(QString("select %1 from %2 order by _rowid_").arg(column(table), table), {},
                      [&](const Row_view& row) { seen << row.Text(0); });
        return seen;
    };
    // A table without an item number of its own, whose row ids a vacuum may give anew.
    db_->Execute("create table notes (body varchar(255), a longtext, b longtext, c longtext, d longtext)");
    db_->Execute("create index notes_body on notes (body)");
    // Read by row id through its index, as repos is.
    QString plan;
    // Column 3 of SQLite's query plan is its readable description.
    db_->ReadRows("explain query plan select _rowid_ from notes", {},
                  [&](const Row_view& row) { plan += row.Text(3); });
    // Guards the setup: if the row ids were not read through an index, the cases for this table
    // would pass without testing what they are meant to test.
    ASSERT_TRUE(plan.contains("COVERING INDEX")) << plan.toStdString();
    // Taking out n1 and n3 leaves gaps between the row ids of notes, which gives the vacuum
    // something to renumber.
    const auto reset = [&] {
        db_->Execute("delete from repos");
        db_->Execute("delete from notes");
        file_.add_items({{"c", "k", "a"}, {"c", "k", "b"}, {"c", "k", "c"}});
        for (const char* body : {"n1", "n2", "n3", "n4"}) db_->Execute("insert into notes (body) values (?)", {body});
        db_->Execute("delete from notes where body in ('n1', 'n3')");
    };
    const auto other = file_.open();
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"nothing", [] {}},
        {"an insert here", [&] { db_->Execute("insert into repos (collection, item_title) values ('c', 'd')"); }},
        {"a delete of every row here", [&] { db_->Execute("delete from repos"); }},
        {"an insert of another connection", [&] { file_.add_item({"c", "k", "e"}); }},
        {"a delete of another connection", [&] { other->Execute("delete from repos where item_title='b'"); }},
        {"an insert rolled back after a set read it",
         [&] {
             // The set opened inside the transaction sees the uncommitted row. Whatever is
             // remembered from that reading is out of date after the rollback, although no further
             // statement changed a row.
             db_->BeginTrans();
             db_->Execute("insert into repos (collection, item_title) values ('c', 'f')");
             EXPECT_EQ(whole("repos"), truth("repos"));
             db_->Rollback();
         }},
        {"the table made anew",
         [&] {
             db_->Execute("drop table notes");
             db_->Execute("create table notes (body varchar(255), a longtext, b longtext, c longtext, d longtext)");
             db_->Execute("create index notes_body on notes (body)");
         }},
        {"a vacuum", [&] { db_->Execute("vacuum"); }},
    };
    for (const QString table : {"repos", "notes"}) {
        for (const auto& c : cases) {
            reset();
            // Opening a set before the change matters: only then is there an earlier result that
            // the next set could wrongly use again.
            EXPECT_EQ(whole(table), truth(table)) << c.what << " " << table.toStdString();
            c.change();
            // The rows are taken once after the change and compared with two openings in a row,
            // the first straight after the change and the second with nothing changed in between.
            // Each case runs for both tables, so the table that a change does not touch is checked
            // as well.
            const QStringList rows = truth(table);
            EXPECT_EQ(whole(table), rows) << c.what << " " << table.toStdString();
            EXPECT_EQ(whole(table), rows) << c.what << ", again " << table.toStdString();
        }
    }
}

TEST_F(DbRecordset, WholeTableSetWritesRowsItHasNotReadYet) {
    file_.add_items({{"c", "k", "a"}, {"c", "k", "b"}, {"c", "k", "c"}});
    auto rs = db_->OpenRecordset("repos");
    // No field has been asked for so far, so the edit below falls on a row whose values the set
    // has not yet read.
    rs->MoveLast();
    rs->Edit();
    rs->SetField("item_content", QString(1000, 'y'));
    rs->Update();
    EXPECT_EQ(rs->Field("item_title").toString(), "c");
    EXPECT_EQ(rs->Field("item_content").toString(), QString(1000, 'y'));
    rs->MoveFirst();
    rs->Delete();
    rs->AddNew();
    rs->SetField("collection", "c");
    rs->SetField("cat", "k");
    rs->SetField("item_title", "d");
    rs->Update();
    // Three rows, one deleted and one added, make three again.
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->MoveLastModified();
    EXPECT_EQ(rs->Field("item_title").toString(), "d");
    EXPECT_EQ(rs->Field("item_nr").toLongLong(), rs->LastInsertId());
    QStringList seen;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) seen << rs->Field("item_title").toString();
    // The new row comes last in the set, and the deleted first row is passed over.
    EXPECT_EQ(seen, QStringList({"b", "c", "d"}));
    EXPECT_EQ(count(), 3);
}

TEST_F(DbRecordset, ExecuteCountsRowsAndRefusesSelectsAndSecondStatements) {
    file_.add_items({{"c", "k", "a"}, {"c", "k", "b"}, {"d", "k", "c"}});
    // The capital 'C' has to match the two items stored with "c".
    EXPECT_EQ(db_->Execute("update repos set mark='x' where collection='C'"), 2);
    EXPECT_EQ(db_->RecordsAffected(), 2);
    EXPECT_EQ(db_->Execute("delete from repos where item_title=?", {QString("c")}), 1);
    EXPECT_EQ(Error_of([&] { db_->Execute("select * from repos"); }), Db_err::select_in_execute);
    // The text is refused as a whole. Its first statement would have deleted "a", but the count of
    // 2 below shows that it was not run.
    EXPECT_EQ(Error_of([&] { db_->Execute("delete from repos where item_title='a'; delete from repos"); }),
              Db_err::characters_after_end);
    EXPECT_EQ(Error_of([&] { db_->Execute("delete from repos where (item_title='a'"); }), Db_err::syntax_error);
    // A name that is no column is taken for a parameter without a value, hence this error number.
    EXPECT_EQ(Error_of([&] { db_->Execute("delete from repos where nosuch=1"); }), Db_err::too_few_parameters);
    EXPECT_EQ(count(), 2);
    // A quote inside a bound value is data, never SQL.
    db_->Execute("insert into repos (collection, item_title) values (?, ?)", {QString("c"), QString("x' or '1'='1")});
    EXPECT_EQ(db_->OpenRecordset("select * from repos where item_title=?", {QString("x' or '1'='1")})->RecordCount(),
              1);
}

TEST_F(DbRecordset, TransactionsCommitRollBackAndNest) {
    db_->BeginTrans();
    db_->Execute("insert into gen_params (param, value) values ('a', '1')");
    db_->BeginTrans();
    db_->Execute("insert into gen_params (param, value) values ('b', '2')");
    // Ends only the inner transaction: "b" is lost, while "a" stays pending until the outer
    // commit. The third transaction is rolled back whole, so "a" is the one row left.
    db_->Rollback();
    db_->CommitTrans();
    db_->BeginTrans();
    db_->Execute("insert into gen_params (param, value) values ('c', '3')");
    db_->Rollback();
    auto rs = db_->OpenRecordset("select param from gen_params order by param");
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Field("param").toString(), "a");
    EXPECT_EQ(Error_of([&] { db_->CommitTrans(); }), Db_err::no_transaction);
}

TEST_F(DbRecordset, ClosedDatabaseInvalidatesItsRecordSets) {
    file_.add_item({"c", "k", "a"});
    auto rs = db_->OpenRecordset("select * from repos");
    // The set outlives the connection it was read from. Its row is not served from memory after
    // that: reading gives object_invalid, as does any use of the closed database.
    db_->Close();
    EXPECT_FALSE(rs->IsOpen());
    EXPECT_EQ(Error_of([&] { rs->Field("item_title"); }), Db_err::object_invalid);
    EXPECT_EQ(Error_of([&] { db_->Execute("delete from repos"); }), Db_err::object_invalid);
}

TEST_F(DbRecordset, TableOpenAppendsWithTheGivenItemNumber) {
    auto rs = db_->OpenRecordset("repos");
    rs->AddNew();
    // A number given for a new row is used instead of an assigned one; giving it a second time
    // breaks the key even though the titles differ.
    rs->SetField("item_nr", 500);
    rs->SetField("collection", "c");
    rs->SetField("item_title", "imported");
    rs->Update();
    rs->AddNew();
    rs->SetField("item_nr", 500);
    rs->SetField("collection", "c");
    rs->SetField("item_title", "another");
    EXPECT_EQ(Error_of([&] { rs->Update(); }), Db_err::duplicate_key);
    rs->CancelUpdate();
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Field("item_nr").toLongLong(), 500);
    // A single word is taken as the name of a table, so an unknown one is reported as a missing
    // table and not as faulty SQL.
    EXPECT_EQ(Error_of([&] { db_->OpenRecordset("nosuchtable"); }), Db_err::table_not_found);
}

}  // namespace
