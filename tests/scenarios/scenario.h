#pragma once

// Real-session scenarios: the built program, started as a user starts it, on its own X server (Xvfb) with a
// window manager (openbox), driven through X (libxdo) and checked in its database file and its process. Nothing
// waits a fixed time: every wait polls what it waits for (a window, a file, the process) up to a generous deadline.
//
//     Session s({.password = "Secret", .topic = "Books"});
//     s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
//     Program& p = s.start();                         // answers the start-up password prompt
//     ASSERT_TRUE(p.wait_for_main_window());
//     p.keys("F2 End");                               // to the window that has the focus
//     p.type(" (read)");
//     ASSERT_TRUE(p.quit({"Saving last changes"}));   // Ctrl+Q, Return to the save question, a clean exit
//     EXPECT_EQ(s.item_title_of(...), "Dune (read)");
//
// A failed test leaves a screenshot and the program's output in build/<preset>/scenario-artifacts/.
// ORVANE_SCENARIO_PROGRAM names another build of the program to run instead (to see a scenario fail before a mend);
// ORVANE_SCENARIO_TIME_SCALE stretches every deadline (sanitizer builds).

#include <gtest/gtest.h>

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "scenarios/x_client.h"
#include "support/test_db.h"

namespace scenario {

using Ms = std::chrono::milliseconds;

// The longest any wait may take: 40 s, times the factor in ORVANE_SCENARIO_TIME_SCALE (for slow builds, such as
// those with sanitizers).
Ms Patience();
// The main window's title: "<database name> (QVL) <date and time>", whichever the database.
inline const QString kMain_window = QStringLiteral(" \\((QVL|B-RDC)\\) [0-9]");

// Polls condition every few milliseconds until it holds (true) or timeout has passed (false).
bool Wait_until(const std::function<bool()>& condition, Ms timeout = Patience());

// A process this harness started; it is killed (by its id) when the object goes and it still runs.
class Child_process {
public:
    Child_process() = default;
    ~Child_process();
    Child_process(const Child_process&) = delete;
    Child_process& operator=(const Child_process&) = delete;

    // argv[0] is looked up in PATH; output goes to log_path (appended). pass_fd, when not -1, becomes the child's
    // descriptor 3.
    bool start(const QStringList& argv, const QStringList& environment, const QString& log_path, int pass_fd = -1);
    long pid() const { return pid_; }
    bool running();
    bool wait_for_exit(Ms timeout = Patience());
    // Valid once it has ended: the exit code, or -signal when a signal ended it.
    int exit_status() const { return status_; }
    void signal(int number);

private:
    long pid_ = 0;
    bool ended_ = false;
    int status_ = 0;
};

// An X server of its own (on a free display number) with openbox managing its windows.
class X_session {
public:
    explicit X_session(const QString& work_folder, QSize screen = QSize(1600, 1000));
    ~X_session();
    bool ok() const { return ok_; }
    const QString& why_not() const { return why_not_; }
    // ":N"
    const QString& display() const { return display_; }
    const x_client::Connection& x() const { return *x_; }
    bool screenshot(const QString& png_path) const;

private:
    Child_process server_;
    Child_process window_manager_;
    std::unique_ptr<x_client::Connection> x_;
    QString display_;
    QString why_not_;
    bool ok_ = false;
};

class Session;

// One running organiser. Window titles are matched as POSIX extended regular expressions, ignoring case, among the
// mapped windows of this process only.
class Program {
public:
    long pid() const { return process_.pid(); }
    bool alive() { return process_.running(); }

    // The main window ("<database name> (QVL) <date>", whichever the database), once it is shown.
    unsigned long wait_for_main_window(Ms timeout = Patience());
    // The first window of this process whose title matches, once shown; 0 (and a test failure) when none came.
    unsigned long wait_for_window(const QString& title_regex, Ms timeout = Patience());
    // Until no window matching is shown any more.
    bool wait_until_gone(const QString& title_regex, Ms timeout = Patience());
    // Until the screen has not changed for a while (a blinking text cursor aside): what the program does at once
    // (its start-up, a command) is done, and the windows inside the main window, which X does not see, are
    // where they stay.
    bool wait_until_settled(Ms quiet = Ms(700), Ms timeout = Patience());
    std::vector<unsigned long> windows(const QString& title_regex = QStringLiteral(".*")) const;
    bool shows(const QString& title_regex) const { return !windows(title_regex).empty(); }
    QString title(unsigned long window) const;

    // Raises and focuses a window and waits until the window manager says it has the focus.
    bool focus(unsigned long window);
    // Key chords in keysym names, blank-separated ("ctrl+q", "Escape", "Down Down Return", "F2"), and text, to the
    // window that has the focus; the _to forms focus a window first.
    void keys(const QString& keys);
    void type(const QString& text);
    bool keys_to(unsigned long window, const QString& keys);
    bool type_to(unsigned long window, const QString& text);
    // A click at a point inside a window (its own coordinates); button 1 left, 3 right.
    bool click(unsigned long window, QPoint at, int button = 1);
    bool double_click(unsigned long window, QPoint at);

