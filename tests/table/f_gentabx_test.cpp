/*
 * Drives real table windows against a temporary database and checks what a user would see: rows,
 * title, filter boxes, messages and prompts. The fixture puts a scripted answerer in place of
 * modal dialogs, so a question raised by a click is answered before the click returns, and its
 * text can be checked later. Rows are put in through db or GLB_database, while the windows read
 * through a connection of their own, so changes show after a requery. Tests of the filter boxes
 * move a fake clock to decide whether a change requeries at once or waits. Deleted windows go only
 * when their deferred deletes are delivered, which tests that reopen a slot or look for an empty
 * one do themselves.
 */
#include "table/f_gentabx.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <functional>

#include "core/collections.h"
#include "core/database.h"
#include "core/desktop_open.h"
#include "core/geometry.h"
#include "core/item_names.h"
#include "core/params.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "platform/window_finder.h"
#include "shell/folder_picker.h"
#include "shell/mdiform.h"
#include "shell/window_manager.h"
#include "support/help_pages.h"
#include "support/plain_sqlite.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "table/column_fit.h"
#include "table/table_model.h"
#include "table_window_fixture.h"

namespace {

// Members are built in the order env, answers, db and destroyed in reverse, so the program folder
// and the scripted answers exist before the database is made and outlast it. The database options
// go through the constructor because db is already built when SetUp runs.
class Table_window : public ::testing::Test {
protected:
    explicit Table_window(const Temp_database::Options& options = {}) : db(options) {}
    void SetUp() override { Set_up_table_windows(db); }
    void TearDown() override { Tear_down_table_windows(db); }
    // Gives null when the slot is empty or holds a window of another class, so tests check the
    // result before using it, and use the same call to show that no table is open.
    f_gentabx* Table(int n) { return dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, n)); }
    f_gentabx* Open(int n) {
        Open_table(n);
        return Table(n);
    }
    // Walks the model and not the screen, so it lists rows scrolled out of view too, in their
    // current sort order. Reading a row's field may fetch it from the database, which matters in
    // tests that count or forget rows.
    static QStringList Titles(f_gentabx* t) {
        QStringList out;
        for (int r = 0; r < t->model()->rowCount(); ++r) out << t->model()->Field(r, col_item_title).toString();
        return out;
    }
    // Sends the press alone, with no release, straight to the widget; sendEvent returns after the
    // widget has handled it, so the effect can be checked on the next line.
    static void Right_click(QWidget* w) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }

    // The messages shown, without the one about collection icons, which the test's program folder does not hold.
    QStringList Messages() const {
        // Leaves the recorded list in answers untouched and builds a filtered copy on each call,
        // so an index into the result can differ from the index in answers.messages.
        QStringList out;
        for (const QString& m : answers.messages)
            if (!m.startsWith("Icon for collection")) out << m;
        return out;
    }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
};

TEST_F(Table_window, ShowsTheRowsOfItsCollectionFilteredOnTheHandedOverCategory) {
    // Only Ann and Bob may show: the filter finds "friends" inside "Old friends" and in "Friends"
    // whatever the case, Eve fails on the category and Dune on the collection. Ann's content
    // carries the PICDIR entry that picture_folder is expected to return at the end.
    db.add_items({Test_item("Contacts", "Friends", "Bob"), Test_item("Contacts", "Work", "Eve"),
                  Test_item("Books", "Friends", "Dune")});
    const qint64 ann = db.add_item(Test_item("Contacts", "Old friends", "Ann", "PICDIR=" + env.folder()));
    Table_request request;
    request.collection_idx = 2;
    request.filter_cat = "friends";
    // Ann is also the first row, so what follows shows that she is current after opening, not that
    // the selection moved to her from elsewhere.
    request.item_to_select = ann;
    Open_table(request);
    f_gentabx* t = Table(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Titles(t), QStringList({"Ann", "Bob"}));
    EXPECT_EQ(t->t_filter_cat->text(), "friends");
    EXPECT_TRUE(t->o_and->isChecked());
    // Handed-over filters: no Find prompt at the first activation.
    t->Form_Activate();
    EXPECT_TRUE(answers.prompts.isEmpty());
    EXPECT_EQ(t->windowTitle(), "Contacts (items found: 2)");
    qint64 item;
    QString sql, cat;
    int idx;
    // The category handed back is that of the current item, "Old friends", and not the filter text
    // "friends" typed in the box.
    t->form_attributes(item, sql, idx, cat);
    EXPECT_EQ(item, ann);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(cat, "Old friends");
    EXPECT_EQ(t->t_item_title->text(), "Ann");
    // The item set handed to other windows is one runnable text.
    Recordset_ptr rs;
    // Both matching items must come back from the text by itself, which has to carry the
    // collection and filter conditions without separate parameters.
    EXPECT_EQ(Query_count(sql, rs), 2);
    EXPECT_EQ(t->picture_folder(), env.folder());
}

TEST_F(Table_window, RefreshSeesChangesMadeThroughTheSharedConnectionAndKeepsTheItem) {
    std::vector<Test_item> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(Test_item("Books", "Novels", QString("T%1").arg(i, 2, 10, QChar('0'))));
    const std::vector<qint64> nr = db.add_items(items);
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // The rows behind the first screen follow it.
    ASSERT_TRUE(t->model()->Complete());
    ASSERT_EQ(t->model()->rowCount(), 40);
    t->Set_current_row(20);
    ASSERT_EQ(t->current_item_nr, nr[20]);
    // One row before T20 leaves and one that sorts ahead of it arrives, so the count is 40 again.
    // The count alone would not show that the refresh saw either change; the title and number of
    // the current item show that it was kept by its key.
    GLB_database->Execute("delete from repos where item_nr=?", {nr[3]});
    GLB_database->Execute("insert into repos (collection, cat, item_title) values ('Books', 'Novels', 'A first')");
    t->Refresh_table();
    // The rows behind the first screen, and with them the count, follow.
    ASSERT_TRUE(t->model()->Complete());
    EXPECT_EQ(t->model()->rowCount(), 40);
    EXPECT_EQ(t->current_item_nr, nr[20]);
    EXPECT_EQ(t->t_item_title->text(), "T20");
    // The current item gone: the row now at its place is current.
    const int row = t->current_row();
    // With T20 deleted there is no key to return to, so the window falls back on the row position,
    // where T21 has moved up, and 39 items are left.
    GLB_database->Execute("delete from repos where item_nr=?", {nr[20]});
    t->Refresh_table();
    EXPECT_EQ(t->current_row(), row);
    EXPECT_EQ(t->t_item_title->text(), "T21");
    ASSERT_TRUE(t->model()->Complete());
    EXPECT_EQ(t->windowTitle(), "Books (items found: 39)");
}

