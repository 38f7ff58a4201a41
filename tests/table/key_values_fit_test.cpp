// The key values of a table window must be readable at the font in use: each value shows whole in its column or
// box, measured the way Qt itself measures what a cell, a header and a line edit need.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolButton>

#include "core/params.h"
#include "core/utils.h"
#include "shell/view_openers.h"
#include "shell/window_manager.h"
#include "table/table_model.h"
#include "table_window_fixture.h"

namespace {

// What a cell needs to show its text without "…": the delegate's own size hint, and the pixel of the grid line.
int Cell_needs(const QTableView* grid, const QModelIndex& index, int wrap_width = 0) {
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.font = grid->font();
    option.fontMetrics = grid->fontMetrics();
    option.widget = grid;
    option.rect = QRect(0, 0, wrap_width, grid->verticalHeader()->defaultSectionSize());
    return grid->itemDelegateForIndex(index)->sizeHint(option, index).width() + (grid->showGrid() ? 1 : 0);
}

// The height the delegate asks for when the text has this width to break in. The option is filled
// by hand and not by the view, so the view's own word wrap setting is not in it: the height grows
// at a narrow width only if the delegate itself asks for wrapping.
int Cell_height_needed(const QTableView* grid, const QModelIndex& index, int width) {
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    option.font = grid->font();
    option.fontMetrics = grid->fontMetrics();
    option.widget = grid;
    option.rect = QRect(0, 0, width, 20);
    return grid->itemDelegateForIndex(index)->sizeHint(option, index).height();
}

// A line edit scrolls its text unless the text, the caret's pixel and two pixels each side fit inside its frame.
int Box_needs(const QLineEdit* box) {
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    // With a text of 40 pixels and a frame of 2 this gives 40 + 1 + 4 + 4 = 49.
    return box->fontMetrics().horizontalAdvance(box->text()) + 1 + 2 * 2 + 2 * frame;
}

// Gives the first row whose display text equals shown, or -1. The comparison is exact, so a value
// the grid formats differently counts as not found.
int Row_of(f_gentabx* t, int column, const QString& shown) {
    for (int r = 0; r < t->model()->rowCount(); ++r)
        if (t->model()->data(t->model()->index(r, column), Qt::DisplayRole).toString() == shown) return r;
    return -1;
}

class Key_values_fit : public Table_window_fixture {
protected:
    // The window is fetched from its slot after Show_deadlines() has run. The cast gives null when
    // the slot holds nothing or another type of window, so the caller has to check the result.
    f_gentabx* Scheduled() {
        Show_deadlines();
        return dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, kAll_collections));
    }
};

