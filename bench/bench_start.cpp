// The start of the organiser on the realistic database, plain and encrypted: the due-item check, and the start from
// the process's start to a window that answers (with the due-item check, the calendar it opens and a due backup
// running behind), each against a bare twin doing the work the user waits for; and the start from opening the file to
// the main window with compaction. The process cases start this program again as a child ("--child layer" runs the
// organiser as its main() does, with the password given and the clock standing at the generated file's moment;
// "--child bare" opens the file with the bare engine, runs the start's statements and shows a main window holding a
// plain window of what the calendar shows: a month view, the strip's labels, three lists of the rows read and the edit
// panel filled with the first row's item, at the program's window sizes);
// the child says "ready" once its window's thread has come back to its events with the calendar painted.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QByteArray>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

#include "app/program_start.h"
#include "bare_calendar.h"
#include "bench_support.h"
#include "calendar/calendar_command_wiring.h"
#include "calendar/due_check.h"
#include "calendar/f_calendar.h"
#include "calendar/recurrence.h"
#include "core/cleanup.h"
#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/long_work.h"
#include "core/params.h"
#include "core/utils.h"
#include "exchange/f_sync.h"
#include "items/items_registration.h"
#include "pictures/picture_windows.h"
#include "platform/clock.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "random/random_registration.h"
#include "realistic_db.h"
#include "shell/active_view.h"
#include "shell/f_ghost.h"
#include "shell/f_password.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/preferences.h"
#include "shell/shell_wiring.h"
#include "shell/start.h"
#include "shell/toolbar.h"
#include "shell/window_manager.h"
#include "table/f_gentabx.h"
#include "tagmap/tagmap_registration.h"
#include "viewer/viewer_lists.h"

namespace {

using bench::Flavour_of;
using bench::Folder;

using realistic::Flavour;

constexpr int kOpen_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

// The working copy of a flavour; "loose" ones had a tenth of their items deleted, so that compaction has space to
// win back.
QString Working_file(Flavour f, bool loose) {
    return Folder().filePath(QStringLiteral("%1%2.mdb").arg(realistic::Name(f), loose ? "-loose" : ""));
}

// The moments of one start: the main window shown, and the start over (the window answers from then on).
struct Start_times {
    double main_ms = 0;
    double done_ms = 0;
    double window_ms = 0;    // building and showing the main window, within main_ms
    double calendar_ms = 0;  // opening the calendar for the due items, after the main window
    double tip_ms = 0;       // showing the tip of the day, at the end
};
void Install_program();
Start_times Start_layer(Flavour f);
void Close_program();

QElapsedTimer g_start_clock;

double Elapsed_ms() {
    return static_cast<double>(g_start_clock.nsecsElapsed()) / 1e6;
}

double g_main_shown_ms = 0;
// In a child: from its start to its main window shown.
QElapsedTimer g_child_clock;
double g_child_window_ms = -1;
double g_window_ms = 0;
double g_calendar_ms = 0;
double g_tip_ms = 0;

// Times what fn does into ms.
void Timed(double& ms, const std::function<void()>& fn) {
    const double before = Elapsed_ms();
    fn();
    ms = Elapsed_ms() - before;
}

const QString& Loose_source(Flavour f) {
    static QString paths[2];
    QString& p = paths[f == Flavour::encrypted];
    if (!p.isEmpty()) return p;
    p = Folder().filePath(QStringLiteral("source-%1-loose.mdb").arg(realistic::Name(f)));
    realistic::Copy(f, p, true);
    // A file gets compacted after the program has used it: its first start (which gives a file of another version
    // the indexes and the references of this one, once) is behind it, as in the other start cases, so that neither
    // side's start does that work.
    Install_program();
    {
        QFile marker(Backup_file(p, 1));
        marker.open(QIODevice::WriteOnly);
    }
    Scrivi_parametro_in_registro("last_db_file", p);
    Start_layer(f);
    Close_program();
    QFile::remove(Backup_file(p, 1));
    auto db = Db_engine::OpenDatabase(p, true, false, realistic::Password(f));
    // A block of items deleted (an old collection cleared out) leaves a tenth of the pages free.
    db->Execute("delete from repos where item_nr > 40000 and item_nr <= 50000");
    return p;
}

void Prepare_file(Flavour f, bool loose) {
    const QString path = Working_file(f, loose);
    // One working copy at a time on the disk: a million items take 1.7 GB.
    for (const Flavour other : {Flavour::plain, Flavour::encrypted}) {
        for (const bool other_loose : {false, true}) {
            const QString file = Working_file(other, other_loose);
            if (file != path) QFile::remove(file);
        }
    }
    if (loose) {
        QFile::remove(path);
        QFile::copy(Loose_source(f), path);
    } else if (!QFile::exists(path)) {
        // A file of its own, never another name of the cached one: the start writes to the file it opens.
        realistic::Copy(f, path, true);
    }
    // A fresh backup, so that no start copies the whole file for one; that copy is a cost of its own.
    const QString backup = Backup_file(path, 1);
    QFile::remove(backup);
    QFile marker(backup);
    marker.open(QIODevice::WriteOnly);
}

// The program folder and settings of the children: in the parent's folder, with its own settings and the files the
// program ships (the tool bar's pictures, the sounds), as an installed program's folder has them.
QString Child_folder() {
    static const QString folder = [] {
        const QString f = Folder().filePath("child");
        QDir().mkpath(f + "/settings");
        const QDir shipped(QStringLiteral(ORVANE_SHIPPED_DATA_DIR));
        QDirIterator it(shipped.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = f + "/" + shipped.relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(from, to);
        }
        return f;
    }();
    return folder;
}

sqlite3* Open_bare(const QString& path, Flavour f) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, kOpen_flags, nullptr);
    const QByteArray key = realistic::Password(f).toUtf8();
    if (!key.isEmpty()) sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    dbi::Register_dialect(db, nullptr);
    bench::Use_program_cache(db);
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    return db;
}

qint64 Run(sqlite3* db, const QByteArray& sql, const std::function<void(sqlite3_stmt*)>& row = {}) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr);
    qint64 n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++n;
        if (row) row(st);
    }
    sqlite3_finalize(st);
    return n;
}

