/*
 * Drives a graphical program on a private X display and reads back what it shows, writes and
 * leaves in its database. Session builds a temporary root with home, program copy, display,
 * database and environment, in that order, because the environment names the others; its start()
 * then launches a Program in it. A Program finds its windows by process id, brings one to the
 * focus and sends input to whatever has it. Waiting goes through Wait_until, and Child_process
 * owns the pid and collects the exit status. Helpers mostly record a test failure and return false
 * or 0, so callers must stop on that themselves.
 */
#include "scenarios/scenario.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <string>
#include <thread>

namespace scenario {

namespace {

// The pause between two looks of Wait_until, and also how long one poll of Xvfb's display number
// pipe lasts.
constexpr Ms kPoll_interval{25};
constexpr Ms kBase_patience{40000};

// The folder is fixed at compile time: the build must define the macro as a string literal, or
// QStringLiteral does not compile.
QString Artifact_folder() {
    return QStringLiteral(ORVANE_SCENARIO_ARTIFACTS);
}

// Gives "Suite.Name" of the running test. Outside a test gtest has no current test info, so a
// fixed name stands in and artifact paths still have a base.
QString Test_name() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return QStringLiteral("scenario");
    return QString::fromUtf8(info->test_suite_name()) + "." + QString::fromUtf8(info->name());
}

// A title pattern as libxdo takes it.
std::string Pattern(const QString& regex) {
    return regex.toStdString();
}

// Copies the files below from to the same relative places below to: with from "/a" and to "/b",
// "/a/x/y.txt" becomes "/b/x/y.txt". Folders come into being only as parents of files, so empty
// ones are not copied. The first failure ends it and leaves what was copied so far.
bool Copy_folder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path())) return false;
        // QFile::copy refuses to overwrite, so an older target has to go first.
        QFile::remove(target);
        if (!QFile::copy(source, target)) return false;
    }
    return true;
}

}  // namespace

// A factor of 2.5 turns 40000 ms into 100000 ms. An unset variable, text that is no number, zero
// and negative values all give the base. The variable is read again at each call.
Ms Patience() {
    bool ok = false;
    const double scale = qEnvironmentVariable("ORVANE_SCENARIO_TIME_SCALE").toDouble(&ok);
    return ok && scale > 0 ? Ms(static_cast<long long>(kBase_patience.count() * scale)) : kBase_patience;
}

// The condition is tested before the deadline, so it runs at least once even with a timeout of
// zero, and a success found late still counts. It runs on the calling thread; a condition that
// blocks stretches the wait beyond timeout.
bool Wait_until(const std::function<bool()>& condition, Ms timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPoll_interval);
    }
}

// ---- Child_process

Child_process::~Child_process() {
    // running() also collects a child that has already ended, so only a live one is killed. The
    // wait afterwards reaps it, so that no zombie stays behind.
    if (pid_ > 0 && running()) {
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
        wait_for_exit(Ms(5000));
    }
}

// True means only that the fork worked. When the set-up in the child or the exec itself fails, the
// child leaves with 127, which shows up later as its exit status. argv must not be empty.
bool Child_process::start(const QStringList& argv, const QStringList& environment, const QString& log_path,
                          int pass_fd) {
    // A name with a slash is taken as a path; any other is looked up in the harness's own PATH,
    // not in the one inside environment.
    const QString program = argv.front().contains('/') ? argv.front() : QStandardPaths::findExecutable(argv.front());
    if (program.isEmpty()) return false;
    // Everything the child needs is made before the fork: between fork and exec only system calls run.
    std::vector<QByteArray> arg_bytes, env_bytes;
    for (const QString& a : argv) arg_bytes.push_back(QFile::encodeName(a));
    for (const QString& e : environment) env_bytes.push_back(e.toLocal8Bit());
    // These pointers lead into arg_bytes and env_bytes, so both must stay alive and unchanged
    // until the exec. execve finds the end of each list by the closing null.
    std::vector<char*> args, env;
    for (QByteArray& a : arg_bytes) args.push_back(a.data());
    for (QByteArray& e : env_bytes) env.push_back(e.data());
    args.push_back(nullptr);
    env.push_back(nullptr);
    const QByteArray exe = QFile::encodeName(program);
    const QByteArray log = QFile::encodeName(log_path);
    // Taken before the fork so that the child can tell whether this process is still its parent.
    const pid_t parent = ::getpid();

    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // Nothing outlives the test: the child ends with the harness, also when the harness is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If the harness ended
        // between fork and prctl, the child already has another parent and would get no signal, so
        // it leaves by itself.
        if (::getppid() != parent) ::_exit(127);
        ::setpgid(0, 0);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || out < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // dup2 gives descriptor 3 without the close-on-exec flag, so it survives the exec although
        // the pipe it comes from was opened with O_CLOEXEC.
        if (pass_fd >= 0) ::dup2(pass_fd, 3);
        ::execve(exe.constData(), args.data(), env.data());
        ::_exit(127);
    }
    pid_ = child;
    ended_ = false;
    status_ = 0;
    return true;
}

