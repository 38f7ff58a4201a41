#include "exchange/csv_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QCloseEvent>
#include <QLabel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/long_work.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "exchange/csv_file.h"
#include "exchange/pages_ahead.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "platform/handed_call.h"
#include "shell/f_please_wait.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/started_program.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

qint64 Resident_kb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QByteArray Record(int nr, const QByteArray& title, const QByteArray& collection = "Books") {
    return QByteArray::number(nr) + ",\"" + collection + "\",\"c\",\"\",\"\",\"\",\"" + title +
           "\",\"x\",\"\",\"\",\"\",\"\",\r\n";
}

class Csv_commands : public ::testing::Test {
protected:
    void SetUp() override {
        Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Reset_collections_state();
        db.open_as_glb();
    }
    void TearDown() override {
        db.close_glb();
        Reset_regional_locale();
    }

    qint64 Count() { return GLB_database->OpenRecordset("select count(*) from repos")->Field(0).toLongLong(); }

    // Imports a file of these bytes.
    void Import(const QByteArray& bytes) {
        answers.answer_file(env.write_file("in.csv", bytes));
        Import_csv();
        EXPECT_FALSE(GLB_exchange_running);
        EXPECT_FALSE(Please_wait_loaded());
    }

    Temp_program_env env;
    Temp_database db;
    Scripted_answerer answers;
};

TEST_F(Csv_commands, TheExportOffersTheDatabasesNameAndReportsTheCount) {
    db.add_items({Test_item("Books", "c", "one"), Test_item("Books", "c", "two")});
    const QString path = env.file("out.csv");
    answers.answer_file(path);

    Export_csv();

    ASSERT_EQ(answers.file_requests.size(), 1u);
    const File_dialog_request& r = answers.file_requests[0];
    EXPECT_EQ(r.kind, File_dialog_kind::save);
    EXPECT_EQ(r.initial_dir, db.folder());
    EXPECT_EQ(r.file_name, "items");
    EXPECT_EQ(r.filter, "CSV file (*.cvs)|*.csv");
    EXPECT_EQ(answers.messages, QStringList({"End of export. 2 records exported."}));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(Please_wait_loaded());
}

TEST_F(Csv_commands, CancelExportsNothingAndTheDatabaseCannotBeTheTarget) {
    Export_csv();
    EXPECT_TRUE(answers.messages.isEmpty());

    // The database's own name gets ".csv" added, so the export goes beside it and leaves it as it was.
    const QByteArray before = db.bytes();
    answers.answer_file(db.path());
    Export_csv();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("End of export.")) << answers.messages[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(db.path() + ".csv"));
    EXPECT_EQ(db.bytes(), before);
}

TEST_F(Csv_commands, TheImportCountsWhatItAddedAndTheDuplicates) {
    db.execute("insert into repos (item_nr, collection, cat, item_title) values (5, 'Books', 'c', 'old')");
    Import(Record(5, "again") + Record(6, "new"));
    EXPECT_EQ(answers.messages, QStringList({"End of import. 1 record imported.\r\n1 duplicate record."}));
    EXPECT_EQ(Count(), 2);
}

