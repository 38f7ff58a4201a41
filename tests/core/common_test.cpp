/*
 * Tests the program's small shared services: the key and value settings store, the trace file,
 * error messages, the wait cursor, the re-entry guard and timed waits. Each settings or trace test
 * first builds a Temp_program_env for its files, and a Scripted_answerer collects the messages a
 * user would see, so tests can check both the text and how many there were. The settings file, the
 * trace switch, the regional locale and the cursor are program-wide state, so tests select their
 * own file or put the state back. Background settings writes must be waited for before the file is
 * inspected, and events run before their failure callbacks are counted.
 */
#include "core/common.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/reentry_guard.h"
#include "core/settings_report.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/settings_store.h"
#include "support/test_env.h"

namespace {

// Returns an empty array both for an empty file and for one that cannot be opened, so a comparison
// with non-empty bytes also proves that the file is there and readable.
QByteArray Read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The values include characters that have a meaning in an INI file (equals sign, semicolon, comma,
// quotes, brackets) and a letter outside ASCII. An empty value and a key never written both read
// back as empty text, so a caller cannot tell them apart.
TEST(Registry, Values_come_back_as_written_and_unknown_keys_read_empty) {
    Temp_program_env env;
    const struct {
        QString key, value;
    } cases[] = {
        {"last_db_file", "/home/u/My Items/items.mdb"},
        {"skip_login", "N"},
        {"empty_value", ""},
        {"odd", "a=b; c,d \"q\" [x] \u00e9"},
    };
    // All values are written before the first is read, so a write that disturbed an earlier key
    // would show in the second loop.
    for (const auto& c : cases) Scrivi_parametro_in_registro(c.key, c.value);
    for (const auto& c : cases) EXPECT_EQ(Parametro_da_registro(c.key), c.value) << c.key.toStdString();
    EXPECT_EQ(Parametro_da_registro("never_written"), "");
    Scrivi_parametro_in_registro("skip_login", "Y");
    EXPECT_EQ(Parametro_da_registro("skip_login"), "Y");
}

TEST(Registry, Values_survive_a_restart_of_the_program) {
    Temp_program_env env;
    Scripted_answerer answers;
    Scrivi_parametro_in_registro("last_db_file", "/home/u/items.mdb");
    Scrivi_parametro_in_registro("skip_resolution_warnings", "Y");
    // The settings library keeps files it has read in memory; a copy under a new name is read from the disk, as
    // the next start of the program reads it.
    const QString restarted = env.file("restarted.ini");
    ASSERT_TRUE(QFile::copy(Settings_file_path(), restarted));
    // From here reads come from the copy, so a value held only in memory for the first file would
    // read empty.
    Set_settings_file(restarted);
    EXPECT_EQ(Parametro_da_registro("last_db_file"), "/home/u/items.mdb");
    EXPECT_EQ(Parametro_da_registro("skip_resolution_warnings"), "Y");
    EXPECT_EQ(Parametro_da_registro("never_written"), "");
    // The file keeps the values in the section "general".
    EXPECT_TRUE(Read_all(restarted).toLower().contains("general]\nlast_db_file=/home/u/items.mdb"))
        << Read_all(restarted).toStdString();
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST(Registry, A_damaged_settings_file_is_reported_once_and_writing_goes_on) {
    // The length is passed because the text holds zero bytes; without it the array would end at
    // the first of them.
    const QByteArray garbage("\x01\x00\xff\xfe[%General\nlast_db_file=\x00\x13\n=\n", 24);
    const QByteArray unbalanced("[%General]\nlast_db_file=/x/old.mdb\n[broken\nfoo=bar\n");
    for (const QByteArray& bytes : {garbage, unbalanced}) {
        Temp_program_env env;
        Scripted_answerer answers;
        // The size makes the name differ for the two inputs: settings24.ini for the first and
        // settings51.ini for the second.
        Set_settings_file(env.write_file(QString("settings%1.ini").arg(bytes.size()), bytes));
        // The second input has a well-formed last_db_file line before its broken section, and
        // still reads empty: a damaged file is dropped as a whole, not used in part.
        EXPECT_EQ(Parametro_da_registro("last_db_file"), "");
        EXPECT_EQ(Parametro_da_registro("skip_login"), "");
        // Two keys were read, yet there is one message: the damage is reported for the file, not
        // for each read.
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(answers.messages[0].contains(Settings_file_path())) << answers.messages[0].toStdString();
        // Writing is no failure: the value is stored and read back at the next start.
        EXPECT_NO_THROW(Scrivi_parametro_in_registro("last_db_file", "/x/new.mdb"));
        const QString restarted = env.file("restarted.ini");
        ASSERT_TRUE(QFile::copy(Settings_file_path(), restarted));
        // Reading the copy under a new name shows that the new value reached the disk and that the
        // file is well formed again.
        Set_settings_file(restarted);
        EXPECT_EQ(Parametro_da_registro("last_db_file"), "/x/new.mdb");
    }
}

TEST(Registry, A_damaged_settings_file_is_kept_aside_before_a_fresh_one_is_written) {
    const QByteArray garbage("\x01\x00\xff\xfe[%General\nlast_db_file=\x00\x13\n=\n", 24);
    Temp_program_env env;
    Scripted_answerer answers;
    const QString path = env.write_file("settings.ini", garbage);
    Set_settings_file(path);
    // This first read is what finds the damage; the message checked below already names the place
    // where the old bytes are kept.
    EXPECT_EQ(Parametro_da_registro("last_db_file"), "");
    const QString aside = path + ".damaged";
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains(path + " cannot be used")) << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.messages[0].contains("kept as " + aside)) << answers.messages[0].toStdString();
    Scrivi_parametro_in_registro("last_db_file", "/x/new.mdb");
    // The bytes set aside must equal the input exactly, so the user loses nothing when the fresh
    // file takes over the original name.
    EXPECT_EQ(Read_all(aside), garbage);
    EXPECT_EQ(Parametro_da_registro("last_db_file"), "/x/new.mdb");
    // A second damaged file does not replace the first one kept.
    {
        QFile f(path);
        // Opening for writing truncates, so the two zero bytes written here replace the fresh
        // settings completely.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\0\0", 2));
    }
    // Settings already read stay in memory, so switching to another file and back makes the store
    // look at the new content of path.
    Set_settings_file(env.file("other.ini"));
    Set_settings_file(path);
    EXPECT_EQ(Parametro_da_registro("last_db_file"), "");
    EXPECT_EQ(Read_all(aside), garbage);
    // The name ending in .damaged is taken, so the second damaged file gets the further suffix .1
    // and the first stays as it was.
    EXPECT_EQ(Read_all(aside + ".1"), QByteArray("\0\0", 2));
}

TEST(Registry, A_huge_settings_file_is_refused_quickly_and_kept) {
    Temp_program_env env;
    Scripted_answerer answers;
    const QString path = env.file("settings.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The cast comes before the shift because 4 << 30 is 4,294,967,296, which does not fit a
        // 32-bit int. Resizing sets the length without writing the content, so the test itself
        // stays quick.
        ASSERT_TRUE(f.resize(qint64(4) << 30));
    }
    Set_settings_file(path);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Parametro_da_registro("last_db_file"), "");
    // The time limit guards against reading the content before judging the size; the refusal has
    // to come from the length alone.
    EXPECT_LT(timer.elapsed(), 1000);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("too large")) << answers.messages[0].toStdString();
    // The whole length is found under the new name, so the file was kept and not cut short.
    EXPECT_EQ(QFileInfo(path + ".damaged").size(), qint64(4) << 30);
    Scrivi_parametro_in_registro("k", "v");
    // The write starts a new small file; a size near the old one would mean the refused file was
    // still in place.
    EXPECT_LT(QFileInfo(path).size(), 100);
}

