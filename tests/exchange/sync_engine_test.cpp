#include "exchange/sync_engine.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "support/killed_writes.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

const QString kBooks = QStringLiteral("Books");

Test_item Item(const QString& cat, const QString& title, const QString& content = {}) {
    return Test_item(kBooks, cat, title, content);
}

// Every item of a database as one line of its values, sorted; item numbers left out.
QStringList Items(const Temp_database& db) {
    QStringList rows;
    db.open()->ReadRows(
        "select collection, cat, item_title, item_content, mark, item_id, seq, date_expiry, date_remind, "
        "date_notified, date_ref from repos",
        {}, [&](const Row_view& r) {
            QStringList values;
            for (int i = 0; i < 11; ++i) {
                values << (r.IsNull(i) ? QStringLiteral("<null>") : i >= 7 ? Sync_value_text(r.Date(i)) : r.Text(i));
            }
            rows << values.join('|');
        });
    rows.sort();
    return rows;
}

class Sync : public ::testing::Test {
protected:
    void SetUp() override { Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { Reset_regional_locale(); }

    Sync_engine::Outcome Run(const Sync_options& options = {}, const QString& collection = kBooks) {
        auto l = local.open();
        auto f = Db_engine::OpenDatabase(foreign.path(), true, false, foreign.password());
        Sync_engine engine(*l, *f, options);
        counts = {};
        return engine.Synchronize_collection(collection, counts);
    }

    // The times the window was let answer during a run of the books, and how many of them came before the first
    // question (-1: none was asked).
    struct Answering {
        int answered = 0;
        int at_first_question = -1;
    };
    Answering Run_counting_answers(Sync_engine::Outcome expected) {
        Answering n;
        answers.while_message_open = [&n] {
            if (n.at_first_question < 0) n.at_first_question = n.answered;
        };
        auto l = local.open();
        auto f = Db_engine::OpenDatabase(foreign.path(), true, false, foreign.password());
        Sync_engine engine(*l, *f, {});
        engine.set_answering([&n] { ++n.answered; });
        EXPECT_EQ(engine.Synchronize_collection(kBooks, counts), expected);
        answers.while_message_open = nullptr;
        return n;
    }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database local{Temp_database::Named("local.mdb")};
    Temp_database foreign{Temp_database::Named("foreign.mdb")};
    Sync_counts counts;
};

TEST_F(Sync, MissingItemsAreOfferedForImportThenForExportAndCopiedWithTheirValues) {
    Test_item only_foreign = Item("novels", "Dune", "sand\r\nworms");
    only_foreign.mark = "red";
    only_foreign.item_id = "+7";
    only_foreign.seq = "003";
    only_foreign.date_expiry = QDateTime(QDate(2005, 1, 8), QTime(9, 30));
    only_foreign.date_notified = QDateTime(QDate(2005, 1, 1), QTime(0, 0));
    only_foreign.date_ref = QDateTime(QDate(2004, 12, 24), QTime(0, 0));
    foreign.add_item(only_foreign);
    const qint64 local_nr = local.add_item(Item("poems", "Ode"));

    EXPECT_EQ(Run(), Sync_engine::Outcome::done);

    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.captions[0], "Importing from foreign database");
    EXPECT_EQ(answers.messages[0],
              "The following item does not exist in the local database. Do you want to import it?\r\n\r\n"
              "Collection: Books\r\nCat: novels\r\nDate: 24/12/2004\r\nExpiration date: 08/01/2005 09:30:00\r\n"
              "Item title: Dune");
    EXPECT_EQ(answers.captions[1], "Exporting to foreign database");
    EXPECT_EQ(answers.messages[1],
              "The following item does not exist in the foreign database. Do you want to export it?\r\n\r\n"
              "Collection: Books\r\nCat: poems\r\nItem title: Ode");
    EXPECT_EQ(counts.imported, 1);
    EXPECT_EQ(counts.exported, 1);
    EXPECT_EQ(counts.total(), 2);
    // The copy has every value but the item number and the notification date, which are the database's own.
    EXPECT_EQ(Items(local), QStringList({"Books|novels|Dune|sand\r\nworms|red|+7|003|08/01/2005 09:30:00|<null>|<null>|"
                                         "24/12/2004",
                                         "Books|poems|Ode|||||<null>|<null>|<null>|<null>"}));
    EXPECT_EQ(local.open()->OpenRecordset("select count(*) from repos where item_nr = ?", {local_nr})->Field(0), 1);
    EXPECT_EQ(Items(foreign).size(), 2);
}

// The items of a side are walked in the order of their numbers, not in the order of any index (here the categories
// and titles run the other way).
TEST_F(Sync, MissingItemsAreOfferedInTheOrderOfTheirNumbers) {
    for (const auto& [cat, title] : {std::pair{"zebra", "Z"}, {"mango", "M"}, {"apple", "A"}}) {
        foreign.add_item(Item(cat, title));
    }

    EXPECT_EQ(Run(), Sync_engine::Outcome::done);

    ASSERT_EQ(answers.messages.size(), 3);
    QStringList cats;
    for (const QString& m : answers.messages) cats << m.section("Cat: ", 1).section("\r\n", 0, 0);
    EXPECT_EQ(cats, (QStringList{"zebra", "mango", "apple"}));
}

