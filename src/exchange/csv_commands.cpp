#include "exchange/csv_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/common.h"
#include "core/database.h"
#include "core/long_work.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "exchange/csv_file.h"
#include "exchange/pages_ahead.h"
#include "exchange/passing_pages.h"
#include "exchange/progress_box.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "shell/database_commands.h"
#include "shell/start.h"

namespace {
QString Records(qint64 n) {
    return Count_text(n, "record");
}

const QString kFilter = QStringLiteral("CSV file (*.cvs)|*.csv");

std::optional<QString> Choose_csv_file(File_dialog_kind kind) {
    File_dialog_request request;
    request.kind = kind;
    request.filter = kFilter;
    request.initial_dir = Folder_of(GLB_db_path);
    if (kind == File_dialog_kind::save) request.file_name = File_name_without_extension(File_name_of(GLB_db_path));
    const std::optional<QString> path = Current_answerer().file_dialog(request);
    if (!path || path->isEmpty()) return std::nullopt;
    return path;
}

bool Database_open() {
    if (GLB_db_is_open && GLB_database) return true;
    Msg_box("No database is open.");
    return false;
}

// The file the import reads, open for as long as the import lasts and read a piece at a time, never mapped: a file
// cut short meanwhile only reads shorter. Only a regular file is opened.
class Import_file {
public:
    explicit Import_file(const QString& path) : path_(path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) Fail(errno);
        if (::fstat(fd_, &opened_) != 0) Fail(errno);
        if (!S_ISREG(opened_.st_mode)) {
            throw App_error(Err::file_not_found, "Cannot read " + path + ": it is not a regular file.");
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    ~Import_file() { ::close(fd_); }
    Import_file(const Import_file&) = delete;
    Import_file& operator=(const Import_file&) = delete;

    // The file from its start, a piece at a time.
    Csv_source From_start() {
        if (::lseek(fd_, 0, SEEK_SET) != 0) Fail(errno);
        return [this](char* into, qsizetype most) {
            for (;;) {
                const ssize_t n = ::read(fd_, into, size_t(most));
                if (n >= 0) return qsizetype(n);
                if (errno != EINTR) Fail(errno);
            }
        };
    }

    // Raises App_error when the file was written since it was opened (while the import asked its questions).
    void Check_unchanged() const {
        struct stat now {};
        if (::fstat(fd_, &now) != 0) Fail(errno);
        if (now.st_size != opened_.st_size || now.st_mtim.tv_sec != opened_.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != opened_.st_mtim.tv_nsec) {
            throw App_error(Err::file_not_found, "The file " + path_ + " changed while it was imported.");
        }
    }

private:
    [[noreturn]] void Fail(int error) const {
        throw App_error(Err::file_not_found,
                        "Cannot read the file " + path_ + ": " + QString::fromLocal8Bit(std::strerror(error)) + ".");
    }
    QString path_;
    int fd_ = -1;
    struct stat opened_ {};
};

// The name the export writes: the one chosen, with ".csv" unless it ends in it already, so the import's dialog
// (which lists "*.csv") shows it; "backup.2026" becomes "backup.2026.csv". Empty when the user does not want an
// existing file of the completed name replaced.
QString Export_file_name(const QString& chosen) {
    if (chosen.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) return chosen;
    const QString path = chosen + ".csv";
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
    if (Msg_box(path + " already exists.\r\nDo you want to replace it?",
                Mb::yes_no | Mb::exclamation | Mb::default_button2) != Mb::yes) {
        return {};
    }
    return path;
}

// The program was ended, or its database closed, while the window caught up or a question was open (the session's
// end, for one): nothing to read from or write into, and nothing to say.
bool Ended_meanwhile() {
    return Program_end_requested() || !GLB_db_is_open || !GLB_database;
}

// Shows a line in the progress box, while there is one.
std::function<void(const QString&)> Note_in(std::optional<Progress_box>& progress) {
    return [&progress](const QString& note) {
        if (progress) progress->Set_note(note);
    };
}

// The question about a record not in the file's layout. It names the record before it by its item id, or by its
// place when there is none (the first record), and says what is wrong when that is known.
QString Format_error_question(const Csv_import_plan::Question& q) {
    QString text =
        q.last_item_id.trimmed().isEmpty()
            ? QStringLiteral("Format error in or before record %1 (line %2).").arg(q.before_record + 1).arg(q.line)
            : "Format error in or after item id " + q.last_item_id + ".";
    if (!q.reason.isEmpty()) {
        text += QStringLiteral("\r\n\r\nRecord %1 (line %2): ").arg(q.before_record + 1).arg(q.line) + q.reason +
                "\r\n\r\n";
    } else {
        text += " ";
    }
    return text + "Click OK to continue or Cancel to exit.\r\n\r\n" + Csv_layout_text();
}

// The order the settings write day and month in, in words.
QString Regional_day_month_order() {
    return Settings_day_month(Regional_locale()) == Csv_day_month::day_first ? QStringLiteral("day/month/year")
                                                                             : QStringLiteral("month/day/year");
}

QString Error_text(const std::exception& e) {
    const auto* app = dynamic_cast<const App_error*>(&e);
    return app ? app->description() : QString::fromUtf8(e.what());
}

}  // namespace

void Export_csv() {
    if (!Database_open()) return;
    const std::optional<QString> chosen = Choose_csv_file(File_dialog_kind::save);
    if (!chosen) return;
    // The end of the session waits for the whole command: it lets events run before its long work starts too.
    const Command_on_the_windows_thread command;
    std::optional<Progress_box> progress;
    // From the moment the file is chosen: a quit asked while the window repaints behind the dialog comes at the end.
    Quit_after_command quit("The export finishes first; then the program ends.", Note_in(progress));
    const std::optional<QString> path = Export_file_name(*chosen);
    if (path->isEmpty() || Ended_meanwhile()) return;
    // Replacing the database file by its items as text would lose the database.
    if (Same_file(*path, GLB_db_path)) {
        Msg_box("The CSV file cannot take the place of the open database. Choose another name.", Mb::exclamation);
        return;
    }
    qint64 count = 0;
    try {
        const Reentry_guard exporting(GLB_exchange_running);
        const Hourglass_scope busy;
        progress.emplace("Exporting data to " + *path + ".", Progress_box::Holding::long_work);
        quit.Remind();
        // The rows are read and the file written on a thread of its own: a busy disk stalls the export, never the
        // window. Nothing that writes runs meanwhile.
        progress->Run("records", [&](Progress_box::Work_count& work) {
            const Passing_pages pages(*GLB_database);
            work.total = GLB_database->OpenRecordset("select count(*) from repos")->Field(0).toLongLong();
            count = Export_recordset_csv(*GLB_database, "select * from repos", *path,
                                         [&](qint64 done) { work.done.store(done, std::memory_order_relaxed); });
        });
        progress.reset();
    } catch (const std::exception& e) {
        progress.reset();
        quit.End_with("Error: " + Error_text(e) + "\r\n\r\nThe file " + *path + " was not written.");
        return;
    }
    quit.End_with("End of export. " + Records(count) + " exported.");
}

void Import_csv() {
    if (!Database_open()) return;
    const std::optional<QString> path = Choose_csv_file(File_dialog_kind::open);
    if (!path) return;
    // The end of the session waits for the whole command, its questions answered with their defaults.
    const Command_on_the_windows_thread command;
    std::optional<Progress_box> progress;
    // The import is never broken off: its transaction is the work's, and it asks before it begins. A quit asked from
    // the moment the file is chosen comes at its end.
    Quit_after_command quit("The import finishes first; then the program ends.", Note_in(progress));
    QCoreApplication::processEvents();
    if (Ended_meanwhile()) return;
    const QString nothing = "\r\n\r\nNothing was imported.";
    Csv_import_counts counts;
    bool incomplete = false;
    bool passed_over_at_end = false;
    try {
        // The shared connection stays as it is until the import is over, whatever runs while it lets window
        // messages through.
        const Reentry_guard importing(GLB_exchange_running);
        Import_file file(*path);
        progress.emplace("Importing data from " + *path + ".\r\nThis may take a few minutes...",
                         Progress_box::Holding::long_work);
        quit.Remind();
        // The file is read, and later the records written, on a thread of its own: a busy disk stalls the import,
        // never the window.
        Csv_text_check check;
        Csv_import_plan plan;
        progress->Run("records read", [&](Progress_box::Work_count& work) {
            check = Check_csv_text(file.From_start());
            if (check.nul) return;
            plan = Plan_csv_import(file.From_start(),
                                   [&](qint64 done) { work.done.store(done, std::memory_order_relaxed); });
        });
        if (check.nul) {
            progress.reset();
            quit.End_with("The file " + *path +
                              " holds NUL characters, so it is no CSV text file (a file saved as UTF-16 holds them, "
                              "for instance)." +
                              nothing,
                          Mb::exclamation);
            return;
        }
        std::optional<Hourglass_scope> busy;
        busy.emplace();
        // The questions come before anything is written.
        qint64 limit = plan.records;
        bool reached_end = true;
        for (const Csv_import_plan::Question& q : plan.questions) {
            busy.reset();
            const int answer = Msg_box(Format_error_question(q), Mb::ok_cancel | Mb::question);
            busy.emplace();
            if (answer == Mb::cancel) {
                limit = q.before_record;
                reached_end = false;
                break;
            }
        }
        // The plan ends at a record that cannot be added: an import that gets there fails.
        if (reached_end && plan.failing_record >= 0) {
            progress.reset();
            busy.reset();
            Show_error(plan.failure_number, plan.failure + nothing);
            quit.Offer();
            return;
        }
        if (Ended_meanwhile()) return;
        // What the questions were about is what is imported: a file written meanwhile imports nothing.
        file.Check_unchanged();
        // The whole transaction, its commit or its rollback included, is the work's: the window asks nothing and
        // writes nothing meanwhile.
        progress->Run("records imported", [&](Progress_box::Work_count& work) {
            work.total = limit;
            const Passing_pages pages(*GLB_database, Passing_pages::While::own_cache);
            // The pages go into the file as the records are added, so that the commit has little left to write.
            Pages_ahead ahead(*GLB_database);
            counts = Import_csv_records(
                *GLB_database, file.From_start(), plan.day_month, limit,
                [&](qint64 done) {
                    work.done.store(done, std::memory_order_relaxed);
                    ahead.Now_and_then();
                },
                [&] {
                    file.Check_unchanged();
                    ahead.Before_commit();
                });
        });
        incomplete = reached_end && plan.incomplete;
        passed_over_at_end = reached_end && plan.format_error_at_end;
        // An import that read the whole file passed over every negative record in it.
        if (reached_end) counts.negative_passed_over = plan.negative_passed_over;
        progress.reset();
    } catch (const std::exception& e) {
        progress.reset();
        const auto* app = dynamic_cast<const App_error*>(&e);
        Show_error(app ? app->number() : Db_err::reserved, Error_text(e) + nothing);
        quit.Offer();
        return;
    }
    if (counts.added > 0) Announce_items_changed();
    if (incomplete) Msg_box("Last record incomplete.");
    QString text = "End of import. " + Records(counts.added) + " imported.";
    if (counts.duplicates > 0)
        text += "\r\n" + QString::number(counts.duplicates) +
                (counts.duplicates == 1 ? " duplicate record." : " duplicate records.");
    if (counts.dates_left_out > 0)
        text += "\r\nRecords with text that is no date, left empty in " + counts.date_columns_left_out.join(", ") +
                ": " + QString::number(counts.dates_left_out) + ".";
    if (counts.dates_guessed > 0)
        text += "\r\nDates that could be read with the day or the month first, read as " + Regional_day_month_order() +
                " as the language setting writes them: " + QString::number(counts.dates_guessed) +
                ". Please check them.";
    if (counts.windows_1252 > 0)
        text +=
            "\r\nRecords read as Windows-1252, as they are not UTF-8: " + QString::number(counts.windows_1252) + ".";
    if (counts.negative_passed_over > 0)
        text += "\r\n" + Records(counts.negative_passed_over) + " with a negative item number passed over.";
    // What no question covered is said here: nothing of another layout is passed over without a word.
    if (passed_over_at_end)
        text += "\r\nSome of the file is not in the layout the import reads: it was passed over.\r\n\r\n" +
                Csv_layout_text();
    quit.End_with(text);
}
