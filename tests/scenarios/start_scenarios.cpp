#include <QFileInfo>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

TEST(Start_scenarios, StartsOnTheDatabaseItIsGivenAndQuitsCleanlyWithCtrlQ) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u);
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
    // The database is whole and closed: it opens, and nothing of the session is left beside it.
    const auto db = s.open_database();
    EXPECT_FALSE(db->OpenRecordset("select * from repos where item_title='Dune'")->Eof());
    EXPECT_FALSE(QFileInfo::exists(s.database_path() + ".lock"));
}

TEST(Start_scenarios, AnEncryptedDatabaseAsksForItsPasswordFirst) {
    Session s({.password = "Secret"});
    ASSERT_TRUE(s.ok());
    Program& p = s.start();  // answers the prompt
    ASSERT_NE(p.wait_for_main_window(), 0u);
    ASSERT_TRUE(p.quit());
}

}  // namespace
}  // namespace scenario
