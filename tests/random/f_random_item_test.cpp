/*
 * Tests the window that shows randomly drawn records or pictures and moves on by timer, key, mouse
 * or menu. For each test the fixture builds a temporary environment, a database and a main window.
 * A test then adds rows, opens a window through Open or Open_sql, drives it by direct calls,
 * events or menu entries, and reads back its history, labels, geometry and stored settings.
 * Message boxes and input questions end up in a scripted answerer, so nothing waits for a user.
 * Much of the state lives in globals, which is why SetUp and TearDown both reset it. Rows have to
 * be in place before a window is opened, because an empty set yields no window.
 */
#include "random/f_random_item.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <set>

#include "core/collections.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/params.h"
#include "platform/random_source.h"
#include "random/random_item_drag.h"
#include "random/random_item_layout.h"
#include "random/random_registration.h"
#include "shell/map_chooser.h"
#include "shell/mdiform.h"
#include "shell/shell_wiring.h"
#include "shell/start.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "shell/view_registry.h"
#include "shell/viewer_services.h"
#include "shell/window_manager.h"
#include "support/help_f1.h"
#include "support/during_long_work.h"
#include "support/noted_views.h"
#include "support/recording_player.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// An entry holds either an item number or a picture path. For a path this gives -1 instead of
// throwing as std::get would, so a wrong kind of entry shows up as a failed comparison.
qint64 Nr(const Random_item_entry& e) {
    const qint64* nr = std::get_if<qint64>(&e);
    return nr ? *nr : -1;
}

// The counterpart of Nr: an entry that holds an item number gives an empty path.
QString Path(const Random_item_entry& e) {
    const QString* p = std::get_if<QString>(&e);
    return p ? *p : QString();
}

// Closing a window ends in a deferred deletion, which processEvents does not carry out when called
// outside a running event loop, so those events are sent by hand. Handling one event can post
// others, hence three rounds. Tests call this before they check that a window or its slot is gone.
void Flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A picture file of the given size in pixels.
QString Write_picture(const QString& folder, const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    const QString path = folder + "/" + name;
    // QImage picks the file format from the suffix of the name. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(image.save(path));
    return path;
}

// Shared ground of the tests below. The windows under test read globals for the database, the
// settings and the drag in progress, so two tests would disturb each other without the resets at
// both ends.
class Random_item_window : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_collections_state();
        Reset_general_prefs_state();
        Reset_random_item_drag_state();
        GLB_automatic_changes = true;
        GLB_select_map_open = false;
        // A request to end the program is only counted here, which lets a test claim that an error
        // left the program running.
        Set_program_end_handler([this](int) { ++ended; });
        Install_shell_services();
        Register_random_windows();
        db.open_as_glb();
        // The fixed seed starts each test from the same state of the random source, so a failure
        // does not depend on the luck of one run.
        Random().seed(7);
        MDIForm1* main = Load_mdiform();
        main->resize(1200, 800);
        main->show();
        Flush();
    }
    void TearDown() override {
        Close_all_windows();
        Close_all_windows();
        // The flag stays on through the flush as well, so the deletions that the close has put off
        // also run under it.
        GLB_mdi_rebuilding = true;
        if (MDIForm1* main = Mdiform()) main->close();
        Flush();
        GLB_mdi_rebuilding = false;
        // A test may leave its own chooser in place, since it is taken out here. The program end
        // handler must go as well: it captures this fixture, which is destroyed right after
        // TearDown.
        Set_map_chooser(nullptr);
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
        Reset_general_prefs_state();
        Reset_random_item_drag_state();
        GLB_select_map_open = false;
        // The database goes last, after the windows that read from it have been closed and their
        // deletions flushed.
        db.close_glb();
    }

    // Puts a new window into the first free slot and returns null when there is none or when the
    // window refuses to open, as it does for a set without items. The caller gets a plain pointer:
    // a test that expects the window to vanish holds it in a QPointer instead.
    f_random_item* Open(Random_item_request request) {
        request.slot = Free_random_item_slot();
        if (request.slot == 0) return nullptr;
        return qobject_cast<f_random_item*>(
            Load_view(new f_random_item(request), View_place::slot_of(View_kind::random_item, request.slot)));
    }
    // colcat is the key of the selection as the map chooser writes it, such as "Books: Novels", or
    // "Misc: Pics.Holiday" when it names a single item. Tests that don't need it leave it empty.
    f_random_item* Open_sql(const QString& sql, const QString& colcat = {}) {
        Random_item_request r;
        r.sql = sql;
        r.colcat = colcat;
        return Open(r);
    }
    // A window inside the main window is moved and sized through its frame, so positions are taken
    // from there. Without a frame the window's own geometry stands in.
    QRect Frame_rect(f_random_item* w) { return Frame_of(w) ? Frame_of(w)->geometry() : w->geometry(); }

    // Members are built in this order and destroyed in the reverse one, so the environment exists
    // before the database and outlives it.
    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
    // Number of times the program was asked to end since SetUp.
    int ended = 0;
};

