#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

QStringList Files_under(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

// An export of an encrypted database's items is plain text in the program's private temporary folder. Killed
// before it could remove it, the program removes it at its next start.
TEST(Export_scenarios, KilledDuringAnExportTheNextStartLeavesNoPlainTextBehind) {
    Session s({.password = "Secret", .topic = "Books"});
    ASSERT_TRUE(s.ok());
    Test_item dune("Books", "Novels", "Dune", "The spice must flow");
    dune.item_id = "1";
    s.db().add_item(dune);
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u);
    ASSERT_TRUE(p.wait_until_settled());

    // The table's menu, its eighth entry from the end: "Print filtered items (export to text editor)".
    ASSERT_TRUE(p.menu_by_key("Menu", "Up Up Up Up Up Up Up Up"));
    ASSERT_TRUE(Wait_until([&] { return !s.opened_files().isEmpty(); })) << "the export was not opened";
    const QString exported = s.opened_files().front();
    ASSERT_TRUE(exported.endsWith("/TMP.txt")) << exported.toStdString();
    ASSERT_TRUE(exported.startsWith(s.temp_folder() + "/"));
    QFile in_the_clear(exported);
    ASSERT_TRUE(in_the_clear.open(QIODevice::ReadOnly));
    EXPECT_TRUE(in_the_clear.readAll().contains("The spice must flow"));
    in_the_clear.close();
    p.kill();
    ASSERT_TRUE(QFileInfo::exists(exported)) << "nothing was left to clean";

    Program& again = s.start();
    ASSERT_NE(again.wait_for_main_window(), 0u);
    ASSERT_TRUE(again.wait_until_settled());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(exported).path()));
    for (const QString& file : Files_under(s.temp_folder())) {
        QFile f(file);
        EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.readAll().contains("spice")) << file.toStdString();
    }
    ASSERT_TRUE(again.quit());
    EXPECT_TRUE(Files_under(s.temp_folder()).isEmpty()) << Files_under(s.temp_folder()).join(", ").toStdString();
}

}  // namespace
}  // namespace scenario