TEST_F(Sync, PairsThatDifferOnlyWhereNothingIsComparedAreLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(Test_item&)> local_change;
        const char* local_sql;
    } cases[] = {
        {"seq", [](Test_item& i) { i.seq = "999"; }, nullptr},
        {"dates other than the reference date",
         [](Test_item& i) {
             i.date_expiry = QDateTime(QDate(2001, 1, 1), QTime(0, 0));
             i.date_remind = QDateTime(QDate(2001, 1, 2), QTime(0, 0));
             i.date_notified = QDateTime(QDate(2001, 1, 3), QTime(0, 0));
         },
         nullptr},
        {"case of the compared values",
         [](Test_item& i) {
             i.item_content = "SOME CONTENT";
             i.mark = "RED";
         },
         nullptr},
        {"blanks around the compared values", [](Test_item& i) { i.item_content = "  some content "; }, nullptr},
        {"Null against an empty text", [](Test_item&) {}, "update repos set item_id = null, date_ref = null"},
        {"case of the category and the title",
         [](Test_item& i) {
             i.cat = "NOVELS";
             i.item_title = "dune";
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        local.execute("delete from repos");
        foreign.execute("delete from repos");
        Test_item base = Item("novels", "Dune", "some content");
        base.mark = "red";
        foreign.add_item(base);
        c.local_change(base);
        local.add_item(base);
        if (c.local_sql) local.execute(c.local_sql);
        const QStringList before = Items(local) + Items(foreign);
        answers.messages.clear();
        Run();
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.value(0).toStdString();
        EXPECT_EQ(counts.total(), 0);
        EXPECT_EQ(Items(local) + Items(foreign), before);
    }
}

// Categories and titles match as names, every letter's case folded: a pair that differs only there is one item, and
// neither file gets a second one. A letter with an accent is not its base letter.
TEST_F(Sync, CategoriesAndTitlesMatchWhateverTheCaseOfAnyLetter) {
    const std::pair<const char*, const char*> local_items[] = {{"Öko", "Öl"}, {"été", "Ärger"}, {"x", "Ωmega"}};
    const std::pair<const char*, const char*> foreign_items[] = {{"öko", "öl"}, {"ÉTÉ", "äRGER"}, {"X", "ωMEGA"}};
    for (const auto& [cat, title] : local_items)
        local.add_item(Item(QString::fromUtf8(cat), QString::fromUtf8(title), "same"));
    for (const auto& [cat, title] : foreign_items)
        foreign.add_item(Item(QString::fromUtf8(cat), QString::fromUtf8(title), "same"));
    const QStringList before = Items(local) + Items(foreign);
    Run();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.value(0).toStdString();
    EXPECT_EQ(counts.total(), 0);
    EXPECT_EQ(Items(local) + Items(foreign), before);

    local.add_item(Item("x", QString::fromUtf8("Öl"), "same"));
    foreign.add_item(Item("x", "Ol", "same"));
    Run();
    EXPECT_EQ(answers.messages.size(), 2) << "Öl and Ol are two items";
}

TEST_F(Sync, ADifferingPairIsOfferedInBothDirectionsWithTheDifferences) {
    Test_item l = Item("novels", "Dune", "local text");
    l.date_ref = QDateTime(QDate(2005, 1, 8), QTime(0, 0));
    local.add_item(l);
    Test_item f = Item("novels", "DUNE", "foreign text");
    f.date_ref = QDateTime(QDate(2005, 1, 8), QTime(0, 0));
    foreign.add_item(f);
    answers.answer_msg(Mb::no);   // phase A: foreign to local
    answers.answer_msg(Mb::yes);  // phase A: local to foreign

    Run();

    const QString difference =
        "Item found with different values in local and foreign databases\r\nLocal database: " + local.path() +
        "\r\nForeign database: " + foreign.path() +
        "\r\n\r\nCollection: Books\r\nCat: "
        "novels\r\nItem title: Dune\r\n\r\nField: item_content\r\n\r\n--------- Value in local database:    \r\n"
        "local text\r\n\r\n--------- Value in foreign database: \r\nforeign text\r\n"
        "\r\nDate in local database: 08/01/2005\r\nDate in foreign database: 08/01/2005\r\n";
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.messages[0], difference + "\r\nDo you want to copy item FROM FOREIGN TO LOCAL?");
    EXPECT_EQ(answers.messages[1], difference + "\r\nDo you want to copy item FROM LOCAL TO FOREIGN?");
    EXPECT_EQ(answers.captions[0], "Synchronizing local and foreign databases");
    EXPECT_EQ(counts.overwritten_foreign, 1);
    EXPECT_EQ(counts.overwritten_local, 0);
    // The foreign row took the local values, its title's case included; phase B found the pair equal.
    EXPECT_EQ(Items(foreign), Items(local));
    EXPECT_TRUE(Items(foreign)[0].startsWith("Books|novels|Dune|local text|"));
}

TEST_F(Sync, APairLeftDifferentInPhaseAIsOfferedAgainInPhaseB) {
    local.add_item(Item("novels", "Dune", "local text"));
    foreign.add_item(Item("novels", "Dune", "foreign text"));
    for (int i = 0; i < 3; ++i) answers.answer_msg(Mb::no);
    answers.answer_msg(Mb::yes);

    Run();

    ASSERT_EQ(answers.messages.size(), 4);
    EXPECT_TRUE(answers.messages[2].endsWith("\r\nDo you want to copy from foreign to local?"));
    EXPECT_TRUE(answers.messages[3].endsWith("\r\nDo you want to copy from local to foreign?"));
    EXPECT_EQ(counts.overwritten_foreign, 1);
    EXPECT_EQ(Items(foreign), Items(local));
}