// Asks the kernel without blocking, and reaps the child once it has ended. waitpid gives the
// status a single time, so the result is kept in status_ and ended_ stops later calls from asking
// again. Until this has returned false, exit_status() still holds the 0 set by start().
bool Child_process::running() {
    if (pid_ <= 0 || ended_) return false;
    int status = 0;
    const pid_t r = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (r == 0) return true;
    ended_ = true;
    // The child cannot be waited for, so its real status is unknown; it counts as ended with -1.
    if (r < 0) {
        status_ = -1;
    } else if (WIFEXITED(status)) {
        status_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A child ended by SIGKILL (9) gets -9, which keeps signals apart from exit codes, as
        // those are 0 to 255.
        status_ = -WTERMSIG(status);
    }
    return false;
}

bool Child_process::wait_for_exit(Ms timeout) {
    return Wait_until([this] { return !running(); }, timeout);
}

void Child_process::signal(int number) {
    // Once a child is reaped the system may give its pid to another process, so the signal goes
    // out only while running() says it is still ours.
    if (running()) ::kill(static_cast<pid_t>(pid_), number);
}

// ---- X_session

X_session::X_session(const QString& work_folder, QSize screen) {
    // The constructor goes step by step: pipe, Xvfb, display number, connection, openbox. Each
    // failure sets why_not_ and returns with ok_ still false. Until the connection step x_ is
    // null, so x() may be called only when ok() holds.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why_not_ = "no pipe for Xvfb";
        return;
    }
    const QStringList base_env = {"PATH=" + qEnvironmentVariable("PATH"), "HOME=" + work_folder + "/home"};
    // -displayfd: the server picks a free display number and writes it to descriptor 3 once it accepts clients.
    const bool started = server_.start(
        {"Xvfb", "-displayfd", "3", "-screen", "0", QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
         "-nolisten", "tcp", "-noreset"},
        base_env, work_folder + "/xvfb.log", fds[1]);
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        why_not_ = "Xvfb could not be started (is the package xvfb installed?)";
        return;
    }
    // Reads the number byte by byte up to its newline: "7\n" becomes display ":7". The harness has
    // closed its own copy of the write end by now, so a server that dies gives end of file here
    // instead of an endless wait.
    QByteArray number;
    const auto deadline = std::chrono::steady_clock::now() + Patience();
    while (!number.endsWith('\n') && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // Nothing to read within one interval: go on only while the server lives, since a dead one
        // will never write.
        if (::poll(&p, 1, static_cast<int>(kPoll_interval.count())) <= 0) {
            if (!server_.running()) break;
            continue;
        }
        char c = 0;
        if (::read(fds[0], &c, 1) != 1) break;
        number += c;
    }
    ::close(fds[0]);
    if (!number.endsWith('\n')) {
        why_not_ = "Xvfb did not say its display number";
        return;
    }
    display_ = ":" + QString::fromLatin1(number.trimmed());
    x_ = std::make_unique<x_client::Connection>(display_.toStdString());
    if (!x_->ok()) {
        why_not_ = "cannot connect to Xvfb on " + display_;
        return;
    }
    // HOME in base_env already names this folder; it is made before openbox starts with that
    // environment.
    QDir().mkpath(work_folder + "/home");
    if (!window_manager_.start({"openbox", "--sm-disable"}, base_env + QStringList{"DISPLAY=" + display_},
                               work_folder + "/openbox.log")) {
        why_not_ = "openbox could not be started (is the package openbox installed?)";
        return;
    }
    // The wait ends on either outcome, openbox managing the display or openbox having ended. The
    // second check then tells them apart, so a crash at start is reported at once and not after
    // the full patience.
    if (!Wait_until([this] { return x_->window_manager_running() || !window_manager_.running(); }) ||
        !window_manager_.running()) {
        why_not_ = "openbox did not start managing the display";
        return;
    }
    ok_ = true;
}