TEST(Registry, A_store_that_cannot_be_written_is_told_once_and_keeps_its_values_in_memory) {
    Temp_program_env env;
    Scripted_answerer answers;
    // A regular file stands where the path needs a folder, so the settings file cannot be created.
    // Unlike missing permissions, this also stops a test run as root.
    const QString blocker = env.write_file("blocker", "x");
    Set_settings_file(blocker + "/sub/orvane.ini");
    // Settings_write passes the failure to its caller, while Scrivi_parametro_in_registro, called
    // next on the same file, reports it to the user and does not throw.
    EXPECT_THROW(Settings_write("k", "v"), App_error);
    EXPECT_NO_THROW(Scrivi_parametro_in_registro("k", "v"));
    EXPECT_NO_THROW(Scrivi_parametro_in_registro("other", "w"));
    EXPECT_EQ(Parametro_da_registro("k"), "v");
    EXPECT_EQ(Parametro_da_registro("other"), "w");
    // One message covers both failed writes, and the throwing call before them added none.
    ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(answers.messages[0].contains("cannot write the settings file " + Settings_file_path()))
        << answers.messages[0].toStdString();
    EXPECT_EQ(Read_all(blocker), "x");
}

TEST(Registry, Background_writes_read_at_once_reach_the_file_in_order_and_keep_other_values) {
    Temp_program_env env;
    Scrivi_parametro_in_registro("kept", "1");
    std::vector<QString> failures;
    // The callback refers to the local list, so the list has to outlive the queued writes; waiting
    // for them further down ensures that they finish first.
    const auto failed = [&failures](const App_error& e) { failures.push_back(e.description()); };
    for (const char* value : {"a", "b", "c"}) Settings_write_soon("last", value, failed);
    // Nothing has been waited for yet: a read must give the newest queued value, whether or not
    // the file has it already.
    EXPECT_EQ(Parametro_da_registro("last"), "c");
    Settings_write_soon("other", "x", failed);
    // A write of the window's thread comes after them: an older value never follows it into the file.
    Scrivi_parametro_in_registro("last", "d");
    // The copy is taken from the disk, so it would miss queued values if this wait were left out.
    Settings_wait_for_writes();
    const QString restarted = env.file("restarted.ini");
    ASSERT_TRUE(QFile::copy(Settings_file_path(), restarted));
    Set_settings_file(restarted);
    EXPECT_EQ(Parametro_da_registro("last"), "d");
    EXPECT_EQ(Parametro_da_registro("other"), "x");
    EXPECT_EQ(Parametro_da_registro("kept"), "1");
    EXPECT_TRUE(failures.empty());
    // No copy of the file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(restarted).path()).entryList({"*.writing.*"}, QDir::Files | QDir::Hidden).size(), 0);
}