QString Text(sqlite3_stmt* st, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

// The due rows as the check reads them: number, notification date, recurrence mark, and the title of what is new;
// when there are none, whether anything is due at all. True when something is due.
bool Bare_due_check(sqlite3* db) {
    qint64 sum = 0;
    const qint64 rows = Run(db, Due_items_sql().toUtf8(), [&](sqlite3_stmt* st) {
        sum += sqlite3_column_int64(st, 0);
        if (sqlite3_column_type(st, 3) == SQLITE_NULL) sum += Text(st, 1).size();
        const auto* id = sqlite3_column_text(st, 2);
        sum += id && id[0] == '+';
    });
    benchmark::DoNotOptimize(sum);
    if (rows > 0) return true;
    bool any = false;
    Run(db, Any_due_item_sql().toUtf8(), [&](sqlite3_stmt* st) { any = sqlite3_column_int64(st, 0) != 0; });
    return any;
}

realistic::Fixed_clock& Bench_clock() {
    static realistic::Fixed_clock clock;
    return clock;
}

void BM_due_check_layer(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    Prepare_file(f, false);
    Set_db_path(Working_file(f, false));
    Set_database(Db_engine::OpenDatabase(GLB_db_path, false, false, realistic::Password(f)));
    Set_db_is_open(true);
    int calendars = 0;
    Set_open_calendar_handler([&] { ++calendars; });
    for (auto _ : state) Check_expired_items(true);
    if (calendars == 0) state.SkipWithError("no due items were found");
    Set_open_calendar_handler(nullptr);
    Drop_recordset();
    Set_database(nullptr);
    Set_db_is_open(false);
}

void BM_due_check_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    Prepare_file(f, false);
    sqlite3* db = Open_bare(Working_file(f, false), f);
    for (auto _ : state) {
        // The check reads its sound preference before it announces anything; nothing is new here.
        if (!Bare_due_check(db)) state.SkipWithError("no due items were found");
    }
    sqlite3_close(db);
}

qint64 Number(sqlite3* db, const char* sql);
void Bare_calendar_reads(sqlite3* db);

// The first start after an absence: items fell due that nobody was told of. Of every stride-th undated item, as many
// as due asks for, each falls due within the last three weeks, not announced; every fourth recurs weekly, and every
// eighth has its past occurrence kept already (its renewal deletes the due row). Made on a fresh copy before each
// check, which writes to it.
QString Due_file(Flavour f) {
    return Folder().filePath(QStringLiteral("due-%1.mdb").arg(realistic::Name(f)));
}

void Prepare_due_items(Flavour f, qint64 due) {
    const QString path = Due_file(f);
    realistic::Copy(f, path, true);
    const auto db = Db_engine::OpenDatabase(path, false, false, realistic::Password(f));
    const qint64 stride = std::max<qint64>(1, realistic::Items() / (due * 3 / 2));
    Transaction making(*db);
    db->Execute(
        "create temp table due_rows as select item_nr from repos where date_expiry is null and item_nr % ? "
        "= 0 order by item_nr limit ?",
        {stride, due});
    db->Execute(
        "update repos set date_expiry = ? - (item_nr % 21) - 0.25, date_remind = null, date_notified = "
        "null, item_id = case when item_nr % 4 = 0 then '+7' else null end where item_nr in (select item_nr "
        "from due_rows)",
        {realistic::Reference_now()});
    db->Execute(
        "insert into repos (collection, cat, item_title, item_content, item_id, date_expiry, date_notified) "
        "select collection, cat, item_title, item_content, '^+7', date_expiry - 7, date_expiry - 7 from "
        "repos where item_nr % 8 = 0 and item_nr in (select item_nr from due_rows)");
    making.Commit();
    db->Execute("drop table due_rows");
}

// The check of the start with state.range(1) items due since the last session (see Prepare_due_items), with the
// calendar it opens in the main window, as the real start opens it after the announcement, until its strip has shown
// its counts; the window's longest freeze meanwhile, and the rows of the file afterwards (the bare twin must end with
// the same).
void BM_due_after_absence_layer(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    Install_program();
    bench::Quiet_answerer answers;
    Set_dialog_answerer(&answers);
    double longest_ms = 0, calendar_ms = 0;
    qint64 rows = 0;
    int calendars = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Prepare_due_items(f, state.range(1));
        Set_db_path(Due_file(f));
        Set_database(Db_engine::OpenDatabase(GLB_db_path, false, false, realistic::Password(f)));
        Set_db_is_open(true);
        Load_general_preferences();
        Opening_hooks().show_main_window();
        QCoreApplication::processEvents();
        Reset_due_check_state();
        g_calendar_ms = 0;
        g_start_clock.start();
        state.ResumeTiming();
        {
            bench::Freeze_watch watch;
            Check_expired_items(true);
            auto* calendar = Single_window_as<f_calendar>(Single_kind::calendar);
            // Its strip is read behind it; the window answers meanwhile.
            while (calendar && !calendar->Wait_for_strip(1)) QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            longest_ms = std::max(longest_ms, watch.longest_ms());
            calendars += calendar != nullptr;
        }
        state.PauseTiming();
        calendar_ms += g_calendar_ms;
        rows = 0;
        GLB_database->ReadRows("select count(*) from repos where date_notified is null", {},
                               [&rows](const Row_view& row) { rows = row.Int(0); });
        Close_program();
        state.ResumeTiming();
    }
    if (calendars != static_cast<int>(state.iterations()) || answers.messages != static_cast<int>(state.iterations()))
        state.SkipWithError("the due items were not announced with the calendar");
    state.counters["longest_freeze_ms"] = longest_ms;
    // The part of the time the calendar's opening took on the window's thread.
    state.counters["calendar_ms"] = benchmark::Counter(calendar_ms, benchmark::Counter::kAvgIterations);
    state.counters["unannounced_after"] = static_cast<double>(rows);
    Set_dialog_answerer(nullptr);
    QFile::remove(Due_file(f));
}