X_session::~X_session() {
    // The order matters: our connection closes first, then the window manager ends, and the server
    // goes last, so that neither loses its display while still using it. Each process gets 5
    // seconds to follow SIGTERM before SIGKILL.
    x_.reset();
    window_manager_.signal(SIGTERM);
    if (!window_manager_.wait_for_exit(Ms(5000))) window_manager_.signal(SIGKILL);
    server_.signal(SIGTERM);
    if (!server_.wait_for_exit(Ms(5000))) server_.signal(SIGKILL);
}

bool X_session::screenshot(const QString& png_path) const {
    x_client::Screen_image image;
    if (!x_ || !x_->screenshot(image)) return false;
    QDir().mkpath(QFileInfo(png_path).path());
    // QImage does not copy this buffer, so image has to live until save() is done. RGB32 takes
    // four bytes a pixel and ignores the top one.
    const QImage picture(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                         QImage::Format_RGB32);
    return picture.save(png_path);
}

// ---- Program

const x_client::Connection& Program::x() const {
    return session_.x().x();
}

unsigned long Program::wait_for_main_window(Ms timeout) {
    return wait_for_window(kMain_window, timeout);
}

unsigned long Program::wait_for_window(const QString& title_regex, Ms timeout) {
    unsigned long found = 0;
    // Also stops when the process has ended, since no window can come from it any more. The
    // windows are looked at first, so a match wins over an ended process.
    Wait_until(
        [&] {
            const auto ws = windows(title_regex);
            if (!ws.empty()) found = ws.front();
            return found != 0 || !process_.running();
        },
        timeout);
    // The message tells a slow program from an ended one and lists the titles shown at that
    // moment, which often reveals an unexpected dialog.
    if (found == 0) {
        ADD_FAILURE() << "No window \"" << title_regex.toStdString() << "\" of program " << number_
                      << (process_.running() ? std::string(" came")
                                           : ": the program has ended (status " +
                                                 std::to_string(process_.exit_status()) + ")") << ". Shown: " << [this] {
                             QStringList titles;
                             for (unsigned long w : windows()) titles << title(w);
                             return titles.join(" | ").toStdString();
                         }();
    }
    return found;
}

bool Program::wait_until_gone(const QString& title_regex, Ms timeout) {
    // Holds at once when no such window has come up yet, so wait for the window to appear before
    // waiting for it to go.
    const bool gone = Wait_until([&] { return windows(title_regex).empty(); }, timeout);
    if (!gone) ADD_FAILURE() << "The window \"" << title_regex.toStdString() << "\" stayed";
    return gone;
}

bool Program::wait_until_settled(Ms quiet, Ms timeout) {
    // More than a text cursor's worth of pixels is a change.
    constexpr size_t kCursor_pixels = 200;
    // Starts empty, so the first picture counts as wholly changed and the quiet time begins with
    // it. The result therefore needs at least quiet of watching after the first look.
    x_client::Screen_image last;
    auto still_since = std::chrono::steady_clock::now();
    const bool settled = Wait_until(
        [&] {
            x_client::Screen_image now;
            if (!x().screenshot(now)) return false;
            // A different number of pixels counts as a full change and skips the comparison below.
            // With equal sizes the count starts at 0 and the loop stops at 201, as more would not
            // alter the answer.
            size_t changed = now.pixels.size() == last.pixels.size() ? 0 : now.pixels.size();
            for (size_t i = 0; changed <= kCursor_pixels && i < now.pixels.size() && !last.pixels.empty(); ++i)
                changed += now.pixels[i] != last.pixels[i];
            last = std::move(now);
            const auto at = std::chrono::steady_clock::now();
            // Each look is compared with the one just before it; any change above the limit starts
            // the quiet time anew. With quiet at 700 ms, a change seen at 500 ms moves the
            // earliest success to 1200 ms.
            if (changed > kCursor_pixels) still_since = at;
            return at - still_since >= quiet;
        },
        timeout);
    if (!settled) ADD_FAILURE() << "The screen kept changing";
    return settled;
}

std::vector<unsigned long> Program::windows(const QString& title_regex) const {
    // A program that was never started has pid 0 and therefore shows no windows.
    if (process_.pid() <= 0) return {};
    return x().find_windows(Pattern(title_regex), process_.pid());
}

QString Program::title(unsigned long window) const {
    return QString::fromStdString(x().title(window));
}

