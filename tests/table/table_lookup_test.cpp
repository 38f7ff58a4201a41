/*
 * Checks the pick lists behind the look buttons of a table window, first as plain queries and then
 * through the window itself. The query test fills a temporary database and compares the entries
 * returned for each mode and context. The window tests add items, open a table window, click a
 * look button and then read or click List1, the one list that the edit area and the filter row
 * share. What was picked is followed into the text box, the filtered rows, the edit state and the
 * saved record. Items go in before the window is opened, and a filter shows in the row count only
 * after the pending requery has run.
 */
#include "table/table_lookup.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "core/database.h"
#include "platform/twips.h"
#include "table/table_model.h"
#include "table_window_fixture.h"

namespace {

// Keeps the rows in list order, so comparing the result checks the sorting and the leading empty
// entry as well as the values.
QStringList Entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Picks a row with a real mouse click, so the list's own mouse handling runs. An item view
// receives its mouse events on its viewport, and visualItemRect gives viewport coordinates, so the
// click goes there. The row must exist. Row 0 is the empty entry, which puts the first real value
// at row 1.
void Choose(QListWidget* list, int row) {
    list->setCurrentRow(row);
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

TEST(Lookup_list_entries, EachModeListsTheValuesTheItemsHold) {
    Temp_database tdb;
    tdb.add_items({Test_item("Books", "Novels", "A"), Test_item("Books", "novels ", "B"),
                   Test_item("Books", " Poetry", "C"), Test_item("Books", "", "D"), Test_item("Books", {}, "E"),
                   Test_item("Media", "Films", "F"), Test_item("O'Reilly", "Manuals", "G"),
                   Test_item("Private stuff", "Misc", "H")});
    // Makes E's category a real SQL null, while D keeps an empty string, so both kinds of missing
    // value are covered.
    tdb.execute("update repos set cat=null where item_title='E'");
    auto db = tdb.open();
    struct Case {
        const char* mode;
        Lookup_context context;
        QStringList expected;
    };
    // For filter_cat the filter's collection wins over the edit box's, and that one over the
    // table's own: edit "Books" with filter "Media" gives Films, and edit "Media" with no filter
    // in a Books table gives Films too. Poetry comes before Films and Novels because it is stored
    // as " Poetry": the order is that of the stored text with its leading space, not of the
    // trimmed entry.
    const Case cases[] = {
        // Trimmed, each once ignoring case and spelled as the first one read; no missing or empty value.
        {"edit_or_ins_cat", {"Books", "", "Books", false}, {"", "Poetry", "Novels"}},
        {"edit_or_ins_cat", {"O'Reilly", "", "Books", false}, {"", "Manuals"}},
        // Nothing in the edit box: nothing but the empty entry.
        {"edit_or_ins_cat", {"", "", "Books", false}, {""}},
        // Collections are the names the items carry.
        {"edit_or_ins_collection", {}, {"", "Books", "Media", "O'Reilly", "Private stuff"}},
        {"filter_collection", {}, {"", "Books", "Media", "O'Reilly", "Private stuff"}},
        {"filter_cat", {"Books", "Media", "All collections", true}, {"", "Films"}},
        {"filter_cat", {"", "", "All collections", true}, {"", "Poetry", "Films", "Manuals", "Misc", "Novels"}},
        {"filter_cat", {"Media", "", "Books", false}, {"", "Films"}},
        // A table with no row shown still offers its own collection's categories.
        {"filter_cat", {"", "", "Books", false}, {"", "Poetry", "Novels"}},
        {"no_such_mode", {"Books", "", "Books", false}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lookup_list_entries(*db, c.mode, c.context), c.expected)
            << c.mode << " edit " << c.context.edit_collection.toStdString() << " filter "
            << c.context.filter_collection.toStdString();
    }
}

class Table_lookup_window : public Table_window_fixture {};

TEST_F(Table_lookup_window, TheCategoryButtonOpensTheListBesideItsBoxAndASecondClickClosesIt) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Poetry", "Odes"),
                  Test_item("Media", "Films", "Alien")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->look_cat->isEnabled());
    t->look_cat->click();
    ASSERT_FALSE(t->List1->isHidden());
    EXPECT_EQ(Entries(t->List1), QStringList({"", "Novels", "Poetry"}));
    EXPECT_EQ(t->lookup_mode, "edit_or_ins_cat");
    EXPECT_EQ(t->List1->currentRow(), 0);
    // A child widget's position is relative to its parent, so the frame's offset is added to the
    // box's to compare it with the list, which is placed in the window.
    EXPECT_EQ(t->List1->y(), t->fra_edit->y() + t->t_cat->y());
    EXPECT_EQ(t->List1->x(), t->fra_edit->x() + t->look_cat->x() + t->look_cat->width());
    t->look_cat->click();
    EXPECT_TRUE(t->List1->isHidden());
    EXPECT_EQ(t->List1->count(), 0);
    // The filter row's buttons place the list by the filter frame.
    t->look_filter_collection->click();
    EXPECT_EQ(Entries(t->List1), QStringList({"", "Books", "Media"}));
    EXPECT_EQ(t->List1->y(), t->fra_filters->y() + t->t_filter_collection->y());
    EXPECT_EQ(t->List1->x(), t->fra_filters->x() + t->look_filter_collection->x() + t->look_filter_collection->width());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

TEST_F(Table_lookup_window, AChosenCategoryFiltersTheTableAndTheEmptyEntryRemovesTheFilter) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Poetry", "Odes"),
                  Test_item("Books", "Poetry", "Sonnets")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model()->rowCount(), 3);
    t->look_filter_cat->click();
    ASSERT_EQ(Entries(t->List1), QStringList({"", "Novels", "Poetry"}));
    Choose(t->List1, 2);
    EXPECT_EQ(t->t_filter_cat->text(), "Poetry");
    EXPECT_TRUE(t->List1->isHidden());
    // Choosing an entry changes the filter text at once, but the rows follow with a deferred
    // requery. Running it here makes the count below independent of timing.
    t->Run_pending_requery();
    EXPECT_EQ(t->model()->rowCount(), 2);
    EXPECT_EQ(t->focusWidget(), t->grid);
    t->look_filter_cat->click();
    Choose(t->List1, 0);
    EXPECT_EQ(t->t_filter_cat->text(), "");
    t->Run_pending_requery();
    EXPECT_EQ(t->model()->rowCount(), 3);
}

