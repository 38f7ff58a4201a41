#include "exchange/csv_commands.h"

#include <QCoreApplication>
#include <QFile>
#include <optional>

#include "core/common.h"
#include "core/database.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "exchange/csv_file.h"
#include "exchange/progress_box.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "shell/database_commands.h"

namespace {
QString Records(qint64 n) {
    return QString::number(n) + (n == 1 ? " record" : " records");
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

// The file's bytes, mapped where the system allows it; an error says why it cannot be read.
class File_bytes {
public:
    explicit File_bytes(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::ReadOnly)) {
            throw App_error(Err::file_not_found, "Cannot read the file " + path + ": " + file_.errorString() + ".");
        }
        if (file_.size() == 0) return;
        if (uchar* mapped = file_.map(0, file_.size())) {
            bytes_ = QByteArrayView(reinterpret_cast<const char*>(mapped), file_.size());
            return;
        }
        copy_ = file_.readAll();
        if (file_.error() != QFileDevice::NoError) {
            throw App_error(Err::file_not_found, "Cannot read the file " + path + ": " + file_.errorString() + ".");
        }
        bytes_ = copy_;
    }
    QByteArrayView bytes() const { return bytes_; }

private:
    QFile file_;
    QByteArray copy_;
    QByteArrayView bytes_;
};

QString Error_text(const std::exception& e) {
    const auto* app = dynamic_cast<const App_error*>(&e);
    return app ? app->description() : QString::fromUtf8(e.what());
}

}  // namespace

void Export_csv() {
    if (!Database_open()) return;
    const std::optional<QString> path = Choose_csv_file(File_dialog_kind::save);
    if (!path) return;
    // Replacing the database file by its items as text would lose the database.
    if (Same_file(*path, GLB_db_path)) {
        Msg_box("The CSV file cannot take the place of the open database. Choose another name.", Mb::exclamation);
        return;
    }
    qint64 count = 0;
    try {
        // The export lets window messages through while it reads; nothing that writes runs meanwhile.
        const Reentry_guard exporting(GLB_exchange_running);
        const Hourglass_scope busy;
        const qint64 total = GLB_database->OpenRecordset("select count(*) from repos")->Field(0).toLongLong();
        Progress_box progress("Exporting data to " + *path + ".");
        count = Export_recordset_csv(*GLB_database, "select * from repos", *path,
                                     [&](qint64 done) { progress.Show_count(done, total, "records"); });
    } catch (const std::exception& e) {
        Msg_box("Error: " + Error_text(e) + "\r\n\r\nThe file " + *path + " was not written.");
        return;
    }
    Msg_box("End of export. " + Records(count) + " exported.");
}

void Import_csv() {
    if (!Database_open()) return;
    const std::optional<QString> path = Choose_csv_file(File_dialog_kind::open);
    if (!path) return;
    QCoreApplication::processEvents();
    const QString nothing = "\r\n\r\nNothing was imported.";
    Csv_import_counts counts;
    bool incomplete = false;
    try {
        // The shared connection stays as it is until the import is over, whatever runs while it lets window
        // messages through.
        const Reentry_guard importing(GLB_exchange_running);
        const File_bytes file(*path);
        const QByteArrayView bytes = file.bytes();
        if (bytes.contains('\0')) {
            Msg_box("The file " + *path +
                        " holds NUL characters, so it is no CSV text file (a file saved as UTF-16 holds them, for "
                        "instance)." +
                        nothing,
                    Mb::exclamation);
            return;
        }
        std::optional<Progress_box> progress;
        progress.emplace("Importing data from " + *path + ".\r\nThis make take a few minutes...");
        std::optional<Hourglass_scope> busy;
        busy.emplace();
        const Csv_import_plan plan =
            Plan_csv_import(bytes, [&](qint64 done) { progress->Show_count(done, 0, "records read"); });
        // The questions come before anything is written.
        qint64 limit = plan.records;
        bool reached_end = true;
        for (const Csv_import_plan::Question& q : plan.questions) {
            busy.reset();
            const int answer = Msg_box(
                "Format error in or after item id " + q.last_item_id + ". Click OK to continue or Cancel to exit.",
                Mb::ok_cancel | Mb::question);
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
            return;
        }
        counts = Import_csv_records(*GLB_database, bytes, limit,
                                    [&](qint64 done) { progress->Show_count(done, limit, "records imported"); });
        incomplete = reached_end && plan.incomplete;
    } catch (const std::exception& e) {
        const auto* app = dynamic_cast<const App_error*>(&e);
        Show_error(app ? app->number() : Db_err::reserved, Error_text(e) + nothing);
        return;
    }
    if (counts.added > 0) Announce_items_changed();
    if (incomplete) Msg_box("Last record incomplete.");
    QString text = "End of import. " + Records(counts.added) + " imported.";
    if (counts.duplicates > 0)
        text += "\r\n" + QString::number(counts.duplicates) +
                (counts.duplicates == 1 ? " duplicate record." : " duplicate records.");
    Msg_box(text);
}