bool Program::focus(unsigned long window) {
    // 0 is what wait_for_window returns after it has recorded its own failure, so no second one is
    // added here.
    if (window == 0) return false;
    const bool focused = Wait_until(
        [&] {
            // The request is repeated at each look until the window manager reports the window as
            // active. One request could be lost, for instance while the window is still being
            // mapped.
            if (x().active_window() == window) return true;
            x().activate(window);
            return false;
        },
        Patience());
    if (!focused) ADD_FAILURE() << "The window \"" << title(window).toStdString() << "\" did not get the focus";
    return focused;
}

void Program::keys(const QString& keys) {
    EXPECT_TRUE(x().keys(keys.toStdString())) << "keys " << keys.toStdString();
}

void Program::type(const QString& text) {
    EXPECT_TRUE(x().type(text.toStdString())) << "text " << text.toStdString();
}

bool Program::keys_to(unsigned long window, const QString& k) {
    // Keys go to whichever window has the focus, so nothing is sent when focusing failed; it would
    // land in the wrong window.
    if (!focus(window)) return false;
    keys(k);
    return true;
}

bool Program::type_to(unsigned long window, const QString& text) {
    if (!focus(window)) return false;
    type(text);
    return true;
}

bool Program::click(unsigned long window, QPoint at, int button) {
    x_client::Rect r;
    if (!x().geometry(window, r)) {
        ADD_FAILURE() << "No place of window " << window;
        return false;
    }
    // geometry() gives the place on the screen, so the point is shifted by it: a window at (100,
    // 50) and a point (20, 30) click at (120, 80). The window is not raised first; call focus() if
    // another may cover it.
    return x().click(r.x + at.x(), r.y + at.y(), button);
}

bool Program::double_click(unsigned long window, QPoint at) {
    x_client::Rect r;
    if (!x().geometry(window, r)) {
        ADD_FAILURE() << "No place of window " << window;
        return false;
    }
    return x().click(r.x + at.x(), r.y + at.y(), 1, 2);
}

bool Program::wait_until_closed(unsigned long window, Ms timeout) {
    const bool closed = Wait_until(
        [&] {
            const std::vector<unsigned long> shown = windows();
            // Compares the id and not the title, so a following dialog with the same title does
            // not keep this wait going.
            return std::find(shown.begin(), shown.end(), window) == shown.end();
        },
        timeout);
    if (!closed) ADD_FAILURE() << "The window \"" << title(window).toStdString() << "\" stayed open";
    return closed;
}

// With text empty the dialog's fields stay as they are and only the keys are sent; with both empty
// it merely waits for the dialog to close. False at any step means the failure is already
// recorded.
bool Program::answer(const QString& title_regex, const QString& text, const QString& k) {
    const unsigned long dialog = wait_for_window(title_regex);
    if (dialog == 0 || !focus(dialog)) return false;
    if (!text.isEmpty()) type(text);
    if (!k.isEmpty()) keys(k);
    return wait_until_closed(dialog);
}

unsigned long Program::name_in_save_dialog(const QString& path) {
    const unsigned long save = wait_for_window("^Save As");
    if (save == 0 || !focus(save)) return 0;
    // Selects the offered name so that the typed path replaces it. The function returns without
    // waiting for the dialog to close; the caller can pass the returned window to
    // wait_until_closed().
    keys("ctrl+a");
    type(path);
    keys("Return");
    return save;
}

bool Program::choose_in_menu(const std::function<bool()>& open, const QString& steps) {
    // Counted before open() runs, because the menu is recognised only by the number of windows
    // growing. No other window of the program should open or close meanwhile, or the count
    // misleads.
    const std::vector<unsigned long> before = windows();
    if (!open()) return false;
    // The menu is a window of its own; its entries take the keys once it is shown.
    const bool shown = Wait_until([&] { return windows().size() > before.size() || !process_.running(); });
    // The wait also ends when the program does, so its life is checked again before keys are sent.
    if (!shown || !process_.running()) {
        ADD_FAILURE() << "The menu did not open";
        return false;
    }
    // Steps "Down Down" are sent as "Down Down Return" in one go.
    keys(steps + " Return");
    return true;
}

bool Program::general_menu(Menu_entry entry) {
    QStringList steps;
    // The value of an entry is the number of Down presses that reach it: quit is 2 and gives "Down
    // Down". A change in the menu's order or entries means new values in Menu_entry.
    for (int i = 0; i < static_cast<int>(entry); ++i) steps << "Down";
    return general_menu_steps(steps.join(' '));
}