TEST_F(Table_lookup_window, ACategoryPickedForTheEditAreaStartsAnEditAndLocksTheGrid) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Poetry", "Odes")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->Set_current_row(0);
    ASSERT_EQ(t->t_cat->text(), "Novels");
    ASSERT_FALSE(t->In_edit_mode());
    // Picking the category it has already changes nothing.
    t->look_cat->click();
    // Row 1 is Novels, the value already in the box, as row 0 is the empty entry.
    Choose(t->List1, 1);
    EXPECT_FALSE(t->In_edit_mode());
    EXPECT_TRUE(t->grid->isEnabled());
    t->look_cat->click();
    Choose(t->List1, 2);
    EXPECT_EQ(t->t_cat->text(), "Poetry");
    EXPECT_TRUE(t->In_edit_mode());
    EXPECT_TRUE(t->b_save->isEnabled());
    EXPECT_FALSE(t->grid->isEnabled());
    EXPECT_EQ(t->focusWidget(), t->t_item_title);
    // Saved as typed: the item is in its new category.
    t->b_save->click();
    // Read back from the database rather than from the window, so the check covers the stored
    // record and not just the text on screen.
    EXPECT_EQ(GLB_database->OpenRecordset("select cat from repos where item_title='Dune'")->Field(0).toString(),
              "Poetry");
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

TEST_F(Table_lookup_window, ALongListEnds800TwipsAboveTheWindowsBottom) {
    std::vector<Test_item> items;
    // Two-digit padding gives 40 distinct names, Cat 00 to Cat 39; with the empty entry the list
    // has 41 rows.
    for (int i = 0; i < 40; ++i) items.push_back(Test_item("Books", QString("Cat %1").arg(i, 2, 10, QChar('0')), "T"));
    db.add_items(items);
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->look_cat->click();
    ASSERT_EQ(t->List1->count(), 41);
    // QRect::bottom() is top + height - 1, hence the + 1 to get the edge just below the list.
    EXPECT_EQ(t->List1->geometry().bottom() + 1, t->height() - Twips_to_px(800));
    // A list this long moves up from its usual place level with the box instead of running past
    // the limit.
    EXPECT_LT(t->List1->y(), t->fra_edit->y() + t->t_cat->y());
}

TEST_F(Table_lookup_window, EscAndTheRightButtonCloseOnlyTheListAndOtherKeysDoNothing) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Poetry", "Odes")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->look_cat->click();
    // Del in the list is not the window's Delete.
    QTest::keyClick(t->List1, Qt::Key_Delete);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
    EXPECT_FALSE(t->List1->isHidden());
    QTest::keyClick(t->List1, Qt::Key_Escape);
    EXPECT_TRUE(t->List1->isHidden());
    // A window closed with deleteLater goes only when its deferred delete event is delivered.
    // Forcing that now means the slot check below would notice if Esc had closed the window along
    // with the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, 7)), t);
    t->look_cat->click();
    // Only a press is sent, so the list has to close without waiting for the release.
    QTest::mousePress(t->List1->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(t->List1->isHidden());
    EXPECT_EQ(t->t_cat->text(), "Novels");
    // Enter takes the entry the arrows moved to.
    t->look_cat->click();
    // The list opens on row 0, so two steps down reach row 2, Poetry.
    QTest::keyClick(t->List1, Qt::Key_Down);
    QTest::keyClick(t->List1, Qt::Key_Down);
    QTest::keyClick(t->List1, Qt::Key_Return);
    EXPECT_EQ(t->t_cat->text(), "Poetry");
    EXPECT_TRUE(t->List1->isHidden());
}

}  // namespace
