/*
 * Checks moving a row in front of another, first by calling Move_item_before on a temporary
 * database, then by Shift-dragging in a shown table window. Rows are ordered by seq as text, so
 * the tests look at the digits and their width as well as at the order. Moves that fail or are
 * refused are judged by comparing a Snapshot from before with one from after. The window tests
 * send mouse events straight to the grid's viewport and check the model, the messages and
 * GLB_database; an answer to a question is queued before the drag that raises it.
 */
#include "table/table_row_drag.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>

#include "core/database.h"
#include "core/items.h"
#include "platform/app_error.h"
#include "support/faulty_vfs.h"
#include "table/table_model.h"
#include "table_window_fixture.h"

namespace {

// Title=seq of a category's rows in the order every reader sorts them (seq as text, then title).
QStringList Order(Database& db, const QString& cat) {
    QStringList out;
    // The category is bound as a parameter, so names like O'Neil's need no quoting. The collection
    // is not part of the condition: a category name used in two collections would come out mixed.
    Recordset_ptr rs =
        db.OpenRecordset("select item_title, seq from repos where cat=? order by seq, item_title", {cat});
    for (; !rs->Eof(); rs->MoveNext()) out << rs->Field(0).toString() + "=" + rs->Field(1).toString();
    return out;
}

// Every row as it stands, to show that a failed move changed nothing.
QStringList Snapshot(Database& db) {
    QStringList out;
    // Sorted by item number and not by seq, so a row keeps its place in the list and a difference
    // shows as changed values.
    Recordset_ptr rs = db.OpenRecordset("select item_nr, collection, cat, seq from repos order by item_nr");
    for (; !rs->Eof(); rs->MoveNext()) {
        // Null is written out, because as text it would look the same as an empty seq.
        out << QStringList{rs->Field(0).toString(), rs->Field(1).toString(), rs->Field(2).toString(),
                           rs->Field(3).isNull() ? "<null>" : rs->Field(3).toString()}
                   .join('|');
    }
    return out;
}

// Entries are written "Title=seq" and split at the first equals sign: "Dune=005" gives the title
// Dune and the seq 005. The item numbers come back in the order of the list, so tests can use an
// entry's index to name its row.
std::vector<qint64> Add_category(Temp_database& tdb, const QString& collection, const QString& cat,
                                 const QStringList& titles_and_seqs) {
    std::vector<Test_item> items;
    for (const QString& ts : titles_and_seqs) {
        Test_item t(collection, cat, ts.section('=', 0, 0));
        t.seq = ts.section('=', 1);
        items.push_back(t);
    }
    return tdb.add_items(items);
}

TEST(Row_move, TheDroppedItemLandsBeforeItsTarget) {
    struct Case {
        const char* what;
        int dragged;
        int target;
        QStringList expected;
    };
    const QStringList start = {"A=001", "B=002", "C=003", "D=004"};
    // The dragged item takes the target's number and the rows from the target on go up by one; the
    // place it left is not closed. C onto A: C gets 001, A and B become 002 and 003, D goes from
    // 004 to 005, and 004 stays free. Dropping B on itself follows the same rule and leaves 003
    // free.
    const Case cases[] = {
        {"D onto B", 3, 1, {"A=001", "D=002", "B=003", "C=004"}},
        {"C onto the first row", 2, 0, {"C=001", "A=002", "B=003", "D=005"}},
        {"A onto D", 0, 3, {"B=002", "C=003", "A=004", "D=005"}},
        {"B onto itself", 1, 1, {"A=001", "B=002", "C=004", "D=005"}},
    };
    for (const Case& c : cases) {
        // A new database for each case, since every case starts from the same four rows.
        Temp_database tdb;
        const std::vector<qint64> nr = Add_category(tdb, "Books", "O'Neil's", start);
        auto db = tdb.open();
        EXPECT_EQ(Move_item_before(*db, nr[c.dragged], nr[c.target], "Books", "O'Neil's"), Row_move_result::moved)
            << c.what;
        EXPECT_EQ(Order(*db, "O'Neil's"), c.expected) << c.what;
    }
}

TEST(Row_move, AnItemFromAnotherCategoryTakesTheTargetsCategoryAndCollection) {
    Temp_database tdb;
    const std::vector<qint64> nr = Add_category(tdb, "Books", "Novels", {"A=001", "B=002"});
    // Alien starts outside the target category, so it has no place to leave there: it takes B's
    // 002 and B moves to 003.
    const qint64 moved = tdb.add_item(Test_item("Media", "Films", "Alien"));
    auto db = tdb.open();
    EXPECT_EQ(Move_item_before(*db, moved, nr[1], "Books", "Novels"), Row_move_result::moved);
    EXPECT_EQ(Order(*db, "Novels"), QStringList({"A=001", "Alien=002", "B=003"}));
    EXPECT_EQ(db->OpenRecordset("select collection from repos where item_nr=?", {moved})->Field(0).toString(), "Books");
}

TEST(Row_move, ACategoryPast999RowsKeepsItsOrderWithOneWidth) {
    Temp_database tdb;
    // Written as positions have been written so far: "1000" beside "999", which sorts before "101" as text.
    const qint64 outsider = tdb.add_item(Test_item("Books", "Small", "New"));
    auto db = tdb.open();
    std::vector<qint64> nr;
    // One transaction around the thousand inserts saves a commit for each of them.
    db->BeginTrans();
    for (int i = 1; i <= 1000; ++i) {
        // Titles are padded to four digits, so their text order is the order of insertion and the
        // expected list can be built by counting.
        db->Execute("insert into repos (collection, cat, item_title, seq) values ('Books', 'Big', ?, ?)",
                    {QString("T%1").arg(i, 4, 10, QChar('0')), Seq_text(i)});
        nr.push_back(db->LastInsertId());
    }
    db->CommitTrans();
    // Index 499 is T0500 and index 1 is T0002, so the list now starts T0001, T0500, T0002.
    ASSERT_EQ(Move_item_before(*db, nr[499], nr[1], "Books", "Big"), Row_move_result::moved);
    // Index 999 is T1000. The newcomer goes in front of it and makes 1001 rows.
    ASSERT_EQ(Move_item_before(*db, outsider, nr[999], "Books", "Big"), Row_move_result::moved);
    QStringList expected = {"T0001", "T0500", "T0002"};
    // T0500 is skipped here because it already stands second.
    for (int i = 3; i <= 999; ++i)
        if (i != 500) expected << QString("T%1").arg(i, 4, 10, QChar('0'));
    expected << "New"
             << "T1000";
    QStringList titles, seqs;
    for (const QString& ts : Order(*db, "Big")) {
        titles << ts.section('=', 0, 0);
        seqs << ts.section('=', 1);
    }
    EXPECT_EQ(titles, expected);
    // One width for the whole category, no number twice.
    for (const QString& s : seqs) EXPECT_EQ(s.size(), 4) << s.toStdString();
    // A set drops repeats, so equal sizes mean that no position was given twice.
    EXPECT_EQ(QSet<QString>(seqs.begin(), seqs.end()).size(), seqs.size());
    EXPECT_EQ(seqs.first(), "0001");
    // A category that shrank below 1000 goes back to three digits at its next renumbering.
    db->Execute("delete from repos where cat='Big' and item_title > 'T0010'");
    // Eleven rows are left: T0001 to T0010, and New, which sorts before T and so escapes the
    // delete. Index 2 is T0003, which takes the first place.
    ASSERT_EQ(Move_item_before(*db, nr[2], nr[0], "Books", "Big"), Row_move_result::moved);
    const QStringList small = Order(*db, "Big");
    EXPECT_EQ(small.first(), "T0003=001");
    for (const QString& ts : small) EXPECT_EQ(ts.section('=', 1).size(), 3) << ts.toStdString();
}

TEST(Row_move, AFailedMoveLeavesEveryRowAsItWas) {
    Temp_database tdb;
    // The target category needs renumbering (gaps), so rows are written before the move itself fails.
    const std::vector<qint64> target = Add_category(tdb, "Books", "New", {"Dune=005", "Emma=009", "Faust=020"});
    // Same title as a row of the target category, but in another one, so the two may stand side by
    // side until the move.
    const qint64 dragged = tdb.add_item(Test_item("Books", "Old", "Dune"));
    auto db = tdb.open();
    const QStringList before = Snapshot(*db);
    // Another "Dune" already stands in the target category: the item's identity would repeat.
    try {
        Move_item_before(*db, dragged, target[2], "Books", "New");
        // Reached when nothing was thrown; without it a move that succeeded would pass unnoticed.
        ADD_FAILURE() << "the move went through";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::duplicate_key);
    }
    EXPECT_EQ(Snapshot(*db), before);
    // The move's transaction must be closed as well as undone, or later writes on this connection
    // would stay uncommitted inside it.
    EXPECT_EQ(db->TransactionDepth(), 0);
    // Deleted meanwhile: nothing written at all.
    db->Execute("delete from repos where item_nr=?", {dragged});
    // A second snapshot, because the delete itself changed the rows.
    const QStringList without = Snapshot(*db);
    // A vanished item is an ordinary result and not an exception, unlike the duplicate above.
    EXPECT_EQ(Move_item_before(*db, dragged, target[2], "Books", "New"), Row_move_result::item_gone);
    EXPECT_EQ(Snapshot(*db), without);
}