TEST_F(Random_item_window, AnUnusableItemSetGivesAMessageAndNoWindowButTheProgramRunsOn) {
    struct Case {
        QString sql;
        QString message;
    };
    const Case cases[] = {
        {"", "Error 2000 10 28 23 00"},
        {"select distinct cat from repos where collection='Books'", "Error 2000 10 28 23 01"},
        {"Select * from repos where collection='Books'", "No items found"},
        {"Select * from no_such_table", "Error"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the size check below counts the boxes of this case alone.
        answers.messages.clear();
        EXPECT_EQ(Open_sql(c.sql), nullptr) << c.sql.toStdString();
        ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
        // Only the beginning is compared, because what follows "Error" for a missing table is the
        // database engine's own wording.
        EXPECT_TRUE(answers.messages[0].startsWith(c.message)) << answers.messages[0].toStdString();
        EXPECT_FALSE(Slot_in_use(View_kind::random_item, 1));
    }
    EXPECT_EQ(ended, 0);
}

TEST_F(Random_item_window, ANewWindowShowsTwoEntriesOfItsSetAndAnswersTheViewInterface) {
    const std::vector<qint64> nrs = db.add_items({{"Books", "Novels", "Dune", "sand"},
                                                  {"Books", "Novels", "Emma", "Highbury"},
                                                  {"Books", "Novels", "Ulysses", "Dublin"}});
    f_random_item* w = Open_sql("Select * from repos where collection='Books'", "Books: Novels");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Slot_in_use(View_kind::random_item, 1));
    // Opening draws two entries at once, so a step back is possible from the start. Positions
    // count from 1, and the history has three places although only two are filled so far.
    EXPECT_EQ(w->history().pos(), 2);
    EXPECT_EQ(w->history().size(), 3);
    // Which records are drawn is left to chance, so the test asks only whether the number belongs
    // to the rows just added.
    const std::set<qint64> set(nrs.begin(), nrs.end());
    EXPECT_TRUE(set.count(Nr(w->history().at(1))));
    EXPECT_EQ(w->Get_item_nr(), Nr(w->history().current()));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_TRUE(w->auto_change() && w->selection_change() && w->position_change() && w->color_change());
    EXPECT_TRUE(Frame_of(w)->isVisible());
    EXPECT_TRUE(Frame_of(w)->windowFlags() & Qt::FramelessWindowHint);
    qint64 item;
    QString sql, cat;
    int idx;
    w->form_attributes(item, sql, idx, cat);
    EXPECT_EQ(item, w->Get_item_nr());
    EXPECT_EQ(sql, "Select * from repos where collection='Books'");
    // The map test further down passes the same index for a selection of Books, and an item of
    // Media gives 8 in the table request.
    EXPECT_EQ(idx, 7);
    EXPECT_TRUE(cat.isEmpty());
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

TEST_F(Random_item_window, EachMenuHandleReachesTheEntryOfItsNameInTheMenusOrder) {
    db.add_items({{"Books", "Novels", "Dune"}});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    using E = Random_item_menu_entry;
    // The order of this list is part of the test: entry i is compared with action i of the popup.
    // A new menu entry has to be added here at the same place as in the menu.
    const std::pair<E, const char*> handles[] = {
        {E::close, "m_close"},
        {E::autochange, "m_autochange"},
        {E::selection_change_on_off, "m_selection_change_on_off"},
        {E::random_item_position_change, "m_random_item_position_change"},
        {E::color_change, "m_color_change"},
        {E::col_and_cat_visible, "m_col_and_cat_visible"},
        {E::interval_of_random_item_change, "m_interval_of_random_item_change"},
        {E::interval_of_special_effect_modulation, "m_interval_of_special_effect_modulation"},
        {E::fading, "m_fading"},
        {E::special_color_effect, "m_special_color_effect"},
        {E::display_next_item, "m_display_next_item"},
        {E::display_previous_item, "m_display_previous_item"},
        {E::view_image, "m_view_image"},
        {E::change_selection, "m_change_selection"},
        {E::table_view_of_item, "m_table_view_of_item"},
        {E::random_map_view_of_items, "m_random_map_view_of_items"},
    };
    // QMenu::actions also returns hidden actions, so view_image counts here although the item
    // shown has no picture. A separator would count too and break the size check.
    const QList<QAction*> shown = w->m_popup->actions();
    ASSERT_EQ(shown.size(), qsizetype(std::size(handles)));
    for (size_t i = 0; i < std::size(handles); ++i) {
        const auto& [entry, name] = handles[i];
        EXPECT_EQ(w->menu_action(entry), shown[qsizetype(i)]) << name;
        EXPECT_EQ(shown[qsizetype(i)]->objectName(), name);
    }
}

TEST_F(Random_item_window, TheHistoryOfThreeStepsBackWithABeepAtTheStartAndForwardBeforeANewDraw) {
    db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}, {"Books", "Novels", "Ulysses"}});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    // The opening leaves position 2, so this change fills place 3. The next one finds the history
    // full: places 2 and 3 move down to 1 and 2, the new entry takes place 3, and the position
    // stays at 3.
    w->Next_random_item(true);
    const qint64 third = Nr(w->history().at(3));
    const qint64 second = Nr(w->history().at(2));
    w->Next_random_item(true);
    EXPECT_EQ(w->history().pos(), 3);
    EXPECT_EQ(Nr(w->history().at(2)), third) << "the fourth change drops the oldest";
    EXPECT_EQ(Nr(w->history().at(1)), second);

    // Stepping back also switches automatic changes off, in the window and in its menu, so the
    // timer does not carry the user away from the entry just looked up. The position goes 3, 2, 1,
    // and the third call finds nothing earlier.
    w->Display_previous_item();
    EXPECT_FALSE(w->auto_change());
    EXPECT_FALSE(w->menu_action(Random_item_menu_entry::autochange)->isChecked());
    w->Display_previous_item();
    EXPECT_EQ(w->history().pos(), 1);
    EXPECT_EQ(w->Get_item_nr(), second);
    w->Display_previous_item();
    EXPECT_EQ(w->history().pos(), 1) << "at the first entry nothing moves";
    EXPECT_EQ(w->Get_item_nr(), second);

    // Kept as a copy, because the window's own history moves on. The two steps forward from 1 must
    // replay the recorded entries 2 and 3 without replacing them.
    const Random_item_history before = w->history();
    w->Display_next_item();
    w->Display_next_item();
    EXPECT_EQ(w->history().pos(), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Nr(w->history().at(i)), Nr(before.at(i)));
    // Only past the last recorded entry a new one is drawn, and the oldest goes.
    w->Display_next_item();
    EXPECT_EQ(w->history().pos(), 3);
    EXPECT_EQ(Nr(w->history().at(2)), Nr(before.at(3)));
}

TEST_F(Random_item_window, ADrawnSeparatorIsReplacedByTheRecordAfterItOrTheFirst) {
    // The separator is a record whose title is framed by underscores. It is the last one here, so
    // no record follows it and the draw has to wrap around to nrs[0]. With two records to draw
    // from, twenty changes make it all but certain that the separator is hit at least once.
    const std::vector<qint64> nrs =
        db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", " _____ Novels _____"}});
    f_random_item* w = Open_sql("Select * from repos order by item_nr");
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 20; ++i) {
        w->Next_random_item(true);
        EXPECT_EQ(w->Get_item_nr(), nrs[0]);
    }
}