// The same on the bare engine: the due rows read as the check reads them, then a transaction per 500 items, each
// item marked and, when it recurs, renewed in a savepoint of its own (its row read, the kept occurrence looked for,
// the row retired or deleted, the next occurrence written), and the announcement's text made; then the calendar's
// reads as it opens (its lists, the strip's days and the item of its edit panel).
void BM_due_after_absence_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Prepare_due_items(f, state.range(1));
        sqlite3* db = Open_bare(Due_file(f), f);
        state.ResumeTiming();
        struct Due {
            qint64 nr;
            QString title;
            bool fresh, recurring;
        };
        std::vector<Due> acting;
        Run(db, Due_items_sql().toUtf8(), [&](sqlite3_stmt* st) {
            const bool fresh = sqlite3_column_type(st, 3) == SQLITE_NULL;
            const auto* id = sqlite3_column_text(st, 2);
            const bool recurring = id && id[0] == '+';
            if (fresh || recurring)
                acting.push_back({sqlite3_column_int64(st, 0), fresh ? Text(st, 1) : QString(), fresh, recurring});
        });
        const auto prepare = [db](const char* sql) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            return st;
        };
        sqlite3_stmt* mark = prepare("update repos set date_notified = ? where item_nr = ?");
        sqlite3_stmt* read = prepare("select * from repos where item_nr = ?");
        sqlite3_stmt* kept =
            prepare("select item_nr from repos where item_title = ? and collection = ? and cat = ? and item_id = ?");
        sqlite3_stmt* retire = prepare("update repos set item_id = ? where item_nr = ?");
        sqlite3_stmt* remove = prepare("delete from repos where item_nr = ?");
        sqlite3_stmt* insert = prepare(
            "insert into repos (collection, cat, item_title, item_content, mark, item_id, seq, date_ref, date_expiry, "
            "date_remind) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const auto step = [](sqlite3_stmt* st) {
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            return rc;
        };
        const double now = Db_date_value(Now());
        QStringList titles;
        for (size_t first = 0; first < acting.size(); first += 500) {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (size_t i = first; i < std::min(acting.size(), first + 500); ++i) {
                const Due& due = acting[i];
                if (due.fresh) {
                    titles << due.title;
                    sqlite3_bind_double(mark, 1, now);
                    sqlite3_bind_int64(mark, 2, due.nr);
                    step(mark);
                }
                if (!due.recurring) continue;
                sqlite3_bind_int64(read, 1, due.nr);
                if (sqlite3_step(read) != SQLITE_ROW) {
                    sqlite3_reset(read);
                    continue;
                }
                const auto column = [read](const char* name) {
                    for (int c = 0; c < sqlite3_column_count(read); ++c)
                        if (std::strcmp(sqlite3_column_name(read, c), name) == 0) return c;
                    return -1;
                };
                const QString code = Text(read, column("item_id"));
                const int expiry_c = column("date_expiry"), remind_c = column("date_remind");
                const QDateTime expiry = Db_date_time(sqlite3_column_double(read, expiry_c));
                const QDateTime remind = sqlite3_column_type(read, remind_c) == SQLITE_NULL
                                             ? QDateTime()
                                             : Db_date_time(sqlite3_column_double(read, remind_c));
                const std::optional<Occurrence> next = Next_occurrence(expiry, remind, code, Now());
                if (!next) {
                    sqlite3_reset(read);
                    continue;
                }
                const QByteArray kept_code = ("^" + code).toUtf8();
                for (int k = 0; k < 3; ++k) {
                    const int c = column(k == 0 ? "item_title" : k == 1 ? "collection" : "cat");
                    sqlite3_bind_value(kept, k + 1, sqlite3_column_value(read, c));
                }
                sqlite3_bind_text(kept, 4, kept_code.constData(), static_cast<int>(kept_code.size()), SQLITE_TRANSIENT);
                const bool has_kept = sqlite3_step(kept) == SQLITE_ROW;
                sqlite3_reset(kept);
                const char* names[] = {"collection", "cat",     "item_title", "item_content",
                                       "mark",       "item_id", "seq",        "date_ref"};
                for (int k = 0; k < 8; ++k)
                    sqlite3_bind_value(insert, k + 1, sqlite3_column_value(read, column(names[k])));
                sqlite3_bind_double(insert, 9, Db_date_value(next->expiry));
                if (next->remind.isValid()) {
                    sqlite3_bind_double(insert, 10, Db_date_value(next->remind));
                } else {
                    sqlite3_bind_null(insert, 10);
                }
                sqlite3_exec(db, "SAVEPOINT renewal", nullptr, nullptr, nullptr);
                if (has_kept) {
                    sqlite3_bind_int64(remove, 1, due.nr);
                    step(remove);
                } else {
                    sqlite3_bind_text(retire, 1, kept_code.constData(), static_cast<int>(kept_code.size()),
                                      SQLITE_TRANSIENT);
                    sqlite3_bind_int64(retire, 2, due.nr);
                    step(retire);
                }
                step(insert);
                sqlite3_exec(db, "RELEASE renewal", nullptr, nullptr, nullptr);
                sqlite3_clear_bindings(insert);
                sqlite3_reset(read);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        titles.removeDuplicates();
        benchmark::DoNotOptimize(titles.join("\r\n- ").size());
        for (sqlite3_stmt* st : {mark, read, kept, retire, remove, insert}) sqlite3_finalize(st);
        Bare_calendar_reads(db);
        state.PauseTiming();
        rows = Number(db, "select count(*) from repos where date_notified is null");
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["unannounced_after"] = static_cast<double>(rows);
    QFile::remove(Due_file(f));
}

void Install_program() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // As the program prepares itself, with no file on its command line.
    QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    char* program_argv[] = {program.data(), nullptr};
    Prepare_program(1, program_argv);
    Opening_services& hooks = Opening_hooks();
    auto show = hooks.show_main_window;
    hooks.show_main_window = [show] {
        const double before = Elapsed_ms();
        show();
        g_main_shown_ms = Elapsed_ms();
        g_window_ms = g_main_shown_ms - before;
    };
    // As the start would show them without these hooks.
    hooks.show_tip = [] { Timed(g_tip_ms, [] { Open_single_window(Single_kind::tips); }); };
    Set_open_calendar_handler([] { Timed(g_calendar_ms, [] { Open_calendar(); }); });
}

