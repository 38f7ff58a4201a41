#include <QFile>
#include <algorithm>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

// The program's own message boxes carry its title alone.
const QString kMessage = QStringLiteral("^Quenvale$");

// Answers the message box that comes next with Return and waits until it has gone (the next one may have the same
// title).
bool Acknowledge(Program& p, const QString& title_regex = kMessage) {
    const unsigned long box = p.wait_for_window(title_regex);
    if (box == 0 || !p.focus(box)) return false;
    p.keys("Return");
    return Wait_until([&] {
        const std::vector<unsigned long> shown = p.windows(title_regex);
        return std::find(shown.begin(), shown.end(), box) == shown.end();
    });
}

qint64 Count(Database& db, const QString& title) {
    return db.OpenRecordset("select count(*) from repos where item_title = ?", {title})->Field(0).toLongLong();
}

TEST(Exchange_scenarios, SynchronisesWithASecondDatabaseChosenInTheWindow) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    Temp_database foreign(Temp_database::Named("laptop.mdb"));
    foreign.add_item({"Books", "Novels", "Emma", "Austen"});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);

    // The first opening asks for the foreign database at once.
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::synchronize));
    ASSERT_TRUE(p.answer("^Select the foreign database to synchronize with", foreign.path()));
    ASSERT_TRUE(p.wait_until_gone("^Select the foreign database"));
    // The window opens with its run button under the keys. Once the dialog's last window has gone, the key is given
    // until the run shows a window of its own (its progress or its first question): a key that reaches the main
    // window before the focus does is lost.
    ASSERT_TRUE(Wait_until([&] { return p.windows().size() == 1; }));
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        ASSERT_TRUE(p.keys_to(main, "Return"));
        started = Wait_until([&] { return p.windows().size() > 1; }, Ms(10000));
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(Acknowledge(p, "^Importing from foreign database"));
    ASSERT_TRUE(Acknowledge(p, "^Exporting to foreign database"));
    ASSERT_TRUE(Acknowledge(p));  // the report of the collection
    ASSERT_TRUE(Acknowledge(p));  // "Synchronization terminated."
    EXPECT_TRUE(p.alive());

    // Each database holds both items now; the foreign one is free again.
    EXPECT_EQ(Count(*foreign.open(true), "Dune"), 1);
    EXPECT_EQ(Count(*foreign.open(true), "Emma"), 1);
    EXPECT_EQ(Count(*s.open_database(), "Emma"), 1);

    ASSERT_TRUE(p.keys_to(main, "Escape"));
    ASSERT_TRUE(p.quit());
    const auto db = s.open_database();
    EXPECT_EQ(
        db->OpenRecordset("select value from gen_params where param = 'sync_foreign_database'")->Field(0).toString(),
        foreign.path());
}

TEST(Exchange_scenarios, ExportsTheItemsAsCsvAndImportsAFile) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Say \"spice\""});
    const QString exported = s.home() + "/items.csv";
    const QString to_import = s.home() + "/more.csv";
    {
        QFile f(to_import);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "\"item_nr\",\"collection\",\"cat\",\"mark\",\"item_id\",\"seq\",\"item_title\",\"item_content\","
            "\"date_expiry\",\"date_remind\",\"date_notified\",\"date_ref\",\r\n"
            "\"9001\",\"Books\",\"Novels\",\"\",\"\",\"\",\"Emma\",\"two\r\nlines\",\"\",\"\",\"\",\"\",\r\n");
    }
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u);

    ASSERT_TRUE(p.general_menu(Program::Menu_entry::export_csv));
    // The dialog offers the database's name; it is replaced by the path typed.
    const unsigned long save = p.wait_for_window("^Save As");
    ASSERT_NE(save, 0u);
    ASSERT_TRUE(p.focus(save));
    p.keys("ctrl+a");
    p.type(exported);
    p.keys("Return");
    ASSERT_TRUE(Acknowledge(p));  // "End of export. 1 record exported."
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\"item_nr\",\"collection\",")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(",\"Dune\",\"Say \"\"spice\"\"\",")) << bytes.toStdString();

    ASSERT_TRUE(p.general_menu(Program::Menu_entry::import_csv));
    ASSERT_TRUE(p.answer("^Open", to_import));
    ASSERT_TRUE(Acknowledge(p));  // "End of import. 1 record imported."
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());

    const auto db = s.open_database();
    Recordset_ptr rs = db->OpenRecordset("select item_content from repos where item_nr = 9001");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Field(0).toString(), "two\r\nlines");
}

}  // namespace
}  // namespace scenario
