// The tree in a real session: opened from the general menu, a collection and a category opened with keys, an
// item's content edited and saved with F12, the item renamed with F2, the tree closed with Esc.

#include "scenarios/scenario.h"

namespace scenario {
namespace {

QString Field(const Session& s, qint64 nr, const QString& name) {
    const auto db = s.open_database();
    const auto rs = db->OpenRecordset("select " + name + " from repos where item_nr = ?", {nr});
    return rs->Eof() ? QStringLiteral("(gone)") : rs->Field(name).toString();
}

TEST(Tree_scenarios, AnItemIsFoundByKeysEditedSavedRenamedAndTheTreeClosed) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    const qint64 nr = s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::tree_view));
    ASSERT_TRUE(p.wait_until_settled()) << s.screenshot("tree").toStdString();
    // The outline has the focus: "b" goes to Books, Right opens it, Down selects Novels, Right reads and opens its
    // items, Down selects Dune and shows its content.
    p.type("b");
    p.keys("Right");
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Down Right");
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Down");
    ASSERT_TRUE(p.wait_until_settled()) << s.screenshot("tree-item").toStdString();
    // Tab goes to the content box; Space there is a blank, not the table view.
    p.keys("Tab ctrl+End");
    p.type(" Frank");
    p.keys("F12");
    EXPECT_TRUE(Wait_until([&] { return Field(s, nr, "item_content") == "Herbert Frank"; }))
        << s.screenshot("tree-saved").toStdString();
    p.keys("F2");
    const unsigned long rename = p.wait_for_window("Renaming element");
    ASSERT_NE(rename, 0u) << s.screenshot("tree-rename").toStdString();
    ASSERT_TRUE(p.focus(rename));
    p.keys("ctrl+a");
    p.type("Dune Messiah");
    p.keys("Return");
    ASSERT_TRUE(p.wait_until_closed(rename));
    EXPECT_TRUE(Wait_until([&] { return Field(s, nr, "item_title") == "Dune Messiah"; }))
        << s.screenshot("tree-renamed").toStdString();
    ASSERT_TRUE(p.focus(main));
    p.keys("Escape");
    ASSERT_TRUE(p.wait_until_settled());
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Field(s, nr, "item_content"), "Herbert Frank");
    EXPECT_EQ(Field(s, nr, "item_title"), "Dune Messiah");
}

// The content changed by another instance while the tree edits it: Esc, Yes to saving, then Cancel in the question
// about the change ("go on editing") leaves the tree open with the text, which F12 and Keep mine then write.
TEST(Tree_scenarios, CancelInTheConflictQuestionKeepsTheTreeAndItsText) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    const qint64 nr = s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::tree_view));
    ASSERT_TRUE(p.wait_until_settled());
    p.type("b");
    p.keys("Right");
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Down Right");
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Down");
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Tab ctrl+End");
    p.type(" Frank");
    // Another instance writes the item meanwhile.
    s.db().execute("update repos set item_content = 'theirs' where item_nr = ?", {nr});
    p.keys("Escape");
    ASSERT_TRUE(p.answer("^Quenvale$", "", "y")) << s.screenshot("save-question").toStdString();
    // Cancel is the question's default button.
    ASSERT_TRUE(p.answer("^Tree view$", "", "Return")) << s.screenshot("conflict").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    EXPECT_EQ(Field(s, nr, "item_content"), "theirs");
    // The tree is still there with the text: F12 saves it, Keep mine writes it over the other change.
    ASSERT_TRUE(p.focus(main));
    p.keys("F12");
    ASSERT_TRUE(p.answer("^Tree view$", "", "k")) << s.screenshot("conflict-again").toStdString();
    EXPECT_TRUE(Wait_until([&] { return Field(s, nr, "item_content") == "Herbert Frank"; }))
        << s.screenshot("tree-saved").toStdString();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Field(s, nr, "item_content"), "Herbert Frank");
}

}  // namespace
}  // namespace scenario
