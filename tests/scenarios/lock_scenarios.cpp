#include "scenarios/scenario.h"

namespace scenario {
namespace {

const QString kPrompt = QStringLiteral("Enter the database password");
// The questions of quitting with unsaved work: the table's, and the sticky note's (the program's own caption).

QString Text_of(Session& s, qint64 item_nr, const char* field) {
    const auto db = s.open_database();
    const Recordset_ptr rs = db->OpenRecordset("select * from repos where item_nr = ?", {item_nr});
    return rs->Eof() ? QString() : rs->Field(field).toString();
}

// The lock hides every window; a wrong password asks again, and the right one brings the windows back with the unsaved
// edits of a table and of a sticky note still in them. Esc at the next lock ends the program as the session's end
// does: both edits are kept without a question, and it ends with status 0.
TEST(Lock_scenarios, TheRightPasswordBringsTheEditsBackAndEscEndsTheProgramKeepingThem) {
    Session s({.password = "Secret", .topic = "Books"});
    ASSERT_TRUE(s.ok());
    Test_item dune("Books", "Novels", "Dune", "Herbert");
    dune.item_id = "1";
    const qint64 book = s.db().add_item(dune);
    Test_item shopping("Misc", "lists", "Shopping", "milk");
    shopping.mark = "Sticky_Note";
    const qint64 note = s.db().add_item(shopping);
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.focus(main));
    // The table and then the sticky note open inside the main window.
    ASSERT_TRUE(p.wait_until_settled());

    // The sticky note opened last and has the keyboard, in its title: a line more in its text, not saved.
    p.keys("Tab ctrl+End");
    p.type(" and bread");
    // The table: its current row edited, not saved. Ctrl+Tab in the note's text would type a tab; from its title it
    // goes to the next window.
    p.keys("shift+Tab ctrl+Tab F2 End");
    p.type(" (annotated)");

    ASSERT_TRUE(p.general_menu(Program::Menu_entry::lock));
    ASSERT_TRUE(p.wait_until_gone(kMain_window));
    ASSERT_TRUE(p.answer(kPrompt, "wrong"));
    ASSERT_TRUE(p.answer("^Quenvale$", QString()));  // "Invalid password."
    EXPECT_FALSE(p.shows(kMain_window));
    ASSERT_TRUE(p.answer(kPrompt, "Secret"));
    const unsigned long back = p.wait_for_main_window();
    ASSERT_NE(back, 0u);
    EXPECT_TRUE(p.alive());
    EXPECT_EQ(Text_of(s, book, "item_title"), "Dune");

    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.focus(back));
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::lock));
    ASSERT_TRUE(p.wait_until_gone(kMain_window));
    ASSERT_TRUE(p.answer(kPrompt, QString(), "Escape"));
    ASSERT_TRUE(p.wait_for_exit());
    EXPECT_EQ(p.exit_status(), 0) << p.output().toStdString();
    EXPECT_EQ(Text_of(s, book, "item_title"), "Dune (annotated)");
    EXPECT_EQ(Text_of(s, note, "item_content").simplified(), "milk and bread");
}

// A question that stands when the lock comes stands again after the unlock, and Enter there gives its default answer:
// the pad closed with Esc asks whether to save, the lock comes as nobody answers, and after the password Enter saves.
TEST(Lock_scenarios, EnterOnAQuestionTheLockHidGivesItsDefaultAnswer) {
    Session s({.password = "Secret"});
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    s.db().add_gen_param("lock_interval", "30");  // seconds, the least there is
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::pad));
    const QString pad_row = "select item_content from repos where collection = 'pad' and cat = 'pad'";
    ASSERT_TRUE(Wait_until([&] { return !s.open_database()->OpenRecordset(pad_row)->Eof(); }));
    ASSERT_TRUE(p.wait_until_settled());
    p.type("call the plumber");
    p.keys("Escape");
    ASSERT_NE(p.wait_for_window(" - Pad$"), 0u) << s.screenshot("question").toStdString();
    // Nobody answers: the lock comes after its 30 seconds and hides the question with the rest.
    ASSERT_TRUE(p.wait_until_gone(kMain_window, Ms(60000))) << s.screenshot("no-lock").toStdString();
    EXPECT_FALSE(p.shows(" - Pad$"));
    ASSERT_TRUE(p.answer(kPrompt, "Secret"));
    ASSERT_TRUE(p.answer(" - Pad$", QString(), "Return")) << s.screenshot("after-unlock").toStdString();
    EXPECT_TRUE(Wait_until([&] {
        return s.open_database()->OpenRecordset(pad_row)->Field("item_content").toString() == "call the plumber";
    })) << s.screenshot("not-saved").toStdString();
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
}

}  // namespace
}  // namespace scenario
