#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

bool Offers(const Session& s, unsigned long window, const std::string& action) {
    const std::vector<std::string> actions = s.x().x().allowed_actions(window);
    return std::find(actions.begin(), actions.end(), "_NET_WM_ACTION_" + action) != actions.end();
}

bool Shown(const Program& p, unsigned long window) {
    const std::vector<unsigned long> shown = p.windows();
    return std::find(shown.begin(), shown.end(), window) != shown.end();
}

// A password question as the window manager shows it: it can be moved and closed, not maximised; asked to minimise
// or to cover the screen (the window manager offers both to every dialog), it stays as it is, so that the question
// is never out of sight while it stands.
void Check_question_window(Session& s, Program& p, unsigned long dialog, const std::string& label) {
    ASSERT_TRUE(Wait_until([&] { return Offers(s, dialog, "CLOSE"); })) << label;
    EXPECT_TRUE(Offers(s, dialog, "MOVE")) << label;
    for (const char* action : {"MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"})
        EXPECT_FALSE(Offers(s, dialog, action)) << label << " offers " << action;
    x_client::Rect before;
    ASSERT_TRUE(s.x().x().geometry(dialog, before));

    ASSERT_TRUE(s.x().x().request_minimize(dialog));
    // Gone for a moment at most.
    Wait_until([&] { return !Shown(p, dialog); }, Ms(2000));
    EXPECT_TRUE(Wait_until([&] { return Shown(p, dialog); }))
        << label << ": minimised " << s.screenshot(QString::fromStdString(label + "-minimised")).toStdString();

    ASSERT_TRUE(s.x().x().request_fullscreen(dialog));
    x_client::Rect now;
    Wait_until([&] { return s.x().x().geometry(dialog, now) && now.width != before.width; }, Ms(2000));
    EXPECT_TRUE(Wait_until([&] {
        return Shown(p, dialog) && s.x().x().geometry(dialog, now) && now.width == before.width &&
               now.height == before.height;
    })) << label
        << ": " << now.width << " x " << now.height << " "
        << s.screenshot(QString::fromStdString(label + "-fullscreen")).toStdString();
}

// Its help takes the keys (Ctrl+Home goes to the top of the page) and closes, by Esc or by its close button, while
// the question waits.
void Check_help_of(Session& s, Program& p, unsigned long dialog, const std::string& label, bool by_esc) {
    ASSERT_TRUE(p.keys_to(dialog, "alt+h"));
    const unsigned long help = p.wait_for_window(" Help$");
    ASSERT_NE(help, 0u) << label;
    const std::vector<std::uint32_t> topic = Settled_picture(s, help);
    EXPECT_TRUE(p.keys_to(help, "ctrl+Home")) << label << ": the help does not take the focus";
    const std::vector<std::uint32_t> top = Settled_picture(s, help);
    EXPECT_NE(topic, top) << label << ": Ctrl+Home did not move in the help "
                          << s.screenshot(QString::fromStdString(label + "-help")).toStdString();
    if (by_esc) {
        EXPECT_TRUE(p.keys_to(help, "Escape"));
    } else {
        EXPECT_TRUE(s.x().x().request_close(help));
    }
    EXPECT_TRUE(p.wait_until_closed(help)) << label << ": the help stays open";
    EXPECT_TRUE(Shown(p, dialog)) << label;
}

TEST(Password_scenarios, ThePasswordQuestionsStayInSightAndTheirHelpTakesKeysAndCloses) {
    Session s({.password = "Secret"});
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    Program& p = s.start({s.database_path()});  // the prompt is answered here
    const unsigned long start = p.wait_for_window("Enter the database password");
    ASSERT_NE(start, 0u);
    Check_question_window(s, p, start, "start");
    Check_help_of(s, p, start, "start", true);
    ASSERT_TRUE(p.answer("Enter the database password", "Secret"));
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.wait_until_settled());

    // The lock's prompt stands alone, every window of the program hidden.
    ASSERT_TRUE(p.focus(main));
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::lock));
    ASSERT_TRUE(p.wait_until_gone(kMain_window));
    const unsigned long lock = p.wait_for_window("Enter the database password");
    ASSERT_NE(lock, 0u);
    Check_question_window(s, p, lock, "lock");
    Check_help_of(s, p, lock, "lock", false);
    ASSERT_TRUE(p.answer("Enter the database password", "Secret"));
    const unsigned long back = p.wait_for_main_window();
    ASSERT_NE(back, 0u);
    ASSERT_TRUE(p.wait_until_settled());

    // The current password's question before a change.
    ASSERT_TRUE(p.focus(back));
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::change_password));
    const unsigned long change = p.wait_for_window("^Enter current password$");
    ASSERT_NE(change, 0u);
    Check_question_window(s, p, change, "change");
    ASSERT_TRUE(p.answer("^Enter current password$", QString(), "Escape"));
    ASSERT_TRUE(p.quit());
}

}  // namespace
}  // namespace scenario
