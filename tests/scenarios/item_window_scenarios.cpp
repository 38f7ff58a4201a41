// The item windows in a real session: the item editor opened from a table and a sticky note opened at the start,
// each edited and saved with F12; the pad opened from the general menu, written in and saved.

#include "scenarios/scenario.h"

namespace scenario {
namespace {

QString Field(const Session& s, qint64 nr, const QString& name) {
    const auto db = s.open_database();
    const auto rs = db->OpenRecordset("select " + name + " from repos where item_nr = ?", {nr});
    return rs->Eof() ? QStringLiteral("(gone)") : rs->Field(name).toString();
}

// Polls the database until the field holds the value.
bool Field_becomes(const Session& s, qint64 nr, const QString& name, const QString& value) {
    return Wait_until([&] { return Field(s, nr, name) == value; });
}

TEST(Item_window_scenarios, AnItemOpenedFromItsTableIsEditedSavedWithF12AndClosedWithEsc) {
    Session s({.topic = "Books"});
    ASSERT_TRUE(s.ok());
    const qint64 nr = s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    // The collection's table has its one row current; F10 opens that item in an editor, whose title box has the
    // focus.
    ASSERT_TRUE(p.keys_to(main, "F10"));
    p.keys("End");
    p.type(" (read)");
    p.keys("F12");
    EXPECT_TRUE(Field_becomes(s, nr, "item_title", "Dune (read)")) << s.screenshot("editor").toStdString();
    p.keys("Escape");
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Field(s, nr, "item_title"), "Dune (read)");
    EXPECT_EQ(Field(s, nr, "item_content"), "Herbert");
    // The editor kept its place for the next one.
    EXPECT_EQ(Rows(s, "select * from gen_params where substr(param, 1, 7) = 'f_edit_'"), 4);
}

TEST(Item_window_scenarios, ANoteOpensAtTheStartAndKeepsItsTextAndPlace) {
    Session s;
    ASSERT_TRUE(s.ok());
    Test_item note{"Books", "Novels", "Buy milk", "two litres"};
    note.mark = "Sticky_Note";
    const qint64 nr = s.db().add_item(note);
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    // The note is the window the start opened last: its title box has the focus.
    ASSERT_TRUE(p.keys_to(main, "End"));
    p.type(" and bread");
    p.keys("F12");
    EXPECT_TRUE(Field_becomes(s, nr, "item_title", "Buy milk and bread")) << s.screenshot("note").toStdString();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Field(s, nr, "mark"), "Sticky_Note");
    EXPECT_EQ(Field(s, nr, "item_content"), "two litres");
    EXPECT_EQ(Rows(s, "select * from map_params where colcat = ? and substr(param, 1, 13) = '#sticky_note_'",
                   {QString::number(nr)}),
              4);
}

TEST(Item_window_scenarios, ThePadOpensFromTheGeneralMenuAndKeepsWhatIsWrittenInIt) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::pad));
    // The pad's text box has the focus; its row is made when the pad first opens.
    const QString pad_row = "select * from repos where collection = 'pad' and cat = 'pad' and item_title = 'pad'";
    ASSERT_TRUE(Wait_until([&] { return Rows(s, pad_row) == 1; })) << s.screenshot("pad").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    p.type("call the plumber");
    p.keys("F12");
    EXPECT_TRUE(Wait_until([&] {
        return Rows(s, pad_row + QStringLiteral(" and item_content = 'call the plumber'")) == 1;
    })) << s.screenshot("pad-saved").toStdString();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Rows(s, pad_row + QStringLiteral(" and item_content = 'call the plumber'")), 1);
}

}  // namespace
}  // namespace scenario
