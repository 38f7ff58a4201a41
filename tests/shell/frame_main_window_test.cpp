/*
 * Drives the main window through its menus, toolbar, keys, drops and prompts, and checks what the
 * user would see. Tests that depend on preferences store them first and then call
 * Rebuild_main_window(), since menu marks, toolbar content and the background picture are picked
 * up there. Results are read from the fixture's records: messages and captions in answers,
 * openings in map_requests and table_requests, refreshes in log, rows in db. Replies to prompts
 * and questions have to be queued before the command that asks for them. Several tests change
 * global settings and put them back at their end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QToolBar>

#include "core/common.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/utils.h"
#include "exchange/f_sync.h"
#include "frame_fixture.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/f_password.h"
#include "shell/inactivity_lock.h"
#include "shell/mdi_geometry.h"
#include "shell/subsystem_services.h"
#include "shell/toolbar.h"
#include "support/edition_for_test.h"

namespace {

using Main_window = Frame_test;

// Turns a map into the lookup function that the geometry and toolbar code read stored settings
// through. The map is captured by value, so the function stays usable after the argument has gone.
// A missing key gives a null QString, which is how a setting that was never stored looks to the
// caller.
std::function<QString(const QString&)> Values(std::map<QString, QString> values) {
    return [values](const QString& key) {
        auto it = values.find(key);
        return it == values.end() ? QString() : it->second;
    };
}

// Keeps the order and any duplicates of the buttons, so comparing the result with a list also
// checks their sequence.
QStringList Keys(const std::vector<Toolbar_button>& buttons) {
    QStringList keys;
    for (const auto& b : buttons) keys << b.key;
    return keys;
}

// Puts the shipped PNG pictures where the program looks for its icons. QFile::copy does not
// overwrite, so a picture already in the target folder stays as it is, and the result of each copy
// is not checked.
void Copy_shipped_icons() {
    QDir().mkpath(Program_folder() + "/icons");
    const QDir shipped(QString(ORVANE_DATA_DIR) + "/icons");
    for (const QString& name : shipped.entryList({"*.png"})) {
        QFile::copy(shipped.filePath(name), Program_folder() + "/icons/" + name);
    }
}

// Needs no window: the stored values and the screen size are both handed in, so the rules can be
// checked with fixed numbers. With a height of 11520, the largest window height is 11520 - 400 =
// 11120.
TEST(Main_window_geometry, StoredValuesFollowTheRules) {
    const double sw = 15360, sh = 11520;
    struct Case {
        const char* name;
        std::map<QString, QString> stored;
        Main_window_placement expect;
    };
    // The expected placement is written as left, top, width, height, while the stored values name
    // top before left. In the second case a width of 3999 is refused, and the stored height of
    // 5000 is dropped with it, giving 15360 by 11120 at left 200, top 300. In the last case 99999
    // is cut to 15360 and 20000 to 11120.
    const Case cases[] = {
        {"nothing stored: screen wide, screen less 400 high, top left", {}, {0, 0, sw, sh - 400}},
        {"too narrow: screen wide at its stored place",
         {{"mdiform_width", "3999"}, {"mdiform_height", "5000"}, {"mdiform_top", "300"}, {"mdiform_left", "200"}},
         {200, 300, sw, sh - 400}},
        {"huge top reads 0, negative left reads 0",
         {{"mdiform_width", "9000"}, {"mdiform_height", "6000"}, {"mdiform_top", "45000"}, {"mdiform_left", "-60"}},
         {0, 0, 9000, 6000}},
        {"a leading blank reads the same, sizes are kept to the screen",
         {{"mdiform_width", " 99999"}, {"mdiform_height", "20000"}, {"mdiform_top", " 120"}, {"mdiform_left", "45"}},
         {45, 120, sw, sh - 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Main_window_placement p = Restore_main_window_geometry(Values(c.stored), sw, sh);
        EXPECT_EQ(p.left, c.expect.left);
        EXPECT_EQ(p.top, c.expect.top);
        EXPECT_EQ(p.width, c.expect.width);
        EXPECT_EQ(p.height, c.expect.height);
    }
}

TEST_F(Main_window, ToolbarWithEveryGroupOffHoldsTheCollectionsAndTheFixedViewButtons) {
    // Collection 1 is taken out by its enabled flag and not by its visibility, which is why the
    // loop below starts at 2. Of the remaining collections just 2 and 7 stay visible.
    GLB_collection_enabled[1] = false;
    Set_image_viewer_off_for_test(true);
    for (int i = 2; i <= kCollection_count; ++i) Set_collection_visible(i, i == 2 || i == 7);
    const auto buttons = Toolbar_buttons(Values({{"icona_find_visible", "0"},
                                                 {"icona_calendar_visible", "0"},
                                                 {"icona_preferences_visible", "0"},
                                                 {"icona_viewer_visible", "0"},
                                                 {"icona_lock_visible", "0"},
                                                 {"icona_print_visible", "0"},
                                                 {"icona_help_visible", "0"}}));
    // Whole lists are compared, so an extra button, a missing one or a changed order fails. The
    // view buttons from table_view to clear have no switch among the settings above and must
    // survive with every group off.
    EXPECT_EQ(Keys(buttons),
              (QStringList{"coll2", "coll7", "table_view", "map_view_of_cat", "tree", "start_map", "pad", "clear"}));
}

TEST_F(Main_window, ToolbarShowsRandomViewsAndMindManagementCollectionsOnlyWithMindManagement) {
    // With every collection made visible, a missing coll12 can be due only to mind management
    // being off, not to a hidden collection.
    for (int i = 1; i <= kCollection_count; ++i) Set_collection_visible(i, true);
    auto keys = Keys(Toolbar_buttons(Values({})));
    EXPECT_FALSE(keys.contains("random_map_view"));
    EXPECT_FALSE(keys.contains("coll12"));
    // Nothing is stored here, yet calendar is present: a group without a stored value counts as
    // shown, while the "0" in the test before hides it.
    EXPECT_TRUE(keys.contains("calendar"));
    EXPECT_TRUE(keys.contains("pelvoro"));
    // The same empty settings are read again, so this switch alone accounts for the buttons that
    // appear.
    Set_mind_management(true);
    keys = Keys(Toolbar_buttons(Values({})));
    EXPECT_TRUE(keys.contains("random_map_view"));
    EXPECT_TRUE(keys.contains("random_item"));
    EXPECT_TRUE(keys.contains("coll12"));
    EXPECT_EQ(keys.last(), "clear");
}

// Large pictures are kept under 100 plus the collection number. Collection 7 has one at 107, but
// the user collection 19 has none at 119, so its button must fall back to the small picture
// instead of showing no icon.
TEST_F(Main_window, LargeToolbarGivesUserCollectionsTheirSmallPicture) {
    Copy_shipped_icons();
    GLB_collection_name[19] = "Recipes";
    GLB_collection_enabled[19] = true;
    Set_collection_visible(19, true);
    Set_gen_param("large_toolbar", "Y");
    Set_gen_param("show_toolbar", "Y");
    Rebuild_main_window();
    ASSERT_TRUE(Ghost()->m_large_toolbar->isChecked());
    // The toolbar keeps its large size even though one of its buttons has just a small picture to
    // show.
    EXPECT_EQ(Mdiform()->Toolbar1->iconSize(), QSize(32, 32));
    QAction* user = Mdiform()->Toolbar1->findChild<QAction*>("coll19");
    QAction* books = Mdiform()->Toolbar1->findChild<QAction*>("coll7");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(books, nullptr);
    EXPECT_FALSE(user->icon().isNull());
    EXPECT_FALSE(books->icon().isNull());
    EXPECT_FALSE(Ghost()->PIC.Has(119));
    EXPECT_TRUE(Ghost()->PIC.Has(107));
}

TEST_F(Main_window, OnlyTheUserIconsThatExistReplaceTheGenericPicture) {
    Copy_shipped_icons();
    // A single solid colour makes the user icon recognisable by one pixel, whatever the generic
    // picture looks like.
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(Program_folder() + "/x05.ico", "ICO"));
    Rebuild_main_window();
    // The file x05.ico has to turn up as picture 23. Pixel (8, 8) lies near the middle of the 16
    // by 16 image, away from any edge effects.
    const QImage got = Ghost()->PIC.picture(23).pixmap(16, 16).toImage();
    EXPECT_EQ(QColor(got.pixel(8, 8)), QColor(Qt::red));
    const QImage generic = Ghost()->PIC.picture(0).pixmap(16, 16).toImage();
    // Pictures 19 and 42 have no user file, so both must still equal picture 0, the generic one.
    // They guard against one user icon replacing its neighbours too.
    EXPECT_EQ(Ghost()->PIC.picture(19).pixmap(16, 16).toImage(), generic);
    EXPECT_EQ(Ghost()->PIC.picture(42).pixmap(16, 16).toImage(), generic);
}

TEST_F(Main_window, CollectionMenusShowTheKeysTheWayEachCollectionOpens) {
    // False makes a plain opening give the table, true the map, whatever the name suggests. The
    // plain key is shown at the entry for the plain opening and ALT at the other: with false,
    // m_collection_x[1] shows CTL+A and the map entry ALT+A; with true, further down,
    // m_collection_x[1] shows ALT+A.
    Set_coll_open_as_table(1, false);
    Set_collection_visible(7, false);
    GLB_collection_name[19] = "Recipes";
    Set_collection_visible(19, true);
    Build_collection_menus(Ghost());
    f_ghost* g = Ghost();
    EXPECT_EQ(g->m_collection_x[1]->text(), GLB_collection_name[1] + " (CTL+A)");
    EXPECT_EQ(g->m_collection_map_x[1]->text(), GLB_collection_name[1] + " (ALT+A)");
    EXPECT_EQ(g->m_collection_x[2]->text(), GLB_collection_name[2] + " (F11)");
    EXPECT_EQ(g->m_collection_map_x[2]->text(), GLB_collection_name[2] + " (ALT+F11)");
    // A user collection has no key of its own, so its entry is the bare name without brackets.
    EXPECT_EQ(g->m_collection_x[19]->text(), "Recipes");
    EXPECT_FALSE(g->m_collection_x[7]->isVisible());
    EXPECT_FALSE(g->m_random_map_x[12]->isVisible());
    Set_coll_open_as_table(1, true);
    Set_mind_management(true);
    // The menus are built a second time on the same resource window, so existing entries must take
    // the new key text and visibility.
    Build_collection_menus(g);
    EXPECT_EQ(g->m_collection_x[1]->text(), GLB_collection_name[1] + " (ALT+A)");
    EXPECT_TRUE(g->m_collection_map_x[12]->isVisible());
}

// The collection submenus are filled when one of them is first opened; the collections' keys work before that.
TEST_F(Main_window, CollectionMenusAreFilledWhenFirstOpenedAndTheKeysWorkBefore) {
    Rebuild_main_window();
    f_ghost* g = Ghost();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->collection_menus_built);
    EXPECT_TRUE(g->m_new_stores->actions().isEmpty());
    // Sent before any submenu has been opened. Whether a map or a table comes depends on the
    // collection's preference, so the two request lists are added together.
    QTest::keyClick(Mdiform(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(map_requests.size() + table_requests.size(), 1u);
    // Clears away the view opened by the key, so that the count of one table request further down
    // can come only from the menu entry.
    Unload_all_maps();
    map_requests.clear();
    table_requests.clear();
    // Opening one of the submenus must fill all four, not just the one that was opened.
    g->m_open_random_map->popup(QPoint(10, 10));
    g->m_open_random_map->hide();
    EXPECT_TRUE(g->collection_menus_built);
    for (QMenu* m :
         {g->m_new_stores, g->m_open_collection_map, g->m_open_random_map, g->m_open_random_single_item_frame}) {
        // Hidden entries count as well, because actions() also returns invisible ones. A
        // collection that is switched off therefore still has its entry, and the index of an entry
        // stays the collection number.
        EXPECT_EQ(m->actions().size(), kCollection_count) << m->objectName().toStdString();
    }
    ASSERT_NE(g->m_collection_x[7], nullptr);
    EXPECT_EQ(g->m_collection_x[7]->text().left(GLB_collection_name[7].size()), GLB_collection_name[7]);
    g->m_collection_x[7]->trigger();
    EXPECT_EQ(table_requests.size(), 1u);
    // Opened again, nothing is built twice.
    g->m_new_stores->popup(QPoint(10, 10));
    g->m_new_stores->hide();
    EXPECT_EQ(g->m_new_stores->actions().size(), kCollection_count);
}

TEST_F(Main_window, BrindlecotHidesMindManagementAndTheImageViewer) {
    // The edition is chosen before the rebuild, and mind management is asked for on purpose: the
    // rebuild has to switch it off again in this edition.
    Set_full_edition_for_test(false);
    Set_mind_management(true);
    Set_image_viewer_off_for_test(true);
    Rebuild_main_window();
    f_ghost* g = Ghost();
    EXPECT_FALSE(GLB_mind_management);
    EXPECT_FALSE(g->m_mind_management_functions->isVisible());
    for (const char* name : {"m_open_random_map", "m_open_random_single_item_frame", "m_random_item_view",
                             "m_interval_of_random_item_change", "m_random_map_from_pics_in_dir", "m_image_viewer"}) {
        SCOPED_TRACE(name);
        // The entries must exist and be hidden. Code that looks them up by name would otherwise
        // find nothing in this edition.
        ASSERT_NE(g->Entry(name), nullptr);
        EXPECT_FALSE(g->Entry(name)->isVisible());
    }
}

TEST_F(Main_window, CheckMarksAreReadFromThePreferences) {
    // The lower-case "y" is deliberate: the letter case of a stored answer must not matter, as the
    // "n" for the skip-login entry shows further down.
    Set_gen_param("show_toolbar", "y");
    Set_gen_param("mdiform_min_size", "N");
    Set_gen_param("presence_of_similar_items_indicator", "Y");
    Set_sounds_on(false);
    Rebuild_main_window();
    f_ghost* g = Ghost();
    EXPECT_TRUE(g->m_show_toolbar->isChecked());
    EXPECT_FALSE(g->m_mdiform_minimum_size->isChecked());
    EXPECT_FALSE(g->m_mdiform_minimum_size->isVisible());
    EXPECT_TRUE(g->m_Presence_of_similar_item_indicator->isChecked());
    EXPECT_FALSE(g->m_sounds->isChecked());
    // Without a stored value the skip-login entry carries its mark.
    EXPECT_TRUE(g->m_skip_login->isChecked());
    Scrivi_parametro_in_registro("skip_login", "n");
    Rebuild_main_window();
    EXPECT_FALSE(Ghost()->m_skip_login->isChecked());
    // Nothing is open after the rebuild, so there is nothing to tile.
    EXPECT_FALSE(Ghost()->m_tile->isEnabled());
    Set_sounds_on(true);
}

// Stored days count from 1 for Sunday to 7 for Saturday. The value "3.9" gives Tuesday, day 3, so
// the fraction is cut off and not rounded to 4. Empty, non-numeric and out-of-range values (0 and
// 8) give Monday, the first weekday of the locale set here.
TEST_F(Main_window, CalendarDayEntryShowsTheStoredFirstWeekdayNeverItsDesignText) {
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const struct {
        const char* stored;
        const char* day;
    } cases[] = {{"", "Monday"},  {"1", "Sunday"}, {"7", "Saturday"}, {"3.9", "Tuesday"},
                 {"8", "Monday"}, {"0", "Monday"}, {"x", "Monday"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Set_gen_param("calendar_start_day", c.stored);
        Rebuild_main_window();
        EXPECT_EQ(Ghost()->m_calendar_start_day->text(),
                  QString("Change calendar starting day (now \"%1\")").arg(c.day));
    }
    Reset_regional_locale();
    // The calendar's own caption wins once it provides one.
    struct Own_caption : Calendar_services {
        QString Calendar_start_day_caption() override { return "from the calendar"; }
    } own;
    Set_calendar_services(&own);
    Rebuild_main_window();
    EXPECT_EQ(Ghost()->m_calendar_start_day->text(), "from the calendar");
    // The service object lives on this test's stack, so the registration has to be withdrawn
    // before the function returns.
    Set_calendar_services(nullptr);
}

// A start with the toolbar hidden reads none of its pictures: the buttons come when the entry first shows it.
TEST_F(Main_window, AHiddenToolbarGetsItsButtonsWhenFirstShown) {
    Set_gen_param("show_toolbar", "N");
    Rebuild_main_window();
    QToolBar* bar = Mdiform()->Toolbar1;
    // isVisibleTo() tells whether the bar would show together with its parent, so the answer does
    // not depend on the main window itself being on screen.
    EXPECT_FALSE(bar->isVisibleTo(Mdiform()));
    EXPECT_TRUE(bar->actions().isEmpty());
    Ghost()->m_show_toolbar->trigger();
    EXPECT_TRUE(bar->isVisibleTo(Mdiform()));
    ASSERT_NE(bar->findChild<QAction*>("coll7"), nullptr);
    // Taken after the buttons were built on demand. The same number must come out after hiding and
    // showing, and after a rebuild that shows the bar from the start.
    const qsizetype buttons = bar->actions().size();
    // Hidden and shown again: the same buttons, none twice.
    Ghost()->m_show_toolbar->trigger();
    EXPECT_FALSE(bar->isVisibleTo(Mdiform()));
    Ghost()->m_show_toolbar->trigger();
    EXPECT_EQ(bar->actions().size(), buttons);
    // Shown from the start: built with the window.
    Set_gen_param("show_toolbar", "Y");
    Rebuild_main_window();
    EXPECT_TRUE(Mdiform()->Toolbar1->isVisibleTo(Mdiform()));
    EXPECT_EQ(Mdiform()->Toolbar1->actions().size(), buttons);
}

// Triggering the entry must flip the mark once. If both Qt's own check handling and the command
// changed it, the two would cancel out and the mark would stay as before; the stored "Y" or "N"
// has to agree with it.
TEST_F(Main_window, ACheckEntryChangesItsMarkOnlyThroughItsCommand) {
    f_ghost* g = Ghost();
    const bool before = g->m_show_toolbar->isChecked();
    g->m_show_toolbar->trigger();
    EXPECT_EQ(g->m_show_toolbar->isChecked(), !before);
    EXPECT_EQ(Get_gen_param("show_toolbar"), before ? "N" : "Y");
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Main_window, CommandsNotBuiltYetAreNamedAsTheMenuNamesThemNeverByAWindowName) {
    const struct {
        const char* entry;
        const char* named;
    } cases[] = {
        {"m_global_search", "\"Global search\""},
        {"m_file_search", "\"File search\""},
        {"m_open_pad", "\"Pad\""},
        {"m_create_map", "\"Open or create map\""},
        {"m_open_calendar", "\"Calendar\""},
        {"m_tree_view", "\"Tree view\""},
    };
    // Matches any word that starts with f_ or m_, the form of internal window and menu names.
    // "Tree view" passes, while a message containing m_tree_view would fail.
    const QRegularExpression window_name(QStringLiteral("\\b[fm]_\\w+"));
    for (const auto& c : cases) {
        // Emptied for every entry, so that the size of 1 below belongs to this command alone.
        answers.messages.clear();
        ASSERT_NE(Ghost()->Entry(c.entry), nullptr) << c.entry;
        Ghost()->Entry(c.entry)->trigger();
        ASSERT_EQ(answers.messages.size(), 1) << c.entry;
        EXPECT_TRUE(answers.messages[0].contains(c.named)) << answers.messages[0].toStdString();
        EXPECT_FALSE(answers.messages[0].contains(window_name)) << answers.messages[0].toStdString();
    }
}

TEST_F(Main_window, SynchronisationEntryOpensTheSynchronisationWindowOnce) {
    // The synchronisation window is registered before the entry is used, so the command has
    // something to open.
    Register_exchange_windows();
    Ghost()->Entry("m_synchronize2")->trigger();
    auto* sync = Single_window_as<f_sync>(Single_kind::synchronisation);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->windowTitle(), "Synchronizing local database with foreign database");
    // A second trigger must bring back the same window object, not make another one.
    Ghost()->Entry("m_synchronize2")->trigger();
    EXPECT_EQ(Single_window(Single_kind::synchronisation), sync);
    Close_all_windows();
    EXPECT_FALSE(Single_window_loaded(Single_kind::synchronisation));
}

TEST_F(Main_window, TileMenuFollowsOpenMapsAndTheCalendar) {
    Open_map("Books");
    EXPECT_TRUE(Ghost()->m_tile->isEnabled());
    // Tiling has to follow the closing of the last map as well as the opening of the first. The
    // calendar alone is then enough to enable it again.
    Unload_all_maps();
    EXPECT_FALSE(Ghost()->m_tile->isEnabled());
    Open_single(Single_kind::calendar);
    EXPECT_TRUE(Ghost()->m_tile->isEnabled());
}

TEST_F(Main_window, RightPressOnTheBackgroundOrTheToolbarOpensTheGeneralMenu) {
    QWidget* viewport = Mdiform()->mdi_area()->viewport();
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_TRUE(Ghost()->m_popup->isVisible());
    // The menu is shut between the steps, since a menu left open would make the next check pass or
    // fail for the wrong reason.
    Ghost()->m_popup->hide();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(Ghost()->m_popup->isVisible());
    Toolbar1_ButtonClick("help");
    EXPECT_TRUE(Ghost()->m_popup->isVisible());
    Ghost()->m_popup->hide();
}

// A right press on an inner window's title bar is the window's own (its system menu): the general menu stays shut.
TEST_F(Main_window, RightPressOnAnInnerWindowsTitleBarLeavesTheGeneralMenuShut) {
    Open_map("Books");
    Fake_view* map = Map_in(1);
    ASSERT_NE(map, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(map->parentWidget());
    ASSERT_NE(sub, nullptr);
    // A maximised inner window would fill the area and leave no background beside it for the last
    // press of this test.
    sub->showNormal();
    QWidget* viewport = Mdiform()->mdi_area()->viewport();
    sub->setGeometry(0, 0, viewport->width() / 2, viewport->height() / 2);
    Settle();
    // The height comes from the style in use, so the press lands in the middle of the title bar
    // whatever its size.
    const int title = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    QTest::mousePress(sub, Qt::RightButton, {}, QPoint(sub->width() / 2, title / 2 + 1));
    EXPECT_FALSE(Ghost()->m_popup->isVisible());
    QTest::mouseRelease(sub, Qt::RightButton, {}, QPoint(sub->width() / 2, title / 2 + 1));
    // Beside the window the background still opens it.
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(viewport->width() - 10, viewport->height() - 10));
    EXPECT_TRUE(Ghost()->m_popup->isVisible());
    Ghost()->m_popup->hide();
}

TEST_F(Main_window, KeysOfTheResourceWindowOpenMapsAndTheMenu) {
    f_ghost* g = Ghost();
    g->Form_KeyPress('a');
    ASSERT_EQ(map_requests.size(), 1u);
    EXPECT_EQ(map_requests[0].reference, GLB_collection_name[1]);
    Unload_all_maps();
    // Ctrl+M gives an Enter that must not open the menu.
    g->Form_KeyDown('M', 2);
    g->Form_KeyPress(13);
    EXPECT_FALSE(g->m_popup->isVisible());
    g->Form_KeyDown(13, 0);
    g->Form_KeyPress(13);
    EXPECT_TRUE(g->m_popup->isVisible());
    g->m_popup->hide();
}

TEST_F(Main_window, AltAndCtrlPressesDecideHowACollectionButtonOpens) {
    // With true, a plain click opens the map and ALT the table. CTL opens the table with a new
    // item in either case.
    Set_coll_open_as_table(7, true);
    Set_gen_param("show_toolbar", "Y");
    Rebuild_main_window();
    // Real presses on the button: the modifiers must come through the toolbar's own press handling.
    QWidget* button = Mdiform()->Toolbar1->widgetForAction(Mdiform()->Toolbar1->findChild<QAction*>("coll7"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, Qt::AltModifier);
    ASSERT_EQ(table_requests.size(), 1u);
    EXPECT_TRUE(map_requests.empty());
    // CTL+ALT+click does what ALT+click does, for window managers that take ALT+click for themselves.
    QTest::mouseClick(button, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(table_requests.size(), 2u);
    EXPECT_TRUE(map_requests.empty());
    EXPECT_TRUE(button->toolTip().contains("CTL+ALT+click")) << button->toolTip().toStdString();
    // Drops the request of the CTL+ALT click, so that the next click becomes entry 1 of the list
    // again.
    table_requests.pop_back();
    QTest::mouseClick(button, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(table_requests.size(), 2u);
    EXPECT_EQ(table_requests[1].find_text, kNew_item);
    EXPECT_TRUE(table_requests[1].add_on_open);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(map_requests.size(), 1u);
    EXPECT_EQ(map_requests[0].reference, GLB_collection_name[7]);
    EXPECT_TRUE(Mdiform()->Toolbar1->isEnabled());
    // A right press on a button opens the general menu and runs no button.
    QTest::mousePress(button, Qt::RightButton);
    EXPECT_TRUE(Ghost()->m_popup->isVisible());
    Ghost()->m_popup->hide();
    EXPECT_EQ(map_requests.size(), 1u);
    EXPECT_EQ(table_requests.size(), 2u);
    // Keys are compared without regard to case.
    Toolbar1_MouseDown(1, 0);
    Toolbar1_ButtonClick("COLL7");
    EXPECT_EQ(map_requests.size(), 2u);
}

// Locking works through the idle count: the button raises it to 1000000 and runs the timer tick,
// which then finds the user idle for long enough. Without a password neither may happen and the
// user gets a message instead.
TEST_F(Main_window, LockButtonOnADatabaseWithoutPasswordSaysItCannotLock) {
    GLB_password_entered = QString();
    int ticks = 0;
    Resource_window_services().timer_tick = [&] { ++ticks; };
    Toolbar1_ButtonClick("chiave");
    EXPECT_EQ(answers.messages.value(0), "The program cannot be locked as the current database has no password.");
    EXPECT_EQ(ticks, 0);
    GLB_password_entered = QString("secret");
    Toolbar1_ButtonClick("chiave");
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(GLB_idle_seconds, 1000000);
    GLB_password_entered.reset();
    GLB_idle_seconds = 0;
}

TEST_F(Main_window, PrintWithNothingOpenGivesTheMessageOfTheEdition) {
    Toolbar1_ButtonClick("print");
    // Switching off collection 1 also removes the calendar from the advice, since there is then no
    // calendar to print.
    GLB_collection_enabled[1] = false;
    Toolbar1_ButtonClick("print");
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_TRUE(answers.messages[0].startsWith("Open a table, tag map, the calendar or pad first."));
    EXPECT_TRUE(answers.messages[1].startsWith("Open a table, tag map or pad first."));
}

// A map window with the text export that the toolbar's print command calls.
class Printable_map : public Fake_view {
public:
    using Fake_view::Fake_view;
    bool Export_to_text() override {
        ++exports;
        return true;
    }
    // Number of exports requested. The test reads it to see which of two maps the print command
    // chose.
    int exports = 0;
};

TEST_F(Main_window, PrintServesTheOpenMapWhenTheActiveOneHasClosed) {
    std::vector<Printable_map*> made;
    Register_view_factory<Map_request>([&](const Map_request& r) -> QWidget* {
        made.push_back(new Printable_map("f_tagmap", r.reference, &log));
        return made.back();
    });
    Open_map("Books");
    Open_map("Contacts");
    // Makes the second map the last active one and then closes it, so the print command meets a
    // record of a view that is gone. It must turn to the map still open and not ask the user to
    // open something. The closed map's pointer is not used again.
    Record_view_activation(made[1]);
    Close_view(made[1]);
    Toolbar1_ButtonClick("print");
    EXPECT_EQ(made[0]->exports, 1);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Main_window, DroppedItemIsDeletedAfterYes) {
    const qint64 keep = db.add_item(Test_item("Books", "Novels", "Emma"));
    const qint64 nr = db.add_item(Test_item("Books", "Novels", "Dune"));
    Open_map("Books: Novels");
    // Opening the map may leave entries in the log. Clearing them means that the single refresh
    // expected at the end comes from the deletion.
    log.clear();
    Drag_record drag;
    drag.drag_colcat = "Books: Novels";
    drag.drag_item_nr = nr;
    drag.drag_title = "Dune";
    answers.answer_msg(Mb::no);
    MDIForm_DragDrop(drag, 100, 100);
    EXPECT_EQ(answers.messages.value(0), "Do you want to delete item \"Dune\"?");
    EXPECT_EQ(answers.captions.value(0), "Deleting item");
    Recordset_ptr rs;
    EXPECT_EQ(Query_count("select * from repos", rs), 2);
    // After No, both rows are still there and no view was refreshed.
    EXPECT_TRUE(log.empty());
    answers.answer_msg(Mb::yes);
    MDIForm_DragDrop(drag, 100, 100);
    EXPECT_EQ(Query_count("select * from repos", rs), 1);
    // Query_count() also hands back the recordset it opened, so the one remaining row can be
    // checked to be the item that was not dragged.
    EXPECT_EQ(rs->Field("item_nr").toLongLong(), keep);
    EXPECT_EQ(log, (std::vector<QString>{"map:Books: Novels.Rinfresca"}));
}

TEST_F(Main_window, DroppedItemThatNoLongerExistsOnlyGivesAMessage) {
    Drag_record drag;
    drag.drag_item_nr = 4711;
    MDIForm_DragDrop(drag, 10, 10);
    EXPECT_EQ(answers.messages.value(0), "The dropped item no longer exists.");
    EXPECT_EQ(ended, 0);
}

TEST_F(Main_window, DroppedCategoryTagDeletesExactlyThatCategory) {
    // Two of the four items match both collection and category. Eve shares only the collection and
    // the Books item only the category, so both must survive and two rows remain.
    db.add_items({Test_item("Contacts", "Friends", "Bob"), Test_item("Contacts", "Friends", "Ann"),
                  Test_item("Contacts", "Work", "Eve"), Test_item("Books", "Friends", "Bob")});
    Drag_record drag;
    // A collection without a category, with the category in the title and no item number set, is
    // how a dragged category tag differs from a dragged item.
    drag.drag_colcat = "Contacts";
    drag.drag_title = "Friends";
    answers.answer_msg(Mb::no);
    MDIForm_DragDrop(drag, 10, 10);
    answers.answer_msg(Mb::yes);
    MDIForm_DragDrop(drag, 10, 10);
    EXPECT_EQ(answers.messages.value(0), "Do you want to delete category \"Contacts: Friends\" with all its items?");
    EXPECT_EQ(answers.captions.value(0), "Deleting category");
    Recordset_ptr rs;
    EXPECT_EQ(Query_count("select * from repos where collection='Contacts' and cat='Friends'", rs), 0);
    EXPECT_EQ(Query_count("select * from repos", rs), 2);
    EXPECT_FALSE(GLB_deleting_category);
    // A title that begins with ">" gets a question without the words about its items. It is
    // message 2, because the No and the Yes above each asked once.
    drag.drag_title = "> Books";
    MDIForm_DragDrop(drag, 10, 10);
    EXPECT_EQ(answers.messages.value(2), "Do you want to delete category \"Contacts: > Books\" ?");
}

TEST_F(Main_window, DragRecordsTravelInsideTheDragData) {
    Drag_record r;
    r.drag_title = "Bob";
    r.drag_colcat = "Contacts: Friends";
    r.drag_item_nr = 12;
    r.dragging_window = true;
    r.random_item_dragged = 3;
    r.drag_offset_x = 150;
    // The caller owns the returned data, so it is held in a unique_ptr.
    std::unique_ptr<QMimeData> mime(Drag_record_mime(r));
    const auto back = Drag_record_from_mime(mime.get());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->drag_colcat, "Contacts: Friends");
    EXPECT_EQ(back->drag_item_nr, 12);
    EXPECT_EQ(back->random_item_dragged, 3);
    EXPECT_EQ(back->drag_offset_x, 150);
    // Ordinary text dragged in from elsewhere must give no record instead of an empty one.
    QMimeData plain;
    plain.setText("hello");
    EXPECT_FALSE(Drag_record_from_mime(&plain).has_value());
}

TEST_F(Main_window, DraggedRandomItemWindowLandsWithItsGrabPointAtTheDrop) {
    Hurried_clock clock;
    answers.answer_input("1");
    Random_item_request request;
    request.sql = "Select * from repos";
    Random_items(request);
    QWidget* w = Slot_window(View_kind::random_item, 1);
    ASSERT_NE(w, nullptr);
    Drag_record r;
    r.dragging_window = true;
    r.random_item_dragged = 1;
    r.drag_offset_x = 300;
    r.drag_offset_y = 200;
    // The grab offset is taken off the drop point: 3000 - 300 = 2700 for the left edge and 3000 -
    // 200 = 2800 for the top, the latter within 7.5.
    MDIForm_DragDrop(r, 3000, 3000);
    EXPECT_EQ(Form_left(w), 2700);
    EXPECT_NEAR(Form_top(w), 3000 - 200, 7.5) << "the window lands where its outline was released";
    GLB_last_view = "f_random_item";
    // The result is 72 only for a state of 0 while a tag map was the last view; another last view
    // or a state of 1 gives 71.
    EXPECT_EQ(MDIForm_DragOver(0), 71);
    GLB_last_view = "f_tagmap";
    EXPECT_EQ(MDIForm_DragOver(0), 72);
    EXPECT_EQ(MDIForm_DragOver(1), 71);
}

TEST_F(Main_window, MissingBackgroundPictureIsReportedOnceAndForgotten) {
    Set_gen_param("background_image", env.file("gone.jpg"));
    Rebuild_main_window();
    EXPECT_EQ(answers.messages.value(0), "Background image file not found: " + env.file("gone.jpg"));
    EXPECT_EQ(Get_gen_param("background_image"), "");
    EXPECT_TRUE(GLB_background_image.isEmpty());
    // The first rebuild emptied the stored path, so this one has no picture to look for and adds
    // no second message.
    Rebuild_main_window();
    EXPECT_EQ(answers.messages.size(), 1);
}

TEST_F(Main_window, BackgroundPictureIsCentredOnTheBackColour) {
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // BMP stores the colours without loss, so single pixels can be compared exactly later on.
    ASSERT_TRUE(picture.save(env.file("back.bmp")));
    Set_gen_param("background_image", env.file("back.bmp"));
    Set_back_color(255);  // red as the old colour numbers have it
    Rebuild_main_window();
    MDIForm1* main = Mdiform();
    main->resize(400, 300);
    // The timer routine is called directly after the resize, so the background is painted for the
    // new size without waiting for the timer.
    main->Timer1_Timer();
    const QBrush brush = main->mdi_area()->background();
    const QImage painted = brush.texture().toImage();
    ASSERT_FALSE(painted.isNull());
    const QSize client = main->mdi_area()->viewport()->size();
    // The picture is just 20 by 10, so the middle of the client area falls inside it, while pixel
    // (2, 2) near the corner lies well outside and shows the back colour.
    EXPECT_EQ(QColor(painted.pixel(client.width() / 2, client.height() / 2)), QColor(Qt::blue));
    EXPECT_EQ(QColor(painted.pixel(2, 2)), QColor(Qt::red));
    Set_back_color(0);
}

// Both prompts ask again after a bad value, so the replies queued here are used up in turn. Font
// sizes 14.5 and 7.9 are refused and 9.5 is taken; an interval of 0 or -5 is refused and "2,5" is
// read as 2.5. Stored values use a point.
TEST_F(Main_window, FontSizeAndIntervalPromptsAcceptOnlyTheirRange) {
    answers.answer_input("14.5");
    answers.answer_input("7.9");
    answers.answer_input("9.5");
    Change_font_size();
    EXPECT_EQ(answers.messages, (QStringList{"Invalid value", "Invalid value"}));
    EXPECT_FLOAT_EQ(GLB_font_size, 9.5f);
    EXPECT_EQ(Get_gen_param("font_size"), "9.5");
    // The expected text stops after the 9, so the test does not depend on which decimal sign the
    // caption uses.
    EXPECT_TRUE(Ghost()->m_font_size->text().startsWith("Font size (now = 9"));
    answers.messages.clear();
    answers.answer_input("0");
    answers.answer_input("-5");
    answers.answer_input("2,5");
    EXPECT_TRUE(Change_random_item_interval());
    EXPECT_EQ(answers.messages, (QStringList{"Invalid value", "Invalid value"}));
    EXPECT_FLOAT_EQ(GLB_change_interval, 2.5f);
    EXPECT_EQ(Get_gen_param("change_interval"), "2.5");
    // An empty optional stands for a cancelled prompt, which ends the asking and is reported as
    // false.
    answers.answer_input(std::nullopt);
    EXPECT_FALSE(Change_random_item_interval());
    Set_font_size(10);
    Set_change_interval(3);
}

// Under de_DE the prompt offers "10,5": that form is read back, and so is a point.
TEST_F(Main_window, FontSizePromptReadsTheFormItOffers) {
    Set_regional_locale(QLocale(QLocale::German, QLocale::Germany));
    Set_font_size(10.5f);
    const QString offered = Single_text(GLB_font_size);
    EXPECT_EQ(offered, "10,5");
    answers.answer_input("12,5");
    Change_font_size();
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_FLOAT_EQ(GLB_font_size, 12.5f);
    answers.answer_input(offered);
    Change_font_size();
    answers.answer_input("9.5");
    Change_font_size();
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_FLOAT_EQ(GLB_font_size, 9.5f);
    EXPECT_EQ(Get_gen_param("font_size"), "9.5");
    // A number with a group separator is refused. The cancel queued after it is needed to leave
    // the prompt, which would otherwise ask again.
    answers.answer_input("1.000,5");
    answers.answer_input(std::nullopt);
    Change_font_size();
    EXPECT_EQ(answers.messages, QStringList{"Invalid value"});
    Reset_regional_locale();
    Set_font_size(10);
}

TEST_F(Main_window, TilingPlacesTheCalendarFirstAndAnOverwideWindowAtItsRowStart) {
    Fake_view* calendar = Open_single(Single_kind::calendar);
    Open_map("Books");
    Tile_windows();
    EXPECT_EQ(Form_left(calendar), 0);
    EXPECT_EQ(Form_top(calendar), 0);
    Fake_view* map = Map_in(1);
    EXPECT_EQ(Form_top(map), 0);
    // The map goes to the right of the calendar in the same row, so its left edge equals the
    // calendar's width.
    EXPECT_EQ(Form_left(map), Form_width(calendar));
    Mdiform()->showMaximized();
    Resize_form(map, Screen_width_twips() * 3, 900);
    // The running position is 500 along a row that ends at 900. A window three screens wide fits
    // in no row, so it starts a new one: left 0, top 900.
    double x = 500, y = 0, bottom = 900;
    EXPECT_TRUE(Tile_place_window(map, x, y, bottom));
    EXPECT_EQ(Form_left(map), 0);
    EXPECT_EQ(Form_top(map), 900);
}

}  // namespace