// The open views hear of an import that added records, once; an import that added nothing is not announced.
TEST_F(Csv_commands, AnImportThatAddedRecordsIsAnnouncedOnce) {
    db.execute("insert into repos (item_nr, collection, cat, item_title) values (5, 'Books', 'c', 'old')");
    struct Case {
        const char* name;
        QByteArray bytes;
        int announced;
    };
    const Case cases[] = {
        {"added", Record(5, "again") + Record(6, "new") + Record(7, "newer"), 1},
        {"duplicates only", Record(5, "again"), 0},
        {"no text", QByteArray("5,\0", 4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy changed(&View_events::instance(), &View_events::items_changed);
        Import(c.bytes);
        EXPECT_EQ(changed.size(), c.announced);
    }
    EXPECT_EQ(Count(), 3);
}

TEST_F(Csv_commands, AFormatErrorIsAskedAboutBeforeAnythingIsWrittenAndCancelEndsTheImport) {
    Import(Record(10, "first") + Record(11, "damaged", "   ") + Record(12, "after") + "13,\"Books\"");
    EXPECT_EQ(answers.messages,
              QStringList({"Format error in or after item id 10. Click OK to continue or Cancel to exit.\r\n\r\n" +
                               Csv_layout_text(),
                           "Last record incomplete.", "End of import. 2 records imported."}));
    EXPECT_EQ(Count(), 2);

    db.execute("delete from repos");
    answers.messages.clear();
    answers.answer_msg(Mb::cancel);
    Import(Record(10, "first") + Record(11, "damaged", "   ") + Record(12, "after") + "13,\"Books\"");
    EXPECT_EQ(answers.messages.value(1), "End of import. 1 record imported.");
    EXPECT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(Count(), 1);
}

// A spreadsheet's own CSV (a header of its columns, a price of 7 where the item number would be) goes in only after
// the question about damaged records, which says the layout the import reads; Cancel imports nothing. Text of
// another layout that no question covers is named in the end message.
TEST_F(Csv_commands, AFileOfAnotherLayoutIsAskedAboutAndTheLayoutIsNamed) {
    db.execute("insert into repos (item_nr, collection, cat, item_title) values (7, 'Books', 'c', 'old')");
    answers.answer_msg(Mb::cancel);
    answers.answer_file(Fixture_path("csv/shop_list.csv"));
    Import_csv();
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(
        answers.messages[0],
        "Format error in or before record 1 (line 2).\r\n\r\nRecord 1 (line 2): Its collection \"Coop\" is none "
        "of this program's collections.\r\n\r\nClick OK to continue or Cancel to exit.\r\n\r\nThe import reads the "
        "CSV file that the export writes: a header line, then a line for each item with these columns in order: "
        "item_nr, collection, cat, mark, item_id, seq, item_title, item_content, date_expiry, date_remind, "
        "date_notified, date_ref.");
    EXPECT_EQ(answers.messages[1], "End of import. 0 records imported.");
    EXPECT_EQ(Count(), 1);

    answers.messages.clear();
    Import("Name,Price\r\nMilk,bread\r\n");
    EXPECT_EQ(answers.messages, QStringList{"End of import. 0 records imported.\r\nSome of the file is not in the "
                                            "layout the import reads: it was passed over.\r\n\r\n" +
                                            Csv_layout_text()});
}

// A format error before the first record names that record by its place; the end message counts, as the progress
// box does, in digits alone, and says what was read otherwise than as it stands or left out.
TEST_F(Csv_commands, TheQuestionsAndTheEndMessageSayWhatTheImportDidWithEachRecord) {
    Import(
        "Name,Price\r\n1,Books,c,,,,t1,x,3/10/2027,,,\r\n2,Books,c,,,,t2,Caf\xE9,,,,\r\n"
        "3,Books,c,,,,t3,x,soon,,,\r\n");
    ASSERT_EQ(answers.messages.size(), 3);
    EXPECT_EQ(answers.messages[0],
              "Format error in or before record 1 (line 2). Click OK to continue or Cancel to exit.\r\n\r\n" +
                  Csv_layout_text());
    EXPECT_EQ(answers.messages[1],
              "Format error in or after item id 2.\r\n\r\nRecord 3 (line 4): Its date_expiry holds \"soon\", which is "
              "no date: the field is left empty.\r\n\r\nClick OK to continue or Cancel to exit.\r\n\r\n" +
                  Csv_layout_text());
    EXPECT_EQ(answers.messages[2],
              "End of import. 3 records imported.\r\nRecords with text that is no date, left empty in date_expiry: "
              "1.\r\nDates that could be read with the day or the month first, read as day/month/year as the "
              "language setting writes them: 1. Please check them.\r\nRecords read as Windows-1252, as they are not "
              "UTF-8: 1.");
    EXPECT_EQ(Count(), 3);
}

TEST_F(Csv_commands, ATruncatedFileSaysItsLastRecordIsIncomplete) {
    Import(Record(1, "whole") + "2,\"Books\",\"c\"");
    EXPECT_EQ(answers.messages, QStringList({"Last record incomplete.", "End of import. 1 record imported."}));
}

TEST_F(Csv_commands, AFileThatIsNoTextOrCannotBeStoredImportsNothing) {
    Import(Record(1, "one") + QByteArray("\0\0", 2) + Record(2, "two"));
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("holds NUL characters")) << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.messages[0].endsWith("Nothing was imported."));

    answers.messages.clear();
    Import(Record(1, "one") + Record(2, QByteArray(300, 't')));
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("Error 3163 - ")) << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.messages[0].endsWith("Nothing was imported."));
    EXPECT_EQ(Count(), 0);
}