void Close_program() {
    Close_all_windows();
    Close_all_windows();
    GLB_mdi_rebuilding = true;
    if (MDIForm1* main = Mdiform()) main->close();
    GLB_mdi_rebuilding = false;
    Drop_recordset();
    Set_database(nullptr);
    Set_db_is_open(false);
    Release_database_lock();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The file remembered from the last session, as a start finds it; not part of the start.
void Remember_file(Flavour f, bool loose) {
    Scrivi_parametro_in_registro("last_db_file", Working_file(f, loose));
}

Start_times Start_layer(Flavour f) {
    GLB_password_entered.reset();
    Opening_hooks().ask_password = [f]() -> std::optional<QString> { return realistic::Password(f); };
    g_main_shown_ms = -1;
    g_calendar_ms = g_tip_ms = 0;
    g_start_clock.start();
    start_or_restart(true);
    QCoreApplication::processEvents();
    return {g_main_shown_ms, Elapsed_ms(), g_window_ms, g_calendar_ms, g_tip_ms};
}

void Start_layer_case(benchmark::State& state, bool loose) {
    const Flavour f = Flavour_of(state);
    Install_program();
    if (!loose) {
        // The working copy has a first start behind it before the measured ones, as a user's file has.
        Prepare_file(f, loose);
        Remember_file(f, loose);
        Start_layer(f);
        Close_program();
    }
    double after_ms = 0, window_ms = 0, calendar_ms = 0, tip_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Prepare_file(f, loose);
        Remember_file(f, loose);
        state.ResumeTiming();
        const Start_times t = Start_layer(f);
        state.PauseTiming();
        if (t.main_ms < 0 || !GLB_db_is_open) state.SkipWithError("the start did not reach the main window");
        state.SetIterationTime(t.main_ms / 1000.0);
        after_ms += t.done_ms - t.main_ms;
        window_ms += t.window_ms;
        calendar_ms += t.calendar_ms;
        tip_ms += t.tip_ms;
        Close_program();
        state.ResumeTiming();
    }
    state.counters["after_main_ms"] = benchmark::Counter(after_ms, benchmark::Counter::kAvgIterations);
    // The bare start builds no window: this part of the time has no counterpart there.
    state.counters["window_ms"] = benchmark::Counter(window_ms, benchmark::Counter::kAvgIterations);
    // So do these parts of after_main_ms.
    state.counters["calendar_ms"] = benchmark::Counter(calendar_ms, benchmark::Counter::kAvgIterations);
    state.counters["tip_ms"] = benchmark::Counter(tip_ms, benchmark::Counter::kAvgIterations);
}

qint64 Number(sqlite3* db, const char* sql) {
    qint64 n = 0;
    Run(db, sql, [&](sqlite3_stmt* st) { n = sqlite3_column_int64(st, 0); });
    return n;
}