TEST_F(Table_window, ScheduledModeListsDatedItemsSortedByExpiryUntilCleared) {
    // Late is added first but expires two months after Early, so the expected order can come only
    // from the expiry date, and Someday, without a date, must be left out. The two dated items lie
    // in different collections, as the list spans all of them.
    Test_item late("Agenda", "Work", "Late");
    late.date_expiry = QDateTime(QDate(2005, 3, 8), QTime(9, 0));
    Test_item early("Books", "Novels", "Early");
    early.date_expiry = QDateTime(QDate(2005, 1, 8), QTime(9, 0));
    early.item_id = "7";
    db.add_items({late, early, Test_item("Agenda", "Work", "Someday")});
    Show_deadlines();
    f_gentabx* t = Table(45);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Titles(t), QStringList({"Early", "Late"}));
    EXPECT_TRUE(t->o_and->isChecked());
    EXPECT_EQ(t->sort.sort_col, col_date_expiry);
    EXPECT_EQ(t->windowTitle(), "All collections - SCHEDULED ITEMS ONLY (items found: 2)");
    // As wide as a date with its time, the column has room for its long caption.
    EXPECT_EQ(t->model()->headerData(col_date_expiry, Qt::Horizontal, Qt::DisplayRole).toString(), "Expiration date*");
    // Typing in the Id box does not requery by itself. Clear leaves that box filled and runs the
    // query that applies it, so of the three items now allowed only Early, with id 7, is found.
    t->t_filter_id->setText("7");
    t->b_clear->click();
    EXPECT_FALSE(t->scheduled_mode);
    EXPECT_EQ(t->sort.sort_col, col_collection);
    EXPECT_EQ(t->t_filter_id->text(), "7");
    EXPECT_EQ(t->windowTitle(), "All collections (items found: 1)");
    EXPECT_TRUE(t->o_or->isChecked());
}