// Leftovers are recognised by name: the settings path, then .writing., a process number, a
// counter, and optionally .lock or a six-character ending. A match is removed when no process with
// that number runs.
TEST(Registry, Copies_left_by_a_run_that_ended_while_writing_go_and_a_running_writers_stay) {
    Temp_program_env env;
    Scrivi_parametro_in_registro("kept", "1");
    const QString path = Settings_file_path();
    // Above the largest pid Linux hands out: no process runs with it.
    const QString dead = path + ".writing.999999999.3";
    // The test's own process number stands for a writer that is still at work, so its files must
    // survive the clean-up.
    const QString alive = path + ".writing." + QString::number(QCoreApplication::applicationPid()) + ".1";
    // Most of the names to be kept differ from the accepted form in one detail, such as five or
    // seven characters in the ending, a sign or leading zero before the process number, a counter
    // of 0, or a number too large for a process. A looser match would delete a file that is not
    // the program's.
    const struct {
        QString name;
        bool removed;
    } cases[] = {
        {dead, true},
        // A write stopped inside its copy leaves the save's temporary and the copy's lock beside it.
        {dead + ".aB3xYz", true},
        {dead + ".lock", true},
        {alive, false},
        {alive + ".aB3xYz", false},
        {alive + ".lock", false},
        // Not of the program's own form.
        {path + ".writing.notes", false},
        {dead + ".aB3xY", false},
        {dead + ".aB3xYz7", false},
        {dead + ".a-3xYz", false},
        {dead + ".lock.old", false},
        {dead + ".aB3xYz.lock", false},
        {path + ".writing.999999999", false},
        {path + ".writing.999999999.3.", false},
        {path + ".writing.+999999999.3", false},
        {path + ".writing.0999999999.3", false},
        {path + ".writing.999999999.0", false},
        {path + ".writing.99999999999.3", false},
        {path + ".writingX999999999.3", false},
        {path + ".old.writing.999999999.3", false},
    };
    for (const auto& c : cases) {
        QFile copy(c.name);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly)) << c.name.toStdString();
        copy.write("x");
    }
    // A link of that form is not the writer's own file.
    const QString link = dead + ".lInKed";
    // The ending has six letters and the process number is the dead one, so the name matches
    // fully; being a link is what spares it.
    ASSERT_TRUE(QFile::link(env.write_file("elsewhere", "x"), link));
    Remove_stale_settings_copies();
    for (const auto& c : cases) EXPECT_EQ(QFileInfo::exists(c.name), !c.removed) << c.name.toStdString();
    // The link itself is tested here, because QFileInfo::exists would follow it and answer for the
    // file it leads to.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(env.file("elsewhere")));
    // The real settings file shares the beginning of its name with the copies, so this checks that
    // the clean-up left it alone.
    EXPECT_EQ(Parametro_da_registro("kept"), "1");
}