// The compaction as the start makes it on the connection that looked at the free pages: a copy written through an
// attached file with the key, its tables counted against the original, the connection closed, the copy opened once
// with its key, synced and put in the original's place.
void Bare_compaction(sqlite3* db, const QString& path, Flavour f) {
    const QByteArray key = realistic::Password(f).toUtf8();
    // The copy goes into an empty file made first, as the connection may not create files.
    const QString temp = path + ".tmp";
    QFile::remove(temp);
    QFile(temp).open(QIODevice::WriteOnly);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS orv_export KEY ?", -1, &st, nullptr);
    const QByteArray file = QFile::encodeName(temp);
    sqlite3_bind_text(st, 1, file.constData(), static_cast<int>(file.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "attach: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_exec(db, "PRAGMA orv_export.journal_mode=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA orv_export.synchronous=OFF", nullptr, nullptr, nullptr);
    // The export runs SQL of its own that expects the standard like.
    sqlite3_exec(db, "PRAGMA case_sensitive_like=0", nullptr, nullptr, nullptr);
    char* error = nullptr;
    if (sqlite3_exec(db, "SELECT sqlcipher_export('orv_export')", nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "export: %s\n", error);
    }
    sqlite3_free(error);
    for (const char* table : {"repos", "gen_params", "map_params", "cat_seq", "sqlite_sequence"}) {
        const QByteArray t = table;
        Number(db,
               "SELECT (SELECT count(*) FROM main.\"" + t + "\") = (SELECT count(*) FROM orv_export.\"" + t + "\")");
    }
    sqlite3_exec(db, "DETACH DATABASE orv_export", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    sqlite3_close(Open_bare(temp, f));
    dbi::Sync_file(temp);
    dbi::Rename_replace(temp, path);
    dbi::Sync_folder_of(path);
}

sqlite3* Open_bare_exclusive(const QString& path, Flavour f) {
    sqlite3* db = Open_bare(path, f);
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    return db;
}

// The item the calendar's edit panel shows as it opens: the first row of its lists.
struct Panel_shown {
    QString title, content, mark, cat;
    QDateTime expiry, remind;
};

// Reads the whole row of the item the panel shows into panel, as the panel's filling does.
void Read_panel_item(sqlite3* db, const bare::Calendar_shown& shown, Panel_shown& panel) {
    qint64 item = 0;
    for (const qint64 first : shown.first_items) {
        if (first != 0) {
            item = first;
            break;
        }
    }
    if (item == 0) return;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select * from repos where item_nr=?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, item);
    if (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const QByteArray name = sqlite3_column_name(st, c);
            if (name == "item_title") panel.title = Text(st, c);
            if (name == "item_content") panel.content = Text(st, c);
            if (name == "mark") panel.mark = Text(st, c);
            if (name == "cat") panel.cat = Text(st, c);
            const bool dated = sqlite3_column_type(st, c) != SQLITE_NULL;
            if (name == "date_expiry" && dated) panel.expiry = Db_date_time(sqlite3_column_double(st, c));
            if (name == "date_remind" && dated) panel.remind = Db_date_time(sqlite3_column_double(st, c));
        }
    }
    sqlite3_finalize(st);
}

void Bare_calendar_reads(sqlite3* db) {
    bare::Calendar_shown shown;
    Panel_shown panel;
    bare::Calendar_statements(db, Wall_clock(Now()), &shown);
    Read_panel_item(db, shown, panel);
    benchmark::DoNotOptimize(panel.title.size());
}

// Below the calendar's floor, the edit panel the user sees filled as the calendar opens: the item's title and
// content, its two dates, the mark and category boxes with their filters and look-up buttons, and the window's
// buttons; plain Qt widgets.
void Edit_panel_floor(QWidget& window, const Panel_shown& panel) {
    auto* grid = static_cast<QGridLayout*>(window.layout());
    auto* fields = new QGridLayout;
    const auto add = [&](const char* caption, QWidget* box, int row, int column) {
        fields->addWidget(new QLabel(caption, &window), row, column * 2);
        fields->addWidget(box, row, column * 2 + 1);
    };
    add("title", new QLineEdit(panel.title, &window), 0, 0);
    auto* content = new QPlainTextEdit(&window);
    content->setPlainText(panel.content);
    add("content", content, 0, 1);
    const auto date = [&](const QDateTime& value) {
        auto* d = new QDateTimeEdit(value.isValid() ? value : Now(), &window);
        d->setCalendarPopup(true);
        return d;
    };
    add("expiration date", date(panel.expiry), 1, 0);
    add("reminder date", date(panel.remind), 2, 0);
    int row = 3;
    for (const auto& [caption, text] : {std::pair<const char*, QString>{"mark", panel.mark},
                                        {"category", panel.cat},
                                        {"mark filter", QString()},
                                        {"category filter", QString()}}) {
        auto* box = new QWidget(&window);
        auto* line = new QHBoxLayout(box);
        line->addWidget(new QLineEdit(text, box));
        line->addWidget(new QPushButton("...", box));
        add(caption, box, row++, 0);
    }
    grid->addLayout(fields, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (const char* caption : {"New (Ins)", "Edit (F2)", "Save (F12)", "Delete (Del)", "Set done (F8)", "Zoom (F10)",
                                "Find (F3)", "Cancel (Esc)"}) {
        buttons->addWidget(new QPushButton(caption, &window));
    }
    grid->addLayout(buttons, 4, 0, 1, 3);
}

// The tool bar the main window shows, when the preferences show it: its buttons (which they decide too), in large
// pictures or small.
struct Toolbar_shown {
    bool shown = false;
    std::vector<Toolbar_button> buttons;
    bool large = false;
};

// The tool bar in plain widgets: each button with its picture from the program folder's shipped pictures (a
// collection without a large one shows its small one), its text when it has none.
QToolBar* Toolbar_floor(const Toolbar_shown& shown, const QString& program_folder) {
    auto* bar = new QToolBar;
    bar->setMovable(false);
    const int size = shown.large ? 32 : 16;
    bar->setIconSize(QSize(size, size));
    const QString icons = program_folder + "/icons";
    for (const Toolbar_button& button : shown.buttons) {
        QPixmap picture(Picture_file(icons, (shown.large ? 100 : 0) + button.picture));
        if (picture.isNull() && button.key.startsWith("coll")) picture = QPixmap(Picture_file(icons, button.picture));
        QAction* a = bar->addAction(QIcon(picture), button.tooltip);
        a->setToolTip(button.tooltip);
        if (picture.isNull()) {
            if (auto* tb = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
                tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
            }
        }
    }
    return bar;
}

// The box the start shows while it opens the file: a bold "Please wait..." in a small frameless window at least
// 400 pixels wide, centred on the screen, shown before the file is opened and closed once the main window is.
std::unique_ptr<QWidget> Please_wait_floor() {
    auto box = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto* label = new QLabel(QStringLiteral("Please wait..."), box.get());
    QFont font = label->font();
    font.setFamily("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
    label->adjustSize();
    const int width = std::max(label->width() + 40, 400);
    label->move((width - label->width()) / 2, 27);
    box->resize(width, label->height() + 60);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        box->move(screen->geometry().center() - box->rect().center());
    }
    box->show();
    QCoreApplication::processEvents();
    return box;
}

struct Bare_start_times {
    double main_ms = 0;
    double after_ms = 0;
};

// The statements of a start on a bare connection (see Start_bare_case); what the calendar shows goes to shown when it
// is given.
Bare_start_times Bare_start(const QString& path, Flavour f, bare::Calendar_shown* shown = nullptr,
                            Panel_shown* panel = nullptr, Toolbar_shown* toolbar = nullptr) {
    QElapsedTimer clock;
    clock.start();
    sqlite3* db = Open_bare_exclusive(path, f);
    for (const char* table : {"repos", "gen_params", "map_params", "cat_seq"}) {
        Run(db, QByteArray("PRAGMA table_info(\"") + table + "\")");
    }
    const qint64 free_pages = Number(db, "PRAGMA freelist_count");
    if (free_pages > Number(db, "PRAGMA page_count") * kCompaction_free_share) {
        Bare_compaction(db, path, f);
        db = Open_bare_exclusive(path, f);
    }
    Run(db, "Select * from repos where 0=1");
    for (const QString& index : Db_engine::OrganiserIndexes()) Run(db, index.toUtf8());
    sqlite3_exec(db, "PRAGMA locking_mode=NORMAL", nullptr, nullptr, nullptr);
    Run(db, "SELECT count(*) FROM sqlite_master");
    // The preferences are read in one bare statement, then applied by the program's own code.
    QHash<QString, QString> values;
    Run(db, "select param, value from gen_params order by rowid", [&](sqlite3_stmt* st) {
        if (sqlite3_column_type(st, 0) == SQLITE_NULL) return;
        const QString key = Gen_param_key(Text(st, 0));
        if (!values.contains(key)) values.insert(key, Text(st, 1));
    });
    const Gen_param_access bare_params{[&values](const QString& name) { return values.value(Gen_param_key(name)); },
                                       [](const QString&, const QString&) {}};
    Load_general_preferences(path, bare_params);
    if (toolbar) {
        toolbar->shown = bare_params.get("show_toolbar").compare("Y", Qt::CaseInsensitive) == 0;
        if (toolbar->shown) toolbar->buttons = Toolbar_buttons(bare_params.get);
        toolbar->large = bare_params.get("large_toolbar").compare("Y", Qt::CaseInsensitive) == 0;
    }
    Bare_start_times t;
    t.main_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    Cleanup_is_due(bare_params.get("date_last_cleanup"), Now());
    Bare_due_check(db);
    bare::Calendar_statements(db, Wall_clock(Now()), shown);
    if (shown && panel) Read_panel_item(db, *shown, *panel);
    bare_params.get("sound_path_startup");
    Run(db, "Select * from repos where mark ='Sticky_Note'");
    bare_params.get("show_tips_on_startup");
    sqlite3_close(db);
    t.after_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6 - t.main_ms;
    return t;
}

// The statements of a start on a bare connection, opened as the start opens its one connection: exclusively, for
// the look at the tables and at the free pages (and the compaction when they pass the share, after which the new
// file is opened anew), the upgrade's look at the item table and its indexes; then shared, for the preferences.
// That is the start to the main window; after it come the due-item check, the calendar's statements and the
// sticky notes.
void Start_bare_case(benchmark::State& state, bool loose) {
    const Flavour f = Flavour_of(state);
    if (!loose) {
        // The working copy has the first start, which makes the indexes it lacks, behind it, as on the layer side.
        Prepare_file(f, loose);
        sqlite3* db = Open_bare(Working_file(f, loose), f);
        for (const QString& index : Db_engine::OrganiserIndexes()) Run(db, index.toUtf8());
        sqlite3_close(db);
    }
    double after_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Prepare_file(f, loose);
        state.ResumeTiming();
        const Bare_start_times t = Bare_start(Working_file(f, loose), f);
        state.SetIterationTime(t.main_ms / 1000.0);
        after_ms += t.after_ms;
    }
    state.counters["after_main_ms"] = benchmark::Counter(after_ms, benchmark::Counter::kAvgIterations);
}

void BM_start_compact_layer(benchmark::State& state) {
    Start_layer_case(state, true);
}
void BM_start_compact_bare(benchmark::State& state) {
    Start_bare_case(state, true);
}

// After "ready": how long the window's thread was kept from its events while the due backup ran behind it, over a
// second at most (a million items take longer to copy; the copy is given up then, as at the end of a session).
// Once the copy has run a while, the window's thread writes a preference, as a window closing does, and times it: a
// write must not wait behind the copy. Says "answering <longest gap in ms> <1 if the backup ran> <ms to the strip's
// counts shown, -1 for never> <ms of that write, -1 for none>" and ends. The calendar reads its strip's days behind
// the window: they show some time after it answers.
void Watch_answering() {
    constexpr int kTick_ms = 5;
    constexpr qint64 kWatch_ms = 1000;
    auto* timer = new QTimer(QCoreApplication::instance());
    auto* clock = new QElapsedTimer;
    clock->start();
    auto last = std::make_shared<qint64>(0);
    auto longest = std::make_shared<qint64>(0);
    auto strip = std::make_shared<qint64>(-1);
    auto write_ms = std::make_shared<double>(-1);
    const bool backup = Background_work_running();
    // The backup begins half a second after the window answers.
    constexpr qint64 kWrite_at_ms = 800;
    const auto strip_shown = [] {
        const f_calendar* c = Single_window_as<f_calendar>(Single_kind::calendar);
        if (!c) return true;
        if (!c->Lab_histo_expired->text().isEmpty() || !c->lab_histo_more->text().isEmpty()) return true;
        for (int i = 1; i <= kStrip_days; ++i)
            if (!c->Lab_histo[i]->text().isEmpty()) return true;
        return false;
    };
    QObject::connect(timer, &QTimer::timeout, [=] {
        const qint64 now = clock->elapsed();
        *longest = std::max(*longest, now - *last - kTick_ms);
        *last = now;
        if (*strip < 0 && strip_shown()) *strip = now;
        if (*write_ms < 0 && now >= kWrite_at_ms && Background_work_running() && GLB_db_is_open) {
            QElapsedTimer write;
            write.start();
            Set_gen_param("bench_written_during_backup", QString::number(now));
            // The window waits for the write as for anything else: the next tick counts it in the gap.
            *write_ms = static_cast<double>(write.nsecsElapsed()) / 1e6;
        }
        if (now < kWatch_ms && (Background_work_running() || *strip < 0)) return;
        timer->stop();
        std::printf("answering %lld %d %lld %.1f\n", static_cast<long long>(*longest), backup ? 1 : 0,
                    static_cast<long long>(*strip), *write_ms);
        std::fflush(stdout);
        delete clock;
        Cancel_background_work();
        QCoreApplication::exit(0);
    });
    timer->start(kTick_ms);
}

// Whether the calendar's window in the main window has been painted: the user waits for it painted, with what it
// shows, whether the start painted it on its way (the program's start lets the window system in as it goes) or the
// event loop paints it afterwards (a plain window shown at the end).
class First_paint : public QObject {
public:
    static bool painted() { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<QMdiSubWindow*>(watched)) painted_ = true;
        return false;
    }

private:
    static inline bool painted_ = false;
};

