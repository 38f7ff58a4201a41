#include <QDir>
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

// A symbolic link planted where the user saves the items as CSV, leading to a file elsewhere: the export refuses it
// with a message, and the file it leads to keeps its bytes.
TEST(Export_scenarios, TheCsvExportDoesNotWriteThroughALinkPlantedAtItsName) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "The spice must flow"});
    const QString elsewhere = s.home() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString victim = elsewhere + "/victim.txt";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the victim's own bytes");
    }
    const QString link = s.home() + "/items.csv";
    ASSERT_TRUE(QFile::link(victim, link));
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u);

    ASSERT_TRUE(p.general_menu(Program::Menu_entry::export_csv));
    const unsigned long save = p.name_in_save_dialog(link);
    ASSERT_NE(save, 0u);
    // The dialog asks before a file of that name is replaced (its question has the dialog's title).
    unsigned long question = 0;
    ASSERT_TRUE(Wait_until([&] {
        for (const unsigned long w : p.windows("^Save As"))
            if (w != save) question = w;
        return question != 0;
    }));
    ASSERT_TRUE(p.focus(question));
    p.keys("alt+y");
    // The program's message that the name is a link; then it goes on.
    const unsigned long box = p.wait_for_window("^Quenvale$");
    ASSERT_NE(box, 0u);
    ASSERT_TRUE(p.focus(box));
    p.keys("Return");
    ASSERT_TRUE(p.wait_until_closed(box));
    EXPECT_TRUE(p.alive());

    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the victim's own bytes");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QDir(s.home()).entryList({"*items.csv*"}, QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"items.csv"}))
        << "nothing is left beside it";
    ASSERT_TRUE(p.quit());
}

}  // namespace
}  // namespace scenario