TEST(Registry, A_background_write_that_fails_is_reported_and_kept_in_memory) {
    Temp_program_env env;
    const QString blocker = env.write_file("blocker", "x");
    Set_settings_file(blocker + "/sub/orvane.ini");
    std::vector<QString> failures;
    Settings_write_soon("k", "v", [&failures](const App_error& e) { failures.push_back(e.description()); });
    Settings_wait_for_writes();
    // The value must be readable before the failure has been handed over, so a caller sees no gap
    // between the failed write and its report.
    EXPECT_EQ(Parametro_da_registro("k"), "v");
    // Runs pending events so that a failure report queued for this thread arrives before the list
    // is counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].contains("cannot write the settings file")) << failures[0].toStdString();
    // A run on another settings file starts without them.
    Set_settings_file(env.file("other.ini"));
    EXPECT_EQ(Parametro_da_registro("k"), "");
}

TEST(Registry, A_background_write_through_a_link_keeps_the_link_and_refuses_what_is_no_regular_file) {
    Temp_program_env env;
    Scripted_answerer answers;
    const QString real = env.file("real.ini");
    Set_settings_file(real);
    // The target needs settings of the program in it before it is reached through the link,
    // because a link to other content is not written through.
    Scrivi_parametro_in_registro("kept", "1");
    const QString link = env.file("link.ini");
    ASSERT_TRUE(QFile::link(real, link));
    Set_settings_file(link);
    std::vector<QString> failures;
    const auto failed = [&failures](const App_error& e) { failures.push_back(e.description()); };
    Settings_write_soon("k", "v", failed);
    Settings_wait_for_writes();
    // Saving by renaming a new file over the given name would turn the link into a regular file
    // and leave the real one unchanged; this and the next check rule that out.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(Read_all(real).contains("k=v")) << Read_all(real).toStdString();
    EXPECT_TRUE(Read_all(real).contains("kept=1"));

    const QString pipe = env.file("pipe.ini");
    // Opening a pipe that has no partner at the other end can block for good, so the store has to
    // look at the file's type and refuse it instead of waiting.
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(pipe).constData(), 0600));
    Set_settings_file(pipe);
    Settings_write_soon("k", "w", failed);
    Settings_wait_for_writes();
    QCoreApplication::processEvents();
    // The list is shared with the write through the link, so a count of one also shows that the
    // earlier write did not fail.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].contains("not a regular file")) << failures[0].toStdString();
    // The program goes on with the value in memory, and is told once.
    EXPECT_NO_THROW(Scrivi_parametro_in_registro("k", "x"));
    EXPECT_EQ(Parametro_da_registro("k"), "x");
    EXPECT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(answers.messages.value(0).contains("not a regular file")) << answers.messages.join("|").toStdString();
}