// A change draws from the item numbers read when the selection was first drawn from, as long as nothing is written
// to the file: at any size it costs about as much as reading one item (reading a million numbers again took most
// of a second). The work is counted in the engine's steps, which its cancel check sees every 20,000 of.
TEST_F(Random_item_window, AChangeDoesNotReadTheWholeSelectionAgain) {
    db.execute(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) insert into repos "
        "(collection, cat, item_title) select 'Books', 'Novels', 'T' || i from n");
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    int looks = 0;
    // The engine calls this at regular distances of work, and returning false lets the work go on.
    // It serves purely as a meter here.
    GLB_database->SetCancelCheck([&looks] {
        ++looks;
        return false;
    });
    std::set<qint64> drawn;
    for (int i = 0; i < 20; ++i) {
        w->Next_random_item(true);
        drawn.insert(w->Get_item_nr());
    }
    // The check refers to the local counter, so it has to be removed before the test returns.
    GLB_database->SetCancelCheck({});
    // Fewer than 5 looks means fewer than 100,000 steps for all 20 changes together. Reading the
    // 100,000 rows through even once takes at least one step a row and would reach 5.
    EXPECT_LT(looks, 5) << "the engine's steps of 20 changes, in 20,000s";
    // Among 100,000 items a repeat within 20 draws is rare. The bound catches a window that is
    // cheap only because it keeps showing the same few items.
    EXPECT_GT(drawn.size(), 15u);
}

// The opening, and the first change after a write, draw without reading the whole selection on the window's thread:
// the numbers are read on a worker meanwhile, and the changes draw from them once they are there.
TEST_F(Random_item_window, TheOpeningAndAChangeAfterAWriteDoNotReadTheWholeSelection) {
    db.execute(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) insert into repos "
        "(collection, cat, item_title) select 'Books', 'Novels', 'T' || i from n");
    // One selection without a condition and one with, as both have to open without a full read.
    const struct {
        const char* sql;
    } cases[] = {{"Select * from repos"}, {"Select * from repos where collection='Books' and cat='Novels'"}};
    for (const auto& c : cases) {
        int looks = 0;
        GLB_database->SetCancelCheck([&looks] {
            ++looks;
            return false;
        });
        f_random_item* w = Open_sql(c.sql);
        // Taken out before the assertion below, which would leave the function while the check
        // still refers to the counter.
        GLB_database->SetCancelCheck({});
        ASSERT_NE(w, nullptr) << c.sql;
        // Under 3 looks is under 60,000 steps, too few to have passed over all 100,000 rows.
        EXPECT_LT(looks, 3) << c.sql << ": the engine's steps of the opening, in 20,000s";
        EXPECT_NE(w->Get_item_nr(), 0);
        // The first list must be complete before the write. Otherwise the changes below would test
        // a list that was still being read and not one that the write has outdated.
        ASSERT_TRUE(w->Wait_for_item_ids(10000)) << c.sql;

        // A write: the next change draws again without the list, and a new list is read meanwhile.
        GLB_database->Execute("insert into repos (collection, cat, item_title) values ('Books', 'Novels', ?)",
                              {QString("New ") + c.sql});
        looks = 0;
        GLB_database->SetCancelCheck([&looks] {
            ++looks;
            return false;
        });
        std::set<qint64> drawn;
        for (int i = 0; i < 20; ++i) {
            w->Next_random_item(true);
            drawn.insert(w->Get_item_nr());
        }
        GLB_database->SetCancelCheck({});
        EXPECT_LT(looks, 5) << c.sql;
        EXPECT_GT(drawn.size(), 15u);
        ASSERT_TRUE(w->Wait_for_item_ids(10000)) << c.sql;
        // Closed before the next round, so the timer of this window cannot add to the looks
        // counted there.
        Close_view(w);
        Flush();
    }
}

// The worker that reads a large selection's numbers has a connection of its own: letting the file go (before a
// compaction, a change of password or of database) stops it, so that the file can then be opened alone. The window
// reads the numbers again at its next change.
TEST_F(Random_item_window, LettingTheFileGoStopsTheWorkerSoTheFileCanBeOpenedAlone) {
    db.execute(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) insert into repos "
        "(collection, cat, item_title) select 'Books', 'Novels', 'T' || i from n");
    // The worker stands still with its connection open until it is told to stop (or the test has long failed).
    std::atomic<bool> opened{false};
    std::atomic<bool> stopped{false};
    // The hook runs on the worker. Sleeping at least 1 ms up to 30,000 times, it holds the worker
    // for 30 seconds or more unless it is told to stop, which is longer than either wait of this
    // test.
    Set_item_id_load_hook([&](const std::atomic<bool>& stop) {
        opened = true;
        for (int i = 0; i < 30000 && !stop; ++i) QThread::msleep(1);
        stopped = stop.load();
    });
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 10000 && !opened; ++i) QThread::msleep(1);
    ASSERT_TRUE(opened) << "the selection is read on the worker";
    // Removed as soon as the worker is inside it. The second read at the end would otherwise be
    // held up too, and the wait of 10,000 there would run out.
    Set_item_id_load_hook(nullptr);

    Release_database_readers();
    // The flag is checked right after the call, without any waiting. Release_database_readers
    // therefore has to return only when the worker has left the hook, not just after asking it to
    // stop.
    EXPECT_TRUE(stopped);
    GLB_database->Close();
    // The program's own connection is closed first, so a connection of the worker would be the
    // only thing left to keep the file busy. An exception becomes a plain failure, so the test
    // still gets to open the database again for the window and for TearDown.
    try {
        Db_engine::OpenDatabase(db.path(), true, false, db.password())->Close();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the file is still in use: " << e.what();
    }

    db.open_as_glb();
    w->Next_random_item(true);
    EXPECT_NE(w->Get_item_nr(), 0);
    EXPECT_TRUE(w->Wait_for_item_ids(10000)) << "the numbers are read again";
}

// What another connection (another window, another instance) writes, and what this one deletes, is seen at the
// next change.
TEST_F(Random_item_window, AChangeSeesItemsAddedElsewhereAndNoneDeleted) {
    const std::vector<qint64> nrs = db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    qint64 added = 0;
    {
        const auto other = db.open();
        other->Execute("insert into repos (collection, cat, item_title) values ('Books', 'Novels', 'Ulysses')");
        added = other->LastInsertId();
    }
    GLB_database->Execute("delete from repos where item_nr = ?", {nrs[0]});
    std::set<qint64> drawn;
    for (int i = 0; i < 30; ++i) {
        w->Next_random_item(true);
        drawn.insert(w->Get_item_nr());
    }
    // The sets must match exactly: nrs[0] in it would mean a draw from an outdated list, and a
    // missing added number would mean the other connection's write went unseen. Thirty draws from
    // two items make it practically certain that both turn up.
    EXPECT_EQ(drawn, std::set<qint64>({nrs[1], added}));
}