TEST_F(Sync, YesToCopyingFromForeignAsksNothingMoreAndWritesTheForeignValues) {
    Test_item l = Item("novels", "Dune", "local text");
    l.date_notified = QDateTime(QDate(2005, 1, 1), QTime(0, 0));
    local.add_item(l);
    Test_item f = Item("novels", "Dune", "foreign text");
    f.seq = "7";
    foreign.add_item(f);

    Run();

    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(counts.overwritten_local, 1);
    // The local row keeps its own notification date.
    EXPECT_EQ(Items(local), QStringList({"Books|novels|Dune|foreign text|||7|<null>|<null>|01/01/2005|<null>"}));
}

TEST_F(Sync, OnlyTheChosenDirectionsAreOffered) {
    local.add_item(Item("novels", "Local only"));
    foreign.add_item(Item("novels", "Foreign only"));
    local.add_item(Item("novels", "Both", "local"));
    foreign.add_item(Item("novels", "Both", "foreign"));
    Sync_options only_import;
    only_import.export_new = only_import.overwrite_local = only_import.overwrite_foreign = false;

    Run(only_import);

    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("Item title: Foreign only"));
    EXPECT_EQ(Items(foreign).size(), 2);
    EXPECT_EQ(Items(local).size(), 3);
}

TEST_F(Sync, ATitleOfExactly255CharactersMatchesEveryTitleThatBeginsWithIt) {
    const QString title255(255, 'x');
    local.add_item(Item("c", title255 + "yz", "same"));
    foreign.add_item(Item("c", title255, "same"));
    const QString title254(254, 'w');
    local.add_item(Item("c", title254 + "v", "same"));
    foreign.add_item(Item("c", title254, "same"));
    Sync_options no_export;
    no_export.export_new = false;

    Run(no_export);

    // Only the 254-character title needed a title of its own length.
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].endsWith("Item title: " + title254));
}

// Titles longer than 255 characters that begin alike are not one item because the rest of the rows agrees: each is
// looked at, and told about as a row the program does not store, not passed over as the other's copy.
TEST_F(Sync, LongTitlesThatBeginAlikeAreNotPassedOverAsOnePair) {
    const QString start(255, 'x');
    local.add_item(Item("c", start + "local", "same"));
    foreign.add_item(Item("c", start + "foreign", "same"));

    Run();

    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("2 items of collection \"Books\" cannot be synchronised"))
        << answers.messages[0].toStdString();
    EXPECT_EQ(counts.refused, 2);
    EXPECT_EQ(counts.total(), 0);
}

TEST_F(Sync, PatternCharactersAndQuotesInTitlesMatchOnlyThemselves) {
    for (const char* title : {"*", "?", "a[b]c", "it's", "50%_off", "#1"}) {
        local.add_item(Item("c", title, "same"));
        foreign.add_item(Item("c", title, "same"));
    }
    foreign.add_item(Item("c", "abc", "other"));

    Run();

    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].endsWith("Item title: abc"));
    EXPECT_EQ(counts.imported, 1);
}

TEST_F(Sync, AnEmptyCategoryMatchesAMissingOne) {
    local.execute("insert into repos (collection, cat, item_title, item_content) values ('Books', null, 'T', 'x')");
    foreign.execute("insert into repos (collection, cat, item_title, item_content) values ('Books', '', 'T', 'x')");

    Run();

    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.value(0).toStdString();
    EXPECT_EQ(Items(local).size(), 1);
    EXPECT_EQ(Items(foreign).size(), 1);
}

TEST_F(Sync, SeveralDifferingMatchesGiveAMessageInsteadOfAGuess) {
    Test_item a = Item("c", "T", "one");
    a.item_id = "1";
    Test_item b = Item("c", "T", "two");
    b.item_id = "2";
    local.add_items({a, b});
    Test_item f = Item("c", "T", "three");
    f.item_id = "2";
    foreign.add_item(f);
    // Phase B then offers each local row against the foreign one: copying the foreign row onto the first local one
    // would give it the second one's id, onto the second one it may.
    answers.answer_msg(Mb::ok);

    Run();

    ASSERT_EQ(answers.messages.size(), 4);
    EXPECT_EQ(answers.messages[0],
              "The following item is found 2 times in the local database, each time with other values, so it cannot "
              "be told which of them to synchronise it with. It is left as it is in both databases.\r\n\r\n"
              "Collection: Books\r\nCat: c\r\nItem title: T");
    EXPECT_TRUE(answers.messages[1].endsWith("Do you want to copy from foreign to local?"));
    EXPECT_TRUE(answers.messages[2].startsWith(
        "The following item cannot be copied to the local database: another item there has the same category"));
    EXPECT_TRUE(answers.messages[3].contains("Value in local database:    \r\ntwo\r\n"));
    EXPECT_EQ(counts.overwritten_local, 1);
    EXPECT_EQ(Items(local), QStringList({"Books|c|T|one||1||<null>|<null>|<null>|<null>",
                                         "Books|c|T|three||2||<null>|<null>|<null>|<null>"}));
}

TEST_F(Sync, OneIdenticalMatchAmongSeveralIsEnough) {
    Test_item a = Item("c", "T", "one");
    a.item_id = "1";
    Test_item b = Item("c", "T", "two");
    b.item_id = "2";
    local.add_items({a, b});
    foreign.add_item(b);
    Sync_options only_foreign;
    only_foreign.export_new = only_foreign.overwrite_local = false;
    answers.answer_msg(Mb::no);

    Run(only_foreign);

    // Phase B offers the first local row against the foreign one only.
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("Value in local database:    \r\none\r\n"));
}