TEST_F(Csv_commands, AnExportedDatabaseImportsIntoAnEmptyOne) {
    Test_item item("Books", "c", "quoted \"title\"", "two\r\nlines");
    item.date_ref = QDateTime(QDate(2005, 1, 8), QTime(12, 0));
    db.add_item(item);
    const QString path = env.file("out.csv");
    answers.answer_file(path);
    Export_csv();
    db.execute("delete from repos");
    answers.messages.clear();

    answers.answer_file(path);
    Import_csv();

    EXPECT_EQ(answers.messages, QStringList({"End of import. 1 record imported."}));
    Recordset_ptr rs = GLB_database->OpenRecordset("select * from repos");
    EXPECT_EQ(rs->Field("item_title").toString(), "quoted \"title\"");
    EXPECT_EQ(rs->Field("item_content").toString(), "two\r\nlines");
    EXPECT_EQ(rs->Field("date_ref").toDateTime(), Wall_clock(QDate(2005, 1, 8), QTime(12, 0)));
}

TEST_F(Csv_commands, TheExportAddsCsvUnlessTheNameEndsInIt) {
    db.add_item(Test_item("Books", "c", "one"));
    struct Case {
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {
        {"out", "out.csv"},         {"backup.2026", "backup.2026.csv"}, {"notes.txt", "notes.txt.csv"},
        {"plain.csv", "plain.csv"}, {"UPPER.CSV", "UPPER.CSV"},         {"mixed.Csv", "mixed.Csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        answers.answer_file(env.file(c.chosen));
        Export_csv();
        EXPECT_TRUE(QFileInfo::exists(env.file(c.written)));
        if (QString(c.chosen) != c.written) {
            EXPECT_FALSE(QFileInfo::exists(env.file(c.chosen)));
        }
    }

    // A completed name that exists is replaced only when the user says so.
    env.write_file("kept.csv", "kept");
    answers.messages.clear();
    answers.answer_file(env.file("kept"));
    answers.answer_msg(Mb::no);
    Export_csv();
    EXPECT_EQ(answers.messages, QStringList({env.file("kept.csv") + " already exists.\r\nDo you want to replace it?"}));
    QFile kept(env.file("kept.csv"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
}

TEST_F(Csv_commands, TheImportSaysHowManyRecordsWithANegativeNumberItPassedOver) {
    Import(Record(-3, "negative") + Record(4, "kept") + Record(-5, "negative too"));
    EXPECT_EQ(answers.messages,
              QStringList({"End of import. 1 record imported.\r\n2 records with a negative item number passed over."}));
}

// The file cut short while the import asks about a damaged record: nothing is imported, and the program goes on.
TEST_F(Csv_commands, AFileChangedWhileTheImportAsksImportsNothing) {
    const QString path = env.write_file(
        "in.csv", Record(10, "first") + Record(11, "damaged", "   ") + Record(12, "after") + QByteArray(20000, ' '));
    answers.while_message_open = [&] {
        if (!answers.messages.isEmpty() && answers.messages.last().startsWith("Format error")) {
            ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
        }
    };
    answers.answer_file(path);
    Import_csv();
    answers.while_message_open = {};
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_TRUE(answers.messages[1].contains("changed while it was imported")) << answers.messages[1].toStdString();
    EXPECT_TRUE(answers.messages[1].endsWith("Nothing was imported."));
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(GLB_exchange_running);
}

// A quit that comes as the import begins (Ctrl+Q typed while the file dialog goes) closes the database while the
// import lets the window catch up: the import stops there, asks nothing and imports nothing.
TEST_F(Csv_commands, TheDatabaseClosedAsTheImportBeginsStopsIt) {
    answers.answer_file(env.write_file("in.csv", Record(10, "first") + Record(11, "second")));
    QTimer::singleShot(0, [] { Close_shared_database(); });
    Import_csv();
    EXPECT_FALSE(GLB_database);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_FALSE(GLB_exchange_running);
    EXPECT_FALSE(Please_wait_loaded());
    db.open_as_glb();
    EXPECT_EQ(Count(), 0);
}

// A disk that takes its time over each write: the write waits until a message posted to the window meanwhile has
// been answered, or gives up after a few seconds.
struct Slow_disk {
    void operator()() {
        ++writes;
        const auto answered = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(&window, Handed([answered] { answered->release(); }), Qt::QueuedConnection);
        if (!answered->tryAcquire(1, 5000)) answered_every_time = false;
        if (fail) throw App_error(Db_err::disk_full, "Disk full.");
    }
    QObject window;
    int writes = 0;
    bool answered_every_time = true;
    bool fail = false;
};

// The hooks of the export's file and of the import's pages, for the scope of a test.
struct Disk_hooks {
    explicit Disk_hooks(Slow_disk& disk) {
        Set_csv_export_write_hook([&disk] { disk(); });
        Pages_ahead::Set_writing_hook([&disk] { disk(); });
    }
    ~Disk_hooks() {
        Set_csv_export_write_hook({});
        Pages_ahead::Set_writing_hook({});
    }
};

// However long the disk takes over a write of the export or the import, the window answers meanwhile, and the
// command stores what it would have stored on a quick disk.
TEST_F(Csv_commands, TheWindowAnswersWhileTheDiskTakesItsTime) {
    db.add_items({Test_item("Books", "c", "one"), Test_item("Books", "c", "two")});
    const QString path = env.file("out.csv");
    for (const bool exporting : {true, false}) {
        SCOPED_TRACE(exporting ? "export" : "import");
        if (!exporting) db.execute("delete from repos");
        answers.messages.clear();
        answers.answer_file(path);
        Slow_disk disk;
        {
            const Disk_hooks hooks(disk);
            exporting ? Export_csv() : Import_csv();
        }
        EXPECT_GE(disk.writes, 1);
        EXPECT_TRUE(disk.answered_every_time);
        EXPECT_EQ(answers.messages, QStringList({exporting ? "End of export. 2 records exported."
                                                           : "End of import. 2 records imported."}));
        EXPECT_FALSE(Please_wait_loaded());
    }
    EXPECT_EQ(Count(), 2);
}

// A write that fails on the export's or the import's own thread ends the command as a failure on the window's
// thread: no file for the export, no record and no open transaction for the import.
TEST_F(Csv_commands, AFailingWriteOnTheWorksThreadLeavesNothingBehind) {
    db.add_items({Test_item("Books", "c", "one"), Test_item("Books", "c", "two")});
    const QString csv = env.file("in.csv");
    answers.answer_file(csv);
    Export_csv();
    const QString path = env.file("out.csv");
    for (const bool exporting : {true, false}) {
        SCOPED_TRACE(exporting ? "export" : "import");
        if (!exporting) db.execute("delete from repos");
        answers.messages.clear();
        answers.answer_file(exporting ? path : csv);
        Slow_disk disk;
        disk.fail = true;
        {
            const Disk_hooks hooks(disk);
            exporting ? Export_csv() : Import_csv();
        }
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(answers.messages[0].contains("Disk full.")) << answers.messages[0].toStdString();
        EXPECT_TRUE(answers.messages[0].endsWith(exporting ? "The file " + path + " was not written."
                                                           : QString("Nothing was imported.")))
            << answers.messages[0].toStdString();
        EXPECT_FALSE(Transaction::Any_open());
        EXPECT_FALSE(GLB_exchange_running);
        EXPECT_FALSE(Please_wait_loaded());
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(Count(), 0);
    // The connection goes on as before.
    answers.messages.clear();
    answers.answer_file(csv);
    Import_csv();
    EXPECT_EQ(answers.messages, QStringList({"End of import. 2 records imported."}));
}

TEST_F(Csv_commands, OnlyARegularFileIsImported) {
    const QString fifo = env.file("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    answers.answer_file(fifo);
    Import_csv();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("not a regular file")) << answers.messages[0].toStdString();
    EXPECT_EQ(Count(), 0);
}

}  // namespace

// 300 items of 100 KB: 30 MB of pages, which the connection's large page cache would hold on to after the export
// read them and after the import wrote them.
TEST_F(Csv_commands, TheExportAndTheImportGiveBackTheMemoryOfTheRowsTheyPassed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in its quarantine, so the resident size says nothing here";
#endif
    std::vector<Test_item> items;
    for (int i = 0; i < 300; ++i)
        items.push_back(Test_item("Books", "c", "t" + QString::number(i), QString(100000, QChar('a' + i % 26))));
    db.add_items(items);
    const auto cache_size = [] { return GLB_database->OpenRecordset("PRAGMA main.cache_size")->Field(0).toLongLong(); };
    const qint64 own_cache = cache_size();
    db.close_glb();
    db.open_as_glb();
    const QString path = env.file("out.csv");
    answers.answer_file(path);

    // What the memory held before is given back first: the pages of the items just added are kept for reuse.
    Release_free_memory();
    qint64 before = Resident_kb();
    Export_csv();
    ASSERT_TRUE(answers.messages.last().startsWith("End of export. 300 records"));
    EXPECT_LT(Resident_kb() - before, 12 * 1024);
    EXPECT_EQ(cache_size(), own_cache);

    db.close_glb();
    Temp_database empty{Temp_database::Named("empty.mdb")};
    empty.open_as_glb();
    answers.answer_file(path);
    Release_free_memory();
    before = Resident_kb();
    Import_csv();
    ASSERT_TRUE(answers.messages.last().startsWith("End of import. 300 records"));
    EXPECT_LT(Resident_kb() - before, 12 * 1024);
    EXPECT_EQ(cache_size(), own_cache);
    empty.close_glb();
    db.open_as_glb();
}

// The organiser started for real, with its main window: a quit asked while an export or an import runs (Ctrl+Q, or
// the window manager's close of the main window, both through the window system as X brings them).
class Csv_quit : public ::testing::Test {
protected:
    void SetUp() override {
        Prepare_real_start(ended);
        Reset_opening_state();
        Set_default_database_folder(env.folder());
        Scrivi_parametro_in_registro("last_db_file", db.path());
        db.add_items({Test_item("Books", "c", "one"), Test_item("Books", "c", "two")});
        start_or_restart(true);
        ASSERT_TRUE(GLB_db_is_open);
        ASSERT_NE(Mdiform(), nullptr);
    }
    void TearDown() override {
        Set_csv_export_write_hook({});
        Pages_ahead::Set_writing_hook({});
        Close_started_program();
        Set_default_database_folder(QString());
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
    }

    // How the quit is asked: the main window's close, or Ctrl+Q to the main window or to the progress box (which
    // has the keys while it is shown).
    enum class Quit_by { close, ctrl_q_to_main, ctrl_q_to_box };

    // Each write of the command's work asks for the quit on the window's thread, and waits until it was handled.
    void Quit_while_writing(Quit_by by) {
        const auto ask = [by] {
            const auto handled = std::make_shared<QSemaphore>();
            QMetaObject::invokeMethod(Mdiform(), Handed([by, handled] {
                                          QWindow* main = Mdiform()->windowHandle();
                                          QWindow* box = Please_wait_box()->windowHandle();
                                          if (by == Quit_by::close) {
                                              main->close();
                                          } else {
                                              QTest::keyClick(by == Quit_by::ctrl_q_to_box ? box : main, Qt::Key_Q,
                                                              Qt::ControlModifier);
                                          }
                                          notes << Please_wait_box()->Label1->text();
                                          handled->release();
                                      }),
                                      Qt::QueuedConnection);
            handled->acquire();
        };
        Set_csv_export_write_hook(ask);
        Pages_ahead::Set_writing_hook(ask);
    }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db{Temp_database::Named("home.mdb")};
    int ended = 0;
    static inline QStringList notes;
};

// The command runs to its end, the box says meanwhile that it finishes first, and at its end (no transaction open)
// the user is asked whether to quit now: No goes on, Yes quits once the command has returned.
TEST_F(Csv_quit, AQuitAskedDuringTheExportOrImportComesWhenItIsOverIfStillWanted) {
    const QString path = env.file("out.csv");
    const struct {
        bool exporting;
        Quit_by by;
        int answer;
    } cases[] = {{true, Quit_by::ctrl_q_to_main, Mb::no},  {false, Quit_by::close, Mb::no},
                 {false, Quit_by::ctrl_q_to_main, Mb::no}, {true, Quit_by::ctrl_q_to_box, Mb::no},
                 {false, Quit_by::ctrl_q_to_box, Mb::no},  {true, Quit_by::close, Mb::yes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3")
                         .arg(c.exporting ? "export" : "import", QString::number(static_cast<int>(c.by)),
                              c.answer == Mb::yes ? "yes" : "no")
                         .toStdString());
        if (!c.exporting) Open_database().Execute("delete from repos");
        answers.messages.clear();
        notes.clear();
        ended = 0;
        answers.answer_file(path);
        answers.answer_msg(c.answer);
        Quit_while_writing(c.by);
        c.exporting ? Export_csv() : Import_csv();
        Set_csv_export_write_hook({});
        Pages_ahead::Set_writing_hook({});
        ASSERT_FALSE(notes.isEmpty());
        const QString finishes = c.exporting ? "The export finishes first; then the program ends."
                                             : "The import finishes first; then the program ends.";
        EXPECT_TRUE(notes.last().endsWith(finishes)) << notes.last().toStdString();
        const QString end = c.exporting ? "End of export. 2 records exported." : "End of import. 2 records imported.";
        EXPECT_EQ(answers.messages, QStringList{end + "\r\n\r\nQuit the program now?"});
        // The command was whole: the file has both records, the database both items.
        EXPECT_EQ(Open_database().OpenRecordset("select count(*) from repos")->Field(0).toLongLong(), 2);
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(GLB_db_is_open);
        QCoreApplication::processEvents();
        EXPECT_EQ(ended, c.answer == Mb::yes ? 1 : 0);
        if (ended) {
            EXPECT_FALSE(GLB_db_is_open);
        } else {
            EXPECT_TRUE(Mdiform()->isVisible());
        }
    }
}

// A quit asked as the file is chosen (the main window's close, coming in while the window repaints behind the
// dialog) is taken as one asked during the command: the command runs whole, with the database it began with, and
// asks at its end.
TEST_F(Csv_quit, AQuitAskedAsTheFileIsChosenComesWhenTheCommandIsOver) {
    const QString path = env.file("chosen.csv");
    for (const bool exporting : {true, false}) {
        SCOPED_TRACE(exporting ? "export" : "import");
        if (!exporting) Open_database().Execute("delete from repos");
        answers.messages.clear();
        ended = 0;
        answers.answer_file(path);
        answers.answer_msg(Mb::no);
        QCoreApplication::postEvent(Mdiform()->windowHandle(), new QCloseEvent);
        exporting ? Export_csv() : Import_csv();
        const QString end = exporting ? "End of export. 2 records exported." : "End of import. 2 records imported.";
        EXPECT_EQ(answers.messages, QStringList{end + "\r\n\r\nQuit the program now?"});
        EXPECT_EQ(ended, 0);
        ASSERT_TRUE(GLB_db_is_open);
        EXPECT_EQ(Open_database().OpenRecordset("select count(*) from repos")->Field(0).toLongLong(), 2);
        QCoreApplication::processEvents();
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(Mdiform()->isVisible());
    }
}
