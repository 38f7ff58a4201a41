#include <QDir>
#include <QFile>

#include "platform/db_engine.h"
#include "scenarios/scenario.h"

namespace scenario {
namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A password added to a database whose backups were made without one: no alarm about the file (the program
// replaced it itself), a clean quit, and nothing beside it that shows the items in the clear.
TEST(Password_scenarios, AddingAPasswordLeavesNoAlarmAndNoCopyInTheClear) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "The spice must flow"});
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u);
    ASSERT_TRUE(p.wait_until_settled());
    const QString backup = s.database_path() + ".old";
    ASSERT_TRUE(Bytes(backup).contains("The spice must flow")) << "the start made a backup, in the clear as its file";

    ASSERT_TRUE(p.general_menu(Program::Menu_entry::change_password));
    ASSERT_TRUE(p.answer("^Enter new password$", "Secret"));
    ASSERT_TRUE(p.answer("^Repeat new password$", "Secret"));
    ASSERT_TRUE(p.answer("^Quenvale$", QString()));  // which backups now have the password
    // The file watch looks every three seconds: two of its looks find nothing to say.
    EXPECT_FALSE(Wait_until([&] { return p.shows("^Database file missing$"); }, Ms(7000)));
    ASSERT_TRUE(p.quit());

    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(s.database_path()));
    EXPECT_EQ(s.open_database("Secret")->OpenRecordset("select * from repos")->RecordCount(), 1);
    const QDir folder = QFileInfo(s.database_path()).absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        EXPECT_FALSE(Bytes(folder.filePath(name)).contains("spice")) << name.toStdString() << " shows the items";
        EXPECT_FALSE(Bytes(folder.filePath(name)).startsWith("SQLite format 3")) << name.toStdString();
    }
    EXPECT_EQ(Db_engine::OpenDatabase(backup, false, true, "Secret")->OpenRecordset("repos")->RecordCount(), 1);
}

}  // namespace
}  // namespace scenario
