// The end of a session (logout, shutdown) while text is typed: it is kept without a question.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

QString Content_of(Session& s, qint64 item_nr) {
    const auto db = s.open_database();
    const Recordset_ptr rs = db->OpenRecordset("select item_content from repos where item_nr = ?", {item_nr});
    return rs->Eof() ? QString() : rs->Field("item_content").toString();
}

// SIGTERM with a sticky note's text typed and not saved, once while the window is in use and once while the quit's
// question about it is up: the program ends by itself, the text is in the note's item, and nothing of it lies in the
// clear beside the encrypted database.
TEST(Session_end_scenarios, SigtermKeepsTheTextTypedInAStickyNote) {
    for (const bool while_asked : {false, true}) {
        SCOPED_TRACE(while_asked ? "while the quit asks" : "while typing");
        Session s({.password = "Secret"});
        ASSERT_TRUE(s.ok());
        Test_item note("Misc", "lists", "Errands", "");
        note.mark = "Sticky_Note";
        const qint64 nr = s.db().add_item(note);
        Program& p = s.start();
        const unsigned long main = p.wait_for_main_window();
        ASSERT_NE(main, 0u);
        ASSERT_TRUE(p.focus(main));
        ASSERT_TRUE(p.wait_until_settled());
        // The sticky note opened last and has the keyboard in its title; Tab leads into its text.
        p.keys("Tab ctrl+End");
        p.type("Buy stamps tomorrow");
        ASSERT_TRUE(p.wait_until_settled());
        if (while_asked) {
            ASSERT_TRUE(p.keys_to(main, "ctrl+q"));
            ASSERT_NE(p.wait_for_window("^Quenvale$"), 0u);
        }

        p.signal(SIGTERM);
        ASSERT_TRUE(p.wait_for_exit());
        EXPECT_EQ(p.exit_status(), 0) << p.output().toStdString();
        EXPECT_EQ(Content_of(s, nr).simplified(), "Buy stamps tomorrow");
        for (const QFileInfo& file : QDir(QFileInfo(s.database_path()).absolutePath()).entryInfoList(QDir::Files)) {
            QFile f(file.filePath());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(f.readAll().contains("Buy stamps")) << file.fileName().toStdString();
        }
    }
}

}  // namespace
}  // namespace scenario