TEST(Row_move, ADiskThatFailsAtTheCommitLeavesNothingHalfRenumbered) {
    Temp_database tdb;
    QStringList rows;
    // Numbered in threes (003, 006, ... 180), so the gaps call for a renumbering and the failing
    // commit has many changed rows to lose.
    for (int i = 1; i <= 60; ++i) rows << QString("T%1=%2").arg(i, 3, 10, QChar('0')).arg(i * 3, 3, 10, QChar('0'));
    const std::vector<qint64> nr = Add_category(tdb, "Books", "Many", rows);
    QStringList before;
    {
        auto db = tdb.open();
        before = Snapshot(*db);
    }
    {
        // Made before the connection, since SQLite chooses its file layer when a database is
        // opened.
        Faulty_vfs vfs;
        auto db = tdb.open();
        const QString file = tdb.path();
        // The first write into the database file fails: the commit; the rollback after it may write again.
        bool failed = false;
        // Writes to other files, such as the journal, go through. The flag lets a single write
        // fail, so the rollback can restore the file.
        vfs.fail_writes([file, &failed](const QString& f, qint64, int) {
            if (f != file || failed) return SQLITE_OK;
            failed = true;
            return SQLITE_FULL;
        });
        EXPECT_THROW(Move_item_before(*db, nr[59], nr[0], "Books", "Many"), App_error);
        // Makes sure the error came with a write that was really refused, and not from some other
        // cause before it.
        EXPECT_GT(vfs.failed_writes(), 0);
        // The hook refers to the local flag, so it is taken off as soon as it has done its work.
        vfs.fail_writes(nullptr);
        EXPECT_EQ(Snapshot(*db), before);
    }
    // A new connection reads the file itself, where the check before it could have been answered
    // from the first connection's cache.
    auto db = tdb.open();
    EXPECT_EQ(Snapshot(*db), before);
}

