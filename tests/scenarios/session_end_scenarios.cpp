// The end of a session (logout, shutdown) while text is typed: it is kept without a question.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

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

// The long work the session ends in.
enum class Work { exporting, importing, synchronising, reindexing };

const char* Name(Work w) {
    switch (w) {
        case Work::exporting:
            return "export";
        case Work::importing:
            return "import";
        case Work::synchronising:
            return "synchronisation";
        case Work::reindexing:
            return "the opening's reindex";
    }
    return "";
}

// A window of the program that the window manager manages and that was not there before, nor is the main window:
// the work's progress box.
unsigned long New_window(Session& s, Program& p, const std::vector<unsigned long>& before) {
    unsigned long found = 0;
    Wait_until([&] {
        const std::vector<unsigned long> managed = s.x().x().stacking_order();
        const std::vector<unsigned long> main = p.windows(kMain_window);
        for (const unsigned long w : p.windows()) {
            if (std::find(before.begin(), before.end(), w) == before.end() &&
                std::find(main.begin(), main.end(), w) == main.end() &&
                std::find(managed.begin(), managed.end(), w) != managed.end())
                found = w;
        }
        return found != 0;
    });
    return found;
}

// The opening's progress box: a new window that stays. The start's probe of the window frame comes and goes before
// it, long enough on a slow program (a sanitizer's build) to be taken for the box.
unsigned long Opening_progress_box(Session& s, Program& p) {
    std::vector<unsigned long> passed;
    for (int tries = 0; tries < 5; ++tries) {
        const unsigned long w = New_window(s, p, passed);
        if (w == 0 || !p.wait_until_settled()) return 0;
        const std::vector<unsigned long> managed = s.x().x().stacking_order();
        if (std::find(managed.begin(), managed.end(), w) != managed.end()) return w;
        passed.push_back(w);
    }
    return 0;
}

// A file of an earlier version, whose indexes the opening rebuilds once: a million items more, so that the rebuild
// takes seconds.
void Make_the_opening_reindex(Session& s) {
    s.db().execute(
        "insert into repos (collection, cat, item_title) with recursive n(i) as (select 0 union all select i + 1 "
        "from n where i < 999999) select 'Books', 'Index', 'R' || i from n");
    s.db().execute("delete from gen_params where param = 'index_collation'");
    s.db().execute("insert into gen_params (param, value) values ('index_collation', 'own')");
}

// What the program leaves in a folder that it should not: a half-written file, its lock, a journal.
QStringList Half_files(const QString& folder) {
    QStringList left;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = file.fileName();
        if (name.contains(".new-") || name.endsWith("-journal") || name.endsWith(".lock") || name.contains(".~"))
            left << name;
    }
    return left;
}

struct Started_work {
    unsigned long main = 0;
    unsigned long box = 0;
};

// Starts the program with a sticky note open, types text into the note (not for the opening's reindex, which runs
// before any window) and starts the work; returns once the work shows its progress.
Started_work Start_work(Session& s, Program& p, Work work, const QString& exported, const QString& to_import,
                        const QString& foreign) {
    Started_work started;
    if (work == Work::reindexing) {
        started.box = Opening_progress_box(s, p);
        return started;
    }
    started.main = p.wait_for_main_window();
    if (started.main == 0 || !p.focus(started.main) || !p.wait_until_settled()) return started;
    // The sticky note opened last and has the keyboard in its title; Tab leads into its text.
    p.keys("Tab ctrl+End");
    p.type("Buy stamps tomorrow");
    if (!p.wait_until_settled()) return started;
    const std::vector<unsigned long> before = p.windows();
    switch (work) {
        case Work::exporting:
            if (!p.general_menu(Program::Menu_entry::export_csv) || p.name_in_save_dialog(exported) == 0)
                return started;
            break;
        case Work::importing:
            if (!p.general_menu(Program::Menu_entry::import_csv) || !p.answer("^Open", to_import)) return started;
            break;
        case Work::synchronising:
            if (!p.general_menu(Program::Menu_entry::synchronize) ||
                !p.answer("^Select the foreign database to synchronize with", foreign) ||
                !p.wait_until_gone("^Select the foreign database"))
                return started;
            // The window opens inside the main window with its run button under the keys; a key that reaches the
            // main window before the focus does is lost, so it is given until the run shows a window of its own.
            for (int attempt = 0; attempt < 3 && p.windows().size() <= before.size(); ++attempt) {
                if (!p.keys_to(started.main, "Return")) return started;
                Wait_until([&] { return p.windows().size() > before.size(); }, Ms(10000));
            }
            break;
        case Work::reindexing:
            break;
    }
    started.box = New_window(s, p, before);
    return started;
}