TEST_F(Random_item_window, AnItemOfBooksShowsItsContentInTheLabelOthersAsATip) {
    db.add_item({"Books", "Novels", "Dune", "sand"});
    f_random_item* books = Open_sql("Select * from repos where collection='Books'");
    ASSERT_NE(books, nullptr);
    // For Books the title and the content are joined by " - " in the label, with a blank at each
    // end, and the tip stays empty. For the other collection the label has the title alone and the
    // content moves to the tip.
    EXPECT_EQ(books->lab_item->text(), " Dune - sand ");
    EXPECT_TRUE(books->lab_item->toolTip().isEmpty());
    EXPECT_EQ(books->lab_collection->text(), " Books ");
    EXPECT_EQ(books->lab_cat->text(), " Novels ");

    // The link leads to a file that is not a picture, so the picture label stays hidden and the
    // menu does not offer to view an image.
    db.add_item({"File links", "Docs", "Report", "LINK=/nowhere/report.txt"});
    f_random_item* links = Open_sql("Select * from repos where collection='File links'");
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->lab_item->text(), " Report ");
    EXPECT_EQ(links->lab_item->toolTip(), "LINK=/nowhere/report.txt");
    EXPECT_TRUE(links->picx->isHidden());
    EXPECT_FALSE(links->menu_action(Random_item_menu_entry::view_image)->isVisible());
    // The window sits inside the main window's area, its text whole.
    const QRect area = Mdiform()->mdi_area()->viewport()->rect();
    const QRect r = Frame_rect(links);
    EXPECT_GE(r.left(), 0);
    EXPECT_LE(r.right(), area.width());
    EXPECT_GE(links->lab_item->width(), links->lab_item->sizeHint().width());
}

TEST_F(Random_item_window, TheCollectionRowSitsAboveTheTextWithTheSameWidth) {
    // In these settings -1 means on and 0 means off. It is set before the window is opened, so the
    // first layout already has the row.
    GLB_random_item_colcat_visible = -1;
    db.add_item({"File links", "Docs", "A rather long title for the row", "x"});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->lab_collection->isVisibleTo(w));
    EXPECT_EQ(w->lab_item->y(), w->lab_collection->height());
    // The category label ends exactly where the text below ends, so the two labels of the row
    // together span its width. The window has no margin around the row and the text.
    EXPECT_EQ(w->lab_cat->x() + w->lab_cat->width(), w->lab_item->width());
    EXPECT_EQ(w->size(), QSize(w->lab_item->width(), w->lab_item->height() + w->lab_collection->height()));
}

TEST_F(Random_item_window, ALinkedPictureIsShownBelowItsTitleAtMostFourThousandFiveHundredTwips) {
    GLB_random_item_colcat_visible = -1;
    QTemporaryDir dir;
    // A pixel is 15 twips here, so 600 x 200 pixels are 9000 x 3000 twips. The longer side is
    // brought down to 4500, which halves both sides: 4500 x 1500 twips or 300 x 100 pixels.
    const QString picture = Write_picture(dir.path(), "wide.jpg", 600, 200);
    db.add_item({"Media", "Photos", "Wide", "LINK=" + picture});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->picx->isVisibleTo(w));
    EXPECT_EQ(w->picx->size(), QSize(300, 100)) << "9000 x 3000 twips are shown 4500 x 1500";
    EXPECT_EQ(w->picx->pixmap().size(), QSize(300, 100));
    EXPECT_GE(w->lab_item->width(), 300);
    // Row, text and picture are stacked without gaps, so the window's height is the sum of the
    // three, and the text is at least as wide as the picture below it.
    EXPECT_EQ(w->picx->y(), w->lab_item->y() + w->lab_item->height());
    EXPECT_EQ(w->height(), w->lab_collection->height() + w->lab_item->height() + 100);
    EXPECT_EQ(w->picture_shown(), picture);
    EXPECT_TRUE(w->menu_action(Random_item_menu_entry::view_image)->isVisible());
    EXPECT_EQ(w->picx->toolTip(), "wide.jpg");
}

TEST_F(Random_item_window, AFolderOfFivePicturesShowsAllFiveBeforeAnyRepeats) {
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i) Write_picture(dir.path(), QString("p%1.jpg").arg(i), 40 + i, 30);
    Random_item_request r;
    r.picture_folder = dir.path();
    f_random_item* w = Open(r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pictures().size(), 5);
    // The opening has already shown two of the five pictures, so three more changes must bring
    // exactly the remaining three. A draw that allowed repeats would leave the set smaller than
    // five.
    std::set<QString> seen{Path(w->history().at(1)), Path(w->history().at(2))};
    for (int i = 0; i < 3; ++i) {
        w->Next_random_item(true);
        seen.insert(Path(w->history().current()));
    }
    EXPECT_EQ(seen.size(), 5u);
    // A picture from a folder has no record behind it and so no text: the window is just as large
    // as the picture.
    EXPECT_TRUE(w->lab_item->isHidden());
    EXPECT_EQ(w->size(), w->picx->size());
    EXPECT_EQ(w->picture_shown(), Path(w->history().current()));
}

TEST_F(Random_item_window, APicdirItemOpensItsFolderAndAMissingFolderLeavesTheItemSet) {
    QTemporaryDir dir;
    Write_picture(dir.path(), "only.bmp", 20, 20);
    // The path ends at the line break, and the second line of the content must not become part of
    // the folder's name.
    db.add_item({"Misc", "Pics", "Holiday", "PICDIR=" + dir.path() + "\r\nsecond line"});
    db.add_item({"Misc", "Pics", "Gone", "picdir=" + dir.path() + "/missing"});
    f_random_item* pictures = Open_sql("Select * from repos where collection='Misc'", "Misc: Pics.Holiday");
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->pictures(), QStringList{dir.path() + "/only.bmp"});
    // This key names the item whose folder does not exist. The window then falls back to drawing
    // from the records of the statement, which the item number above 0 shows.
    f_random_item* items = Open_sql("Select * from repos where collection='Misc'", "Misc: Pics.Gone");
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->pictures().isEmpty());
    EXPECT_GT(items->Get_item_nr(), 0);
}

TEST_F(Random_item_window, APictureThatCannotBeReadGivesAMessageAndTheWindowGoesOn) {
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is no picture");
    bad.close();
    Random_item_request r;
    r.picture_folder = dir.path();
    // A QPointer turns null when the window is deleted, so the later checks can tell whether it
    // survived the error.
    QPointer<f_random_item> w = Open(r);
    ASSERT_TRUE(w);
    ASSERT_FALSE(answers.messages.isEmpty());
    EXPECT_TRUE(answers.messages[0].startsWith("Error 481 - Invalid picture")) << answers.messages[0].toStdString();
    // With no picture shown before, the window shows the failure at a size that can be seen.
    EXPECT_GE(w->width(), 100);
    EXPECT_GE(w->height(), 30);
    EXPECT_TRUE(w->picx->isVisible());
    EXPECT_TRUE(w->picx->text().startsWith("Error 481 - Invalid picture"));
    EXPECT_GE(w->picx->width(), 100);
    // The folder holds nothing else, so this change meets the same unreadable file again.
    w->Next_random_item(true);
    EXPECT_TRUE(w);
    EXPECT_EQ(ended, 0);
}