TEST_F(Sync, LongValuesAreShownAsTheirFirst511Characters) {
    local.add_item(Item("c", "T", QString(511, 'a')));
    foreign.add_item(Item("c", "T", QString(512, 'b')));
    answers.answer_msg(Mb::cancel);

    EXPECT_EQ(Run(), Sync_engine::Outcome::cancelled);

    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("\r\n" + QString(511, 'a') + "\r\n\r\n"));
    EXPECT_TRUE(answers.messages[0].contains("\r\n" + QString(511, 'b') + "...\r\n"));
}

TEST_F(Sync, CancelEndsTheWalkAndKeepsTheAnswersGivenBefore) {
    foreign.add_items({Item("c", "first"), Item("c", "second"), Item("c", "third")});
    answers.answer_msg(Mb::yes);
    answers.answer_msg(Mb::cancel);

    EXPECT_EQ(Run(), Sync_engine::Outcome::cancelled);

    EXPECT_EQ(answers.messages.size(), 2);
    ASSERT_EQ(Items(local).size(), 1);
    EXPECT_TRUE(Items(local)[0].contains("|first|"));
}

TEST_F(Sync, RowsOfOtherCollectionsAreNotLookedAt) {
    foreign.add_item(Test_item("Media", "c", "elsewhere"));
    local.add_item(Test_item("books", "c", "lower-case collection", "x"));
    foreign.add_item(Test_item("Books", "c", "lower-case collection", "x"));

    Run();

    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Sync, AFailedWriteLeavesBothDatabasesAsTheyWere) {
    local.add_item(Item("c", "to export"));
    foreign.add_item(Item("c", "to import"));
    foreign.execute(
        "create trigger refuse before insert on repos begin select raise(abort, 'the foreign file refuses it'); end");
    const QStringList before = Items(local) + Items(foreign);

    EXPECT_THROW(Run(), App_error);

    EXPECT_EQ(Items(local) + Items(foreign), before);
}

// The program killed while it writes a synchronisation, played by a child process that ends at its n-th write:
// each database holds either none or all of the collection's changes.
TEST_F(Sync, KilledWhileWritingEachDatabaseIsAsBeforeOrSynchronised) {
    for (int i = 0; i < 40; ++i) {
        local.add_item(Item("c", "local " + QString::number(i), QString(300, 'l')));
        foreign.add_item(Item("c", "foreign " + QString::number(i), QString(300, 'f')));
        local.add_item(Item("c", "both " + QString::number(i), "local"));
        foreign.add_item(Item("c", "both " + QString::number(i), "foreign"));
    }
    const QStringList local_before = Items(local), foreign_before = Items(foreign);
    // Both databases after each child, the last one having run to its end.
    std::vector<std::pair<QStringList, QStringList>> states;
    const int killed = Kill_at_growing_writes(
        {local.path(), foreign.path()}, [&] { Run(); },
        [&](int, bool) { states.emplace_back(Items(local), Items(foreign)); });
    EXPECT_GT(killed, 2);
    ASSERT_FALSE(states.empty());
    const auto [local_after, foreign_after] = states.back();
    EXPECT_NE(local_after, local_before);
    EXPECT_NE(foreign_after, foreign_before);
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_TRUE(states[i].first == local_before || states[i].first == local_after) << "local, child " << i;
        EXPECT_TRUE(states[i].second == foreign_before || states[i].second == foreign_after) << "foreign, child " << i;
    }
}

// Each compared column differing alone, answered either way in either phase: both databases end with the values of
// the side the answers chose. (A reference date differing is a pair of other dates, which has a test of its own.)
TEST_F(Sync, EachComparedColumnDifferingAloneIsCopiedTheWayTheAnswersSay) {
    const struct {
        const char* column;
        std::function<void(Test_item&)> change;
    } columns[] = {
        {"item_content", [](Test_item& i) { i.item_content = "foreign text"; }},
        {"mark", [](Test_item& i) { i.mark = "blue"; }},
        {"item_id", [](Test_item& i) { i.item_id = "99"; }},
    };
    const struct {
        const char* what;
        std::vector<int> answers;
        bool local_wins;
    } ways[] = {
        {"phase A, foreign to local", {Mb::yes}, false},
        {"phase A, local to foreign", {Mb::no, Mb::yes}, true},
        {"phase B, foreign to local", {Mb::no, Mb::no, Mb::yes}, false},
        {"phase B, local to foreign", {Mb::no, Mb::no, Mb::no, Mb::yes}, true},
    };
    for (const auto& column : columns) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(column.column) + ", " + way.what);
            local.execute("delete from repos");
            foreign.execute("delete from repos");
            Test_item base = Item("novels", "Dune", "local text");
            base.mark = "red";
            base.item_id = "1";
            base.seq = "004";
            base.date_ref = QDateTime(QDate(2019, 1, 2), QTime(0, 0));
            local.add_item(base);
            column.change(base);
            foreign.add_item(base);
            const QStringList winner = way.local_wins ? Items(local) : Items(foreign);
            Scripted_answerer scripted;
            for (const int answer : way.answers) scripted.answer_msg(answer);

            Run();

            EXPECT_EQ(scripted.messages.size(), qsizetype(way.answers.size()));
            EXPECT_TRUE(scripted.messages.value(0).contains("Field: " + QString(column.column) + "\r\n"));
            EXPECT_EQ(Items(local), winner);
            EXPECT_EQ(Items(foreign), winner);
        }
    }
}

