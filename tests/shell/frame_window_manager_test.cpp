/*
 * Checks how views and tool windows are opened, replaced, refreshed and closed, and which view or
 * control has the focus afterwards. Factories supply simple views and record the requests made to
 * them, so a test can compare what was asked for with what ended up in the slot tables. Slots
 * count from 1, and a slot is in use only while its flag is set and its window still exists.
 * Settle() is called where a result depends on pending events, such as the deletion of a closed
 * window or a change of activation. Some tests fill the global slot tables by hand and empty them
 * again before they end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "core/maps.h"
#include "frame_fixture.h"

namespace {

using Window_manager = Frame_test;

// Counts the frames in the main window's area, which can differ from the slot tables: a view
// closed by itself frees its slot before its frame has gone. Without a main window the count is 0.
int Open_frames() {
    return Mdiform() ? static_cast<int>(Mdiform()->mdi_area()->subWindowList().size()) : 0;
}

TEST_F(Window_manager, OpeningAMapAgainReplacesItInANewSlot) {
    Open_map("Books: novels");
    ASSERT_NE(Map_in(1), nullptr);
    // A QPointer becomes null when its object is deleted, so the check below proves that the
    // replaced map is really gone and not merely hidden.
    QPointer<QWidget> first = Map_in(1);
    // Differs from the first reference in letter case and names an item as well, yet it means the
    // same map. The new window takes slot 2 and slot 1 is freed.
    Open_map("BOOKS: Novels.Dune");
    Settle();
    EXPECT_EQ(GLB_map_count, 2);
    EXPECT_EQ(first, nullptr);
    EXPECT_FALSE(Slot_in_use(View_kind::tag_map, 1));
    ASSERT_NE(Map_in(2), nullptr);
    EXPECT_EQ(Count_open_maps(), 1);
    EXPECT_EQ(Open_frames(), 1);
    // The whole reference goes to the window, the slot table keeps the map part.
    EXPECT_EQ(map_requests.back().reference, "BOOKS: Novels.Dune");
    EXPECT_EQ(GLB_map_colcat[2], "BOOKS: Novels");
}

TEST_F(Window_manager, EmptyReferenceOpensNothingAndUsesNoSlot) {
    Open_map("");
    // The count of used slot numbers must stay at 0 too, so a blank reference costs nothing.
    EXPECT_EQ(GLB_map_count, 0);
    EXPECT_TRUE(map_requests.empty());
}

TEST_F(Window_manager, MapThatRefusesToOpenLeavesItsSlotFree) {
    // Makes the map creation fail. The slot must then be free again with no empty frame left
    // behind, and the user gets no second message from the window manager.
    refuse_maps = true;
    Open_map("Books");
    EXPECT_FALSE(Slot_in_use(View_kind::tag_map, 1));
    EXPECT_EQ(Open_frames(), 0);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Window_manager, ClosedMapSlotsAreTakenAgainOnceAllNumbersWereUsed) {
    // Pretends that every slot number was handed out before while no map is open. Opening then has
    // to search for free slots from the start, giving 1 and then 2, and the count must not grow
    // past the table.
    GLB_map_count = kMap_slots;
    Open_map("Books");
    EXPECT_TRUE(answers.messages.isEmpty());
    ASSERT_NE(Map_in(1), nullptr);
    Open_map("Contacts");
    EXPECT_NE(Map_in(2), nullptr);
    EXPECT_EQ(GLB_map_count, kMap_slots);
}

TEST_F(Window_manager, FullMapTableRefusesWithAMessageAndTheProgramGoesOn) {
    QWidget holder;
    // Flag and window are both set, because a flag without a window does not count as an open map.
    // One widget can stand in for all slots, as nothing is done with it but finding it there.
    for (int i = 1; i <= kMap_slots; ++i) {
        GLB_map_open[i] = true;
        GLB_map_form[i] = &holder;
    }
    GLB_map_count = kMap_slots;
    Open_map("Books");
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("No more tag maps"));
    EXPECT_TRUE(map_requests.empty());
    EXPECT_EQ(ended, 0);
    for (int i = 1; i <= kMap_slots; ++i) {
        GLB_map_open[i] = false;
        GLB_map_form[i] = nullptr;
    }
}

TEST_F(Window_manager, FullRandomAndEditorSlotsAreRefusedWithoutEndingTheProgram) {
    QWidget holder;
    for (int i = 1; i <= kRandom_item_slots; ++i) {
        GLB_random_item_open[i] = true;
        GLB_random_item_form[i] = &holder;
    }
    // The value 0 means that no slot was free; real slots start at 1.
    EXPECT_EQ(Free_random_item_slot(), 0);
    EXPECT_EQ(answers.messages.value(0), "No more random item forms loadable");
    // A flag whose window has gone no longer counts.
    GLB_random_item_form[7] = nullptr;
    EXPECT_EQ(Free_random_item_slot(), 7);
    for (int i = 1; i <= kRandom_item_slots; ++i) {
        GLB_random_item_open[i] = false;
        GLB_random_item_form[i] = nullptr;
    }
    for (int i = 1; i <= kEdit_slots; ++i) {
        GLB_edit_open[i] = true;
        GLB_edit_form[i] = &holder;
    }
    Open_item_editor(5, false);
    // Index 1, since the refusal of the random item above is still message 0.
    EXPECT_EQ(answers.messages.value(1), "No more edit forms loadable");
    EXPECT_EQ(ended, 0);
    for (int i = 1; i <= kEdit_slots; ++i) {
        GLB_edit_open[i] = false;
        GLB_edit_form[i] = nullptr;
    }
}

// Number 0 is turned into 45, the slot of all collections. Opening 45 afterwards therefore meets
// the same table and replaces it, leaving one table and not two.
TEST_F(Window_manager, TableOfZeroIsTheTableOfAllCollectionsAndReopeningReplacesIt) {
    Open_table(0);
    ASSERT_NE(Table_in(45), nullptr);
    EXPECT_EQ(table_requests.back().collection_idx, 45);
    QPointer<QWidget> first = Table_in(45);
    Open_table(45);
    Settle();
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(Table_in(45), nullptr);
    EXPECT_EQ(Count_open_tables(), 1);
}

// One way of opening a collection and what must come of it. The expected key is set only for cases
// that end in a map; the others are checked against the table request.
struct Collection_case {
    const char* name;
    bool as_map_pref;
    int n;
    bool alt, ctrl;
    bool expect_map;
    const char* expect_map_key;
};

TEST_F(Window_manager, CollectionOpensAsItsPreferenceSaysAltTheOtherWayCtrlTheTableWithANewItem) {
    const Collection_case cases[] = {
        {"plain on a map collection", true, 7, false, false, true, "Books"},
        {"alt on a map collection", true, 7, true, false, false, nullptr},
        {"ctrl on a map collection", true, 7, false, true, false, nullptr},
        {"plain on a table collection", false, 7, false, false, false, nullptr},
        {"alt on a table collection", false, 7, true, false, true, "Books"},
        {"all collections as map", true, 45, false, false, true, "Top map"},
    };
    GLB_collection_name[7] = "Books";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map_requests.clear();
        table_requests.clear();
        // True in this array makes the map the plain way to open, which is why the field that
        // feeds it is called as_map_pref.
        GLB_coll_open_as_table[c.n] = c.as_map_pref;
        // ALT turns the preference round: collection 7 set to map gives a table with ALT, and set
        // to table gives a map. CTL gives the table even for a map collection and asks for a new
        // item in it.
        Open_collection(c.n, c.alt, c.ctrl, false, c.ctrl);
        if (c.expect_map) {
            ASSERT_EQ(map_requests.size(), 1u);
            EXPECT_EQ(map_requests[0].reference, c.expect_map_key);
            EXPECT_TRUE(table_requests.empty());
        } else {
            ASSERT_EQ(table_requests.size(), 1u);
            EXPECT_EQ(table_requests[0].slot, c.n);
            EXPECT_EQ(table_requests[0].find_text, c.ctrl ? kNew_item : QString());
            EXPECT_EQ(table_requests[0].add_on_open, c.ctrl);
            EXPECT_TRUE(map_requests.empty());
        }
    }
}

TEST_F(Window_manager, MapViewFollowsTheCategoryPreference) {
    // The category preference works like the one for collections: true makes the map the plain
    // result, and the second argument of the next calls turns it round. The second call therefore
    // opens table 2 filtered on Friends.
    GLB_cat_open_as_table[2] = true;
    Open_map_view("Contacts: Friends.Bob", false);
    ASSERT_EQ(map_requests.size(), 1u);
    EXPECT_EQ(map_requests[0].reference, "Contacts: Friends.Bob");
    Open_map_view("Contacts: Friends", true);
    ASSERT_EQ(table_requests.size(), 1u);
    EXPECT_EQ(table_requests[0].slot, 2);
    EXPECT_EQ(table_requests[0].filter_cat, "Friends");
    // A reference whose collection is unknown must open nothing, so both counts stay as they were.
    Open_map_view("Nowhere: x", false);
    EXPECT_EQ(map_requests.size(), 1u);
    EXPECT_EQ(table_requests.size(), 1u);
}

TEST_F(Window_manager, HotKeysOpenTheCollectionMapWhateverTheLetterCase) {
    Open_map_by_hot_key("a");
    Open_map_by_hot_key("A");
    Open_map_by_hot_key("0");
    // Not a key of any collection, so four calls give three requests. The digit 0 stands for the
    // top map.
    Open_map_by_hot_key("!");
    ASSERT_EQ(map_requests.size(), 3u);
    EXPECT_EQ(map_requests[0].reference, GLB_collection_name[1]);
    EXPECT_EQ(map_requests[1].reference, GLB_collection_name[1]);
    EXPECT_EQ(map_requests[2].reference, kTop_map_key);
}

TEST_F(Window_manager, OpenMapOrCollectionOpensTablesByNameAndReportsUnknownNames) {
    // Written in capitals to show that the collection is found whatever the case. A bare
    // collection name leads to its table here, while the reference with a category further down
    // leads to a map.
    Open_map_or_collection(GLB_collection_name[2].toUpper(), false);
    ASSERT_EQ(table_requests.size(), 1u);
    EXPECT_EQ(table_requests[0].slot, 2);
    Open_map_or_collection("Nothing here", false);
    EXPECT_EQ(answers.messages.value(0), "\"Nothing here\" not found");
    Open_map_or_collection("Contacts: Friends", false);
    EXPECT_EQ(map_requests.size(), 1u);
}

TEST_F(Window_manager, StartMapsOpenTopMapInAnyCaseAndSkipVanishedCategories) {
    db.add_item(Test_item("Books", "Novels", "Dune"));
    db.add_map_param("TOP MAP", "#start_map", "Y");
    db.add_map_param("Books: Novels", "#start_map", "Y");
    // No item has the category Poems, so this start map has vanished and is passed over without a
    // message. Only Dune keeps Novels alive.
    db.add_map_param("Books: Poems", "#start_map", "Y");
    Carica_start_maps(true);
    ASSERT_EQ(map_requests.size(), 2u);
    EXPECT_EQ(map_requests[0].reference, kTop_map_key);
    EXPECT_EQ(map_requests[1].reference, "Books: Novels");
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Window_manager, WithoutStartMapsTheMessageShowsOnlyWhenAskedFor) {
    // The argument decides whether the lack of start maps is reported: a silent start passes
    // false, while a user's command gets the explanation.
    Carica_start_maps(false);
    EXPECT_TRUE(answers.messages.isEmpty());
    Carica_start_maps(true);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("No start map is defined."));
}

TEST_F(Window_manager, RefreshBroadcastRunsInItsOrderAndSkipsMapsOfTheGivenKey) {
    Open_single(Single_kind::calendar);
    Open_single(Single_kind::tree);
    // Opened as 7 and then 2 on purpose: the refresh has to follow the slot numbers and not the
    // order of opening, so table 2 comes first in the list below.
    Open_table(7);
    Open_table(2);
    Open_map("Books: Novels");
    Open_map("Contacts");
    Open_item_editor(4, false);
    log.clear();
    Announce_items_changed();
    const std::vector<QString> all = {
        "f_calendar.Rinfresca",        "f_tree.Rinfresca",       "table:2.Refresh_table", "table:7.Refresh_table",
        "map:Books: Novels.Rinfresca", "map:Contacts.Rinfresca", "f_edit:1.Rinfresca"};
    EXPECT_EQ(log, all);
    log.clear();
    // The key belongs to the map that is already up to date. It is compared without regard to
    // case, and exactly one entry is missing from the full list of seven.
    Announce_items_changed("books: NOVELS");
    EXPECT_EQ(std::count(log.begin(), log.end(), "map:Books: Novels.Rinfresca"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "map:Contacts.Rinfresca"), 1);
    EXPECT_EQ(log.size(), all.size() - 1);
    // A new order within categories: only the maps and the item editors show it.
    log.clear();
    Announce_items_reordered();
    EXPECT_EQ(log,
              (std::vector<QString>{"map:Books: Novels.Rinfresca", "map:Contacts.Rinfresca", "f_edit:1.Rinfresca"}));
    // A rename: every view in the same order, the maps told the old and new key.
    log.clear();
    Announce_map_renamed("Books: Novels", "Books: Stories");
    EXPECT_EQ(log, (std::vector<QString>{
                       "f_calendar.Rinfresca", "f_tree.Rinfresca", "table:2.Refresh_table", "table:7.Refresh_table",
                       "map:Books: Novels.Refresh_renamed Books: Novels -> Books: Stories",
                       "map:Contacts.Refresh_renamed Books: Novels -> Books: Stories", "f_edit:1.Rinfresca"}));
    // Only the calendar is out of date.
    log.clear();
    Announce_calendar_outdated();
    EXPECT_EQ(log, (std::vector<QString>{"f_calendar.Rinfresca"}));
}

TEST_F(Window_manager, AViewClosingItselfDuringTheRefreshFreesItsSlotAndTheOthersStillRefresh) {
    Open_map("Books: Novels");
    Open_map("Contacts");
    // The first map closes itself from inside its own refresh, so the broadcast must cope with a
    // slot that empties while it is running and still reach the map in slot 2.
    Map_in(1)->close_on_refresh = true;
    log.clear();
    Announce_items_reordered();
    EXPECT_FALSE(Slot_in_use(View_kind::tag_map, 1));
    EXPECT_EQ(log, (std::vector<QString>{"map:Books: Novels.Rinfresca", "map:Contacts.Rinfresca"}));
    // The slot is free straight away, but the frame goes only when pending events have run.
    Settle();
    EXPECT_EQ(Open_frames(), 1);
}

TEST_F(Window_manager, ClosingAFrameByHandFreesTheSlotAtOnce) {
    Open_table(7);
    auto* frame = qobject_cast<QMdiSubWindow*>(Table_in(7)->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
    // Checked without Settle(): the slot has to be free as soon as the close returns, so that a
    // following opening finds it.
    EXPECT_FALSE(Slot_in_use(View_kind::table, 7));
    EXPECT_EQ(Table_in(7), nullptr);
}

TEST_F(Window_manager, AfterAViewClosesTheViewTheUserCameFromHasTheFocus) {
    QMdiArea* area = Mdiform()->mdi_area();
    Open_map("Books: novels");
    Open_table(3);
    Settle();
    // Held through a QPointer, so a map deleted by mistake shows up as null and the checks do not
    // touch a dead object.
    QPointer<QWidget> map = Map_in(1);
    ASSERT_NE(map, nullptr);
    // The user goes back to the map and opens a table from there; another table is opened in between.
    area->setActiveSubWindow(Frame_of(map));
    Settle();
    Open_table(7);
    Settle();
    ASSERT_EQ(area->activeSubWindow(), Frame_of(Table_in(7)));
    // Two views remain, the map and table 3. The map must win because table 7 was opened from it,
    // although table 3 was opened later.
    Close_view(Table_in(7));
    Settle();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(area->activeSubWindow(), Frame_of(map));
}

TEST_F(Window_manager, AfterAWindowOfItsOwnClosesTheViewTheUserCameFromHasTheFocus) {
    QMdiArea* area = Mdiform()->mdi_area();
    Mdiform()->activateWindow();
    Open_map("Books: novels");
    Settle();
    QPointer<QWidget> map = Map_in(1);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(area->activeSubWindow(), Frame_of(map));
    // A window outside the main window, opened from the map and then closed.
    ASSERT_FALSE(Single_declaration(Single_kind::viewer_panel).mdi_child);
    Register_single_window(Single_kind::viewer_panel, [this] { return new Fake_view("f_start", "f_start", &log); });
    QPointer<QWidget> pad = Open_single_window(Single_kind::viewer_panel);
    ASSERT_NE(pad, nullptr);
    pad->activateWindow();
    Settle();
    pad->close();
    Settle();
    ASSERT_NE(map, nullptr);
    // Both levels matter here. The main window has to be active again, and inside it the map's
    // frame has to be the current one.
    EXPECT_EQ(QApplication::activeWindow(), Mdiform());
    EXPECT_EQ(area->activeSubWindow(), Frame_of(map));
}

// Opened from the main window itself: once the view or window closes, the keys are the main window's again, with
// no click first.
TEST_F(Window_manager, AfterTheOnlyViewClosesTheMainWindowHasTheKeys) {
    Register_single_window(Single_kind::viewer_panel, [this] { return new Fake_view("f_start", "f_start", &log); });
    const std::pair<const char*, std::function<QWidget*()>> cases[] = {
        {"a map in the main window",
         [this]() -> QWidget* {
             Open_map("Books: novels");
             return Map_in(1);
         }},
        {"a window of its own", []() -> QWidget* { return Open_single_window(Single_kind::viewer_panel); }},
    };
    for (const auto& [name, open] : cases) {
        SCOPED_TRACE(name);
        Mdiform()->activateWindow();
        // Activation is answered by the window system with a delay. Without the wait the focus
        // checks below could run before the main window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Mdiform()));
        // Takes the focus away from anything the previous case left behind, so the view is opened
        // from the main window itself.
        Mdiform()->setFocus();
        QPointer<QWidget> view = open();
        ASSERT_NE(view, nullptr);
        view->window()->activateWindow();
        view->setFocus();
        Settle();
        view->close();
        Settle();
        EXPECT_EQ(QApplication::activeWindow(), Mdiform());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Which widget holds the focus is left open; it just has to belong to the main window, so
        // that its keys work.
        EXPECT_EQ(focus->window(), Mdiform());
    }
}

// A view with controls of its own: the keys belong to one of them, not to the view as a whole.
class Form_view : public Fake_view {
public:
    // Two edit fields are needed so that the tests can focus the second. The first comes earlier
    // in the tab order, so code that merely focuses the first control of a view would be caught.
    Form_view(const QString& name, std::vector<QString>* log) : Fake_view(name, name, log) {
        auto* layout = new QVBoxLayout(this);
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        layout->addWidget(first);
        layout->addWidget(second);
    }
    QLineEdit* first;
    QLineEdit* second;
};

// Whatever window closes over a view, the next key goes to the control of the view that had it, with no click.
TEST_F(Window_manager, AfterAWindowClosesTheNextKeyReachesTheControlUnderneath) {
    const auto form = [this](const char* name) { return new Form_view(name, &log); };
    Register_view_factory<Table_request>([form](const Table_request&) -> QWidget* { return form("f_gentabx"); });
    Register_view_factory<Edit_request>([form](const Edit_request&) -> QWidget* { return form("f_edit"); });
    // The kind is captured by value because the factory runs later, when this loop has ended.
    for (Single_kind kind : {Single_kind::file_search, Single_kind::create_map, Single_kind::viewer_panel})
        Register_single_window(kind, [form, kind] { return form(qPrintable(Single_window_name(kind))); });
    Register_view_factory<Calendar_request>([form](const Calendar_request&) -> QWidget* { return form("f_calendar"); });
    Register_view_factory<Random_map_request>(
        [form](const Random_map_request&) -> QWidget* { return form("f_storm"); });

    const std::function<QWidget*()> table = [] {
        Open_table(3);
        return Slot_window(View_kind::table, 3);
    };
    const std::function<QWidget*()> editor = [] { return Open_item_editor(5, false); };
    const std::function<QWidget*()> random_map = [] {
        Random_map_of_collection(2);
        return Slot_window(View_kind::random_map, 1);
    };
    // Gives back a function that opens the window when the case is run, not while the table of
    // cases is built.
    const auto single = [](Single_kind kind) { return [kind] { return Open_single_window(kind); }; };
    const struct {
        const char* name;
        std::function<QWidget*()> under;
        std::function<QWidget*()> over;
    } cases[] = {
        {"a table over a table", table,
         [] {
             Open_table(7);
             return Slot_window(View_kind::table, 7);
         }},
        {"an editor over a table", table, editor},
        {"the calendar over a random map", random_map, single(Single_kind::calendar)},
        {"the file search over an editor", editor, single(Single_kind::file_search)},
        {"the create-map dialog over a table", table, single(Single_kind::create_map)},
        {"a window of its own over a table", table, single(Single_kind::viewer_panel)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mdiform()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Mdiform()));
        // The cast gives null if the view did not come from one of the factories above, which the
        // next line turns into a clear failure.
        QPointer<Form_view> under = dynamic_cast<Form_view*>(c.under());
        ASSERT_NE(under, nullptr);
        Settle();
        under->second->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), under->second);
        QPointer<QWidget> over = c.over();
        ASSERT_NE(over, nullptr);
        over->window()->activateWindow();
        Settle();
        // Shows that the upper window really took the focus. Otherwise the check after closing it
        // would pass without anything having been given back.
        ASSERT_NE(QApplication::focusWidget(), under->second);

        Close_view(over);
        Settle();
        ASSERT_NE(under, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), under->second);
        // A real key is sent to whatever has the focus, so the letter ends up in the second field
        // only if the user could type on at once.
        if (QWidget* focus = QApplication::focusWidget()) QTest::keyClicks(focus, "k");
        EXPECT_EQ(under->second->text(), "k");
        // Each case starts without the views of the one before, since slot 3 and the single
        // windows are used again.
        Close_view(under);
        Settle();
    }
}

// A view opened while a question of another view is in front (the calendar's Set done opening the Journal on Yes):
// when it closes, the keys go back to the control of the view that asked, not to an older view the main window puts
// in front.
TEST_F(Window_manager, AViewOpenedWhileAQuestionIsInFrontGivesTheKeysBackToTheViewThatAsked) {
    const auto form = [this](const char* name) { return new Form_view(name, &log); };
    Register_view_factory<Table_request>([form](const Table_request&) -> QWidget* { return form("f_gentabx"); });
    Register_view_factory<Calendar_request>([form](const Calendar_request&) -> QWidget* { return form("f_calendar"); });
    Mdiform()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Mdiform()));
    // This table is the wrong candidate: the area could easily choose it once the journal closes,
    // and then the calendar's field would not get its focus back.
    Open_table(3);  // an older window
    Settle();
    QPointer<Form_view> calendar = dynamic_cast<Form_view*>(Open_single_window(Single_kind::calendar));
    ASSERT_NE(calendar, nullptr);
    Settle();
    calendar->second->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), calendar->second);

    QDialog question;
    // Shown with show() and not exec(), so the test goes on while the dialog is the active window,
    // as it would be when code acts on the user's answer.
    question.show();
    question.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&question));
    // At this moment the focus lies in the dialog, outside the main window. The manager has to
    // remember the calendar's field from before the question appeared.
    Open_table(6);
    question.close();
    Settle();
    QPointer<QWidget> journal = Slot_window(View_kind::table, 6);
    ASSERT_NE(journal, nullptr);
    Mdiform()->activateWindow();
    Settle();
    // The journal must be in front before it is closed, otherwise closing it would change nothing
    // worth checking.
    ASSERT_EQ(Mdiform()->mdi_area()->activeSubWindow(), Frame_of(journal));

    Close_view(journal);
    Settle();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(Mdiform()->mdi_area()->activeSubWindow(), Frame_of(calendar));
    EXPECT_EQ(QApplication::focusWidget(), calendar->second);
    if (QWidget* focus = QApplication::focusWidget()) QTest::keyClicks(focus, "k");
    EXPECT_EQ(calendar->second->text(), "k");
}

// A view that replaces the one the user was in (the scheduled view of all collections replacing its table) stays in
// front: the view underneath does not take the front back once the replaced one has gone.
TEST_F(Window_manager, AViewThatReplacesTheOneInUseStaysInFront) {
    QMdiArea* area = Mdiform()->mdi_area();
    Open_table(3);
    Settle();
    Open_table(kAll_collections);
    Settle();
    ASSERT_EQ(area->activeSubWindow(), Frame_of(Table_in(kAll_collections)));
    Show_deadlines();
    Settle();
    // Looked up again, because the table that was in this slot has been replaced and its old
    // pointer must not be used.
    QWidget* scheduled = Table_in(kAll_collections);
    ASSERT_NE(scheduled, nullptr);
    EXPECT_EQ(area->activeSubWindow(), Frame_of(scheduled));
}

void Close_random_views() {
    Unload_all_random_items();
    for (int i = 1; i <= kRandom_map_slots; ++i) Close_view(Slot_window(View_kind::random_map, i));
    Settle();
}

// Counts by stepping through the records, so it works for any select statement the program builds.
// A query without rows gives 0, since the end is tested before the first step.
int Rows(const QString& sql) {
    int n = 0;
    for (Recordset_ptr rs = GLB_database->OpenRecordset(sql); !rs->Eof(); rs->MoveNext()) ++n;
    return n;
}

// "All collections" is no collection: its random views show every item; a category of it, that category's items.
TEST_F(Window_manager, RandomViewsOfAllCollectionsShowEveryItem) {
    Hurried_clock clock;
    // Chosen so that wrong filters show: three items in all, two in collection 2 (Dune and Odes)
    // and two in Novels (Dune and Emma). Filtering on collection 45 as if it were a real one would
    // find none.
    db.add_items({{GLB_collection_name[2], "Novels", "Dune"},
                  {GLB_collection_name[2], "Poems", "Odes"},
                  {GLB_collection_name[3], "Novels", "Emma"}});
    // Stands for the table of all collections with a category filter. The last two cases take
    // their category from it, because it is recorded as the last active view.
    auto* all = new Fake_view("f_gentabx", "all", &log);
    all->collection_idx = kAll_collections;
    all->cat = "Novels";
    const struct {
        const char* name;
        std::function<void()> open;
        int rows;
    } cases[] = {
        {"random map of all collections", [] { Random_map_of_collection(kAll_collections); }, 3},
        {"random items of all collections", [] { Random_item_of_collection(kAll_collections); }, 3},
        {"random map of one collection", [] { Random_map_of_collection(2); }, 2},
        {"random items of a category of the all-collections table", [] { Open_random_item_view(); }, 2},
        {"random map of a category of the all-collections table", [] { Open_random_map_view(); }, 2},
    };
    Place_view(all, View_kind::table, kAll_collections);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        random_sql.clear();
        // Set again for every case, so that a random view opened by the case before cannot be
        // taken as the source.
        GLB_last_view = "f_gentabx";
        GLB_last_view_slot = kAll_collections;
        answers.answer_input("1");
        c.open();
        ASSERT_EQ(random_sql.size(), 1u);
        EXPECT_EQ(Rows(random_sql[0]), c.rows) << random_sql[0].toStdString();
        Close_random_views();
    }
}

// A picture folder published for an earlier command (a view's current item named it) is no part of a random view
// of a collection; the random views of the active view take the folder its current item names at that moment.
TEST_F(Window_manager, RandomViewsTakeAPictureFolderOnlyFromTheirOwnCommand) {
    Hurried_clock clock;
    const QString folder = env.folder();
    auto* table = new Fake_view("f_gentabx", "table", &log);
    table->collection_idx = 2;
    // The commands for the active view find this table through its slot and ask it for the folder
    // of its current item.
    Place_view(table, View_kind::table, 2);
    const struct {
        const char* name;
        QString published;
        std::function<void()> open;
        QString expected;
    } cases[] = {
        {"random map of a collection", "", [] { Random_map_of_collection(2); }, ""},
        {"random items of a collection", "", [] { Random_item_of_collection(2); }, ""},
        {"random map of a view whose item names no folder", "", [] { Open_random_map_view(); }, ""},
        {"random items of a view whose item names no folder", "", [] { Open_random_item_view(); }, ""},
        {"random map of a view whose item names a folder", folder, [] { Open_random_map_view(); }, folder},
        {"random items of a view whose item names a folder", folder, [] { Open_random_item_view(); }, folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        random_folders.clear();
        // Changed for each case: the first four must end up without a folder, and the last two
        // must receive the one the table names at that moment.
        table->published_folder = c.published;
        GLB_last_view = "f_gentabx";
        GLB_last_view_slot = 2;
        answers.answer_input("1");
        c.open();
        ASSERT_EQ(random_folders.size(), 1u);
        EXPECT_EQ(random_folders[0], c.expected);
        Close_random_views();
    }
}

// Closing goes in two stages. With a table open, the first call closes the tables and spares the
// random items; the second finds no table and closes the random items too.
TEST_F(Window_manager, CloseAllKeepsRandomItemsTheFirstTimeWhenTablesWereOpen) {
    Hurried_clock clock;
    answers.answer_input("1");
    Random_item_request request;
    request.sql = "Select * from repos";
    Random_items(request);
    ASSERT_TRUE(Slot_in_use(View_kind::random_item, 1));
    Open_table(3);
    Close_all_windows();
    EXPECT_EQ(Count_open_tables(), 0);
    EXPECT_TRUE(Slot_in_use(View_kind::random_item, 1));
    Close_all_windows();
    EXPECT_FALSE(Slot_in_use(View_kind::random_item, 1));
}

TEST_F(Window_manager, RandomItemsAskUntilTheAnswerIsANumberFromOneToTen) {
    Hurried_clock clock;
    struct Case {
        std::vector<std::optional<QString>> answers;
        int windows;
    };
    // Limits are tested before rounding, so 10.4 is refused although it would round to 10. Halves
    // go to the even number: 2.5 gives 2 windows and 3.5 gives 4. The empty optional cancels and
    // opens none.
    const Case cases[] = {
        {{QString("0"), QString("11"), QString("x"), QString("10.4"), QString("2.5")}, 2},
        {{QString("3.5")}, 4},
        {{std::nullopt}, 0},
    };
    for (const Case& c : cases) {
        answers.prompts.clear();
        random_sql.clear();
        for (const auto& a : c.answers) answers.answer_input(a);
        Random_item_request request;
        request.sql = "Select * from repos where collection='Books'";
        Random_items(request);
        // The first opens at once, the others follow from the event loop.
        EXPECT_EQ(static_cast<int>(random_sql.size()), std::min(c.windows, 1));
        Finish_staggered_openings();
        // One prompt for each queued answer shows that asking stopped at the first valid number
        // and not before.
        EXPECT_EQ(answers.prompts.size(), static_cast<qsizetype>(c.answers.size()));
        ASSERT_EQ(static_cast<int>(random_sql.size()), c.windows);
        // Every window gets the item set.
        for (const QString& sql : random_sql) EXPECT_EQ(sql, "Select * from repos where collection='Books'");
        Unload_all_random_items();
        Settle();
    }
}

TEST_F(Window_manager, RandomItemsWithNoItemSetSayGlbSqlEmpty) {
    answers.answer_input("1");
    // The request carries no statement, so there is nothing to pick from: a message comes and no
    // window is opened.
    Random_items(Random_item_request{});
    EXPECT_EQ(answers.messages.value(0), "GLB_sql empty");
    EXPECT_TRUE(random_sql.empty());
}

TEST_F(Window_manager, AnyWindowOpenCountsMapsTablesRandomViewsAndThreeToolWindowsOnly) {
    Open_single(Single_kind::calendar);
    Open_single(Single_kind::tree);
    Open_single(Single_kind::pad);
    Open_item_editor(3, false);
    // Calendar, tree, pad and item editor count for Any_view_open() but not for Any_window_open(),
    // so code that asks whether anything at all is open has to use the former. The search window
    // below counts for both.
    EXPECT_FALSE(Any_window_open());
    EXPECT_TRUE(Any_view_open());
    Open_single(Single_kind::global_find);
    EXPECT_TRUE(Any_window_open());
}

TEST_F(Window_manager, EscQuitsOnlyWhenNoViewAtAllIsOpen) {
    Open_item_editor(3, false);
    ASSERT_NE(Ghost(), nullptr);
    // Character 27 is Esc. An open item editor alone must be enough to keep the program running,
    // although it is not counted by Any_window_open().
    Ghost()->Form_KeyPress(27);
    EXPECT_EQ(ended, 0);
    Unload_all_edits();
    Settle();
    Ghost()->Form_KeyPress(27);
    EXPECT_EQ(ended, 1);
}

TEST_F(Window_manager, ActiveViewAttributesComeFromAnOpenViewOnly) {
    Open_map("Books: Novels");
    Fake_view* map = Map_in(1);
    map->item_nr = 12;
    map->sql = "select * from repos where cat='Novels'";
    map->collection_idx = 7;
    map->cat = "Novels";
    Record_view_activation(map);
    EXPECT_EQ(GLB_last_view, "f_tagmap");
    EXPECT_EQ(GLB_last_view_slot, 1);
    EXPECT_EQ(GLB_active_map, 1);
    qint64 item;
    QString sql, cat;
    int idx;
    // The four variables are filled by the call, so they need no starting values.
    ASSERT_TRUE(Get_active_window_attributes(item, sql, idx, cat));
    EXPECT_EQ(item, 12);
    EXPECT_EQ(idx, 7);
    EXPECT_EQ(cat, "Novels");
    Close_view(map);
    // The record still names slot 1, but its map has gone. The call reports false and leaves
    // neutral values: item 0 and collection 45, all collections.
    EXPECT_FALSE(Get_active_window_attributes(item, sql, idx, cat));
    EXPECT_EQ(idx, 45);
    EXPECT_EQ(item, 0);
}

TEST_F(Window_manager, WithNoActiveViewTheViewButtonsAskForAMap) {
    // Each of the four buttons must show the chooser once, and a cancelled chooser must open
    // nothing.
    chooser_cancels = true;
    Open_table_view();
    Open_tag_map_view();
    Open_random_map_view();
    Open_random_item_view();
    EXPECT_EQ(chooser_shown, 4);
    EXPECT_TRUE(map_requests.empty());
    EXPECT_TRUE(table_requests.empty());
    chooser_cancels = false;
    // The answer names an item, but the table opens on its collection, 2, filtered on the category
    // Friends.
    chooser_answer = "Contacts: Friends.Bob";
    Open_table_view();
    ASSERT_EQ(table_requests.size(), 1u);
    EXPECT_EQ(table_requests[0].slot, 2);
    EXPECT_EQ(table_requests[0].filter_cat, "Friends");
    // The new table became the active view; once it has closed, the chooser is asked again.
    EXPECT_EQ(GLB_last_view, "f_gentabx");
    Unload_all_tables();
    // An empty answer without a cancel is not a map, so it is reported as invalid.
    chooser_answer.clear();
    Open_tag_map_view();
    EXPECT_EQ(answers.messages.value(0), "Invalid selection.");
}

TEST_F(Window_manager, TableButtonOnTheOpenTableOfItsCollectionOpensCollectionFortyFive) {
    Open_table(2);
    Record_view_activation(Table_in(2));
    // The table of collection 2 is already in front, so the button moves on to all collections.
    // With true here, 45 opens as a map, hence the top map and no table request.
    GLB_coll_open_as_table[45] = true;
    map_requests.clear();
    table_requests.clear();
    Open_table_view();
    ASSERT_EQ(map_requests.size(), 1u);
    EXPECT_EQ(map_requests[0].reference, kTop_map_key);
    EXPECT_TRUE(table_requests.empty());
}

TEST_F(Window_manager, CalendarAsLastViewGivesTheDatedItemsToTableAndRandomItems) {
    Hurried_clock clock;
    Fake_view* calendar = Open_single(Single_kind::calendar);
    calendar->item_nr = 9;
    Record_view_activation(calendar);
    Open_table_view();
    ASSERT_EQ(table_requests.size(), 1u);
    EXPECT_EQ(table_requests[0].slot, 45);
    EXPECT_EQ(table_requests[0].item_to_select, 9);
    // The table opened above has become the active view, so the calendar has to be recorded again
    // before the second command.
    Record_view_activation(calendar);
    answers.answer_input("1");
    Open_random_item_view();
    ASSERT_EQ(random_sql.size(), 1u);
    EXPECT_EQ(random_sql[0], "select * from repos where date_expiry is not null");
}

TEST_F(Window_manager, ACollectionMapGivesRandomViewsAllItemsOfItsCollection) {
    Hurried_clock clock;
    // The apostrophe checks the quoting: it has to be doubled in every statement built from the
    // name, or the SQL would end in the middle of it.
    GLB_collection_name[7] = "Bob's books";
    Open_map("Bob's books");
    Fake_view* map = Map_in(1);
    // The map's own statement lists categories, not items, so the random views cannot use it as it
    // stands. They must build one that selects all items of the collection.
    map->sql = "select distinct cat from repos where collection='Bob''s books'";
    map->collection_idx = 7;
    Record_view_activation(map);
    Open_random_map_view();
    Record_view_activation(map);
    answers.answer_input("1");
    Open_random_item_view();
    ASSERT_EQ(random_sql.size(), 2u);
    EXPECT_EQ(random_sql[0], "Select * from repos where collection='Bob''s books'");
    EXPECT_EQ(random_sql[1], "Select * from repos where collection='Bob''s books'");
}

TEST_F(Window_manager, TagMapButtonOpensTheCategoryMapOfTheCurrentItem) {
    const qint64 nr = db.add_item(Test_item("Contacts", "Friends", "Bob"));
    Open_table(2);
    Fake_view* table = Table_in(2);
    // The table has just an item number to offer. The button has to look the item up, build
    // "Contacts: Friends" from its collection and category, and pass the item on as the one to
    // start at.
    table->item_nr = nr;
    Record_view_activation(table);
    Open_tag_map_view();
    ASSERT_EQ(map_requests.size(), 1u);
    EXPECT_EQ(map_requests[0].reference, "Contacts: Friends");
    EXPECT_EQ(map_requests[0].start_item, nr);
}

TEST_F(Window_manager, TableAtItemFiltersOnItsCategoryAndSelectsIt) {
    const qint64 nr = db.add_item(Test_item("Contacts", "Friends", "Bob"));
    Open_table_at_item(nr);
    ASSERT_EQ(table_requests.size(), 1u);
    EXPECT_EQ(table_requests[0].slot, 2);
    EXPECT_EQ(table_requests[0].filter_cat, "Friends");
    // No item has this number, so the lookup fails and no table is opened.
    Open_table_at_item(nr + 100);
    EXPECT_EQ(table_requests.size(), 1u);
}

}  // namespace