// From the main window shown to "ready": the longest the window's thread was kept from its events (-1: not watched).
// The start lets the window system in between its steps and while long work runs; each tick late by more than
// its period shows a stretch the window did not answer.
struct Gap_watch {
    QTimer* timer = nullptr;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = -1;
};
Gap_watch g_before_ready;

void Watch_gaps_before_ready() {
    constexpr int kTick_ms = 5;
    Gap_watch& w = g_before_ready;
    w.timer = new QTimer(QCoreApplication::instance());
    w.clock.start();
    w.last = 0;
    w.longest = 0;
    QObject::connect(w.timer, &QTimer::timeout, [&w] {
        const qint64 now = w.clock.elapsed();
        w.longest = std::max(w.longest, now - w.last - kTick_ms);
        w.last = now;
    });
    w.timer->start(kTick_ms);
}

// Says "ready" (with the calendar's share of the start and the processor time so far) once the window's thread is
// back at its events with the calendar painted, then watches it answer.
void Say_ready_once_painted() {
    QTimer::singleShot(0, [] {
        if (!First_paint::painted()) {
            Say_ready_once_painted();
            return;
        }
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        if (Gap_watch& w = g_before_ready; w.timer) {
            // The stretch up to this moment counts too.
            w.longest = std::max(w.longest, w.clock.elapsed() - w.last);
            w.timer->stop();
        }
        std::printf("ready %.3f %.3f %.3f %lld\n", g_calendar_ms,
                    static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6,
                    static_cast<double>(g_child_clock.nsecsElapsed()) / 1e6 - g_child_window_ms,
                    static_cast<long long>(g_before_ready.longest));
        std::fflush(stdout);
        Watch_answering();
    });
}