// A settings file that is a link is written through only when what it leads to holds the program's settings; a link
// to anything else is never written (nor the link replaced), the user is told once, and the program goes on with its
// settings in memory.
TEST(Registry, A_link_is_written_through_only_to_the_programs_own_settings) {
    const QByteArray passwd = "root:x:0:0:root:/root:/bin/bash\nuser:x:1000:1000:A User,,,:/home/user:/bin/bash\n";
    // The target's text and mode decide whether it is written. An empty target counts as foreign
    // just like the password file, and valid settings with mode 0444 are left alone too.
    const struct {
        const char* what;
        QByteArray text;
        mode_t mode;
        bool written;
    } cases[] = {
        {"a settings file kept elsewhere", "[%General]\nkept=1\n", 0644, true},
        {"a settings file with comments and CR LF", "; mine\r\n[%General]\r\nkept=1\r\n", 0644, true},
        {"a copy of the password file", passwd, 0644, false},
        {"other text", "Dear diary,\ntoday I kept my settings elsewhere.\n", 0644, false},
        {"an empty file", "", 0644, false},
        {"a settings file that cannot be written", "[%General]\nkept=1\n", 0444, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_program_env env;
        Scripted_answerer answers;
        const QString target = env.write_file("elsewhere/target", c.text);
        // The mode is set after the content is written, since a target with mode 0444 could
        // otherwise not be filled.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.mode), 0);
        const QString link = env.file("config/orvane.ini");
        ASSERT_TRUE(QDir().mkpath(env.file("config")));
        ASSERT_TRUE(QFile::link(target, link));
        Set_settings_file(link);
        // Reading before the first write shows whether the target's settings are taken over; the
        // result is checked just for the targets that may be written.
        const QString kept_before = Parametro_da_registro("kept");
        Scrivi_parametro_in_registro("last_db_file", "/home/u/items.mdb");
        // The background failure goes to the shared report function, so the single message
        // expected below covers direct and background writes together.
        Settings_write_soon("interval", "7", [](const App_error& e) { Report_settings_write_failure(e); });
        Settings_wait_for_writes();
        // Delivers a background failure before the last direct write, so that write meets a
        // failure already reported and must not add a second message.
        QCoreApplication::processEvents();
        Scrivi_parametro_in_registro("skip_login", "N");
        // Every value reads back, from the file or from memory.
        EXPECT_EQ(Parametro_da_registro("last_db_file"), "/home/u/items.mdb");
        EXPECT_EQ(Parametro_da_registro("interval"), "7");
        EXPECT_EQ(Parametro_da_registro("skip_login"), "N");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFile::symLinkTarget(link), target);
        const QByteArray after = Read_all(target);
        if (c.written) {
            EXPECT_EQ(kept_before, "1");
            EXPECT_TRUE(after.contains("last_db_file=/home/u/items.mdb")) << after.toStdString();
            EXPECT_TRUE(after.contains("interval=7")) << after.toStdString();
            EXPECT_TRUE(after.contains("kept=1")) << after.toStdString();
            EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
        } else {
            // A refused target must stay the same byte for byte, not merely keep its own lines.
            EXPECT_EQ(after, c.text);
            ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
            // The message has to name the file the link leads to, since the link's own path would
            // not tell the user what was refused.
            EXPECT_TRUE(answers.messages[0].contains(target)) << answers.messages[0].toStdString();
        }
        // Nothing else appears beside the link or the file it leads to.
        EXPECT_EQ(QDir(env.file("config")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"orvane.ini"});
        EXPECT_EQ(QDir(env.file("elsewhere")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"target"});
    }
}