namespace {
// A folder of texts named as pictures.
QString Folder_with_false_pictures(const QTemporaryDir& dir, int count) {
    // With a count of 1 each change comes back to the same file, and with 2 a window can step to a
    // picture it has not complained about yet.
    for (int i = 1; i <= count; ++i) {
        QFile bad(dir.filePath(QString("text%1.jpg").arg(i)));
        if (bad.open(QIODevice::WriteOnly)) bad.write("this is no picture");
    }
    return dir.path();
}
}  // namespace

// On the main window's black background the failure can be read: its text stands out from what lies behind it.
TEST_F(Random_item_window, AFailedFirstPictureShowsItsErrorReadably) {
    GLB_back_color = 0;
    QTemporaryDir dir;
    Random_item_request r;
    r.picture_folder = Folder_with_false_pictures(dir, 1);
    QPointer<f_random_item> w = Open(r);
    ASSERT_TRUE(w);
    Flush();
    ASSERT_TRUE(w->picx->isVisible());
    // Judged from the painted pixels, not from the palette. Black text on the black ground would
    // give a difference of 0, and black on white one of 255.
    const QImage shot = w->grab(w->picx->geometry()).toImage();
    // Each starts at the opposite end of the scale, so the first pixel replaces both.
    int darkest = 255, lightest = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const int grey = qGray(shot.pixel(x, y));
            darkest = std::min(darkest, grey);
            lightest = std::max(lightest, grey);
        }
    }
    EXPECT_GE(lightest - darkest, 128) << "text and ground too alike: " << darkest << ".." << lightest;
}

// Windows failing together raise one box at a time, and a window tells a failure once per picture.
TEST_F(Random_item_window, PictureErrorsComeOneBoxAtATimeAndOncePerPicture) {
    QTemporaryDir one;
    Random_item_request r;
    r.picture_folder = Folder_with_false_pictures(one, 1);
    QPointer<f_random_item> first = Open(r);
    ASSERT_TRUE(first);
    // The opening draws two entries and both are the same file, yet only one box may have come up.
    ASSERT_EQ(answers.messages.size(), 1);
    // The same picture again: told already.
    first->Next_random_item(true);
    first->Next_random_item(true);
    EXPECT_EQ(answers.messages.size(), 1);

    // Two windows on two false pictures each: one steps to its other picture while the other's box is open.
    QTemporaryDir dir_b, dir_c;
    Random_item_request b, c;
    b.picture_folder = Folder_with_false_pictures(dir_b, 2);
    c.picture_folder = Folder_with_false_pictures(dir_c, 2);
    QPointer<f_random_item> second = Open(b);
    QPointer<f_random_item> third = Open(c);
    ASSERT_TRUE(second && third);
    // Counted from here on, because opening the two windows has raised messages of its own.
    const qsizetype told = answers.messages.size();
    const QString second_before = second->picture_shown(), third_before = third->picture_shown();
    answers.while_message_open = [&] {
        answers.while_message_open = nullptr;
        third->Next_random_item(true);
    };
    // This steps to the window's other file and raises a box. While that box is open the callback
    // makes the third window step to its other false picture, which must not raise a second one.
    // The message count therefore grows by one, and the third window shows its failure only as
    // text in the picture label.
    second->Next_random_item(true);
    ASSERT_TRUE(second && third);
    // Without these two checks the count could be right merely because one of the windows had not
    // changed its picture at all.
    ASSERT_NE(second->picture_shown(), second_before);
    ASSERT_NE(third->picture_shown(), third_before);
    EXPECT_EQ(answers.messages.size(), told + 1) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(third->picx->text().startsWith("Error 481 - Invalid picture"));
}

TEST_F(Random_item_window, F1OpensTheTopicOfRandomItems) {
    db.add_item({"Books", "Novels", "Dune", ""});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    Use_shipped_help();
    EXPECT_EQ(Heading_after_f1(w), "Random items");
    Close_help();
}

TEST_F(Random_item_window, RowsThatVanishLeaveTheEntryShownAndAnEmptiedSetClosesTheWindow) {
    db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}});
    QPointer<f_random_item> w = Open_sql("Select * from repos where collection='Books'");
    ASSERT_TRUE(w);
    const QString shown = w->lab_item->text();
    // From here on the window's history and selection refer to rows that no longer exist. Stepping
    // back finds no record for the earlier entry and keeps the texts as they were.
    db.execute("delete from repos");
    w->Display_previous_item();
    EXPECT_EQ(w->lab_item->text(), shown) << "the vanished item leaves the previous texts";
    ASSERT_TRUE(w);
    // The argument false marks an automatic change, which does nothing while automatic changes are
    // switched off. Tests pass true to get a change regardless of that switch.
    w->Next_random_item(false);
    EXPECT_TRUE(w) << "automatic changes are off after stepping back";
    // Switching automatic changes on again leads to a new draw. It finds the set empty, gives the
    // message and closes the window, which frees the slot.
    w->menu_action(Random_item_menu_entry::autochange)->trigger();
    Flush();
    EXPECT_FALSE(Slot_in_use(View_kind::random_item, 1));
    EXPECT_EQ(answers.messages.value(0), "No items found");
    EXPECT_EQ(ended, 0);
}

TEST_F(Random_item_window, IntervalsOfZeroOrAMillionMillionSecondsDoNotStallTheWindow) {
    db.add_item({"Books", "Novels", "Dune"});
    // 1e9 seconds are 1e12 milliseconds, far beyond the 2,147,483,647 that a timer interval of
    // type int can hold. That value, zero and a negative one must all end as an interval of at
    // least 100 ms, since a timer at 0 would fire without pause.
    for (const float seconds : {0.0f, 1e9f, -4.0f}) {
        GLB_change_interval = seconds;
        f_random_item* w = Open_sql("Select * from repos");
        ASSERT_NE(w, nullptr);
        EXPECT_GE(w->Timer1->interval(), 100);
        EXPECT_TRUE(w->Timer1->isActive());
        Close_view(w);
        Flush();
    }
}