// The child's side of the process cases. Layer: the organiser as its main() starts it, on the remembered file, with
// the password given where the dialog would ask for it; bare: the start's statements on the bare engine and the main
// window with the calendar's floor in it. Either says "ready" once its window's thread is back at its events with the
// calendar painted, then ends.
int Run_child(int argc, char** argv) {
    g_child_clock.start();
    QApplication app(argc, argv);
    First_paint first_paint;
    app.installEventFilter(&first_paint);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    const Flavour f = std::strcmp(argv[4], "1") == 0 ? Flavour::encrypted : Flavour::plain;
    const QString folder = QString::fromLocal8Bit(argv[5]);
    Set_program_folder(folder);
    Set_settings_file(folder + "/settings/orvane.ini");
    Set_clock(&Bench_clock());
    std::unique_ptr<QMainWindow> bare_window;
    // After an absence the start announces the items due meanwhile: answered with OK, as the user answers it.
    static bench::Quiet_answerer answers;
    const bool absence = mode == "absence";
    if (absence) Set_dialog_answerer(&answers);
    if (mode == "layer" || absence) {
        // Prepared as the program prepares itself, with the file named on its command line.
        QByteArray program = argv[0], file = argv[3];
        char* program_argv[] = {program.data(), file.data(), nullptr};
        Prepare_program(2, program_argv);
        Opening_hooks().ask_password = [f]() -> std::optional<QString> { return realistic::Password(f); };
        auto show = Opening_hooks().show_main_window;
        Opening_hooks().show_main_window = [show, absence] {
            show();
            g_child_window_ms = static_cast<double>(g_child_clock.nsecsElapsed()) / 1e6;
            if (absence) Watch_gaps_before_ready();
        };
        // As the due check opens it without this hook; timed, so the calendar's share of the start is seen.
        Set_open_calendar_handler([] {
            QElapsedTimer calendar;
            calendar.start();
            Open_calendar();
            g_calendar_ms = static_cast<double>(calendar.nsecsElapsed()) / 1e6;
        });
        // The file is named on the command line, which the start does not write into the settings: the child writes
        // nothing there either (a settings write waits for the disk).
        Main(Join_command_line({path}));
    } else {
        Set_edition();
        Init_collections();
        const std::unique_ptr<QWidget> please_wait = Please_wait_floor();
        bare::Calendar_shown shown;
        Panel_shown panel;
        Toolbar_shown toolbar;
        Bare_start(path, f, &shown, &panel, &toolbar);
        // The main window with the calendar the due items open in it, showing what the calendar shows, each of the
        // size the program gives it on the benchmark's screen (the offscreen platform's).
        bare_window = std::make_unique<QMainWindow>();
        auto* area = new QMdiArea;
        bare_window->setCentralWidget(area);
        bare_window->resize(796, 766);
        // As the program's main window, it keeps its size whatever the windows in it would need.
        bare_window->setMinimumSize(1, 1);
        auto* calendar = new QWidget;
        bare::Calendar_floor(*calendar, shown, Now().date());
        Edit_panel_floor(*calendar, panel);
        area->addSubWindow(calendar)->resize(788, 716);
        if (toolbar.shown) bare_window->addToolBar(Qt::TopToolBarArea, Toolbar_floor(toolbar, folder));
        bare_window->show();
        g_child_window_ms = static_cast<double>(g_child_clock.nsecsElapsed()) / 1e6;
        please_wait->close();
    }
    Say_ready_once_painted();
    const int code = app.exec();
    Set_clock(nullptr);
    return code;
}

// What a child says besides the time to its answering window.
struct Child_report {
    double calendar_ms = 0;      // the part of the start that the calendar took
    double cpu_ms = 0;           // the processor time of the child to its answering window, all its threads
    double after_window_ms = 0;  // from its main window shown to its answering window
    double gap_before_ms = -1;   // the longest the window did not answer from its showing to then (-1: not watched)
    double longest_gap_ms = 0;   // the longest time the window did not answer while the backup ran behind it
    bool backup_ran = false;
    double strip_ms = 0;   // after it answered, until the calendar's strip showed its counts (-1: not within a second)
    double write_ms = -1;  // a preference written by the window's thread while the backup copied (-1: none)
};

// The number after word in what the child said, or -1.
double Said(const QByteArray& said, const char* word, int index = 0) {
    const int at = said.indexOf(word);
    if (at < 0) return -1;
    const QList<QByteArray> parts = said.mid(at, said.indexOf('\n', at) - at).simplified().split(' ');
    return parts.size() > index + 1 ? parts[index + 1].toDouble() : -1;
}