// A title that recurs on other days is one item per date: the one the other side lacks is offered as such.
TEST_F(Sync, ATitleThatRecursOnOtherDatesIsCarriedAcrossByItsDate) {
    const struct {
        const char* what;
        std::vector<int> local_months;
        std::vector<int> foreign_months;
    } cases[] = {
        {"the local side holds the title on two other days", {1, 2}, {1, 2, 3}},
        {"only the foreign side holds it more than once", {2}, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        local.execute("delete from repos");
        foreign.execute("delete from repos");
        const auto add = [](Temp_database& db, int month) {
            Test_item item = Item("bills", "Pay rent", "paid");
            item.date_ref = QDateTime(QDate(2024, month, 1), QTime(0, 0));
            db.add_item(item);
        };
        for (const int month : c.local_months) add(local, month);
        for (const int month : c.foreign_months) add(foreign, month);
        answers.messages.clear();

        Run();

        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_EQ(answers.messages[0],
                  "The following item does not exist in the local database. Do you want to import it?\r\n\r\n"
                  "Collection: Books\r\nCat: bills\r\nDate: 01/03/2024\r\nItem title: Pay rent");
        EXPECT_EQ(counts.imported, 1);
        EXPECT_EQ(Items(local), Items(foreign));

        answers.messages.clear();
        Run();
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.value(0).toStdString();
    }
}

// Answers the questions scripted for it, then each as Enter would: with its default button.
class Enter_answerer : public Scripted_answerer {
public:
    void script(int answer) { scripted_.push_back(answer); }
    int msg_box(const Msg_request& request) override {
        Scripted_answerer::msg_box(request);
        const bool second = (request.buttons & Mb::default_button2) != 0;
        defaults << (second ? 2 : 1);
        if (!scripted_.empty()) {
            const int answer = scripted_.front();
            scripted_.pop_front();
            return answer;
        }
        if ((request.buttons & 0x7) != Mb::yes_no_cancel) return Mb::ok;
        return second ? Mb::no : Mb::yes;
    }
    QList<int> defaults;  // the default button of each question, counted from 1

private:
    std::deque<int> scripted_;
};

// The dated rows of a database, sorted: the reference and expiry dates, then the content.
QStringList Dated(const Temp_database& db) {
    QStringList rows;
    db.open()->ReadRows("select date_ref, date_expiry, item_content from repos", {}, [&](const Row_view& r) {
        rows << Sync_value_text(r.Date(0)) + "|" + Sync_value_text(r.Date(1)) + "|" + r.Text(2);
    });
    rows.sort();
    return rows;
}

// An item key holds the expiry and reference dates: rows of one title on other days may be two items (a Journal's
// "Rent paid" of January and of March). Each question shows both sides' dates and says where they differ, and Enter
// on every question loses no row: rows of other dates end on both sides, rows of the same date stay as they were.
TEST_F(Sync, EnterOnEveryQuestionAboutDatedItemsLosesNoRow) {
    struct Dated_row {
        int ref_month;  // 0: none
        int expiry_month;
        QString content;
    };
    const struct {
        const char* what;
        std::vector<Dated_row> local, foreign;
        QString first_question_shows;
        bool dates_differ;
        QStringList both_hold;      // Dated() of the local database afterwards, and of the foreign one
        QStringList foreign_holds;  // unless this gives the foreign one's
    } cases[] = {
        {"the same date",
         {{1, 0, "500"}},
         {{1, 0, "550"}},
         "Date in local database: 01/01/2027\r\nDate in foreign database: 01/01/2027\r\n",
         false,
         {"01/01/2027||500"},
         {"01/01/2027||550"}},
        {"other dates",
         {{1, 0, ""}},
         {{3, 0, ""}},
         "Date in local database: 01/01/2027\r\nDate in foreign database: 01/03/2027\r\n",
         true,
         {"01/01/2027||", "01/03/2027||"},
         {}},
        {"other expiry dates",
         {{0, 1, "500"}},
         {{0, 3, "550"}},
         "Expiration date in local database: 01/01/2027\r\nExpiration date in foreign database: 01/03/2027\r\n",
         true,
         {"|01/01/2027|500", "|01/03/2027|550"},
         {}},
        {"one side twice",
         {{1, 0, "500"}, {3, 0, "500"}},
         {{3, 0, "550"}},
         "Date in local database: 01/03/2027\r\nDate in foreign database: 01/03/2027\r\n",
         false,
         {"01/01/2027||500", "01/03/2027||500"},
         {"01/01/2027||500", "01/03/2027||550"}},
    };
    const auto month = [](int m) { return m ? QDateTime(QDate(2027, m, 1), QTime(0, 0)) : QDateTime(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        local.execute("delete from repos");
        foreign.execute("delete from repos");
        for (const auto& [db, rows] : {std::pair{&local, &c.local}, std::pair{&foreign, &c.foreign}}) {
            for (const Dated_row& d : *rows) {
                Test_item item("Books", "Done", "Rent paid", d.content);
                item.date_ref = month(d.ref_month);
                item.date_expiry = month(d.expiry_month);
                db->add_item(item);
            }
        }
        Enter_answerer enter;

        Run();

        ASSERT_FALSE(enter.messages.isEmpty());
        EXPECT_TRUE(enter.messages[0].contains(c.first_question_shows)) << enter.messages[0].toStdString();
        EXPECT_EQ(enter.messages[0].contains("The dates differ"), c.dates_differ) << enter.messages[0].toStdString();
        for (const QString& m : enter.messages) EXPECT_TRUE(m.contains("/2027")) << m.toStdString();
        EXPECT_EQ(Dated(local), c.both_hold);
        EXPECT_EQ(Dated(foreign), c.foreign_holds.isEmpty() ? c.both_hold : c.foreign_holds);
    }
}

// Two copies of one database, one item edited in each: nothing tells which side changed, so Enter through every
// question keeps both edits, on both phases and in both directions; Yes still copies the way it is given.
TEST_F(Sync, EnterKeepsAnEditOnEachSideAndYesStillCopies) {
    for (Temp_database* db : {&local, &foreign}) {
        db->add_item(Item("novels", "Dune", "sand"));
        db->add_item(Item("novels", "Emma", "ball"));
    }
    local.execute("update repos set item_content = 'sand, edited here' where item_title = 'Dune'");
    foreign.execute("update repos set item_content = 'ball, edited there' where item_title = 'Emma'");
    const QStringList local_before = Items(local), foreign_before = Items(foreign);
    {
        Enter_answerer enter;

        Run();

        // Each pair asked both ways in phase A and again in phase B, every time with No as the default.
        EXPECT_EQ(enter.defaults, QList<int>(8, 2));
        ASSERT_EQ(enter.messages.size(), 8);
        EXPECT_TRUE(enter.messages[0].contains("--------- Value in local database:    \r\nsand, edited here\r\n"))
            << enter.messages[0].toStdString();
        EXPECT_TRUE(enter.messages[0].contains("Local database: " + local.path() + "\r\n"));
        EXPECT_TRUE(enter.messages[0].contains("Foreign database: " + foreign.path() + "\r\n"));
        EXPECT_EQ(counts.total(), 0);
        EXPECT_EQ(Items(local), local_before);
        EXPECT_EQ(Items(foreign), foreign_before);
    }
    Enter_answerer yes;
    yes.script(Mb::no);   // Dune: not from foreign to local
    yes.script(Mb::yes);  // Dune: from local to foreign
    yes.script(Mb::yes);  // Emma: from foreign to local

    Run();

    EXPECT_EQ(yes.messages.size(), 3);
    EXPECT_EQ(counts.overwritten_foreign, 1);
    EXPECT_EQ(counts.overwritten_local, 1);
    EXPECT_EQ(Items(local), QStringList({"Books|novels|Dune|sand, edited here||||<null>|<null>|<null>|<null>",
                                         "Books|novels|Emma|ball, edited there||||<null>|<null>|<null>|<null>"}));
    EXPECT_EQ(Items(foreign), Items(local));
}

// Of other dates, the copy is offered beside the other row first; overwriting it is still there, asked after that
// with No as its default.
TEST_F(Sync, ARowOfOtherDatesIsOverwrittenOnlyWhenChosen) {
    Test_item january("Books", "Done", "Rent paid");
    january.date_ref = QDateTime(QDate(2027, 1, 1), QTime(0, 0));
    local.add_item(january);
    Test_item march = january;
    march.date_ref = QDateTime(QDate(2027, 3, 1), QTime(0, 0));
    foreign.add_item(march);
    Enter_answerer answers_given;
    answers_given.script(Mb::no);   // not as an item of its own
    answers_given.script(Mb::yes);  // overwrite the local one

    Run();

    ASSERT_EQ(answers_given.messages.size(), 2);
    EXPECT_TRUE(answers_given.messages[0].endsWith(
        "Do you want to copy item FROM FOREIGN TO LOCAL as an item of its own? The local item stays as it is."));
    EXPECT_TRUE(answers_given.messages[1].endsWith(
        "Do you want to overwrite the local item with the foreign one? Its dates are replaced."));
    EXPECT_EQ(answers_given.defaults, (QList<int>{1, 2}));
    EXPECT_EQ(counts.overwritten_local, 1);
    EXPECT_EQ(Dated(local), QStringList{"01/03/2027||"});
    EXPECT_EQ(Dated(foreign), QStringList{"01/03/2027||"});
}

// A foreign file of an earlier build keeps an item key without the dates: a second row of a title is not made there
// (which would fail the whole collection's write), with a message; the rest of the collection is synchronised.
TEST_F(Sync, AFileWhoseKeyHoldsNoDatesGetsNoSecondRowOfATitle) {
    foreign.execute("drop index repos_item");
    foreign.execute(Item_key_of_earlier_builds());
    Test_item january("Books", "Done", "Rent paid");
    january.date_ref = QDateTime(QDate(2027, 1, 1), QTime(0, 0));
    local.add_item(january);
    Test_item march = january;
    march.date_ref = QDateTime(QDate(2027, 3, 1), QTime(0, 0));
    foreign.add_item(march);
    Enter_answerer enter;

    EXPECT_EQ(Run(), Sync_engine::Outcome::done);

    ASSERT_EQ(enter.messages.size(), 3);
    EXPECT_TRUE(
        enter.messages[2].startsWith("The following item cannot be copied to the foreign database: another "
                                     "item there has the same category, title, Id (the key of that file "
                                     "holds no dates)."))
        << enter.messages[2].toStdString();
    EXPECT_EQ(Dated(local), (QStringList{"01/01/2027||", "01/03/2027||"}));
    EXPECT_EQ(Dated(foreign), QStringList{"01/03/2027||"});
}

// Rows the program would not store, whichever way they came into the foreign file, are neither imported nor offered:
// one message names them and says why.
TEST_F(Sync, AForeignRowTheProgramWouldNotStoreIsNotImported) {
    const struct {
        const char* what;
        const char* values;
        const char* reason;
    } cases[] = {
        {"a title of 400 characters", "'c', replace(hex(zeroblob(400)), '00', 'x'), null, null, null",
         "its title has 400 characters, more than 255"},
        {"a mark of 300 characters", "'c', 'T', replace(hex(zeroblob(300)), '00', 'm'), null, null",
         "its mark has 300 characters"},
        {"no category", "null, 'T', null, null, null", "its category is empty"},
        {"no title", "'c', null, null, null, null", "its title is empty"},
        {"a blank title", "'c', '   ', null, null, null", "its title is empty"},
        {"a reference date that is no date", "'c', 'T', null, 'someday', null",
         "its reference date is not a date from the year 1900 to 9999"},
        {"an expiry date that is no date", "'c', 'T', null, null, '31/02/2024'",
         "its expiry date is not a date from the year 1900 to 9999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        local.execute("delete from repos");
        foreign.execute("delete from repos");
        foreign.execute(QStringLiteral("insert into repos (collection, cat, item_title, mark, date_ref, date_expiry) "
                                       "values ('Books', %1)")
                            .arg(QLatin1String(c.values)));
        answers.messages.clear();

        Run();

        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(
            answers.messages[0].startsWith("1 item of collection \"Books\" cannot be synchronised: the "
                                           "program does not store such items."))
            << answers.messages[0].toStdString();
        EXPECT_TRUE(answers.messages[0].contains("- foreign database, category ")) << answers.messages[0].toStdString();
        EXPECT_TRUE(answers.messages[0].contains(c.reason)) << answers.messages[0].toStdString();
        EXPECT_EQ(counts.refused, 1);
        EXPECT_EQ(counts.total(), 0);
        EXPECT_TRUE(Items(local).isEmpty());
    }
}

// Of a pair whose foreign row the program would not store, only the local row is offered, and copying it mends the
// foreign one.
TEST_F(Sync, ARowTheProgramWouldNotStoreIsOnlyWrittenOver) {
    local.add_item(Item("c", "T", "local text"));
    foreign.execute(
        "insert into repos (collection, cat, item_title, item_content, date_ref) values ('Books', 'c', "
        "'T', 'foreign text', 'someday')");

    Run();

    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_TRUE(answers.messages[0].endsWith("Do you want to copy item FROM LOCAL TO FOREIGN?"));
    EXPECT_TRUE(answers.messages[1].startsWith("1 item of collection \"Books\" cannot be synchronised"));
    EXPECT_EQ(counts.overwritten_foreign, 1);
    EXPECT_EQ(Items(foreign), Items(local));
}

// Another instance of the program changes the local row while the question about it is open: the write finds it,
// nothing is written over unseen, and the row is asked about again as it stands now.
TEST_F(Sync, ARowChangedWhileItsQuestionWasOpenIsAskedAboutAgain) {
    for (const int second_answer : {Mb::no, Mb::yes}) {
        SCOPED_TRACE(second_answer == Mb::no ? "no" : "yes");
        local.execute("delete from repos");
        foreign.execute("delete from repos");
        local.add_item(Item("novels", "Dune", "local text"));
        foreign.add_item(Item("novels", "Dune", "foreign text"));
        Scripted_answerer scripted;
        scripted.answer_msg(Mb::yes);  // copy from foreign to local
        scripted.answer_msg(second_answer);
        scripted.while_message_open = [&, changed = false]() mutable {
            if (std::exchange(changed, true)) return;
            local.execute("update repos set item_content = 'changed meanwhile'");
        };

        Run();

        ASSERT_EQ(scripted.messages.size(), 2);
        EXPECT_TRUE(scripted.messages[1].startsWith(
            "The following item was changed in the local database while the synchronisation asked about it; this is "
            "how it stands now.\r\n\r\n"));
        EXPECT_TRUE(scripted.messages[1].contains("Value in local database:    \r\nchanged meanwhile\r\n"));
        EXPECT_TRUE(scripted.messages[1].endsWith("Do you want to copy item FROM FOREIGN TO LOCAL?"));
        EXPECT_EQ(counts.overwritten_local, second_answer == Mb::yes ? 1 : 0);
        EXPECT_EQ(Items(local)[0].section('|', 3, 3), second_answer == Mb::yes ? "foreign text" : "changed meanwhile");
        EXPECT_EQ(Items(foreign)[0].section('|', 3, 3), "foreign text");
    }
}

// The rows of both sides are read before the first question; the window is let answer while each is read, not
// only once the walk begins.
TEST_F(Sync, TheWindowIsLetAnswerWhileTheRowsAreRead) {
    std::vector<Test_item> items;
    for (int i = 0; i < 40; ++i) items.push_back(Item("c", "t" + QString::number(i)));
    foreign.add_items(items);
    local.add_items({Item("c", "t0"), Item("c", "t1")});
    answers.answer_msg(Mb::cancel);
    EXPECT_GE(Run_counting_answers(Sync_engine::Outcome::cancelled).at_first_question, 42);
}

// Rows the index hands over out of the order of their numbers are put in order a row at a time, the window answering
// in between, not in one step over the whole collection.
TEST_F(Sync, TheWindowIsLetAnswerWhileTheRowsArePutInOrder) {
    constexpr int kRows = 40;
    std::vector<Test_item> items;
    QStringList cats;
    // Categories in a scrambled order that leaves no row in its place: the collection's index reads the rows in that
    // order, not by number.
    for (int i = 0; i < kRows; ++i) {
        cats << QString("c%1").arg((i * 17 + 1) % kRows, 2, 10, QChar('0'));
        items.push_back(Item(cats.back(), "t"));
    }
    foreign.add_items(items);
    for (int i = 0; i < kRows; ++i) answers.answer_msg(Mb::no);
    const Answering n = Run_counting_answers(Sync_engine::Outcome::done);
    // Once per row read, per row put in its place and per row indexed.
    EXPECT_GE(n.at_first_question, 3 * kRows);
    QStringList asked;
    for (const QString& m : answers.messages) asked << m.section("Cat: ", 1).section("\r\n", 0, 0);
    EXPECT_EQ(asked, cats);
}

// After the last answer the rows read are let go a few at a time, the window answering in between.
TEST_F(Sync, TheWindowIsLetAnswerWhileTheRowsAreLetGo) {
    constexpr int kRows = 40;
    std::vector<Test_item> items;
    for (int i = 0; i < kRows; ++i) items.push_back(Item("c", "t" + QString::number(i)));
    foreign.add_items(items);
    answers.answer_msg(Mb::cancel);
    const Answering n = Run_counting_answers(Sync_engine::Outcome::cancelled);
    ASSERT_GE(n.at_first_question, 0);
    EXPECT_GE(n.answered - n.at_first_question, kRows);
}

// The rows that agree on both sides are kept as digests only: the run holds whole just the rows it offers or tells
// about, however many others the collection has.
TEST_F(Sync, TheRowsHeldWholeDoNotGrowWithTheRowsThatAgree) {
    for (const int agreeing : {10, 300}) {
        SCOPED_TRACE(agreeing);
        local.execute("delete from repos");
        foreign.execute("delete from repos");
        std::vector<Test_item> items;
        for (int i = 0; i < agreeing; ++i) items.push_back(Item("c", "same " + QString::number(i), "text"));
        local.add_items(items);
        foreign.add_items(items);
        local.add_item(Item("c", "differs", "local text"));
        foreign.add_items({Item("c", "differs", "foreign text"), Item("c", "foreign only")});
        answers.messages.clear();
        for (int i = 0; i < 5; ++i) answers.answer_msg(Mb::no);

        auto l = local.open();
        auto f = Db_engine::OpenDatabase(foreign.path(), true, false, foreign.password());
        Sync_engine engine(*l, *f, {});
        EXPECT_EQ(engine.Synchronize_collection(kBooks, counts), Sync_engine::Outcome::done);

        // Phase A: the foreign row missing locally, the differing pair both ways; phase B: the pair both ways again.
        EXPECT_EQ(answers.messages.size(), 5);
        EXPECT_EQ(engine.Rows_held_at_most(), 3);
    }
}

// Rows whose values are only told apart by the first reading's digests are compared as the run compares them: alike
// where their text forms are, different where they are not.
TEST_F(Sync, RowsAreComparedByTheirTextFormsWhateverHowTheyAreStored) {
    const struct {
        const char* what;
        const char* local_values;  // cat, item_title, item_content, mark, date_ref
        const char* foreign_values;
        // 0: alike; 1: a differing pair (copied from foreign); 2: two items, each missing on one side, or a pair of
        // other dates (the foreign row copied beside the local one, then the local one offered for export)
        int questions;
    } cases[] = {
        {"dates within the same second", "'c', 'T', 'x', null, 45352.5", "'c', 'T', 'x', null, 45352.5000003", 0},
        {"a date stored as text and as a number", "'c', 'T', 'x', null, '01/03/2024'", "'c', 'T', 'x', null, 45352", 0},
        {"midnight and a moment after it", "'c', 'T', 'x', null, 45352", "'c', 'T', 'x', null, 45352.000005", 2},
        {"a date and the same date as text with blanks", "'c', 'T', 'x', null, 45352",
         "'c', 'T', 'x', null, ' 01/03/2024 '", 0},
        {"a Null and an empty date", "'c', 'T', 'x', null, null", "'c', 'T', 'x', null, ''", 0},
        {"the case of letters beyond ASCII in a mark", "'c', 'T', 'x', 'ÉTÉ', null", "'c', 'T', 'x', 'été', null", 0},
        {"the case of letters beyond ASCII in a title", "'c', 'Ärger', 'x', null, null",
         "'c', 'ärger', 'x', null, null", 0},
        {"the case of ASCII letters in a title beyond ASCII", "'c', 'Été X', 'x', null, null",
         "'C', 'Été x', 'x', null, null", 0},
        {"long contents that differ in case and blanks", "'c', 'T', '  Some Longer Content @[`{ Z ', null, null",
         "'c', 'T', 'some longer content @[`{ z', null, null", 0},
        {"the signs next to the capitals", "'c', 'T', '@@@@@@@@[[[[[[[[', null, null",
         "'c', 'T', '````````{{{{{{{{', null, null", 1},
        {"a tab is no blank", "'c', 'T', 'x' || char(9), null, null", "'c', 'T', 'x', null, null", 1},
        {"a content that is a number", "'c', 'T', 12, null, null", "'c', 'T', '12', null, null", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        local.execute("delete from repos");
        foreign.execute("delete from repos");
        const QString insert =
            "insert into repos (collection, cat, item_title, item_content, mark, date_ref) values ('Books', %1)";
        local.execute(insert.arg(QString::fromUtf8(c.local_values)));
        foreign.execute(insert.arg(QString::fromUtf8(c.foreign_values)));
        answers.messages.clear();

        Run();

        EXPECT_EQ(answers.messages.size(), c.questions) << answers.messages.join("\n---\n").toStdString();
    }
}

TEST(Sync_report, CountsEachDirectionOnItsLine) {
    Sync_counts counts;
    counts.imported = 3;
    counts.overwritten_foreign = 12;
    EXPECT_EQ(Sync_report_text("Books", counts),
              "Synchronization of collection \"Books\" terminated.\r\n\r\nItems imported from foreign database: 3\r\n"
              "Items exported to foreign database: 0\r\nItems overwritten on local database: 0\r\nItems overwritten on "
              "foreign database: 12");
}

}  // namespace