bool Program::general_menu_steps(const QString& steps) {
    const unsigned long main = wait_for_main_window();
    if (main == 0 || !focus(main)) return false;
    return choose_in_menu(
        [&] {
            // The geometry is read right before the click. A window of 1000 x 700 is clicked at
            // (988, 688), and only while it is still the active one.
            x_client::Rect r;
            // The bottom right corner of the main window's background, where views rarely stand.
            return x().geometry(main, r) && x().active_window() == main &&
                   click(main, QPoint(r.width - 12, r.height - 12), 3);
        },
        steps);
}

bool Program::menu_by_key(const QString& open_keys, const QString& steps) {
    return choose_in_menu(
        [&] {
            keys(open_keys);
            // Sending the keys tells nothing about their effect; whether a menu came is found out
            // by the wait in choose_in_menu.
            return true;
        },
        steps);
}

bool Program::quit(const QStringList& questions) {
    const unsigned long main = wait_for_main_window();
    if (main == 0 || !keys_to(main, "ctrl+q")) return false;
    // The questions must be listed in the order they come. One that does not appear fails in
    // answer(); one that is not listed stays open, and the wait for the exit below runs out.
    for (const QString& question : questions) {
        if (!answer(question, QString())) return false;
    }
    if (!wait_for_exit()) return false;
    // The status is valid only after wait_for_exit() has seen the end. EXPECT records the failure
    // together with the program's output, and the return value repeats both checks for the caller.
    EXPECT_EQ(exit_status(), 0) << output().toStdString();
    EXPECT_FALSE(sanitizer_reported()) << output().toStdString();
    return exit_status() == 0 && !sanitizer_reported();
}

bool Program::wait_for_exit(Ms timeout) {
    const bool ended = process_.wait_for_exit(timeout);
    if (!ended) ADD_FAILURE() << "Program " << number_ << " is still running";
    return ended;
}

void Program::kill() {
    process_.signal(SIGKILL);
    // Waiting reaps the process, so exit_status() gives -9 afterwards. A program that had already
    // ended gets no signal and keeps its own status.
    process_.wait_for_exit(Ms(5000));
}