    // Until that very window is no longer shown (a dialog of the same title may follow it).
    bool wait_until_closed(unsigned long window, Ms timeout = Patience());
    // Waits for a dialog whose title matches, focuses it, types text (when not empty) and then the keys, and waits
    // until the dialog has closed.
    bool answer(const QString& title_regex, const QString& text, const QString& keys = QStringLiteral("Return"));
    // Waits for the "Save As" dialog, replaces the name it offers with path and presses Return; the dialog's window,
    // 0 when it did not come.
    unsigned long name_in_save_dialog(const QString& path);
    // Opens the general menu (a right click on the main window's background) and runs one of its entries.
    // Counted with the mind-management functions on (gen_params "mind_mgt" "Y"), which show entries above the last.
    enum class Menu_entry {
        quit = 2,
        lock = 3,
        change_database = 4,
        change_password = 5,
        rename = 6,
        save_as = 7,
        export_csv = 8,
        import_csv = 9,
        synchronize = 10,
        random_item_from_all_collections = 18,
        tree_view = 30,
        image_viewer = 31,
        pad = 32
    };
    bool general_menu(Menu_entry entry);
    // Opens the general menu and takes the steps given in it ("Up Right Down": the last entry's submenu, its second
    // entry), then presses Return.
    bool general_menu_steps(const QString& steps);
    // Opens a popup menu with keys to the focused window ("Menu" in a table), waits for it, then moves in it with
    // steps ("Down" from the first entry, "Up" from the last) and presses Return.
    bool menu_by_key(const QString& open_keys, const QString& steps);

    // Ctrl+Q to the main window, then Return to each question whose title is listed, in order, as it comes; true
    // when the program then ended by itself with status 0 and said nothing of a sanitizer.
    bool quit(const QStringList& questions = {});
    // Until the process has ended by itself; then exit_status() and output() tell how.
    bool wait_for_exit(Ms timeout = Patience());
    int exit_status() const { return process_.exit_status(); }
    // kill -9.
    void kill();
    // Sends the signal (SIGTERM: what logout and shutdown send).
    void signal(int number) { process_.signal(number); }
    // What it wrote on its standard output and error so far.
    QString output() const;
    // True when the output holds a report of AddressSanitizer or UndefinedBehaviorSanitizer.
    bool sanitizer_reported() const;

private:
    friend class Session;
    Program(Session& session, int number) : session_(session), number_(number) {}
    bool choose_in_menu(const std::function<bool()>& open, const QString& steps);
    const x_client::Connection& x() const;

    Session& session_;
    int number_;
    QString log_path_;
    Child_process process_;
};

struct Session_options {
    QString password = {};  // of the database; empty: a plain file
    QString topic = {};     // a map or collection the command line names ("db|topic"); a collection opens its table
    QString file_name = QStringLiteral("scenario.mdb");
    // The desktop's scale: the screen has that many times 1600 x 1000 pixels, so that the program sees the same room
    // at every scale. The desktop tells the program by QT_SCALE_FACTOR, or as a HiDPI desktop's settings do, by the
    // X resource Xft.dpi (96 times the scale), which Qt takes for the screen's resolution.
    double scale = 1;
    enum class Scale_by { environment, xft_dpi } scale_by = Scale_by::environment;
};

// A user's session: an X server with a window manager, a home folder, a temporary folder, a program folder and a
// database of the organiser, all in one temporary folder; the programs started in it share them. A failed test
// leaves a screenshot and the programs' output in the artifact folder.
class Session {
public:
    explicit Session(Session_options options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // False when the X server or its window manager did not start (the constructor has said why).
    bool ok() const { return x_ && x_->ok(); }

    // The database, to fill before the start (tips, start-up sound and clean-up are already switched off) and to
    // read afterwards. Its file is the one the program opens.
    Temp_database& db() { return *db_; }
    QString database_path() const { return db_->path(); }
    // Opens the database file as it is now, read-only, with password (the session's when not given).
    std::unique_ptr<Database> open_database() const;
    std::unique_ptr<Database> open_database(const QString& password) const;

    // Starts the organiser on the database (and topic) as the user does from a file manager, and answers the
    // start-up password prompt when the database has a password. extra_arguments replace the database argument
    // when given.
    Program& start(const QStringList& arguments = {});

    const X_session& x() const { return *x_; }
    // The folders of the session: HOME, TMPDIR of the programs, their program folder.
    QString home() const;
    QString temp_folder() const;
    QString program_folder() const;
    // Every file the programs handed to the desktop's opener (xdg-open), one a line, in order.
    QStringList opened_files() const;

    // A screenshot into the artifact folder, named after the test and label; its path.
    QString screenshot(const QString& label) const;

private:
    Session_options options_;
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<X_session> x_;
    std::unique_ptr<Temp_database> db_;
    std::vector<std::unique_ptr<Program>> programs_;
    QStringList environment_;

    friend class Program;
};

// The number of rows a query gives on the session's database file as it is now.
int Rows(const Session& s, const QString& sql, const QVariantList& values = {});

// The pixels of a window's inside as the screen shows it; empty when it cannot be read.
std::vector<std::uint32_t> Window_picture(const Session& s, unsigned long window);
// The window's inside once it has not changed for ten looks in a row.
std::vector<std::uint32_t> Settled_picture(const Session& s, unsigned long window);

// Items enough for an export, an import or a reindex to run for seconds.
constexpr int kMany = 250000;
// kMany items "Books", "Novels", "T0".."T<kMany-1>" added to the session's database.
void Add_many_items(Session& s);
// A CSV file of kMany new items "Books", "Drama", "F0".. with numbers from first_nr on; false when not written.
bool Write_many_items_csv(const QString& path, int first_nr);

// The centre, in the window's own coordinates, of the one place in its rows [0, bottom) that shows the picture (its
// opaque pixels exactly, whatever lies behind the others): a toolbar button found by its picture, wherever the
// layout has put it. Nothing when it is not shown once.
std::optional<QPoint> Place_of_picture(const Session& s, unsigned long window, int bottom, const QString& file);

}  // namespace scenario