// Shared set-up for the trace tests: a private folder, a clock that stands still and a collector
// for messages.
class Trace_test : public ::testing::Test {
protected:
    // The fixed time gives the seconds expected in the trace lines: 17 * 3600 + 50 * 60 + 3.25 =
    // 64203.25.
    Trace_test() : clock(QDateTime(QDate(2005, 1, 8), QTime(17, 50, 3, 250))) {}
    // The trace switch and the locale belong to the whole process and would carry over into later
    // tests. This body runs before the members are destroyed, so the folder still exists while
    // tracing is switched off.
    ~Trace_test() override {
        Set_trace_on(false);
        Reset_regional_locale();
    }
    QString trace_path() const { return env.file("trace.txt"); }
    Temp_program_env env;
    Fake_clock clock;
    Scripted_answerer answers;
};

TEST_F(Trace_test, Off_means_the_file_is_neither_created_nor_touched) {
    Set_trace_on(false);
    Write_trace("nothing");
    EXPECT_FALSE(QFile::exists(trace_path()));
    // The second half starts from an existing file, since not creating a file and not appending to
    // one are separate promises.
    env.write_file("trace.txt", "old\n");
    Write_trace("nothing");
    EXPECT_EQ(Read_all(trace_path()), "old\n");
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Trace_test, Lines_carry_date_time_and_seconds_since_midnight) {
    // Both lines stand for the same moment; the locale changes the order of the date, the 12 or 24
    // hour clock and the decimal sign of the seconds.
    const struct {
        const char* locale;
        QByteArray line;
    } cases[] = {
        {"en_US", "1/8/05 5:50:03 PM (64203.25) - step one\n"},
        {"de_DE", "08.01.05 17:50:03 (64203,25) - step one\n"},
    };
    for (const auto& c : cases) {
        // Removing the file first lets each case compare the entire content with a single line.
        QFile::remove(trace_path());
        Set_regional_locale(QLocale(QString::fromLatin1(c.locale)));
        Set_trace_on(true);
        Write_trace("step one");
        EXPECT_EQ(Read_all(trace_path()), c.line) << c.locale;
    }
    Write_trace("step two");
    EXPECT_TRUE(Read_all(trace_path()).endsWith("- step two\n"));
    // The count is two, not three: the last case began with a new file, which now holds its own
    // line and this one.
    EXPECT_EQ(Read_all(trace_path()).count('\n'), 2);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Trace_test, A_new_trace_file_is_for_the_owner_only) {
    Set_trace_on(true);
    Write_trace("names a file");
    // This is mode 0600 as Qt reports it: the owner's rights appear a second time as the rights of
    // the current user, who owns the file. A group or other flag would make the comparison fail.
    EXPECT_EQ(QFile::permissions(trace_path()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST_F(Trace_test, The_size_limit_stops_tracing_with_one_message) {
    // One byte below the limit. The size is checked before a line is added, so this line is still
    // written whole and takes the file past the limit.
    env.write_file("trace.txt", QByteArray(kTrace_size_limit - 1, 'x'));
    Set_trace_on(true);
    Write_trace("still written");
    const QByteArray after_first = Read_all(trace_path());
    EXPECT_GT(after_first.size(), kTrace_size_limit);
    EXPECT_TRUE(after_first.endsWith("- still written\n"));
    EXPECT_TRUE(answers.messages.isEmpty());

    // This call finds the file too large, tells the user and clears GLB_trace_on; the next call
    // then finds tracing off and does nothing.
    Write_trace("refused");
    Write_trace("refused again");
    EXPECT_FALSE(GLB_trace_on);
    EXPECT_EQ(Read_all(trace_path()), after_first);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], "Trace file too large. Please delete it (" + trace_path() + ")");
}

TEST_F(Trace_test, A_trace_file_that_cannot_be_written_is_reported_once) {
    QDir().mkpath(trace_path());  // a folder where the file should be
    Set_trace_on(true);
    // A failed write must not throw into the code being traced. It switches tracing off, so the
    // second call neither tries again nor reports again.
    EXPECT_NO_THROW(Write_trace("first"));
    EXPECT_NO_THROW(Write_trace("second"));
    EXPECT_FALSE(GLB_trace_on);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("Cannot write the trace file (" + trace_path() + ")"));
}