QString Program::output() const {
    QFile f(log_path_);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

bool Program::sanitizer_reported() const {
    const QString text = output();
    // Looks for the fixed phrases with which the sanitizers begin a report; "runtime error:" is
    // the one of UndefinedBehaviorSanitizer.
    return text.contains("ERROR: AddressSanitizer") || text.contains("ERROR: LeakSanitizer") ||
           text.contains("runtime error:");
}

// ---- Session

Session::Session(Session_options options) : options_(std::move(options)) {
    // QTemporaryDir replaces the X's by a unique name and removes the folder with the object.
    // Everything else in the session lies below it, so root_ is declared before the members that
    // use it and is destroyed after them.
    root_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/orvane-scenario-XXXXXX");
    const QString root = root_->path();
    for (const char* folder : {"home/.config", "home/.local/share", "home/.cache", "tmp", "runtime", "bin"})
        QDir().mkpath(root + "/" + folder);
    // The XDG base directory rules ask for a runtime folder that only its owner can enter.
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The program folder is the executable's: a name of the built program beside a copy of the shipped files, so
    // that what one session writes there no other sees. Another build (to see a scenario fail before a mend) is
    // copied, not linked.
    const QString program = program_folder() + "/orvane";
    QDir().mkpath(program_folder());
    const QString other = qEnvironmentVariable("ORVANE_SCENARIO_PROGRAM");
    const QString built = other.isEmpty() ? QStringLiteral(ORVANE_PROGRAM) : other;
    // A hard link costs no copying but works only within one file system; when it fails, the
    // program is copied as well.
    if (!other.isEmpty() || ::link(QFile::encodeName(built).constData(), QFile::encodeName(program).constData()) != 0) {
        QFile::copy(built, program);
    }
    EXPECT_TRUE(QFileInfo(program).isExecutable()) << "no program at " << built.toStdString();
    EXPECT_TRUE(Copy_folder(QStringLiteral(ORVANE_DATA_DIR), program_folder()));

    // The desktop's opener only notes what it was given.
    const QString opener = root + "/bin/xdg-open";
    // Each call adds one line with its arguments joined by blanks, which opened_files() reads
    // back. The programs find this script before the real opener because the session's bin folder
    // comes first in their PATH.
    QFile script(opener);
    if (script.open(QIODevice::WriteOnly)) {
        script.write(("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + root + "/opened.txt'\n").toUtf8());
        script.close();
    }
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A scale of 1.5 gives a screen of 2400 x 1500. Failures here are only recorded and the
    // constructor goes on, so a test should ask ok() before it uses the session.
    x_ = std::make_unique<X_session>(root, QSize(qRound(1600 * options_.scale), qRound(1000 * options_.scale)));
    EXPECT_TRUE(x_->ok()) << x_->why_not().toStdString();
    // A scale of 1.5 sets Xft.dpi to 144. It is done here because the programs read the resource
    // when they start.
    if (x_->ok() && options_.scale != 1 && options_.scale_by == Session_options::Scale_by::xft_dpi) {
        EXPECT_TRUE(x_->x().merge_resources("Xft.dpi:\t" + std::to_string(qRound(96 * options_.scale)) + "\n"));
    }

    Temp_database::Options db_options;
    db_options.password = options_.password;
    db_options.file_name = options_.file_name;
    db_ = std::make_unique<Temp_database>(db_options);
    // A quiet start: no tip, no sound, no clean-up.
    db_->add_gen_param("show_tips_on_startup", "N");
    db_->add_gen_param("sound_path_startup", "none");
    db_->add_gen_param("date_last_cleanup", QDate::currentDate().toString("yyyy/MM/dd"));

    // The user's environment, with everything that could lead out of the session replaced.
    const QStringList dropped = {"DISPLAY",
                                 "WAYLAND_DISPLAY",
                                 "XAUTHORITY",
                                 "SESSION_MANAGER",
                                 "QT_QPA_PLATFORM",
                                 "DBUS_SESSION_BUS_ADDRESS",
                                 "XDG_SESSION_TYPE",
                                 "QT_SCALE_FACTOR",
                                 "QT_SCREEN_SCALE_FACTORS",
                                 "QT_AUTO_SCREEN_SCALE_FACTOR",
                                 "QT_ENABLE_HIGHDPI_SCALING",
                                 "QT_SCALE_FACTOR_ROUNDING_POLICY",
                                 "QT_FONT_DPI"};
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    // Names that are set again below are left out, so that each occurs once and an inherited value
    // cannot win over the session's. The scale variables go because the scale of the desktop
    // running the tests would otherwise reach the programs.
    for (const QString& name : inherited.keys()) {
        if (dropped.contains(name) || name.startsWith("XDG_") || name == "HOME" || name == "TMPDIR" || name == "PATH")
            continue;
        environment_ << name + "=" + inherited.value(name);
    }
    environment_ << "DISPLAY=" + x_->display() << "QT_QPA_PLATFORM=xcb"
                 << "HOME=" + home() << "XDG_CONFIG_HOME=" + home() + "/.config"
                 << "XDG_DATA_HOME=" + home() + "/.local/share"
                 << "XDG_CACHE_HOME=" + home() + "/.cache"
                 << "XDG_RUNTIME_DIR=" + root + "/runtime"
                 << "TMPDIR=" + temp_folder() << "PATH=" + root + "/bin:" + inherited.value("PATH")
                 << "QT_ACCESSIBILITY=0"
                 << "NO_AT_BRIDGE=1";
    // Only one of the two ways is used in a session; together they would scale twice.
    if (options_.scale != 1 && options_.scale_by == Session_options::Scale_by::environment)
        environment_ << "QT_SCALE_FACTOR=" + QString::number(options_.scale);
}

namespace {
// Where each thread of a program that should have ended or answered stands, printed with the failure: a run elsewhere
// (CI) leaves no process to look at afterwards.
void Print_stacks(Program& p) {
    const QString gdb = QStandardPaths::findExecutable("gdb");
    if (gdb.isEmpty()) return;
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(gdb, {"-p", QString::number(p.pid()), "-batch", "-nx", "-ex", "thread apply all bt 40"});
    // A debugger that hangs must not hang the tests: after 60 seconds it is killed, and what it
    // wrote until then is still printed.
    if (!run.waitForFinished(60000)) {
        run.kill();
        run.waitForFinished();
    }
    QStringList lines;
    // Keeps the thread headings and the stack frames, drops the debugger's other messages, and
    // prints at most 400 lines.
    for (const QString& line : QString::fromLocal8Bit(run.readAll()).split('\n'))
        if (line.startsWith("Thread ") || line.startsWith('#')) lines << line;
    std::printf("Stacks of program %ld, still running:\n%s\n", p.pid(), qPrintable(lines.mid(0, 400).join('\n')));
}
}  // namespace

Session::~Session() {
    // The evidence is gathered first, while the display and the programs are still there; the
    // clean-up below would take both away.
    if (::testing::Test::HasFailure()) {
        const QString shot = screenshot("failure");
        for (size_t i = 0; i < programs_.size(); ++i) {
            const QString log = Artifact_folder() + "/" + Test_name() + "-program" + QString::number(i + 1) + ".log";
            // A log from an earlier run has to go, as QFile::copy does not overwrite. The number i
            // + 1 is the one start() gave the program.
            QFile::remove(log);
            QFile::copy(programs_[i]->log_path_, log);
            if (programs_[i]->alive()) Print_stacks(*programs_[i]);
        }
        std::printf("Scenario artifacts: %s\n", qPrintable(shot));
    }
    // Destroying a Program kills its process if it still runs. That comes before the database and
    // the display go, since the programs use both.
    programs_.clear();
    db_.reset();
    x_.reset();
}

std::unique_ptr<Database> Session::open_database() const {
    return open_database(options_.password);
}

std::unique_ptr<Database> Session::open_database(const QString& password) const {
    return Db_engine::OpenDatabase(database_path(), false, true, password);
}

Program& Session::start(const QStringList& arguments) {
    const int number = static_cast<int>(programs_.size()) + 1;
    // Held by pointer so that the reference returned here stays valid when later starts make the
    // vector grow. The constructor is private, which make_unique could not reach, hence the plain
    // new.
    programs_.push_back(std::unique_ptr<Program>(new Program(*this, number)));
    Program& p = *programs_.back();
    p.log_path_ = root_->path() + "/program" + QString::number(number) + ".log";
    QStringList argv = {program_folder() + "/orvane"};
    if (!arguments.isEmpty()) {
        argv += arguments;
    } else {
        // With topic "Books" the argument is the database path followed by "|Books".
        argv << (options_.topic.isEmpty() ? database_path() : database_path() + "|" + options_.topic);
    }
    EXPECT_TRUE(x_->ok());
    const bool started = p.process_.start(argv, environment_, p.log_path_);
    EXPECT_TRUE(started) << "cannot start " << argv.join(' ').toStdString();
    // The prompt is answered only for the default argument. A caller that passes its own arguments
    // has to answer it itself, as they may lead to another database or to none.
    if (started && !options_.password.isEmpty() && arguments.isEmpty()) {
        EXPECT_TRUE(p.answer("Enter the database password", options_.password));
    }
    return p;
}

QString Session::home() const {
    return root_->path() + "/home";
}

QString Session::temp_folder() const {
    return root_->path() + "/tmp";
}

QString Session::program_folder() const {
    return root_->path() + "/program";
}

QStringList Session::opened_files() const {
    QFile f(root_->path() + "/opened.txt");
    // The file comes into being with the first call of the opener, so a missing one means that
    // nothing was opened.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString Session::screenshot(const QString& label) const {
    const QString path = Artifact_folder() + "/" + Test_name() + "-" + label + ".png";
    if (!x_ || !x_->screenshot(path)) return QString();
    return path;
}

int Rows(const Session& s, const QString& sql, const QVariantList& values) {
    // Opens the database anew for each call, so the count shows what the file holds now and not
    // what an older connection saw.
    const auto db = s.open_database();
    const auto rs = db->OpenRecordset(sql, values);
    int n = 0;
    for (; !rs->Eof(); rs->MoveNext()) ++n;
    return n;
}

std::vector<std::uint32_t> Window_picture(const Session& s, unsigned long window) {
    x_client::Rect r;
    x_client::Screen_image image;
    std::vector<std::uint32_t> out;
    if (!s.x().x().geometry(window, r) || !s.x().x().screenshot(image)) return out;
    // Only the part on the screen is taken: a window at x = -5 with a width of 100 gives columns 0
    // to 94. The pixels come from the screen, so whatever covers the window is in them too.
    for (int y = std::max(r.y, 0); y < r.y + r.height && y < image.height; ++y) {
        for (int x = std::max(r.x, 0); x < r.x + r.width && x < image.width; ++x)
            out.push_back(image.pixels[static_cast<size_t>(y) * image.width + x]);
    }
    return out;
}

std::vector<std::uint32_t> Settled_picture(const Session& s, unsigned long window) {
    std::vector<std::uint32_t> last;
    int same = 0;
    Wait_until([&] {
        std::vector<std::uint32_t> now = Window_picture(s, window);
        // A failed look or any difference starts the count again. The first picture differs from
        // the empty start, so at least eleven looks are needed. When the patience runs out, the
        // last picture is returned all the same.
        same = !now.empty() && now == last ? same + 1 : 0;
        last = std::move(now);
        return same >= 10;
    });
    return last;
}

void Add_many_items(Session& s) {
    // The recursion counts i from 0 to kMany - 1, which makes kMany rows in one statement. The
    // content is 600 characters long: 300 zero bytes are 600 hex digits, and each "00" becomes
    // "xy".
    s.db().execute(
        "insert into repos (collection, cat, item_title, item_content) "
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < ?) "
        "select 'Books', 'Novels', 'T' || i, replace(hex(zeroblob(300)), '00', 'xy') from n",
        {kMany - 1});
}

bool Write_many_items_csv(const QString& path, int first_nr) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // Twelve columns, each followed by a comma, the last one too; the rows below must keep the
    // same number and order. With first_nr 1000 the items run from 1000 "F0" to 250999 "F249999".
    f.write(
        "\"item_nr\",\"collection\",\"cat\",\"mark\",\"item_id\",\"seq\",\"item_title\",\"item_content\","
        "\"date_expiry\",\"date_remind\",\"date_notified\",\"date_ref\",\r\n");
    const QByteArray content(600, 'x');
    for (int i = 0; i < kMany; ++i)
        f.write("\"" + QByteArray::number(first_nr + i) + "\",\"Books\",\"Drama\",\"\",\"\",\"\",\"F" +
                QByteArray::number(i) + "\",\"" + content + "\",\"\",\"\",\"\",\"\",\r\n");
    return f.flush();
}

// The centre, in the window's own coordinates, of the one place in its rows [0, bottom) that shows the picture (its
// opaque pixels exactly, whatever lies behind the others): a toolbar button found by its picture, wherever the
// layout has put it. Nothing when it is not shown once.
std::optional<QPoint> Place_of_picture(const Session& s, unsigned long window, int bottom, const QString& file) {
    // One known pixel format, with alpha, whatever the file holds. A file that cannot be read
    // gives a null picture and leads to nullopt below.
    const QImage picture = QImage(file).convertToFormat(QImage::Format_ARGB32);
    x_client::Rect r;
    x_client::Screen_image image;
    if (picture.isNull() || !s.x().x().geometry(window, r) || !s.x().x().screenshot(image)) return std::nullopt;
    // Only fully opaque pixels are compared, with the alpha byte cut off, because the others show
    // the background through them.
    std::vector<std::pair<QPoint, std::uint32_t>> opaque;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qAlpha(p) == 255) opaque.push_back({QPoint(x, y), p & 0xffffff});
        }
    }
    // With so few pixels to compare, a match would say little about the place.
    if (opaque.size() < 16) return std::nullopt;
    std::vector<QPoint> found;
    // The last column at which the whole picture still fits: a window at x = 100 and 800 wide,
    // with a picture 24 wide, gives 876. With the lower limit of 0 in the loops this keeps every
    // index inside the screenshot.
    const int right = std::min(r.x + r.width, image.width) - picture.width();
    const int lowest = std::min(r.y + bottom, image.height) - picture.height();
    for (int y = std::max(r.y, 0); y <= lowest; ++y) {
        for (int x = std::max(r.x, 0); x <= right; ++x) {
            bool same = true;
            for (size_t i = 0; i < opaque.size() && same; ++i) {
                const QPoint at(x + opaque[i].first.x(), y + opaque[i].first.y());
                same =
                    (image.pixels[static_cast<size_t>(at.y()) * image.width + at.x()] & 0xffffff) == opaque[i].second;
            }
            // Back to the window's coordinates: a match at x = 300 in a window at 100 with a
            // picture 24 wide gives 300 - 100 + 12 = 212, ready for Program::click().
            if (same) found.push_back(QPoint(x - r.x + picture.width() / 2, y - r.y + picture.height() / 2));
        }
    }
    // Two matches are as useless as none, as nothing tells which of them is meant.
    if (found.size() != 1) return std::nullopt;
    return found.front();
}

}  // namespace scenario