TEST_F(Random_item_window, TheFirstEscapeStopsTheChangesTheSecondClosesTheWindow) {
    db.add_item({"Books", "Novels", "Dune"});
    QPointer<f_random_item> w = Open_sql("Select * from repos");
    ASSERT_TRUE(w);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key at once. After the second one the deletion is still pending, and
    // only the flush turns the QPointer null.
    QCoreApplication::sendEvent(w, &esc);
    EXPECT_FALSE(w->auto_change());
    QCoreApplication::sendEvent(w, &esc);
    Flush();
    EXPECT_FALSE(w);
    EXPECT_FALSE(Slot_in_use(View_kind::random_item, 1));
}

TEST_F(Random_item_window, KeysStepThroughTheHistory) {
    db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}, {"Books", "Novels", "Ulysses"}});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    // The window opens at position 2, so Backspace goes to 1 and Page Up stays there. Of the three
    // keys that follow, Space reaches 2, Return reaches 3, and Page Down draws a new entry at 3.
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_PageUp}) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    EXPECT_EQ(w->history().pos(), 1);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_PageDown}) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    EXPECT_EQ(w->history().pos(), 3);
}

TEST_F(Random_item_window, AQuickClickOnTheTextKeepsTheNextEntryAndAHeldPressMovesTheWindow) {
    // The length of a press decides between a click and a drag. The test moves the clock by hand,
    // so it neither waits nor depends on the speed of the machine.
    Fake_clock clock;
    db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}, {"Books", "Novels", "Ulysses"}});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    const int pos = w->history().pos();
    w->Control_pressed(w->lab_item, Qt::LeftButton, QPoint(5, 5));
    EXPECT_FALSE(w->position_change()) << "a press switches position changes off";
    EXPECT_EQ(GLB_random_item_dragged, w->slot());
    // A release after 100 ms at the same spot counts as a click: the window steps to the next
    // entry and switches selection changes off so that this entry stays. The drag that the press
    // had begun is dropped.
    clock.advance_ms(100);
    w->Control_released(w->lab_item, QPoint(5, 5));
    EXPECT_FALSE(w->selection_change());
    EXPECT_EQ(w->history().pos(), std::min(3, pos + 1));
    EXPECT_EQ(GLB_random_item_dragged, 0);

    const QPoint before = Frame_rect(w).topLeft();
    w->Control_pressed(w->lab_item, Qt::LeftButton, QPoint(5, 5));
    // A press of 500 ms is a drag. The window moves by the way from press to release: (25, 15)
    // less (5, 5) is (20, 10).
    clock.advance_ms(500);
    w->Control_released(w->lab_item, QPoint(25, 15));
    EXPECT_EQ(Frame_rect(w).topLeft(), before + QPoint(20, 10));
    EXPECT_EQ(w->previous_center(), Center_of(Form_left(w), Form_width(w)));
    EXPECT_EQ(GLB_random_item_dragged, 0);
    EXPECT_FALSE(GLB_dragging_window);
}

TEST_F(Random_item_window, ADropOnTheMainBackgroundMovesTheDraggedWindowAndKeepsItsCentre) {
    db.add_item({"Books", "Novels", "Dune"});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    // The record carries the slot and the point at which the window was grabbed, measured from its
    // corner. The corner lands at the drop point less that: 3000 - 450 = 2550 and 2100 - 200 =
    // 1900 twips. 2550 is 170 whole pixels of 15 twips, but 1900 falls between two pixels, hence
    // the tolerance of half a pixel.
    MDIForm_DragDrop(Window_drag_record(w->slot(), 450, 200), 3000, 2100);
    EXPECT_EQ(Form_left(w), 2550);
    EXPECT_NEAR(Form_top(w), 1900, 7.5) << "where the outline was released";
    EXPECT_EQ(w->previous_center(), Center_of(2550, Form_width(w)));
}

TEST_F(Random_item_window, ADropOnAnotherRandomItemWindowMovesTheDraggedOne) {
    db.add_item({"Books", "Novels", "Dune"});
    f_random_item* dragged = Open_sql("Select * from repos");
    f_random_item* target = Open_sql("Select * from repos");
    ASSERT_TRUE(dragged && target);
    // A press would have set these two globals. The test sets them itself, because it starts at
    // the drop, and the drop has to clear both.
    GLB_random_item_dragged = dragged->slot();
    GLB_dragging_window = true;
    // 1650 - 150 and 1575 - 75 both give 1500 twips, exactly 100 pixels, so no tolerance is
    // needed. The drop is handled by the target, but the window named in the record is the one
    // that moves.
    target->Drop_window_at(Window_drag_record(dragged->slot(), 150, 75), 1650, 1575);
    EXPECT_EQ(Form_left(dragged), 1500);
    EXPECT_EQ(Form_top(dragged), 1500);
    EXPECT_EQ(GLB_random_item_dragged, 0);
    EXPECT_FALSE(GLB_dragging_window);
}

TEST_F(Random_item_window, ASoundLinkLoopsOnlyWhenTheUserAskedForTheEntry) {
    Recording_player player;
    const QString wav = env.write_file("bell.wav", "RIFF");
    db.add_item({"Media", "Sounds", "Bell", "LINK=" + wav});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    // The opening may play the sound more than once, as it draws two entries. The later checks
    // therefore compare with this count and not with a fixed number.
    const qsizetype at_opening = player.played.size();
    EXPECT_GE(at_opening, 1);
    EXPECT_EQ(player.modes.back(), Sound_mode::loop);
    // The only item is the one with the sound, so each tick shows it again. That the count stays
    // put is due to the change being automatic, not to another item having been drawn.
    w->Timer1_Timer();
    w->Timer1_Timer();
    EXPECT_EQ(player.played.size(), at_opening) << "automatic changes stay silent";
    w->Display_next_item();
    EXPECT_EQ(player.played.size(), at_opening + 1);
}

TEST_F(Random_item_window, WhileTheMapChooserIsOpenTheWindowKeepsItsEntryButRestartsItsTimer) {
    db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}, {"Books", "Novels", "Ulysses"}});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    const Random_item_history before = w->history();
    GLB_select_map_open = true;
    // The timer is stopped by hand, so it can be active afterwards only if the tick itself has
    // started it again.
    w->Timer1->stop();
    w->Timer1_Timer();
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->history().pos(), before.pos());
    EXPECT_EQ(Nr(w->history().current()), Nr(before.current()));
    GLB_select_map_open = false;
    // The program-wide switch holds the entry in the same way. SetUp turns it on again for the
    // next test.
    GLB_automatic_changes = false;
    w->Timer1_Timer();
    EXPECT_EQ(Nr(w->history().current()), Nr(before.current()));
}