// Starts the child and waits until it says it answers; the time from its start. The file's backup is due.
double Process_start_ms(benchmark::State& state, const char* mode, bool* failed, Child_report* report = nullptr,
                        QString path = QString()) {
    const Flavour f = Flavour_of(state);
    if (path.isEmpty()) path = Working_file(f, false);
    QFile::remove(Backup_file(path, 1));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(),
                {"--child", mode, path, f == Flavour::encrypted ? "1" : "0", Child_folder()});
    double ms = -1;
    QByteArray said;
    // After an absence a million encrypted items take minutes to mark before the calendar shows.
    const int patience_ms = std::strcmp(mode, "absence") == 0 ? 900000 : 60000;
    while (child.waitForReadyRead(patience_ms)) {
        said += child.readAll();
        if (said.contains("ready")) {
            ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    // What it says of the second after it.
    while (ms >= 0 && !said.contains("answering") && child.waitForReadyRead(60000)) said += child.readAll();
    while (ms >= 0 && said.indexOf('\n', said.indexOf("answering")) < 0 && child.waitForReadyRead(1000))
        said += child.readAll();
    if (report) {
        report->calendar_ms = Said(said, "ready");
        report->cpu_ms = Said(said, "ready", 1);
        report->after_window_ms = Said(said, "ready", 2);
        report->gap_before_ms = Said(said, "ready", 3);
        report->longest_gap_ms = Said(said, "answering");
        report->backup_ran = Said(said, "answering", 1) == 1;
        report->strip_ms = Said(said, "answering", 2);
        report->write_ms = Said(said, "answering", 3);
        // Each start's figures, beside the counters' averages and maxima.
        std::fprintf(stderr,
                     "%s start: answers at %.0f ms, %.0f ms after its window; longest gap %.0f ms, write during backup "
                     "%.1f ms\n",
                     mode, ms, report->after_window_ms, report->longest_gap_ms, report->write_ms);
    }
    // A child that never answers (a question it asks) is ended.
    if (ms < 0) child.kill();
    child.waitForFinished(600000);
    *failed = ms < 0 || child.exitCode() != 0;
    return ms;
}

void Process_start_case(benchmark::State& state, const char* mode) {
    const Flavour f = Flavour_of(state);
    Prepare_file(f, false);
    // A first start, not timed: the file and the program are read from the disk once, as a user's are on a machine that
    // has run them before. (The generated file's indexes are already those of this version: nothing is rebuilt.)
    bool failed = false;
    Process_start_ms(state, mode, &failed);
    double calendar_ms = 0, cpu_ms = 0, longest_gap_ms = 0, backups = 0, strip_ms = 0, write_ms = -1,
           after_window_ms = 0;
    for (auto _ : state) {
        Child_report report;
        const double ms = Process_start_ms(state, mode, &failed, &report);
        if (failed) {
            state.SkipWithError("the child did not start");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        calendar_ms += report.calendar_ms;
        cpu_ms += report.cpu_ms;
        longest_gap_ms = std::max(longest_gap_ms, report.longest_gap_ms);
        backups += report.backup_ran;
        strip_ms = std::max(strip_ms, report.strip_ms < 0 ? 1000.0 : report.strip_ms);
        write_ms = std::max(write_ms, report.write_ms);
        after_window_ms = std::max(after_window_ms, report.after_window_ms);
    }
    // Within the time: opening the calendar for the due items (the layer's; the bare reads its lists only).
    state.counters["calendar_ms"] = benchmark::Counter(calendar_ms, benchmark::Counter::kAvgIterations);
    // The child's processor time to that moment (the parent's own, in the CPU column, only waits).
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
    // The longest from the main window shown to the window answering.
    state.counters["after_window_ms"] = after_window_ms;
    // After it, over all iterations: the longest the window did not answer in the second after, and in how many
    // starts the due backup ran behind it meanwhile (the layer's; the bare makes none).
    state.counters["longest_gap_ms"] = longest_gap_ms;
    state.counters["backups"] = backups;
    // The longest wait, after the window answered, for the calendar's strip to show its counts (read behind the
    // window; the bare reads them before its window shows, within the time).
    if (std::strcmp(mode, "layer") == 0) state.counters["strip_after_ms"] = strip_ms;
    // The longest the window's thread took to write a preference while the backup copied (the layer's).
    if (std::strcmp(mode, "layer") == 0) state.counters["write_during_backup_ms"] = write_ms;
    // A million items take 1.7 GB: the copy goes with the case.
    QFile::remove(Working_file(f, false));
}

void BM_start_layer(benchmark::State& state) {
    Process_start_case(state, "layer");
}
void BM_start_bare(benchmark::State& state) {
    Process_start_case(state, "bare");
}

// The first start after an absence, as the program makes it: 25,000 items fell due meanwhile (see
// Prepare_due_items) and the monthly clean-up is due. The announcement is answered with OK and the calendar opens
// with them. Timed to the calendar painted; beside it, the longest the window did not answer from its showing to
// then, and in the second after. No twin: the case watches the window, the due pair times the work.
void BM_start_after_absence(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    double gap_before_ms = 0, longest_gap_ms = 0, after_window_ms = 0;
    for (auto _ : state) {
        Prepare_due_items(f, 25000);
        {
            const auto db = Db_engine::OpenDatabase(Due_file(f), false, false, realistic::Password(f));
            db->Execute("update gen_params set value = ? where param = 'date_last_cleanup'",
                        {Format_date_ymd(realistic::Reference_now().addDays(-60))});
        }
        bool failed = false;
        Child_report report;
        const double ms = Process_start_ms(state, "absence", &failed, &report, Due_file(f));
        if (failed) {
            state.SkipWithError("the child did not start");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        gap_before_ms = std::max(gap_before_ms, report.gap_before_ms);
        longest_gap_ms = std::max(longest_gap_ms, report.longest_gap_ms);
        after_window_ms = std::max(after_window_ms, report.after_window_ms);
    }
    state.counters["gap_before_ready_ms"] = gap_before_ms;
    state.counters["longest_gap_ms"] = longest_gap_ms;
    state.counters["after_window_ms"] = after_window_ms;
    QFile::remove(Due_file(f));
}

BENCHMARK(BM_due_check_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_due_check_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Plain and encrypted, with 10, 1,000 and 25,000 items due since the last session. Each check needs a fresh copy of
// the file: a few of them, not as many as a short check would be run.
void Due_after_absence_case(benchmark::internal::Benchmark* b) {
    b->ArgNames({"encrypted", "due"})
        ->ArgsProduct({{0, 1}, {10, 1000, 25000}})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}
BENCHMARK(BM_due_after_absence_layer)->Apply(Due_after_absence_case);
BENCHMARK(BM_due_after_absence_bare)->Apply(Due_after_absence_case);
// The start cases time themselves: from the process's start to a window that answers; with compaction, from opening
// the file to the main window.
void Start_case(benchmark::internal::Benchmark* b, int iterations) {
    b->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(iterations)->UseManualTime();
}

BENCHMARK(BM_start_layer)->Apply([](auto* b) { Start_case(b, 5); });
BENCHMARK(BM_start_bare)->Apply([](auto* b) { Start_case(b, 5); });
BENCHMARK(BM_start_after_absence)->Apply([](auto* b) { Start_case(b, 3); });
BENCHMARK(BM_start_compact_layer)->Apply([](auto* b) { Start_case(b, 3); });
BENCHMARK(BM_start_compact_bare)->Apply([](auto* b) { Start_case(b, 3); });

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0) return Run_child(argc, argv);
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    Set_clock(&Bench_clock());
    Set_edition();
    Init_collections();
    realistic::File(Flavour::plain);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    Set_clock(nullptr);
    return 0;
}