TEST(Row_move, TheQuestionNamesWhatChanges) {
    struct Case {
        const char *old_collection, *old_cat, *new_collection, *new_cat, *question;
    };
    // An empty question means that nothing needs confirming. Names are compared without regard to
    // case: Novels to novels asks nothing, and Books to books leaves the collection out of the
    // question about Poetry.
    const Case cases[] = {
        {"Books", "Novels", "Books", "novels", ""},
        {"Books", "Novels", "Media", "Novels", "Collection will be changed from \"Books\" to \"Media\". Proceed?"},
        {"Books", "Novels", "books", "Poetry", "Category will be changed from \"Novels\" to \"Poetry\". Proceed?"},
        {"Books", "Novels", "Media", "Films",
         "Collection will be changed from \"Books\" to \"Media\" and category from \"Novels\" to \"Films\". "
         "Proceed?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Row_move_question(c.old_collection, c.old_cat, c.new_collection, c.new_cat), c.question);
}

class Table_row_drag_window : public Table_window_fixture {
protected:
    // The window must be visible and its events run before row positions mean anything: visualRect
    // depends on the grid's layout. A null from Open is passed on for the caller to assert.
    f_gentabx* Shown(int n) {
        f_gentabx* t = Open(n);
        if (MDIForm1* main = Mdiform()) main->show();
        if (t) {
            t->show();
            QCoreApplication::processEvents();
        }
        return t;
    }
    // In viewport coordinates, as the mouse events below expect.
    static QPoint Row_point(f_gentabx* t, int row) {
        return t->grid->visualRect(t->model()->index(row, col_item_title)).center();
    }
    static void Mouse(f_gentabx* t, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* v = t->grid->viewport();
        // Qt's convention for moves: no button caused the event, while the buttons held down are
        // listed apart. A release likewise lists the buttons still down, so Drag passes none
        // there.
        QMouseEvent e(type, QPointF(pos), v->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, mods);
        // Delivered at once, so the grid has handled the event when this returns.
        QCoreApplication::sendEvent(v, &e);
    }
    // Shift and the left button on a row, a move to the point, the release there.
    static void Drag(f_gentabx* t, int from_row, QPoint to) {
        Mouse(t, QEvent::MouseButtonPress, Row_point(t, from_row), Qt::LeftButton, Qt::ShiftModifier);
        // Stops one pixel short of the point, so that the next move is a real change of position.
        Mouse(t, QEvent::MouseMove, to + QPoint(0, 1), Qt::LeftButton, Qt::ShiftModifier);
        Mouse(t, QEvent::MouseMove, to, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(t, QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::ShiftModifier);
    }
    static QStringList Titles(f_gentabx* t) {
        QStringList out;
        for (int r = 0; r < t->model()->rowCount(); ++r) out << t->model()->Field(r, col_item_title).toString();
        return out;
    }
};

TEST_F(Table_row_drag_window, AShiftDragMovesTheRowBeforeTheTargetAndSelectsIt) {
    const std::vector<qint64> nr = Add_category(db, "Books", "Novels", {"A=001", "B=002", "C=003", "D=004"});
    f_gentabx* t = Shown(7);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(Titles(t), QStringList({"A", "B", "C", "D"}));
    Drag(t, 3, Row_point(t, 1));
    EXPECT_EQ(Titles(t), QStringList({"A", "D", "B", "C"}));
    // The requery after the drop selects the moved item by its number, not the row where the drag
    // began.
    EXPECT_EQ(t->current_item_nr, nr[3]);
    EXPECT_EQ(Order(*GLB_database, "Novels"), QStringList({"A=001", "D=002", "B=003", "C=004"}));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
    // A Shift click that does not move, a drop below the last row: nothing is written.
    const QStringList before = Snapshot(*GLB_database);
    Mouse(t, QEvent::MouseButtonPress, Row_point(t, 2), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(t, QEvent::MouseButtonRelease, Row_point(t, 2), Qt::NoButton, Qt::ShiftModifier);
    // Two pixels above the viewport's lower edge, well below four rows, where there is no target
    // row.
    Drag(t, 0, QPoint(5, t->grid->viewport()->height() - 2));
    EXPECT_EQ(Snapshot(*GLB_database), before);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

TEST_F(Table_row_drag_window, AMoveIntoAnotherCategoryAsksFirst) {
    Add_category(db, "Books", "Novels", {"A=001", "B=002"});
    const std::vector<qint64> poetry = Add_category(db, "Books", "Poetry", {"Odes=001"});
    f_gentabx* t = Shown(7);
    ASSERT_NE(t, nullptr);
    // Categories follow one another and seq orders the rows inside each, so Odes is row 2 and B is
    // row 1.
    ASSERT_EQ(Titles(t), QStringList({"A", "B", "Odes"}));
    const QStringList before = Snapshot(*GLB_database);
    answers.answer_msg(Mb::no);
    Drag(t, 2, Row_point(t, 1));
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages()[0], "Category will be changed from \"Poetry\" to \"Novels\". Proceed?");
    EXPECT_EQ(Snapshot(*GLB_database), before);
    answers.answer_msg(Mb::yes);
    // The refused drag left the rows in place, so the same two indexes name the same items again.
    Drag(t, 2, Row_point(t, 1));
    EXPECT_EQ(Titles(t), QStringList({"A", "Odes", "B"}));
    EXPECT_EQ(Order(*GLB_database, "Novels"), QStringList({"A=001", "Odes=002", "B=003"}));
    EXPECT_EQ(t->current_item_nr, poetry[0]);
    // The edit area shows the new category too, not just the grid.
    EXPECT_EQ(t->t_cat->text(), "Novels");
}

TEST_F(Table_row_drag_window, JournalRowsAndRowsThatWouldRepeatAnItemStay) {
    Add_category(db, "Journal", "Days", {"Monday=001", "Tuesday=002"});
    Add_category(db, "Books", "Novels", {"Dune=001", "Emma=002"});
    Add_category(db, "Books", "Old", {"Dune=001"});
    const QStringList before = Snapshot(*GLB_database);
    f_gentabx* journal = Shown(6);
    ASSERT_NE(journal, nullptr);
    ASSERT_EQ(journal->model()->rowCount(), 2);
    // Journal rows do not move at all, not even inside their own category, and no message explains
    // it.
    Drag(journal, 1, Row_point(journal, 0));
    EXPECT_EQ(Snapshot(*GLB_database), before);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();

    f_gentabx* books = Shown(7);
    ASSERT_NE(books, nullptr);
    ASSERT_EQ(Titles(books), QStringList({"Dune", "Emma", "Dune"}));
    // The question is answered with yes, so the refusal that follows comes from the move itself.
    // That makes two messages: first the question, then the duplicate.
    answers.answer_msg(Mb::yes);
    // Row 2 is the Dune from Old; its target is Emma in Novels, where another Dune already stands.
    Drag(books, 2, Row_point(books, 1));
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_EQ(Messages()[1],
              "There is already an item \"Dune\" in category \"Novels\" of \"Books\". The row was not moved.");
    EXPECT_EQ(Snapshot(*GLB_database), before);
}

// A window closed in the middle of everything (a drag under way, the lookup list open, the grid focused) goes
// without its controls' last events and signals reaching it or its helpers half destroyed (a sanitizer build
// reports any), and the drag drops nothing.
TEST_F(Table_row_drag_window, AWindowClosedMidDragWithItsListOpenGoesQuietly) {
    Add_category(db, "Books", "Novels", {"A=001", "B=002", "C=003"});
    const QStringList before = Snapshot(*GLB_database);
    f_gentabx* t = Shown(7);
    ASSERT_NE(t, nullptr);
    t->activateWindow();
    t->grid->setFocus();
    t->Build_lookup_list("filter_collection");
    ASSERT_FALSE(t->List1->isHidden());
    Mouse(t, QEvent::MouseButtonPress, Row_point(t, 2), Qt::LeftButton, Qt::ShiftModifier);
    // No release follows: the drag is still under way when the window closes.
    Mouse(t, QEvent::MouseMove, Row_point(t, 0), Qt::LeftButton, Qt::ShiftModifier);
    // Turns null when the window is destroyed, which a plain pointer could not show.
    QPointer<f_gentabx> alive(t);
    Unload_all_tables();
    // Deferred deletions normally wait for the event loop; this carries them out now, so the
    // checks below see the window gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(Snapshot(*GLB_database), before);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

}  // namespace