TEST_F(Random_item_window, TheEffectIntervalQuestionHoldsItsAnswerWithinOneToThreeHundred) {
    db.add_item({"Books", "Novels", "Dune"});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    // The first answer is refused with a message and the question is put again, which uses up the
    // second one. A comma is accepted as decimal sign.
    answers.answer_input("abc");
    answers.answer_input("80,5");
    w->menu_action(Random_item_menu_entry::interval_of_special_effect_modulation)->trigger();
    EXPECT_EQ(answers.messages.value(0), "Invalid value");
    EXPECT_FLOAT_EQ(GLB_modulation_interval, 80.5f);
    // The value is stored with a point, whatever sign was typed, and with a blank in front. The
    // same blank is behind the two spaces after "now =" in the menu text.
    EXPECT_EQ(Get_gen_param("modulation_interval"), " 80.5");
    EXPECT_EQ(w->menu_action(Random_item_menu_entry::interval_of_special_effect_modulation)->text(),
              "Interval of random item modulation (now =  80.5 msecs)");
    EXPECT_TRUE(w->auto_change());

    // No value stands for a cancelled question, which changes neither the interval nor the switch.
    answers.answer_input(std::nullopt);
    w->menu_action(Random_item_menu_entry::interval_of_special_effect_modulation)->trigger();
    EXPECT_FLOAT_EQ(GLB_modulation_interval, 80.5f);
    EXPECT_TRUE(w->auto_change()) << "a cancelled question leaves automatic changes as they were";

    // 450 is not refused like "abc" but brought down to the upper limit of 300.
    answers.answer_input("450");
    w->menu_action(Random_item_menu_entry::interval_of_special_effect_modulation)->trigger();
    EXPECT_EQ(Get_gen_param("modulation_interval"), " 300");
}

TEST_F(Random_item_window, SwitchingOneEffectOnSwitchesTheOtherOffAndOffAgainRestoresTheLabel) {
    db.add_item({"Books", "Novels", "Dune"});
    // Set before the opening, so the window starts its effect timer by itself.
    GLB_random_item_color_effect = -1;
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->timer_special->isActive());
    EXPECT_TRUE(w->menu_action(Random_item_menu_entry::special_color_effect)->isChecked());
    // At most one of the two effects is on. Choosing fading clears the colour effect in the
    // global, in the menu and in the stored parameters, while the timer that drives them both
    // keeps running.
    w->menu_action(Random_item_menu_entry::fading)->trigger();
    EXPECT_EQ(GLB_random_item_fading_effect, -1);
    EXPECT_EQ(GLB_random_item_color_effect, 0);
    EXPECT_FALSE(w->menu_action(Random_item_menu_entry::special_color_effect)->isChecked());
    EXPECT_EQ(Get_gen_param("random_item_special_fading_effect"), "-1");
    EXPECT_EQ(Get_gen_param("random_item_special_color_effect"), "0");
    EXPECT_TRUE(w->timer_special->isActive());
    // One tick lets the fading act on the label. Without it, the check of the black text below
    // could pass although nothing had been restored.
    w->timer_special_Timer();
    w->menu_action(Random_item_menu_entry::fading)->trigger();
    EXPECT_FALSE(w->timer_special->isActive());
    EXPECT_EQ(Get_gen_param("random_item_special_fading_effect"), "0");
    EXPECT_EQ(w->lab_item->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(w->size(), w->lab_item->size());
}

TEST_F(Random_item_window, TheSizeEffectGrowsTheTextAndAnEscapeEndsItInItsNormalLook) {
    db.add_item({"Books", "Novels", "Dune"});
    GLB_random_item_color_effect = -1;
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    // The direction is fixed by hand, so the first tick makes the text larger and not smaller.
    w->set_effect_rising(true);
    const double before = w->item_font_size();
    w->timer_special_Timer();
    EXPECT_GT(w->item_font_size(), before);
    EXPECT_EQ(w->size(), w->lab_item->size());
    EXPECT_EQ(w->timer_special->interval(), 160);

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &esc);
    // The tick after Escape is what ends the effect: it stops the timer and puts back the normal
    // size of 24 and the black text.
    w->timer_special_Timer();
    EXPECT_FALSE(w->timer_special->isActive());
    EXPECT_NEAR(w->item_font_size(), 24, 0.5);
    EXPECT_EQ(w->lab_item->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(Random_item_window, ChangeSelectionRunsTheOpeningAgainAndAnEmptyChoiceKeepsTheEntry) {
    const qint64 dune = db.add_item({"Books", "Novels", "Dune"});
    const qint64 bob = db.add_item({"Contacts", "Friends", "Bob"});
    QPointer<f_random_item> w = Open_sql("Select * from repos where collection='Books'", "Books: Novels");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Get_item_nr(), dune);
    QString preset;
    // The chooser is opened with the window's present key as its preset. The key it returns is
    // split into collection and category to build the new statement, and the window then draws
    // from that in its old slot.
    Set_map_chooser([&preset](const Map_choice_request& r) -> std::optional<QString> {
        preset = r.preset;
        return QString("Contacts: Friends");
    });
    w->menu_action(Random_item_menu_entry::change_selection)->trigger();
    EXPECT_EQ(preset, "Books: Novels");
    EXPECT_EQ(w->sql(), "Select * from repos where collection='Contacts' and cat='Friends'");
    EXPECT_EQ(w->map_key(), "Contacts: Friends");
    EXPECT_EQ(w->Get_item_nr(), bob);
    EXPECT_EQ(w->slot(), 1);
    EXPECT_TRUE(w->auto_change());

    // No item matches this key. The window takes over the selection but keeps the entry on show,
    // and the failure has its full effect only at the next automatic change.
    Set_map_chooser([](const Map_choice_request&) -> std::optional<QString> { return QString("Media: Films"); });
    w->menu_action(Random_item_menu_entry::change_selection)->trigger();
    ASSERT_TRUE(w);
    EXPECT_EQ(answers.messages.value(0), "No items found");
    EXPECT_EQ(w->Get_item_nr(), bob) << "the window keeps its entry";
    w->Timer1_Timer();
    Flush();
    EXPECT_FALSE(w) << "the next automatic change finds nothing and closes the window";
}