// The session ends (logout: SIGTERM; the terminal gone: SIGHUP) while long work runs: the work finishes first or
// stops where stopping loses nothing, every window's text is kept, the program ends with status 0 and leaves no
// half-written file, lock or journal; an import is whole or absent. The work holds the connection meanwhile, and
// the end used to save and close the database under it.
TEST(Session_end_scenarios, TheEndOfASessionDuringLongWorkKeepsTheTextAndLeavesNoHalfFile) {
    for (const Work work : {Work::exporting, Work::importing, Work::synchronising, Work::reindexing}) {
        for (const int sig : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(Name(work)) + (sig == SIGTERM ? " SIGTERM" : " SIGHUP"));
            Session s;
            ASSERT_TRUE(s.ok());
            Add_many_items(s);
            Test_item note("Misc", "lists", "Errands", "");
            note.mark = "Sticky_Note";
            const qint64 nr = s.db().add_item(note);
            if (work == Work::reindexing) Make_the_opening_reindex(s);
            const QString exported = s.home() + "/items.csv";
            const QString to_import = s.home() + "/more.csv";
            if (work == Work::importing) {
                ASSERT_TRUE(Write_many_items_csv(to_import, 1000000));
            }
            Temp_database foreign(Temp_database::Named("laptop.mdb"));
            if (work == Work::synchronising) {
                foreign.execute(
                    "insert into repos (collection, cat, item_title, item_content) "
                    "with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
                    "select 'Books', 'Poems', 'F' || i, 'there' from n",
                    {kMany - 1});
            }
            Program& p = s.start();
            const Started_work started = Start_work(s, p, work, exported, to_import, foreign.path());
            ASSERT_NE(started.box, 0u) << s.screenshot("no-progress").toStdString();
            ASSERT_TRUE(p.alive());
            p.signal(sig);
            ASSERT_TRUE(p.wait_for_exit(Patience() * 3)) << s.screenshot("still-running").toStdString();
            EXPECT_EQ(p.exit_status(), 0) << p.output().toStdString();
            EXPECT_FALSE(p.sanitizer_reported()) << p.output().toStdString();
            if (work != Work::reindexing) {
                EXPECT_EQ(Content_of(s, nr).simplified(), "Buy stamps tomorrow");
            }
            EXPECT_TRUE(Half_files(QFileInfo(s.database_path()).absolutePath()).isEmpty())
                << Half_files(QFileInfo(s.database_path()).absolutePath()).join(", ").toStdString();
            EXPECT_TRUE(Half_files(s.home()).isEmpty()) << Half_files(s.home()).join(", ").toStdString();
            EXPECT_EQ(Rows(s, "pragma integrity_check"), 1);
            EXPECT_EQ(Rows(s, "select 1 from repos where collection = 'Books' and cat = 'Novels'"), kMany);
            if (work == Work::importing) {
                const int imported = Rows(s, "select 1 from repos where cat = 'Drama'");
                EXPECT_TRUE(imported == 0 || imported == kMany) << imported;
            }
        }
    }
}

// Ctrl+Q during the opening's reindex (or the main window's close during long work) was dropped without a word: the
// work now finishes, and the program ends after it as by Ctrl+Q.
TEST(Session_end_scenarios, CtrlQDuringTheOpeningsReindexEndsTheProgramAfterIt) {
    Session s;
    ASSERT_TRUE(s.ok());
    Add_many_items(s);
    Make_the_opening_reindex(s);
    Program& p = s.start();
    const unsigned long box = Opening_progress_box(s, p);
    ASSERT_NE(box, 0u) << s.screenshot("no-progress").toStdString();
    ASSERT_TRUE(p.keys_to(box, "ctrl+q"));
    s.screenshot("finishes-first");
    ASSERT_TRUE(p.wait_for_exit(Patience() * 3)) << s.screenshot("still-running").toStdString();
    EXPECT_EQ(p.exit_status(), 0) << p.output().toStdString();
    EXPECT_TRUE(Half_files(QFileInfo(s.database_path()).absolutePath()).isEmpty());
    EXPECT_EQ(Rows(s, "select 1 from gen_params where param = 'index_collation' and value = 'engine nocase'"), 1);
    EXPECT_EQ(Rows(s, "pragma integrity_check"), 1);
}

}  // namespace
}  // namespace scenario
