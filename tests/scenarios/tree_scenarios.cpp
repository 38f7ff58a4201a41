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

}  // namespace
}  // namespace scenario
