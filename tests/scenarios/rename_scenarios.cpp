#include <QDir>
#include <QFileInfo>

#include "platform/db_engine.h"
#include "scenarios/scenario.h"

namespace scenario {
namespace {

const QString kFile_missing = QStringLiteral("^Database file missing$");

// One instance renames the database while a second has it open: the second sees the file moved, opens it at its
// new place when it quits, and no copy under the old name splits the data in two.
TEST(Rename_scenarios, RenamingWhileASecondInstanceHasTheFileOpenKeepsOneDatabase) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    Program& first = s.start();
    ASSERT_NE(first.wait_for_main_window(), 0u);
    ASSERT_TRUE(first.wait_until_settled());
    Program& second = s.start();
    ASSERT_TRUE(second.answer("^Quenvale$", QString()));  // already open by another instance: OK, go on
    ASSERT_NE(second.wait_for_main_window(), 0u);
    ASSERT_TRUE(second.wait_until_settled());

    ASSERT_TRUE(first.general_menu(Program::Menu_entry::rename));
    const unsigned long box = first.wait_for_window("^Renaming the current database$");
    ASSERT_TRUE(first.keys_to(box, "ctrl+a"));
    first.type("renamed.mdb");
    first.keys("Return");
    ASSERT_TRUE(first.wait_until_closed(box));
    // The first opens the renamed file again, which the second still has open: OK, go on.
    ASSERT_TRUE(first.answer("^Quenvale$", QString()));
    ASSERT_NE(first.wait_for_window("^renamed \\("), 0u) << "the first instance goes on with the renamed file";

    // The second is told within a few seconds, and asked again as it quits.
    ASSERT_TRUE(second.answer(kFile_missing, QString()));
    ASSERT_TRUE(second.quit({kFile_missing}));
    ASSERT_TRUE(first.quit());

    const QString folder = QFileInfo(s.database_path()).absolutePath();
    EXPECT_EQ(QDir(folder).entryList({"*.mdb*"}, QDir::Files | QDir::Hidden).join(", ").toStdString(),
              "renamed.mdb, renamed.mdb.old")
        << "no copy under the old name";
    const auto renamed = Db_engine::OpenDatabase(folder + "/renamed.mdb", false, true, QString());
    EXPECT_EQ(renamed->OpenRecordset("repos")->RecordCount(), 1);
}

}  // namespace
}  // namespace scenario