TEST_F(Random_item_window, TheSmallCommandsOfThePopup) {
    const qint64 nr = db.add_item({"Books", "Novels", "Dune"});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    w->menu_action(Random_item_menu_entry::random_map_view_of_items)->trigger();
    EXPECT_EQ(answers.messages.value(0), "Function under construction");
    // Switching the row on writes the global and the stored parameter and lays the window out
    // again around the same item, without a draw.
    w->menu_action(Random_item_menu_entry::col_and_cat_visible)->trigger();
    EXPECT_EQ(GLB_random_item_colcat_visible, -1);
    EXPECT_TRUE(w->colcat_visible());
    EXPECT_EQ(Get_gen_param("random_item_colcat_visible"), "-1");
    EXPECT_TRUE(w->lab_collection->isVisibleTo(w));
    EXPECT_TRUE(w->position_change()) << "the redraw in place leaves the switch as it was";
    EXPECT_EQ(w->menu_action(Random_item_menu_entry::interval_of_random_item_change)->text(),
              "Interval of random item change (now =  3 secs)");
    EXPECT_EQ(w->Get_item_nr(), nr);
}

}  // namespace

namespace {

// Notes the paths of pictures that would be opened, so that the test needs no real picture window.
struct Viewer_log : Viewer_services {
    QStringList opened;
    void Open_picture_in_window(const QString& path, bool keep) override { opened << path; }
};

TEST_F(Random_item_window, TheItemOpensInItsTableAndItsPictureInAPictureWindow) {
    std::vector<Table_request> tables;
    // Table requests are collected in the vector, so the test can look at their fields.
    Note_view_requests(tables);
    Viewer_log viewer;
    Set_viewer_services(&viewer);
    QTemporaryDir dir;
    const QString picture = Write_picture(dir.path(), "tall.jpg", 100, 400);
    const qint64 nr = db.add_item({"Media", "Photos", "Tall", "LINK=" + picture});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    // 100 x 400 pixels are 1500 x 6000 twips. Here the height is the longer side: bringing it down
    // to 4500 is a factor of 0.75, which gives 75 x 300 pixels.
    EXPECT_EQ(w->picx->size(), QSize(75, 300));

    w->menu_action(Random_item_menu_entry::table_view_of_item)->trigger();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].collection_idx, 8);
    EXPECT_EQ(tables[0].filter_cat, "Photos");
    EXPECT_EQ(tables[0].item_to_select, nr);

    // A double click on the collection opens the table at the item shown, and shows no next entry.
    const int pos = w->history().pos();
    // The calls follow the order in which a real double click arrives. A quick press and release
    // on the text would step to the next entry, and on the collection label that must not happen.
    w->Control_pressed(w->lab_collection, Qt::LeftButton, QPoint(2, 2));
    w->Control_released(w->lab_collection, QPoint(2, 2));
    w->Control_double_clicked(w->lab_collection);
    Flush();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1].item_to_select, nr);
    EXPECT_EQ(w->history().pos(), pos);

    w->menu_action(Random_item_menu_entry::view_image)->trigger();
    EXPECT_EQ(viewer.opened, QStringList{picture});
    EXPECT_FALSE(w->auto_change());
    // The viewer and the vector are locals of this test, so both registrations have to be
    // withdrawn before it returns, or later tests would reach objects that no longer exist.
    Set_viewer_services(nullptr);
    Register_view_factory<Table_request>(nullptr);
}

}  // namespace

namespace {
TEST_F(Random_item_window, ATouchedWindowStaysInFrontOfAMaximisedMapWhichStaysMaximised) {
    db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}, {"Books", "Novels", "Ulysses"}});
    Random_map_request r;
    r.collection_idx = 7;
    r.caption = "Novels";
    r.sql = "select * from repos where collection='Books' order by item_nr";
    New_random_map_window(r);
    Flush();
    QMdiArea* area = Mdiform()->mdi_area();
    QMdiSubWindow* map = area->activeSubWindow();
    ASSERT_NE(map, nullptr);
    // By default a QMdiArea passes the maximised state on to the sub-window that is activated
    // next. The item windows have to suppress that, or opening or touching one would blow it up
    // and shrink the map.
    map->showMaximized();
    Flush();
    f_random_item* a = Open_sql("Select * from repos");
    f_random_item* b = Open_sql("Select * from repos");
    ASSERT_TRUE(a && b);
    Flush();
    // Stacking order lists the lowest sub-window first and the topmost last, so the map must be at
    // the front of the list. A failed ASSERT in here leaves only the lambda, and the test itself
    // goes on.
    const auto check = [&](const char* when, f_random_item* top) {
        const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
        ASSERT_EQ(order.size(), 3) << when;
        EXPECT_EQ(order.front(), map) << when << ": the item windows stand in front of the map";
        EXPECT_EQ(order.back(), Frame_of(top)) << when;
        EXPECT_TRUE(map->isMaximized()) << when;
        EXPECT_FALSE(Frame_of(a)->isMaximized() || Frame_of(b)->isMaximized()) << when;
        EXPECT_LT(Frame_of(a)->width(), map->width() / 2) << when;
    };
    check("opened", b);
    // A real click on the first window's text: it comes to the front, the map stays as it is.
    QTest::mousePress(a->lab_item, Qt::LeftButton, {}, QPoint(3, 3));
    Flush();
    QTest::mouseRelease(a->lab_item, Qt::LeftButton, {}, QPoint(3, 3));
    Flush();
    check("clicked", a);
    EXPECT_EQ(area->activeSubWindow(), Frame_of(a));

    // With the item windows gone the area hands the maximised state on as before.
    Close_view(a);
    Close_view(b);
    Flush();
    // The option is a setting of the whole area, so the last item window to close has to leave it
    // switched off for the other windows.
    EXPECT_FALSE(area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation));
}
// The next item is read through the program's connection: a tick while long work holds it (an export) changes
// nothing, and the next one after the work does.
TEST_F(Random_item_window, ATickDuringLongWorkWaitsForItsEnd) {
    db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}, {"Books", "Novels", "Ulysses"}});
    f_random_item* w = Open_sql("Select * from repos");
    ASSERT_NE(w, nullptr);
    const int before = w->history().pos();
    // The tick is fired while the long work is under way and must neither read nor move. The same
    // call afterwards goes from position 2 to 3, which shows that only the work had held it back.
    During_long_work([w] { w->Timer1_Timer(); });
    EXPECT_EQ(w->history().pos(), before);
    w->Timer1_Timer();
    EXPECT_EQ(w->history().pos(), before + 1);
}

}  // namespace