TEST_F(Table_window, HeaderClicksSortBothWaysAndMarkTheSortColumn) {
    // Titles and categories are in different orders: by title Ann, Bob, Carl, by category A Ann, B
    // Carl, C Bob. A sort on the wrong column therefore gives a different list.
    db.add_items(
        {Test_item("Contacts", "B", "Carl"), Test_item("Contacts", "A", "Ann"), Test_item("Contacts", "C", "Bob")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Titles(t), QStringList({"Ann", "Bob", "Carl"}));
    // Emitting the signal stands for a click on the heading. The rows already lie in title order,
    // so the first click only sets the direction to ASC, and it takes the second to turn the list
    // round.
    t->grid->horizontalHeader()->sectionClicked(col_item_title);
    EXPECT_EQ(t->sort.sort_dir[col_item_title], "ASC");
    EXPECT_EQ(Titles(t), QStringList({"Ann", "Bob", "Carl"}));
    t->grid->horizontalHeader()->sectionClicked(col_item_title);
    EXPECT_EQ(Titles(t), QStringList({"Carl", "Bob", "Ann"}));
    EXPECT_EQ(t->model()->headerData(col_item_title, Qt::Horizontal, Qt::DisplayRole).toString(), "Contact*");
    // The star moves with the sort: once another column is sorted, the title's caption must lose
    // it.
    t->grid->horizontalHeader()->sectionClicked(col_cat);
    EXPECT_EQ(Titles(t), QStringList({"Ann", "Carl", "Bob"}));
    EXPECT_EQ(t->model()->headerData(col_item_title, Qt::Horizontal, Qt::DisplayRole).toString(), "Contact");
}

// Sorted by title, accented letters stand beside their base letters once the opening has placed every title; before
// that, and while a title another tool wrote waits for its place, the title sort reads the column and leaves no item
// out.
TEST_F(Table_window, TitlesSortBesideTheirBaseLettersOncePlacedAndByTheColumnMeanwhile) {
    db.add_items({Test_item("Contacts", "Friends", "zoo"), Test_item("Contacts", "Friends", "\u00d6l"),
                  Test_item("Contacts", "Friends", "apple"), Test_item("Contacts", "Friends", "\u00c4pfel"),
                  Test_item("Contacts", "Friends", "Oben")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Titles(t).join(", "), QString::fromUtf8("apple, Oben, zoo, \u00c4pfel, \u00d6l")) << "not placed yet";
    Bring_title_folds_up_to_date(*GLB_database, 100, [](double) {});
    t->grid_HeadClick(col_item_title);
    EXPECT_EQ(Titles(t).join(", "), QString::fromUtf8("\u00c4pfel, apple, Oben, \u00d6l, zoo"));
    {
        // The row goes in through a plain connection that does not place its title. The inner
        // block closes that connection before the table is sorted again.
        Plain_sqlite tool(db.path());
        tool.exec(
            QString::fromUtf8("insert into repos (collection, cat, item_title) values ('Contacts', 'Friends', "
                              "'\u00c4rger')"));
    }
    t->grid_HeadClick(col_item_title);
    EXPECT_EQ(Titles(t).join(", "), QString::fromUtf8("\u00d6l, \u00c4rger, \u00c4pfel, zoo, Oben, apple"));
    Bring_title_folds_up_to_date(*GLB_database, 100, [](double) {});
    t->grid_HeadClick(col_item_title);
    EXPECT_EQ(Titles(t).join(", "), QString::fromUtf8("\u00c4pfel, apple, \u00c4rger, Oben, \u00d6l, zoo"));
}

TEST_F(Table_window, NumbersWrittenAsTextSortByTheirValue) {
    std::vector<Test_item> items;
    // As text these ids would sort 10, 100, 9, x. By value 9 comes before 10 and 100, and x, which
    // has no number in it, goes ahead of them all.
    for (const char* id : {"10", "9", "100", "x"}) {
        Test_item b("Books", "Novels", QString("Book ") + id);
        b.item_id = id;
        items.push_back(b);
    }
    db.add_items(items);
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->grid_HeadClick(col_item_id);
    EXPECT_EQ(Titles(t), QStringList({"Book x", "Book 9", "Book 10", "Book 100"}));
}

TEST_F(Table_window, TypingRequeriesAtMostOnceInTwoSecondsAndAppliesTheLastText) {
    Fake_clock clock;
    db.add_items({Test_item("Books", "Novels", "apple"), Test_item("Books", "Novels", "apricot"),
                  Test_item("Books", "Novels", "banana")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // The first change runs at once, as no requery from typing came just before it. All three
    // titles contain an a, so the row count stays 3, and it is Requery_pending that shows nothing
    // was put off.
    t->t_filter_title->setText("a");
    EXPECT_FALSE(t->Requery_pending());
    EXPECT_EQ(t->model()->rowCount(), 3);
    // Only 500 ms after the last requery, both changes are held back and share one pending
    // requery. It reads the box when it runs, so "apr" counts and "ap" is skipped; with "ap" apple
    // would be listed too.
    clock.advance_ms(500);
    t->t_filter_title->setText("ap");
    t->t_filter_title->setText("apr");
    EXPECT_TRUE(t->Requery_pending());
    EXPECT_EQ(t->model()->rowCount(), 3);
    t->Run_pending_requery();
    EXPECT_EQ(Titles(t), QStringList({"apricot"}));
    // Two full seconds after the last requery are enough for the next change to run without
    // waiting.
    clock.advance_ms(2000);
    t->t_filter_title->setText("ban");
    EXPECT_FALSE(t->Requery_pending());
    EXPECT_EQ(Titles(t), QStringList({"banana"}));
    // The Id box waits for the next requery started in another way.
    clock.advance_ms(2000);
    t->t_filter_title->clear();
    // Clearing the title has just brought back all three rows, and the Id text changes nothing
    // yet. Clicking the And button starts a requery that reads all the boxes, and no item has the
    // id "nothing".
    t->t_filter_id->setText("nothing");
    EXPECT_EQ(t->model()->rowCount(), 3);
    t->o_and->click();
    EXPECT_EQ(t->model()->rowCount(), 0);
}

// A paste (or any change the user makes) that comes while a requery is being set up is applied after it, with the
// usual pacing, not at the next key.
TEST_F(Table_window, AFilterPastedWhileARequeryIsBusyTakesEffectAfterIt) {
    Fake_clock clock;
    db.add_items({Test_item("Books", "Novels", "apple"), Test_item("Books", "Novels", "apricot"),
                  Test_item("Books", "Novels", "banana")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // More than two seconds pass first, so the usual pacing would let the paste requery at once.
    // That it is pending all the same comes from the window being busy filling its boxes.
    clock.advance_ms(3000);
    QGuiApplication::clipboard()->setText("apr");
    // The paste happens inside the quiet section, so the text reaches the box while its change
    // must not start a query of its own. The three rows stay until the pending requery runs.
    t->Fill_boxes_quietly([t] { t->t_filter_title->paste(); });
    ASSERT_EQ(t->t_filter_title->text(), "apr");
    EXPECT_EQ(t->model()->rowCount(), 3);
    EXPECT_TRUE(t->Requery_pending());
    t->Run_pending_requery();
    EXPECT_EQ(Titles(t), QStringList({"apricot"}));
}

TEST_F(Table_window, DateBoxRequeriesOnlyOnAValidDateAndRightClickEmptiesABox) {
    Test_item old_one("Journal", "Days", "Old");
    old_one.date_ref = QDateTime(QDate(2004, 5, 1), QTime(0, 0));
    Test_item new_one("Journal", "Days", "New");
    new_one.date_ref = QDateTime(QDate(2005, 5, 1), QTime(0, 0));
    db.add_items({old_one, new_one});
    Fake_clock clock;
    f_gentabx* t = Open(6);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Titles(t), QStringList({"New", "Old"}));
    // With And, the title "zzz" must hold together with the date, which gives no rows further
    // down; with Or the date alone would still let New through.
    t->o_and->click();
    clock.advance_ms(3000);
    // A half-typed date is not applied, so both rows stay although enough time has passed for a
    // requery. The full date keeps items from that day on: New of May 2005 stays and Old of May
    // 2004 goes.
    t->t_filter_date_ref->setText("2005/01");
    EXPECT_EQ(t->model()->rowCount(), 2);
    t->t_filter_date_ref->setText("2005/01/01");
    EXPECT_EQ(Titles(t), QStringList({"New"}));
    clock.advance_ms(3000);
    t->t_filter_title->setText("zzz");
    EXPECT_EQ(t->model()->rowCount(), 0);
    clock.advance_ms(3000);
    // Emptying the box by a right click counts as a change of the filter. The date is still in
    // force, so New alone comes back and not both items.
    Right_click(t->t_filter_title);
    EXPECT_EQ(t->t_filter_title->text(), "");
    EXPECT_EQ(Titles(t), QStringList({"New"}));
}

TEST_F(Table_window, HostileTextInTheBoxesNeverShowsOtherCollections) {
    // Books has one item and Contacts two, so a filter that escaped its collection would show in
    // the number of rows or in a title other than Dune.
    db.add_items(
        {Test_item("Books", "x", "Dune"), Test_item("Contacts", "y", "Eve"), Test_item("Contacts", "z", "Bob")});
    Fake_clock clock;
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // The texts close brackets that the filter never opened, end a quoted string early or leave a
    // bracket open. Whatever the filter makes of them, the condition on the collection must still
    // hold for the whole query.
    for (const char* text : {"x ) ) or ( ( y and z", "') or 1=1 --", "[", "(", ")"}) {
        // Each text gets its own three seconds so that it is queried at once; otherwise the checks
        // would look at the rows of the text before it.
        clock.advance_ms(3000);
        t->t_filter_cat->setText(text);
        EXPECT_LE(t->model()->rowCount(), 1) << text;
        for (int r = 0; r < t->model()->rowCount(); ++r)
            EXPECT_EQ(t->model()->Field(r, col_item_title).toString(), "Dune");
    }
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

// A pasted filter nested far deeper than anyone types: a message, the rows as they were, and the window goes on.
TEST_F(Table_window, AFilterNestedTooDeeplyIsSaidAndNotApplied) {
    db.add_items({Test_item("Books", "x", "Dune"), Test_item("Books", "y", "Emma")});
    Fake_clock clock;
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    clock.advance_ms(3000);
    // A filter that works goes in first, so that keeping the rows as they were can be told from
    // showing all rows or none.
    t->t_filter_title->setText("Dune");
    ASSERT_EQ(Titles(t), QStringList({"Dune"}));
    clock.advance_ms(3000);
    // The text opens 25000 brackets and closes none. The refusal must come as one message, with
    // the single row of the title filter still listed.
    t->t_filter_cat->setText("x and " + QString(25000, '('));
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().front().contains("was not applied")) << Messages().front().toStdString();
    EXPECT_EQ(Titles(t), QStringList({"Dune"}));
    clock.advance_ms(3000);
    // Emptying both boxes, each after its own pause, brings back both items, so the refused text
    // left nothing behind that blocks later queries.
    t->t_filter_cat->clear();
    clock.advance_ms(3000);
    t->t_filter_title->clear();
    EXPECT_EQ(t->model()->rowCount(), 2);
}

TEST_F(Table_window, OnlyTheRowsOnTheScreenAreRead) {
    // One transaction around the 5000 inserts avoids a commit for each row. Each content is 3000
    // characters long, so reading more rows than needed would be costly, and a shortened cell can
    // be told from the full text.
    GLB_database->BeginTrans();
    for (int i = 0; i < 5000; ++i) {
        GLB_database->Execute("insert into repos (collection, cat, item_title, item_content) values (?,?,?,?)",
                              {"Books", QString("C%1").arg(i % 37), QString("T%1").arg(i), QString(3000, 'c')});
    }
    GLB_database->CommitTrans();
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->show();
    // Lets the window draw once, so that the rows asked for by the painting are included in the
    // count of rows read.
    QCoreApplication::processEvents();
    // The first rows come at once, the rest (and the count) as soon as the window has drawn them.
    EXPECT_LE(t->model()->Rows_read(), 3 * Table_model::kBlock_rows);
    // Waiting runs the event loop, during which the rest of the list arrives. Knowing all 5000
    // items must not raise the number of rows read, so the limit checked before is checked again.
    QTest::qWait(200);
    EXPECT_TRUE(t->model()->Is_complete());
    EXPECT_EQ(t->model()->Item_count(), 5000);
    EXPECT_EQ(t->windowTitle(), "Books (items found: 5000)");
    EXPECT_LE(t->model()->Rows_read(), 3 * Table_model::kBlock_rows);
    // An item beyond the first rows is found again by a refresh.
    t->Set_current_row(4000);
    const qint64 far = t->current_item_nr;
    t->Refresh_table();
    EXPECT_EQ(t->current_item_nr, far);
    EXPECT_EQ(t->current_row(), 4000);
    t->grid->scrollToBottom();
    // Touches a row in each hundred through the whole table, which loads many blocks. The model
    // must drop earlier ones to stay within kKept_blocks, or scrolling through a large table would
    // hold it all in memory.
    for (int r = 0; r < 5000; r += 100) t->model()->Field(r, col_item_title);
    EXPECT_LE(t->model()->Blocks_kept(), Table_model::kKept_blocks);
    // A cell holds the start of a content; the edit area has it whole.
    EXPECT_LE(t->model()->data(t->model()->index(0, col_item_content), Qt::DisplayRole).toString().size(), 300);
    EXPECT_EQ(t->t_item_content->toPlainText().size(), 3000);
}

TEST_F(Table_window, AnItemPushedBeyondTheFirstRowsIsFoundAgainWhenTheRestHasCome) {
    std::vector<Test_item> items;
    for (int i = 0; i < 10; ++i) items.push_back(Test_item("Contacts", "C", QString("M%1").arg(i)));
    db.add_items(items);
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    // Makes M5 current among ten rows, so the item sits at row 5 before the others push it down.
    t->Set_current_row(5);
    const qint64 kept = t->current_item_nr;
    GLB_database->BeginTrans();
    // The titles A000 to A399 all sort before the M titles, so the kept item moves from row 5 to
    // row 405 and the count grows from 10 to 410.
    for (int i = 0; i < 400; ++i)
        GLB_database->Execute("insert into repos (collection, cat, item_title) values ('Contacts', 'C', ?)",
                              {QString("A%1").arg(i, 3, 10, QChar('0'))});
    GLB_database->CommitTrans();
    // The rest may come with the first rows or after them.
    t->Refresh_table();
    // Gives the event loop time to deliver the rest, in case the refresh returned with only the
    // first rows; the kept item can be selected again once its key is there.
    QTest::qWait(200);
    EXPECT_EQ(t->current_item_nr, kept);
    EXPECT_EQ(t->current_row(), 405);
    EXPECT_EQ(t->windowTitle(), "Contacts (items found: 410)");
}

TEST_F(Table_window, NullFieldsDatesOutOfRangeAndLongContentsShowWithoutHarm) {
    // The five rows cover a record with nothing but a collection, dates far beyond any calendar, a
    // content of 1048576 characters, and ids stored both as text and as a number.
    db.execute("insert into repos (collection) values ('Agenda')");
    db.execute(
        "insert into repos (collection, cat, item_title, date_expiry, date_remind, date_ref) values "
        "('Agenda', 'W', 'Far', 1e12, -1e12, 3e6)");
    db.execute("insert into repos (collection, cat, item_title, item_content) values ('Agenda', 'W', 'Long', ?)",
               {QString(1 << 20, 'x')});
    db.execute("insert into repos (collection, cat, item_title, item_id) values ('Agenda', 'W', 'Mixed', 'abc')");
    db.execute("insert into repos (collection, cat, item_title, item_id) values ('Agenda', 'W', 'Number', 12)");
    f_gentabx* t = Open(1);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model()->rowCount(), 5);
    for (int r = 0; r < 5; ++r) {
        // Making each row current fills the edit boxes and asking for each cell formats its value.
        // Nothing is compared here; the loop is passed when no value stops the window.
        t->Set_current_row(r);
        for (int c = 0; c < t->model()->columnCount(); ++c) t->model()->data(t->model()->index(r, c), Qt::DisplayRole);
    }
    // Sorting on the mixed ids or on the extreme dates may put the rows in another order, but it
    // must not drop the ones whose value is empty or cannot be converted.
    t->grid_HeadClick(col_item_id);
    EXPECT_EQ(t->model()->rowCount(), 5);
    t->grid_HeadClick(col_date_expiry);
    EXPECT_EQ(t->model()->rowCount(), 5);
    // Contents longer than 1096 characters refuse the content sort; the rows stay as they were.
    const QStringList before = Titles(t);
    t->grid_HeadClick(col_item_content);
    ASSERT_EQ(Messages().size(), 1) << Messages().join(" | ").toStdString();
    EXPECT_TRUE(Messages()[0].startsWith("Sort on this column is not possible"));
    EXPECT_EQ(Titles(t), before);
}

TEST_F(Table_window, AWriteInProgressElsewhereNeitherFreezesNorBreaksTheRequery) {
    db.add_items({Test_item("Books", "Novels", "Dune")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // The transaction stays open on GLB_database while the table reads through its own connection.
    // The refresh must return with the committed state, Dune alone, and neither wait for the
    // writer nor show Emma early.
    GLB_database->BeginTrans();
    GLB_database->Execute("insert into repos (collection, cat, item_title) values ('Books', 'Novels', 'Emma')");
    t->Refresh_table();
    EXPECT_EQ(Titles(t), QStringList({"Dune"}));
    GLB_database->CommitTrans();
    t->Refresh_table();
    QStringList both = Titles(t);
    // Which title comes first is not the point here, so both are put in a fixed order before
    // comparing.
    both.sort();
    EXPECT_EQ(both, QStringList({"Dune", "Emma"}));
    // Rows deleted between the query and their reading show empty until the next requery.
    const QString kept = t->model()->Field(1, col_item_title).toString();
    // The title of row 1 and the key of row 0 are read first, because afterwards the loaded rows
    // are forgotten and row 0 is deleted. The model still has the key but finds no record for it,
    // so Field gives an invalid value.
    const qint64 first = t->model()->Item_nr(0);
    t->model()->Forget_rows();
    GLB_database->Execute("delete from repos where item_nr=?", {first});
    EXPECT_FALSE(t->model()->Field(0, col_item_title).isValid());
    t->Refresh_table();
    EXPECT_EQ(Titles(t), QStringList({kept}));
}

TEST_F(Table_window, ColumnWidthsAndGeometryAreKeptPerCollection) {
    db.add_items({Test_item("Books", "Novels", "Dune")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->grid->horizontalHeader()->resizeSection(col_item_title, 200);
    // A column dragged down to 5 pixels counts as hidden. The hiding takes effect when events are
    // processed, hence the call that follows, and the stored width is then 0.
    t->grid->horizontalHeader()->resizeSection(col_mark, 5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(t->grid->isColumnHidden(col_mark));
    Unload_all_tables();
    // Unloading leaves the windows to be deleted later; delivering the deferred deletes here makes
    // sure the old window is gone before the parameters are read and slot 7 is opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Widths are stored in twips under the collection and column number: column 7 of collection 7
    // is the title, column 3 the mark. Collection 2 was not opened and has no entry.
    EXPECT_EQ(Get_gen_param("f_gentabx_7_col_7_width"), QString::number(Px_to_twips(200)));
    EXPECT_EQ(Get_gen_param("f_gentabx_7_col_3_width"), "0");
    EXPECT_FALSE(Get_gen_param("f_gentabx_7_width").isEmpty());
    EXPECT_TRUE(Get_gen_param("f_gentabx_2_col_7_width").isEmpty());
    t = Open(7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->grid->columnWidth(col_item_title), 200);
    EXPECT_TRUE(t->grid->isColumnHidden(col_mark));
}

// Without a stored place the window opens centred at its opening size, whole inside the main window's area.
TEST_F(Table_window, AWindowWithoutAStoredPlaceOpensWholeInTheArea) {
    // Opening and closing once leaves a stored place, so blanking the four values below recreates
    // the state of a table without one. The main window is enlarged before the second opening, as
    // the free area must have its final size by then.
    ASSERT_NE(Open(7), nullptr);
    Unload_all_tables();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(Mdiform(), nullptr);
    Mdiform()->resize(1200, 900);
    Mdiform()->show();
    QCoreApplication::processEvents();
    for (const char* edge : {"_top", "_left", "_width", "_height"}) Set_gen_param(QString("f_gentabx_7") + edge, "");
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    QWidget* frame = t->parentWidget();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->parentWidget(), nullptr);
    // The area is taken from the parent of the frame, whose coordinates the frame's own geometry
    // uses, so the two rectangles can be compared directly.
    const QRect area = frame->parentWidget()->rect();
    EXPECT_TRUE(area.contains(frame->geometry()))
        << "frame " << frame->geometry().x() << "," << frame->geometry().y() << " " << frame->width() << "x"
        << frame->height() << " in " << area.width() << "x" << area.height();
    // Two pixels of tolerance allow for rounding when the free space is halved.
    EXPECT_NEAR(frame->geometry().center().x(), area.center().x(), 2);
}

// The table of all collections at the sizes it opens at, from the least the program allows to a wide one: the
// title and content filters show a typed word whole, beside the others or on a row of their own, and no filter
// box reaches the Clear button or leaves the frame.
TEST_F(Table_window, AtEveryOpeningSizeTheTitleAndContentFiltersShowAWord) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Films", "Drama", "Ran")});
    f_gentabx* t = Open(kAll_collections);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(Mdiform(), nullptr);
    Mdiform()->resize(1400, 1000);
    Mdiform()->show();
    QWidget* frame = t->parentWidget();
    ASSERT_NE(frame, nullptr);
    for (const double width : {7000.0, 8000.0, 9600.0, 12000.0, 15000.0}) {
        // The same window is resized for each width, so the filter row has to lay itself out again
        // each time, and the events must be processed before any box is measured.
        Resize_form(frame, width, 7200);
        QCoreApplication::processEvents();
        // The widest sizes are held to what the main window leaves.
        const std::string what = "at " + std::to_string(static_cast<int>(Form_width(frame)));
        for (QLineEdit* box : {t->t_filter_title, t->t_filter_content}) {
            EXPECT_TRUE(box->isVisible()) << what << " " << box->objectName().toStdString();
            // The box has to be wide enough for a nine-letter word in its own font, so the limit
            // follows the font in use and not a fixed number of pixels.
            EXPECT_GE(box->width(), Box_width_px(box, "chidundun")) << what << " " << box->objectName().toStdString();
            EXPECT_TRUE(t->fra_filters->rect().contains(box->geometry()))
                << what << " " << box->objectName().toStdString();
        }
        for (QWidget* box :
             std::initializer_list<QWidget*>{t->t_filter_collection, t->t_filter_cat, t->t_filter_mark, t->t_filter_id,
                                             t->t_filter_date_ref, t->t_filter_title, t->t_filter_content}) {
            // A box that the current width leaves hidden keeps some old geometry that says nothing
            // about the layout. Title and content cannot slip through here, as they were checked
            // to be visible above.
            if (box->isHidden()) continue;
            EXPECT_FALSE(box->geometry().intersects(t->b_clear->geometry()))
                << what << " " << box->objectName().toStdString();
            EXPECT_FALSE(box->geometry().intersects(t->fra_andor->geometry()))
                << what << " " << box->objectName().toStdString();
            EXPECT_LE(box->geometry().right(), t->fra_filters->width())
                << what << " " << box->objectName().toStdString();
        }
        EXPECT_FALSE(t->t_filter_title->geometry().intersects(t->t_filter_content->geometry())) << what;
    }
}

TEST_F(Table_window, AFileThatCannotBeOpenedGivesAMessageAndNoWindow) {
    const QString moved = db.path() + ".away";
    // Moving the file away makes the table's own connection fail to open, although the database is
    // already open in GLB_database.
    ASSERT_TRUE(QFile::rename(db.path(), moved));
    Open_table(2);
    // The file is put back before anything is checked, so that a failed assertion cannot leave the
    // database missing when the fixture takes the windows down.
    QFile::rename(moved, db.path());
    EXPECT_EQ(Table(2), nullptr);
    ASSERT_EQ(Messages().size(), 1) << Messages().join(" | ").toStdString();
    EXPECT_TRUE(Messages()[0].startsWith("Error "));
}

TEST_F(Table_window, FindPutsTheTextIntoThreeBoxesWithOr) {
    db.add_items({Test_item("Books", "tax", "a"), Test_item("Books", "x", "tax b"), Test_item("Books", "y", "c")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // Starts from And, so the test shows that Find itself switches to Or. One item has "tax" in
    // its category and another in its title, and with And neither would match in all three boxes.
    t->o_and->setChecked(true);
    // The answer is queued before the click, because the input box is answered while the click is
    // being handled.
    answers.answer_input(QString("tax"));
    t->b_find->click();
    EXPECT_EQ(t->t_filter_cat->text(), "tax");
    EXPECT_EQ(t->t_filter_title->text(), "tax");
    EXPECT_EQ(t->t_filter_content->text(), "tax");
    EXPECT_TRUE(t->o_or->isChecked());
    EXPECT_EQ(t->model()->rowCount(), 2);
    // An answer of blanks is treated like no answer and leaves the filters alone, whereas the star
    // further down empties the boxes and shows all three items.
    answers.answer_input(QString("   "));
    t->b_find_Click();
    EXPECT_EQ(t->t_filter_cat->text(), "tax");
    answers.answer_input(QString("*"));
    t->b_find_Click();
    EXPECT_EQ(t->t_filter_title->text(), "");
    EXPECT_EQ(t->model()->rowCount(), 3);
    ASSERT_FALSE(answers.prompts.isEmpty());
    EXPECT_EQ(answers.prompts.last(), "Character string to search for?\r\n(* = show all records)");
}

// Every click and key the help's topic of tables names does what the topic says, in both editions' pages. Each row is
// the page's words, what the user does in a fresh Books table, and what the table or the desktop shows afterwards.
TEST_F(Table_window, EveryClickAndKeyTheHelpNamesDoesWhatThePageSays) {
    const QStringList topics = Help_topic_in_pages("topic3");
    ASSERT_EQ(topics.size(), 2);
    const QString folder = env.folder();
    db.add_items({Test_item("Books", "Novels", "Dune", "LINK=" + folder), Test_item("Books", "Novels", "Anna"),
                  Test_item("Books", "Novels", "Carl")});
    QList<QUrl> opened;
    // The launcher notes the address and reports success, so no program is started and the test
    // can see just what would have been opened.
    Set_desktop_launcher([&opened](const QUrl& url, std::function<void(bool)> done) {
        opened << url;
        done(true);
    });
    // Restores the launcher on every way out, also when an assertion returns early. It is declared
    // after the list of opened addresses, so the launcher that refers to the list is removed
    // before the list is gone.
    const auto restore = qScopeGuard([] { Set_desktop_launcher(nullptr); });
    const auto key = [](Qt::Key k) { return [k](f_gentabx* t) { QTest::keyClick(t->grid, k); }; };
    // Looks the row up by its title, because its position depends on the sort; only Dune has a
    // link that can be run.
    const auto dune_current = [](f_gentabx* t) { t->grid->selectRow(Titles(t).indexOf("Dune")); };
    const struct {
        const char* said;
        std::function<void(f_gentabx*)> act;
        std::function<bool(f_gentabx*)> done;
    } rows[] = {
        {"click a column heading to sort",
         [](f_gentabx* t) {
             QHeaderView* heading = t->grid->horizontalHeader();
             const QPoint at(heading->sectionViewportPosition(col_item_title) + 5, heading->height() / 2);
             // The rows already lie in ascending order, so a single click would leave them as they
             // are. The second one gives the descending order that the check looks for.
             QTest::mouseClick(heading->viewport(), Qt::LeftButton, Qt::NoModifier, at);
             QTest::mouseClick(heading->viewport(), Qt::LeftButton, Qt::NoModifier, at);
         },
         [](f_gentabx* t) {
             return Titles(t) == QStringList({"Dune", "Carl", "Anna"});
         }},
        {"Find asks for a text to search", key(Qt::Key_F3),
         [this](f_gentabx*) {
             // No answer is queued, so the box counts as cancelled, but its prompt is recorded,
             // and that is all this check needs.
             return answers.prompts == QStringList{"Character string to search for?\r\n(* = show all records)"};
         }},
        {"Double-click or press Enter on a row to run its item",
         [&](f_gentabx* t) {
             dune_current(t);
             key(Qt::Key_Return)(t);
         },
         [&](f_gentabx*) { return opened == QList<QUrl>{QUrl::fromLocalFile(folder)}; }},
        {"Double-click or press Enter on a row to run its item",
         [&](f_gentabx* t) {
             dune_current(t);
             const QRect cell = t->grid->visualRect(t->grid->currentIndex());
             // A double click begins with an ordinary click, so one is sent first. The check wants
             // exactly one opened address, which means that the first click must not run the item.
             QTest::mouseClick(t->grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
             QTest::mouseDClick(t->grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
         },
         [&](f_gentabx*) { return opened == QList<QUrl>{QUrl::fromLocalFile(folder)}; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.said);
        for (const QString& topic : topics) EXPECT_TRUE(topic.contains(row.said)) << topic.toStdString();
        f_gentabx* t = Open(7);
        ASSERT_NE(t, nullptr);
        // Also confirms that the reversed sort of an earlier row of the list did not carry over
        // into the newly opened window.
        ASSERT_EQ(Titles(t), QStringList({"Anna", "Carl", "Dune"}));
        // Both records live longer than one round, so they are emptied here; otherwise the second
        // way of running an item would pass on the address opened by the first.
        answers.prompts.clear();
        opened.clear();
        row.act(t);
        QCoreApplication::processEvents();
        EXPECT_TRUE(row.done(t)) << Messages().join("|").toStdString();
        t->close();
        QCoreApplication::processEvents();
    }
}

// The keys of a table's rows are read from the moment its window is made, while it is built: the window takes that
// reading over, for every kind of opening request, and the rows are the ones its filter row selects.
TEST_F(Table_window, TheWindowTakesOverTheReadingStartedWhileItWasBuilt) {
    Test_item dated("Books", "tax", "Dune");
    dated.date_expiry = QDateTime(QDate(2030, 1, 2), QTime(9, 0));
    db.add_items(
        {Test_item("Books", "tax", "a"), Test_item("Books", "x", "tax b"), Test_item("Books", "y", "c"), dated});
    struct Case {
        const char* name;
        Table_request request;
        int rows;
    };
    // Sets each field in turn so that a case fits on one line; find_text and the filters are
    // alternatives in the cases below.
    const auto request = [](int idx, QString find, bool global, QString cat, QString title, bool scheduled) {
        Table_request r;
        r.collection_idx = idx;
        r.find_text = std::move(find);
        r.global_find = global;
        r.filter_cat = std::move(cat);
        r.filter_title = std::move(title);
        r.deadlines_mode = scheduled;
        return r;
    };
    // "tax" is the category of a and Dune and part of the title "tax b", so Find gives 3 and the
    // category filter 2; adding the title Dune leaves 1, which shows that handed-over filters are
    // joined by And. "Books" stands in no title, so its 4 rows are found through the collection.
    const Case cases[] = {
        {"plain", request(7, {}, false, {}, {}, false), 4},
        {"find", request(7, "tax", false, {}, {}, false), 3},
        {"global find", request(kAll_collections, "tax", true, {}, {}, false), 3},
        {"find in all collections", request(kAll_collections, "Books", false, {}, {}, false), 4},
        {"category", request(7, {}, false, "tax", {}, false), 2},
        {"category and title", request(7, {}, false, "tax", "Dune", false), 1},
        {"scheduled", request(7, {}, false, {}, {}, true), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open_table(c.request);
        auto* t = dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, c.request.collection_idx));
        ASSERT_NE(t, nullptr);
        // The rest of the reading has to be in before the count means anything. Readings_started
        // at 0 then shows that the model began no reading of its own and used the one already
        // running.
        ASSERT_TRUE(t->model()->Complete());
        EXPECT_EQ(t->model()->Readings_started(), 0);
        EXPECT_EQ(t->model()->rowCount(), c.rows);
        // Each case needs a newly made window, as an open table in the same slot would hide
        // whether its reading was taken over.
        Unload_all_tables();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

// The table windows read and write through one connection, kept while the database is open; letting the readers go
// (closing, compaction, a password change) drops it, and a window still open keeps using its own until it closes.
TEST_F(Table_window, TheTableWindowsShareOneConnectionUntilTheReadersAreLetGo) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Music", "Jazz", "Blue")});
    f_gentabx* books = Open(7);
    f_gentabx* all = Open(kAll_collections);
    ASSERT_NE(books, nullptr);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(books->Rows_connection(), nullptr);
    EXPECT_EQ(books->Rows_connection(), all->Rows_connection());
    // The shared connection is not the program's main one, so a transaction held open on the main
    // one does not decide what the tables see.
    EXPECT_NE(books->Rows_connection(), GLB_database.get());
    // An edit of one window reaches the file and the other window's rows.
    books->Rows_connection()->Execute("update repos set item_title='Dune 2' where item_title='Dune'");
    all->Refresh_keeping_item();
    ASSERT_TRUE(all->model()->Complete());
    EXPECT_TRUE(Titles(all).contains("Dune 2"));
    // Reads through a freshly opened connection, so the count shows that the change reached the
    // file and is not just visible on the shared connection.
    EXPECT_EQ(db.open()->OpenRecordset("select count(*) from repos where item_title='Dune 2'")->Field(0).toInt(), 1);

    // Books still holds this connection after the release, so the pointer stays valid, and a
    // connection made for the next window cannot turn up at the same address by chance.
    Database* before = books->Rows_connection();
    Release_database_readers();
    // A window opened now has a connection of its own again; those open before keep theirs and still read.
    f_gentabx* other = Open(1);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->Rows_connection(), nullptr);
    EXPECT_NE(other->Rows_connection(), before);
    EXPECT_EQ(books->Rows_connection(), before);
    // Without forgetting the loaded rows, the titles could come from memory; now they must be read
    // again over the old connection.
    books->model()->Forget_rows();
    EXPECT_EQ(Titles(books), QStringList({"Dune 2"}));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

TEST_F(Table_window, TheFirstActivationOfAContactsTableAsksWhatToFind) {
    db.add_items({Test_item("Contacts", "Friends", "Bob")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    QCoreApplication::processEvents();
    // Processing the events may already have activated the window, so the test calls the handler
    // twice more and expects one prompt in total, however the first activation came about.
    t->Form_Activate();
    t->Form_Activate();
    EXPECT_EQ(answers.prompts.size(), 1);
    Table_request handed;
    handed.collection_idx = 2;
    handed.filter_cat = "Friends";
    // Opens the same collection with a filter handed over. The count of prompts stays at 1 from
    // the first part, so this request asked for nothing.
    Open_table(handed);
    t = Table(2);
    ASSERT_NE(t, nullptr);
    QCoreApplication::processEvents();
    t->Form_Activate();
    EXPECT_EQ(answers.prompts.size(), 1);
}

TEST_F(Table_window, ASearchInTheCollectionAsksWhatToFindEvenWithFiltersHandedOver) {
    db.add_items({Test_item("Books", "Novels", "Dune")});
    Table_request handed;
    handed.collection_idx = 7;
    handed.filter_cat = "Novels";
    // The filter alone would suppress the prompt, as for a Contacts table opened with one;
    // request_find takes precedence, and still asks only once over repeated activations.
    handed.request_find = true;
    Open_table(handed);
    f_gentabx* t = Table(7);
    ASSERT_NE(t, nullptr);
    QCoreApplication::processEvents();
    t->Form_Activate();
    t->Form_Activate();
    EXPECT_EQ(answers.prompts.size(), 1);
}

TEST_F(Table_window, DeleteAsksAndKeepsThePlace) {
    std::vector<Test_item> items;
    for (int i = 0; i < 5; ++i) items.push_back(Test_item("Books", "Novels", QString("N%1").arg(i)));
    // Solo has a single item, which is needed for the second question at the end; the five Novels
    // items can lose one without emptying their category.
    items.push_back(Test_item("Books", "Solo", "Only"));
    db.add_items(items);
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->Set_current_row(2);
    const QString title = t->t_item_title->text();
    answers.answer_msg(Mb::no);
    t->b_delete_Click();
    EXPECT_EQ(t->model()->rowCount(), 6);
    answers.answer_msg(Mb::yes);
    // Puts the focus where a real click would leave it, so the check below proves that the handler
    // moves it on to the grid.
    t->b_delete->setFocus();
    t->b_delete_Click();
    EXPECT_EQ(Messages().last(), "Do you really want to delete record \"" + title + "\"?");
    EXPECT_EQ(t->model()->rowCount(), 5);
    EXPECT_EQ(t->current_row(), 2);
    // The keys work on the rows at once: the grid has the focus, not the window.
    EXPECT_EQ(t->window()->focusWidget(), t->grid);
    EXPECT_EQ(t->windowTitle(), "Books (items found: 5)");
    const qint64 solo_nr =
        GLB_database->OpenRecordset("select item_nr from repos where cat='Solo'")->Field(0).toLongLong();
    const int solo = t->model()->Row_of(solo_nr);
    t->Set_current_row(solo);
    // Two questions follow each other here: yes to deleting the record, then no to the one about
    // the last item of its category. The no must stop the deletion, so five rows remain.
    answers.answer_msg(Mb::yes);
    answers.answer_msg(Mb::no);
    t->b_delete_Click();
    EXPECT_TRUE(Messages().last().startsWith("This is the last item of a category."));
    EXPECT_EQ(t->model()->rowCount(), 5);
}

TEST_F(Table_window, RunningARowReportsWhatCannotRun) {
    db.add_items({Test_item("Books", "A", "> Agenda: Nowhere"),
                  Test_item("Books", "B", "Script", "#SCRIPTSTART#\r\nWAIT=x\r\nKEYS=a\r\n")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // The title of row 0 points to an item that does not exist, and row 1 holds a script whose
    // WAIT value cannot be read. Both must end in a message, with the main window left enabled.
    t->Set_current_row(0);
    t->grid_DblClick();
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().last(), "Map \"Agenda: Nowhere\" not found.");
    t->Set_current_row(1);
    t->grid_DblClick();
    EXPECT_EQ(Messages().last(), "Format error: x");
    ASSERT_NE(Mdiform(), nullptr);
    EXPECT_TRUE(Mdiform()->isEnabled());
}

// Offers a single window with id 7 and remembers the id last activated. It starts at 0, so a
// script that activates nothing can be told from one that found the window.
class Fake_windows : public Window_system {
public:
    bool available(QString*) const override { return true; }
    std::vector<Desktop_window> top_level_windows() const override { return {{7, "Editor - notes"}}; }
    bool activate(unsigned long id) override {
        activated = id;
        return true;
    }
    unsigned long activated = 0;
};

TEST_F(Table_window, AKeyScriptWaitsForTheWindowItNames) {
    Fake_windows windows;
    Set_window_system(&windows);
    // The script names "editor" in lower case while the window is called "Editor - notes", so part
    // of a title is enough and case does not matter.
    db.add_items({Test_item("Books", "B", "Script", "#SCRIPTSTART#\r\nWAIT=2/editor\r\n#SCRIPTEND#\r\n")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->grid_DblClick();
    // The fake is a local object, so it is unhooked as soon as the script has run, ahead of the
    // checks.
    Set_window_system(nullptr);
    EXPECT_EQ(windows.activated, 7u);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
    EXPECT_TRUE(Mdiform()->isEnabled());
}

TEST_F(Table_window, KeysOfTheWindow) {
    db.add_items({Test_item("Books", "A", "One"), Test_item("Books", "A", "Two")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // Del in a filter box edits the box; in the grid it deletes the row after the question.
    t->t_filter_title->setFocus();
    QTest::keyClick(t->t_filter_title, Qt::Key_Delete);
    EXPECT_TRUE(Messages().isEmpty());
    // Answering no keeps both items, which the search for "Two" then narrows to one.
    answers.answer_msg(Mb::no);
    QTest::keyClick(t->grid, Qt::Key_Delete);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith("Do you really want to delete record"));
    answers.answer_input(QString("Two"));
    QTest::keyClick(t->grid, Qt::Key_F3);
    EXPECT_EQ(t->model()->rowCount(), 1);
    // Escape closes the window, but its slot is looked up only after the deferred delete has been
    // carried out.
    QTest::keyClick(t->grid, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Table(7), nullptr);
}

class Encrypted_table_window : public Table_window {
protected:
    // Static, because it is called to build the argument for the base class, before this object
    // exists; the password has to be known when the base creates its database.
    static Temp_database::Options Encrypted() {
        Temp_database::Options o;
        o.password = "s3cret";
        return o;
    }
    Encrypted_table_window() : Table_window(Encrypted()) {}
};

// The table opens a connection of its own, which must be given the same password as the main one.
// If it were not, the rows could not be read and a message would appear in place of Dune.
TEST_F(Encrypted_table_window, TheWindowsOwnConnectionUsesTheDatabasesKey) {
    db.add_items({Test_item("Books", "Novels", "Dune")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Titles(t), QStringList({"Dune"}));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

}  // namespace
