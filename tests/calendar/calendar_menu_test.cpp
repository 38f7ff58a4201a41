/*
 * Tests the calendar's popup menu and function keys against a fake host in place of the real
 * window. The host supplies the shown item, the lists, the focus and the picker values, and notes
 * the calls it receives in a log, whose order the tests compare. Effects on items are read from
 * the database, and opened editors from the recorded requests. The last test uses the real print
 * window and therefore also loads and closes the main window.
 */
#include "calendar/calendar_menu.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include "calendar/f_print_calendar.h"
#include "calendar/printable_calendar.h"
#include "calendar_fixture.h"
#include "core/params.h"
#include "fake_calendar_host.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/view_registry.h"

namespace {

class Calendar_menu_test : public Calendar_test {
protected:
    // Mind management is switched on before the menu is built, so the random entries start out
    // visible.
    void SetUp() override {
        Calendar_test::SetUp();
        Set_mind_management(true);
        menu = Build_calendar_popup(host, &window);
    }
    // findChild searches the whole tree below the menu, so entries of the recurrence submenu are
    // found as well. An unknown name gives null.
    QAction* Entry(const QString& name) { return menu->findChild<QAction*>(name); }
    // A failed assertion leaves only this helper; the calling test is marked as failed but runs
    // on.
    void Trigger(const char* name) {
        QAction* a = Entry(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }

    QWidget window;
    Fake_calendar_host host;
    QMenu* menu = nullptr;
};

TEST_F(Calendar_menu_test, EntriesStandInTheirOrderWithTheRecurrenceSubmenu) {
    QStringList names;
    for (QAction* a : menu->actions()) names << a->objectName();
    EXPECT_EQ(names, Calendar_popup_entry_names());
    QStringList sub;
    for (QAction* a : menu->findChild<QMenu*>("m_set_recurrence")->actions()) sub << a->text();
    EXPECT_EQ(sub, (QStringList{"1 day", "n days", "1 week", "1 month", "1 year", "Remove recurrence"}));
    EXPECT_EQ(Entry("set_expired_items_exp_date_today")->text(),
              "Set expiration date = today for all expired items (F9)");
}

TEST_F(Calendar_menu_test, RandomEntriesShowOnlyWithMindManagement) {
    EXPECT_TRUE(Entry("m_random_map_of_expired_items")->isVisible());
    Set_mind_management(false);
    // The visibility of an entry is renewed by this call; changing the setting alone does not
    // alter a menu already built.
    Update_calendar_popup(host, *menu);
    EXPECT_FALSE(Entry("m_random_map_of_expired_items")->isVisible());
    EXPECT_FALSE(Entry("m_random_item_of_expired_items")->isVisible());
}

TEST_F(Calendar_menu_test, RecurrenceEntriesHandTheirCodesToTheWindow) {
    Trigger("m_recurrence_1_day");
    Trigger("m_recurrence_1_week");
    // Entries are looked up by object name, so the spelling here and in the n days entry below
    // must match the menu's exactly.
    Trigger("m_recurrence_1_mont");
    Trigger("m_recurrence_1_year");
    host.expiry_picker = At(2005, 1, 9);
    // Only the n days entry asks for a number; the answer "3" becomes the code "+3".
    answers.answer_input("3");
    Trigger("m_recurrnce_n_days");
    EXPECT_EQ(host.log,
              (QStringList{"recurrence +1", "recurrence +7", "recurrence +M", "recurrence +Y", "recurrence +3"}));
}

TEST_F(Calendar_menu_test, RemoveRecurrenceActsOnTheShownItem) {
    const qint64 nr = Add("Weekly", At(2005, 1, 10));
    Set(nr, "item_id", "+7");
    host.shown = nr;
    Trigger("m_remove_recurrence");
    EXPECT_EQ(Text_or_empty(Field(nr, "item_id")), "");
}

TEST_F(Calendar_menu_test, F9MovesTheExpiredListAndGivesTheFocusBack) {
    const qint64 a = Add("A", At(2005, 1, 3, 8));
    const qint64 b = Add("B", At(2005, 1, 4, 8));
    // The command takes its items from the host's list, not from a query, so the rows must carry
    // real item numbers. Both items keep their 08:00 and get the day 8 January.
    host.lists["expired"] = {{"A", a}, {"B", b}};
    EXPECT_TRUE(Handle_calendar_key(host, Qt::Key_F9, Qt::NoModifier));
    EXPECT_EQ(Date(a, "date_expiry"), At(2005, 1, 8, 8));
    EXPECT_EQ(Date(b, "date_expiry"), At(2005, 1, 8, 8));
    EXPECT_EQ(host.log, (QStringList{"focus expired", "initial focus"}));
}

TEST_F(Calendar_menu_test, AllTodayTakesTheListUsedLast) {
    const qint64 a = Add("A", At(2005, 1, 3, 8));
    const qint64 b = Add("B", At(2005, 1, 4, 8));
    host.lists["today"] = {{"A", a}};
    host.day_rows = {{"B", b}};
    // With "today" as the list last used, only item A moves. B is in the day's list and keeps 4
    // January until it is the shown item and the single-item entry is used.
    host.list_kind = "today";
    Trigger("m_set_all_today");
    EXPECT_EQ(Date(a, "date_expiry"), At(2005, 1, 8, 8));
    EXPECT_EQ(Date(b, "date_expiry"), At(2005, 1, 4, 8));
    host.shown = b;
    Trigger("m_set_today_selected_item");
    EXPECT_EQ(Date(b, "date_expiry"), At(2005, 1, 8, 8));
}

TEST_F(Calendar_menu_test, HideExpiredTodayStoresItsTickAndReloads) {
    Trigger("m_hide_expired_today");
    EXPECT_EQ(Get_gen_param("hide_expired_today"), "-1");
    EXPECT_TRUE(host.hide_expired_today());
    EXPECT_EQ(host.log, (QStringList{"rinfresca", "expired caption", "focus calendar"}));
    // The tick in the menu is brought in line with the stored setting by the update.
    Update_calendar_popup(host, *menu);
    EXPECT_TRUE(Entry("m_hide_expired_today")->isChecked());
    Trigger("m_hide_expired_today");
    EXPECT_EQ(Get_gen_param("hide_expired_today"), "0");
    EXPECT_FALSE(host.hide_expired_today());
}

TEST_F(Calendar_menu_test, F5SelectsTodayOnlyWhileTheMonthViewIsEnabled) {
    host.month_day = QDate(2004, 6, 1);
    host.month_enabled = false;
    // The key counts as handled even though the disabled month view keeps its day. The log
    // compared at the end holds only the later call, so this one asked nothing of the host that is
    // logged.
    EXPECT_TRUE(Handle_calendar_key(host, Qt::Key_F5, Qt::NoModifier));
    EXPECT_EQ(host.month_day, QDate(2004, 6, 1));
    host.month_enabled = true;
    Select_today(host);
    EXPECT_EQ(host.month_day, QDate(2005, 1, 8));
    EXPECT_EQ(host.log, (QStringList{"month colour", "focus monthview", "fill calendar 2005-01-08", "focus calendar"}));
}

TEST_F(Calendar_menu_test, KeysWithModifiersAndF10WithoutTitleAreLeftToTheWindow) {
    EXPECT_FALSE(Handle_calendar_key(host, Qt::Key_F5, Qt::ControlModifier));
    EXPECT_FALSE(Handle_calendar_key(host, Qt::Key_F10, Qt::NoModifier));
    EXPECT_FALSE(Handle_calendar_key(host, Qt::Key_A, Qt::NoModifier));
    // With a title and a shown item F10 is handled and one editor is requested; without a title it
    // was refused above.
    host.title = "x";
    host.shown = 4;
    EXPECT_TRUE(Handle_calendar_key(host, Qt::Key_F10, Qt::NoModifier));
    ASSERT_EQ(editors.size(), 1u);
}

TEST_F(Calendar_menu_test, StickyNoteNeedsAShownItem) {
    Trigger("m_sticky_note");
    EXPECT_EQ(answers.messages, QStringList{"No item selected"});
    host.shown = 9;
    host.title = "Note";
    Trigger("m_sticky_note");
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_TRUE(editors[0].sticky);
}

TEST_F(Calendar_menu_test, RunFollowsTheListThatHadTheFocus) {
    host.focus_control = "LIST_TODAY";
    Trigger("m_run");
    // The month view is not a list with items to run, so the second trigger adds nothing and the
    // log keeps its single entry.
    host.focus_control = "monthview";
    Trigger("m_run");
    EXPECT_EQ(host.log, QStringList{"run today"});
}

TEST_F(Calendar_menu_test, PrintCalendarShowsOneWindowWithTodayInBothPickers) {
    Register_print_calendar_window();
    Load_mdiform()->show();
    Trigger("m_print_calendar");
    f_print_calendar* first = Show_print_calendar();
    ASSERT_NE(first, nullptr);
    Trigger("m_print_calendar");
    // The same pointer shows that a second request reuses the open window instead of making
    // another.
    EXPECT_EQ(Show_print_calendar(), first);
    EXPECT_EQ(first->date_from->date(), QDate(2005, 1, 8));
    EXPECT_EQ(first->date_to->date(), QDate(2005, 1, 8));
    Add("Dentist", At(2005, 1, 9, 9));
    QStringList printed;
    // The export function takes the place of the normal output and captures a local list, so it is
    // removed right after the click.
    Set_calendar_text_export([&printed](const QString& text) {
        printed << text;
        return true;
    });
    // The range becomes 8 to 10 January, which includes the appointment of 9 January.
    first->date_to->setDate(QDate(2005, 1, 10));
    first->b_print->click();
    Set_calendar_text_export(nullptr);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].contains(" (E) work: Dentist\n"));
    EXPECT_TRUE(first->isVisible());
    first->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Single_window_loaded(Single_kind::print_calendar));
    // Closing the window stores its position, so the setting is no longer empty.
    EXPECT_FALSE(Get_gen_param("f_print_calendar_top").isEmpty());
    GLB_mdi_rebuilding = true;
    if (MDIForm1* main = Mdiform()) main->close();
    GLB_mdi_rebuilding = false;
    QCoreApplication::processEvents();
    // The registration is taken back because this test made it itself, and the table is shared by
    // the process.
    Register_single_window(Single_kind::print_calendar, nullptr);
}

}  // namespace