TEST(Errors, Show_error_reports_number_and_description) {
    Scripted_answerer answers;
    const App_error dup(3022,
                        "The changes you requested were not successful because they would create duplicate values");
    const std::runtime_error plain("boom");
    const std::bad_alloc oom;
    const struct {
        const std::exception* e;
        QString text;
    } cases[] = {
        {&dup, "Error 3022 - " + dup.description()},
        {&plain, "Error 51 - Internal error: boom"},
        {&oom, "Error 7 - Out of memory"},
    };
    // The errors are passed as plain std::exception references, so the kind is found at run time:
    // an App_error keeps its own number, running out of memory gives 7, and another exception
    // gives 51 with its text marked as internal.
    for (const auto& c : cases) Show_error(*c.e);
    // The count is asserted before the loop, which would otherwise index past the end of the list.
    ASSERT_EQ(answers.messages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(answers.messages[i], cases[i].text);
        EXPECT_EQ(answers.captions[i], "");  // the application's title
    }
}

TEST(Hourglass, Only_true_switches_it_on_and_calls_do_not_nest) {
    // Qt returns null when no override cursor is set; that is treated as the arrow so that the
    // cases can compare shapes.
    const auto shape = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    };
    // The value -1 is the one that shows the wait cursor; 1 hides it just as 0 does. In the case
    // -1, -1, 0 a single call switches it off after two that switched it on, so calls are not
    // counted.
    const struct {
        std::vector<int> calls;
        Qt::CursorShape after;
    } cases[] = {
        {{-1}, Qt::WaitCursor},         {{1}, Qt::ArrowCursor},        {{-1, 1}, Qt::ArrowCursor},
        {{-1, -1, 0}, Qt::ArrowCursor}, {{-1, 0, 0}, Qt::ArrowCursor}, {{0, -1}, Qt::WaitCursor},
    };
    for (const auto& c : cases) {
        for (int v : c.calls) Set_hourglass(v);
        EXPECT_EQ(shape(), c.after);
        Set_hourglass(0);
        // Qt keeps override cursors on a stack, so one pushed twice would still be there after a
        // single removal. Null shows the stack is empty and the next case starts clean.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(Hourglass, A_scope_shows_it_while_it_lasts_and_only_the_outer_scope_hides_it) {
    const auto waiting = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c && c->shape() == Qt::WaitCursor;
    };
    {
        Hourglass_scope outer;
        EXPECT_TRUE(waiting());
        { Hourglass_scope inner; }
        EXPECT_TRUE(waiting()) << "an inner scope hid the outer one's cursor";
        // An explicit call hides the cursor even inside a scope. The outer scope then ends with
        // nothing left to hide, which must do no harm.
        Set_hourglass(0);
        EXPECT_FALSE(waiting());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The scope must also restore the cursor when it is left by an exception, or the program would
    // look busy after a failure.
    try {
        Hourglass_scope busy;
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Reentry_guard, Only_the_guard_that_set_the_flag_clears_it) {
    bool busy = false;
    {
        Reentry_guard first(busy);
        // entered() tells whether the flag was already set when the guard was made: false for the
        // first guard, true for one made while another holds the flag.
        EXPECT_FALSE(first.entered());
        EXPECT_TRUE(busy);
        {
            Reentry_guard again(busy);
            EXPECT_TRUE(again.entered());
        }
        // The inner guard did not set the flag, so its end must leave it set; clearing it here
        // would let a third call in while the first is still running.
        EXPECT_TRUE(busy);
    }
    EXPECT_FALSE(busy);
    try {
        Reentry_guard guard(busy);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(busy);
}

TEST(Reentry_guard, A_flag_whose_owner_went_is_left_alone) {
    bool flag = false;
    // The guard can be tied to a QObject, for a flag that lives inside an object which may be
    // deleted while the guarded code runs.
    auto* owner = new QObject;
    {
        Reentry_guard guard(flag, owner);
        // After this the guard must not write to the flag, which in real use could be memory
        // already freed. The flag here outlives the owner, so the test can see that it was left
        // set.
        delete owner;
    }
    EXPECT_TRUE(flag);
    flag = false;
    QObject kept;
    { Reentry_guard guard(flag, &kept); }
    // With the owner still alive the guard clears the flag as usual, so giving an owner does not
    // by itself switch the clearing off.
    EXPECT_FALSE(flag);
}

TEST(Waiting, Wait_seconds_returns_at_the_first_look_past_its_time) {
    // With steps of 4 ms a wait of 10 ms sees 4, 8 and then 12, so it ends at the third look. A
    // wait of 4 ms ends at the first, so reaching the time exactly is enough. In the second case
    // the clock passes from 23:59:59.995 to 00:00:00.007, where a plain difference of times of day
    // would be negative.
    const struct {
        QTime start;
        double seconds;
        int ticks;  // event-loop passes that each advance the clock by 4 ms
    } cases[] = {
        {QTime(12, 0), 0.01, 3},
        {QTime(23, 59, 59, 995), 0.01, 3},  // across midnight
        {QTime(12, 0), 0.004, 1},
    };
    for (const auto& c : cases) {
        Fake_clock clock(QDateTime(QDate(2005, 1, 8), c.start));
        int ticks = 0;
        QTimer timer;
        // An interval of zero fires whenever the event loop has nothing else waiting, so the clock
        // moves forward just while Wait_seconds lets events run.
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            clock.advance_ms(4);
        });
        timer.start();
        Wait_seconds(c.seconds);
        timer.stop();
        EXPECT_EQ(ticks, c.ticks) << c.start.toString().toStdString();
    }
}