TEST_F(Key_values_fit, EveryKeyValueShowsWholeInItsColumnAtTheFontInUse) {
    std::vector<Test_item> items;
    // The Ids run from 0 to 119, so the cases below find both "10" and "119".
    for (int i = 0; i < 120; ++i) {
        Test_item b("Books", "Novels", QString("Book %1").arg(i));
        b.item_id = QString::number(i);
        items.push_back(b);
    }
    Test_item suffixed("Books", "Novels", "Suffixed");
    suffixed.item_id = "12a";
    items.push_back(suffixed);
    Test_item day("Journal", "Days", "A day");
    day.date_ref = QDateTime(QDate(2024, 12, 28), QTime(0, 0));
    items.push_back(day);
    Test_item meeting("Agenda", "Work", "Meeting");
    meeting.date_expiry = QDateTime(QDate(2024, 11, 30), QTime(23, 45, 10));
    meeting.date_remind = QDateTime(QDate(2024, 11, 29), QTime(8, 0));
    meeting.date_ref = QDateTime(QDate(2024, 10, 1), QTime(0, 0));
    items.push_back(meeting);
    db.add_items(items);

    struct Case {
        const char* what;
        int collection;  // 0: the scheduled view
        int column;
        QString shown;
    };
    const Case cases[] = {
        {"an Id of two digits", 7, col_item_id, "10"},
        {"an Id of three digits", 7, col_item_id, "119"},
        {"an Id with a letter", 7, col_item_id, "12a"},
        {"the Journal's date", 6, col_date_ref, Format_date_ymd(QDate(2024, 12, 28))},
        {"the scheduled view's expiry", 0, col_date_expiry,
         Format_date_time(QDateTime(QDate(2024, 11, 30), QTime(23, 45, 10)))},
        {"the scheduled view's reminder", 0, col_date_remind,
         Format_date_time(QDateTime(QDate(2024, 11, 29), QTime(8, 0)))},
        {"the reference date of all collections", kAll_collections, col_date_ref, Format_date_ymd(QDate(2024, 10, 1))},
        {"the expiry of all collections", kAll_collections, col_date_expiry,
         Format_date_time(QDateTime(QDate(2024, 11, 30), QTime(23, 45, 10)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f_gentabx* t = c.collection == 0 ? Scheduled() : Open(c.collection);
        ASSERT_NE(t, nullptr);
        // Has to come before Row_of, which searches no further than the rowCount() of that moment.
        t->model()->Complete();
        const int row = Row_of(t, c.column, c.shown);
        ASSERT_GE(row, 0) << "the grid writes the value otherwise";
        // Qt reports the width 0 for a hidden column, which would fail the checks below for a
        // reason that has nothing to do with the font.
        ASSERT_FALSE(t->grid->isColumnHidden(c.column));
        EXPECT_GE(t->grid->columnWidth(c.column), Cell_needs(t->grid, t->model()->index(row, c.column)));
        // The caption can need more room than the value, so the width has to satisfy both.
        EXPECT_GE(t->grid->columnWidth(c.column), t->grid->horizontalHeader()->sectionSizeHint(c.column))
            << "caption " << t->model()->headerData(c.column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
        Unload_all_tables();
        // An object released with deleteLater() goes only when its DeferredDelete event is
        // handled, and this loop does not return to an event loop between cases. Sending the
        // events by hand clears such objects before the next window opens; t must not be used
        // after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Key_values_fit, RowNumbersTheIdBoxAndTheMarkCaptionShowWhole) {
    std::vector<Test_item> items;
    for (int i = 0; i < 130; ++i)
        items.push_back(Test_item("Books", "Novels", QString("Book %1").arg(i, 3, 10, QChar('0'))));
    // The titles are padded to three digits so that their text order is their numeric order: "Book
    // 129" comes last, while an unpadded "Book 99" would come after it. The last row is therefore
    // expected to show this Id.
    items.back().item_id = "12a";
    db.add_items(items);
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->model()->Complete();
    t->Update_count_and_caption();
    QHeaderView* rows = t->grid->verticalHeader();
    EXPECT_GE(rows->width(), rows->sizeHint().width()) << "row numbers up to 130";
    EXPECT_GE(t->grid->columnWidth(col_mark), t->grid->horizontalHeader()->sectionSizeHint(col_mark));

    t->Set_current_row(t->model()->rowCount() - 1);
    // A shorter text in the box would let the width check pass without proving anything, so the
    // text is confirmed first.
    ASSERT_EQ(t->t_item_id->text(), "12a");
    EXPECT_GE(t->t_item_id->width(), Box_needs(t->t_item_id));
}

TEST_F(Key_values_fit, TheCollectionFiltersButtonStandsClearOfTheCategoryFilter) {
    db.add_items({Test_item("Books", "Novels", "Dune")});
    // The pass without a stored width has to come first: nothing in the loop takes a stored width
    // back, so a later pass would no longer see the default.
    for (const QString& width : {QString(), QString("300"), QString("1000")}) {
        SCOPED_TRACE(width.toStdString());
        if (!width.isEmpty()) Set_gen_param(Column_width_key(kAll_collections, col_collection), width);
        f_gentabx* t = Open(kAll_collections);
        ASSERT_NE(t, nullptr);
        // isVisibleTo(t) tells whether the widget would show if t did, so the check does not
        // depend on the window being on screen.
        ASSERT_TRUE(t->look_filter_collection->isVisibleTo(t));
        ASSERT_TRUE(t->t_filter_cat->isVisibleTo(t));
        // QRect::right() is left + width - 1, so widgets that touch still pass: a button at 100
        // that is 20 wide ends at 119, and the filter may start at 120.
        EXPECT_LT(t->look_filter_collection->geometry().right(), t->t_filter_cat->geometry().left());
        EXPECT_LT(t->t_filter_collection->geometry().right(), t->look_filter_collection->geometry().left());
        Unload_all_tables();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A width the user gave a column stays, even one narrower than its values; only the defaults follow the font.
TEST_F(Key_values_fit, AStoredWidthIsKept) {
    Test_item b("Books", "Novels", "Dune");
    b.item_id = "1234";
    db.add_items({b});
    Set_gen_param(Column_width_key(7, col_item_id), "240");
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // The stored 240 comes out as 16 pixels, 15 stored units to the pixel.
    EXPECT_EQ(t->grid->columnWidth(col_item_id), 16);
}

TEST_F(Key_values_fit, TheContentColumnWrapsAtWordEnds) {
    const QString words = "one two three four five six seven eight nine ten";
    db.add_items({Test_item("Books", "Novels", words, words)});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // Wide enough for two of the ten words, so the text cannot fit on one line. Title and content
    // hold the same words, which leaves the column as the only difference between the two heights.
    const int narrow = t->fontMetrics().horizontalAdvance("three four");
    EXPECT_GT(Cell_height_needed(t->grid, t->model()->index(0, col_item_content), narrow),
              Cell_height_needed(t->grid, t->model()->index(0, col_item_title), narrow))
        << "the content breaks into lines where the title stays one line";
}

}  // namespace