TEST(Waiting, Nothing_runs_during_a_wait_of_zero) {
    Fake_clock clock;
    bool ran = false;
    // The timer is due at once, so a single look at the events inside either wait would set the
    // flag.
    QTimer::singleShot(0, [&] { ran = true; });
    Wait_seconds(0);
    Wait_seconds(-1);
    EXPECT_FALSE(ran);
    // Shows that the timer really was pending, so the check above did not pass merely because it
    // could never fire. It also fires while the local flag it refers to still exists.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(Waiting, A_real_wait_lets_events_run_and_lasts_its_time) {
    bool ran = false;
    // Due after 5 ms, well inside the 50 ms wait, so it fires only if the wait keeps serving
    // events instead of sleeping.
    QTimer::singleShot(5, [&] { ran = true; });
    // No Fake_clock is set up in this test, so the wait and the measurement run on real time. The
    // check sets a lower bound and no upper one, as a busy machine may take longer.
    const qint64 start = Elapsed_ms();
    Wait_seconds(0.05);
    EXPECT_GE(Elapsed_ms() - start, 50);
    EXPECT_TRUE(ran);
}

}  // namespace

TEST(Registry, UnusableSettingsFileReadsEmptyAndIsReportedOnce) {
    Temp_program_env env;
    Scripted_answerer answers;
    // A folder where the settings file should be: nothing can be read from it, whoever runs the test.
    QDir().mkpath(Settings_file_path());
    EXPECT_EQ(Parametro_da_registro("last_db_file"), "");
    EXPECT_EQ(Parametro_da_registro("skip_login"), "");
    // Two different keys were read, so one message shows that the report belongs to the unusable
    // path and is not repeated for each read.
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains(Settings_file_path())) << answers.messages[0].toStdString();
}
