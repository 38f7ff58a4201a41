#include "shell/opening.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

#include "core/cleanup.h"
#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/help.h"
#include "core/new_database.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/db_files.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/random_source.h"
#include "shell/f_password.h"
#include "shell/f_please_wait.h"
#include "shell/mdiform.h"
#include "shell/preferences.h"
#include "shell/restart.h"
#include "shell/start.h"
#include "shell/viewer_services.h"
#include "shell/window_manager.h"

QString GLB_next_db_path;
bool GLB_db_already_open = false;

namespace {

const QString kLast_db_key = QStringLiteral("last_db_file");
const QString kDefault_database_name = QStringLiteral("orvane.mdb");

std::unique_ptr<QLockFile> g_lock;
QString g_lock_db;
QString g_default_folder;

bool Exists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

void Yield() {
    QCoreApplication::processEvents();
}

void Remove_file(const QString& path) {
    if (!QFileInfo::exists(path)) return;
    QFile f(path);
    if (!f.remove())
        throw App_error(Db_err::cannot_open,
                        QStringLiteral("Cannot delete the file '%1': %2").arg(path, f.errorString()));
}

void Rename_file(const QString& from, const QString& to) {
    if (!dbi::Rename_replace(from, to))
        throw App_error(Db_err::cannot_open,
                        QStringLiteral("Cannot rename '%1' to '%2': %3").arg(from, to, qt_error_string(errno)));
}

// The password and the "~change database~" marker are compared without regard to case.
bool Is_change_database(const std::optional<QString>& answer) {
    return answer && answer->compare(kChange_database, Qt::CaseInsensitive) == 0;
}

bool Database_in_use_error(int number) {
    return number == Db_err::file_in_use || number == Db_err::locked;
}

void Close_shared_database() {
    GLB_recordset.reset();
    if (GLB_database) GLB_database->Close();
    GLB_database.reset();
    GLB_db_is_open = false;
}

void Show_cleanup_box(const QString& message) {
    Unload_please_wait();
    f_please_wait* box = Please_wait_box();
    QFont font = box->Label1->font();
    font.setPointSize(10);
    font.setBold(false);
    box->Label1->setFont(font);
    box->Label1->setText(message);
    box->show();
    box->set_layout();
    Yield();
}

std::optional<QString> Ask_password_dialog() {
    f_password dialog(Mdiform());
    dialog.exec();
    return GLB_password_entered;
}

void Default_show_main_window() {
    MDIForm1* main = Load_mdiform();
    main->show();
    Set_main_caption();
}

enum class Step { choose, b2, dialog, check, password, compact, backups, upgrade, open, start, done };

// One pass of the opening; the error handler resumes at the step the failure calls for.
class Opening {
public:
    explicit Opening(bool first_start) : first_start_(first_start) {}
    void Run();

private:
    Step Choose();
    Step B2();
    Step Dialog();
    Step Check();
    Step Password();
    Step Compact();
    Step Backups();
    Step Upgrade();
    Step Open();
    Step Start_sequence();
    Step Handle(const App_error& e);
    Step End();
    bool Offer_restore();

    bool first_start_;
    QString candidate_;
    QString command_line_path_;
    QString topic_;
    QString password_;
    int silent_try_ = 0;
    int failures_ = 0;
    bool compacting_ = false;
    // After an error the next choice asks, so that a database that fails every time cannot hold the user in a loop.
    bool ask_next_ = false;
};

void Opening::Run() {
    Set_hourglass(-1);
    Random().seed(static_cast<std::uint64_t>(Now().time().msecsSinceStartOfDay()));
    Init_collections();
    Write_trace("start_or_restart Glb_comando=" + Glb_comando);

    Step step = Step::choose;
    while (step != Step::done) {
        try {
            switch (step) {
                case Step::choose:
                    step = Choose();
                    break;
                case Step::b2:
                    step = B2();
                    break;
                case Step::dialog:
                    step = Dialog();
                    break;
                case Step::check:
                    step = Check();
                    break;
                case Step::password:
                    step = Password();
                    break;
                case Step::compact:
                    step = Compact();
                    break;
                case Step::backups:
                    step = Backups();
                    break;
                case Step::upgrade:
                    step = Upgrade();
                    break;
                case Step::open:
                    step = Open();
                    break;
                case Step::start:
                    step = Start_sequence();
                    break;
                case Step::done:
                    break;
            }
        } catch (const App_error& e) {
            step = Handle(e);
        } catch (const std::exception& e) {
            step = Handle(App_error(Db_err::reserved, QString::fromUtf8(e.what())));
        }
    }
}

Step Opening::End() {
    Unload_please_wait();
    Set_hourglass(0);
    Close_shared_database();
    Release_database_lock();
    End_program();
    return Step::done;
}

Step Opening::Choose() {
    if (!GLB_next_db_path.isEmpty()) {
        candidate_ = GLB_next_db_path;
        GLB_next_db_path.clear();
        Scrivi_parametro_in_registro(kLast_db_key, candidate_);
        return Step::check;
    }
    command_line_path_ = first_start_ ? Glb_comando.trimmed() : QString();
    if (!command_line_path_.isEmpty()) {
        const qsizetype bar = command_line_path_.indexOf('|');
        if (bar >= 0) {
            topic_ = command_line_path_.mid(bar + 1).trimmed();
            command_line_path_ = command_line_path_.left(bar).trimmed();
        }
        if (!Path_exist(command_line_path_)) command_line_path_.clear();
    }
    return Step::b2;
}

Step Opening::B2() {
    if (!command_line_path_.isEmpty()) {
        candidate_ = command_line_path_;
        return Step::check;
    }
    candidate_ = Parametro_da_registro(kLast_db_key);
    if (candidate_.isEmpty() && !ask_next_) {
        // Nothing remembered: the user's own default database, made on the first run.
        candidate_ = Default_database_path();
        if (!Exists(candidate_)) {
            QDir().mkpath(QFileInfo(candidate_).path());
            Create_organiser_database(candidate_);
        }
        Scrivi_parametro_in_registro(kLast_db_key, candidate_);
        return Step::check;
    }
    if (!Exists(candidate_) && !Offer_restore()) {
        candidate_.clear();
        Show_help_contents();
    }
    if (!candidate_.isEmpty() && !ask_next_ && (first_start_ || silent_try_ == 1)) return Step::check;
    return Step::dialog;
}

Step Opening::Dialog() {
    ask_next_ = false;
    // The busy pointer would sit over the question as if the program hung.
    Set_hourglass(0);
    File_dialog_request request;
    request.kind = File_dialog_kind::open;
    request.title = "Select database file";
    request.filter = "Access database (*.mdb)|*.mdb";
    // Preset with the database: its folder to look in and its name to take with Enter.
    const QFileInfo preset(candidate_);
    request.initial_dir = candidate_.isEmpty() ? Program_folder() : preset.absolutePath();
    request.file_name = candidate_.isEmpty() ? QString() : preset.fileName();
    try {
        candidate_ = Show_file_dialog(request);
    } catch (const App_error& e) {
        if (e.number() != Err::dialog_cancelled) throw;
        Write_trace("start_or_restart error=" + QString::number(e.number()));
        candidate_.clear();
    }
    if (candidate_.isEmpty()) return End();
    Write_trace("start_or_restart Scrivi_parametro_in_registro last_db_file " + candidate_);
    Scrivi_parametro_in_registro(kLast_db_key, candidate_);
    return Step::check;
}

// A compaction file whose database is gone is the only copy left: it is offered back, never deleted.
bool Opening::Offer_restore() {
    const QString tmp = Compaction_file(candidate_);
    if (candidate_.isEmpty() || Exists(candidate_) || !Exists(tmp)) return false;
    Set_hourglass(0);
    const int answer =
        Msg_box("Database '" + File_name_of(candidate_) + "' is missing, but the copy '" + File_name_of(tmp) +
                    "' that an interrupted compaction left beside it is there.\r\nRestore the database from it?",
                Mb::yes_no | Mb::question);
    if (answer != Mb::yes) return false;
    QString error;
    if (Acquire_database_lock(candidate_, &error) != Lock_result::acquired)
        throw App_error(Db_err::file_in_use, "Cannot restore '" + candidate_ + "': " + error);
    if (!dbi::Rename_no_replace(tmp, candidate_))
        throw App_error(
            Db_err::cannot_open,
            QStringLiteral("Cannot restore '%1' from '%2': %3").arg(candidate_, tmp, qt_error_string(errno)));
    dbi::Sync_folder_of(candidate_);
    return true;
}

Step Opening::Check() {
    GLB_db_path = candidate_;
    if (!Holds_database_lock(candidate_)) Release_database_lock();
    if (!Exists(candidate_) && !Offer_restore()) {
        Set_hourglass(0);
        Msg_box("File not found");
        first_start_ = false;
        return Step::b2;
    }
    Set_hourglass(0);
    return Step::password;
}

Step Opening::Password() {
    if (Parametro_da_registro("skip_login").compare("N", Qt::CaseInsensitive) != 0 && silent_try_ == 0) {
        silent_try_ = 1;
        Write_trace("password dialog skipped");
        if (!GLB_password_entered) GLB_password_entered = QString();
    } else {
        Write_trace("start_or_restart calling password dialog");
        Set_hourglass(0);
        const auto& ask = Opening_hooks().ask_password;
        GLB_password_entered = ask ? ask() : Ask_password_dialog();
        Write_trace("password dialog ended");
    }
    Yield();
    if (!GLB_password_entered) {
        if (GLB_viewer_panel_open) {
            Set_hourglass(0);
            return Step::done;
        }
        return End();
    }
    Set_hourglass(-1);
    if (Is_change_database(GLB_password_entered)) return Step::dialog;
    password_ = *GLB_password_entered;
    return Step::compact;
}

Step Opening::Compact() {
    Unload_please_wait();
    Show_please_wait("Please wait...");
    GLB_db_already_open = false;
    compacting_ = true;
    QString error;
    switch (Acquire_database_lock(GLB_db_path, &error)) {
        case Lock_result::acquired:
            break;
        case Lock_result::held_elsewhere:
            throw App_error(Db_err::file_in_use, "Could not use '" + GLB_db_path + "'; file already in use.");
        case Lock_result::failed:
            compacting_ = false;
            throw App_error(Db_err::cannot_open, error);
    }
    if (password_.isEmpty()) {
        Compact_database_file(GLB_db_path, password_);
    } else {
        Write_trace("start_or_restart starting CompactDatabase");
        const bool compacted = Compact_database_file(GLB_db_path, password_);
        Write_trace(compacted ? "start_or_restart finished CompactDatabase"
                              : "start_or_restart CompactDatabase skipped: little free space");
    }
    compacting_ = false;
    return Step::backups;
}

Step Opening::Backups() {
    // Without the lock another instance owns the database and its backups.
    if (Holds_database_lock(GLB_db_path)) Make_backups(GLB_db_path, Now());
    return Step::upgrade;
}

Step Opening::Upgrade() {
    if (GLB_db_already_open) return Step::open;
    GLB_database = Db_engine::OpenDatabase(GLB_db_path, true, false, password_);
    GLB_db_is_open = true;
    Add_date_ref_field();
    if (!Add_missing_indexes()) Write_trace("start_or_restart could not add the missing indexes");
    Close_shared_database();
    return Step::open;
}

Step Opening::Open() {
    Write_trace("start_or_restart backups done");
    GLB_database = Db_engine::OpenDatabase(GLB_db_path, false, false, password_);
    GLB_db_is_open = true;
    Write_trace("start_or_restart database opened");
    return Step::start;
}

Step Opening::Start_sequence() {
    Opening_services& hooks = Opening_hooks();
    Reserved_startup_step();
    Yield();
    Reset_window_slots();
    Load_general_preferences();
    Write_trace("start_or_restart finished Load_general_preferences");
    if (hooks.show_main_window) {
        hooks.show_main_window();
    } else {
        Default_show_main_window();
    }
    Write_trace("start_or_restart finished f_ghost.Show");
    Unload_please_wait();
    if (!topic_.isEmpty()) {
        Yield();
        Write_trace("start_or_restart open topic");
        Open_map_or_collection(topic_, false);
        Yield();
    }
    Set_hourglass(0);
    Write_trace("start_or_restart loading f_ghost");
    if (hooks.start_timer) hooks.start_timer();
    if (MDIForm1* main = Mdiform()) main->activateWindow();

    Write_trace("start_or_restart calling Check_expired_items");
    Empty_start_step();
    if (Cleanup_is_due(Get_gen_param("date_last_cleanup"), Now())) {
        Set_cleanup_wait_box({Show_cleanup_box, Unload_please_wait});
        // A clean-up that did not finish is tried again at the next start.
        if (Clean_up_database().ok) Set_gen_param("date_last_cleanup", Format_date_ymd(Now()));
    }
    if (hooks.check_expired_items) hooks.check_expired_items(true);

    QString sound = Get_gen_param("sound_path_startup");
    const QString applause = Program_file("applause.wav");
    if (sound.isEmpty() && Path_exist(applause)) {
        sound = applause;
        Set_gen_param("sound_path_startup", sound);
    }
    if (sound.compare("none", Qt::CaseInsensitive) != 0) Play_sound(sound, false);

    Write_trace("start_or_restart finished Check_expired_items");
    if (GLB_start_maps_at_startup) {
        Write_trace("Carica_start_maps - entry");
        Carica_start_maps(false);
        Write_trace("Carica_start_maps - exit");
    }
    Yield();
    Write_trace("Open_all_sticky_notes - entry");
    if (hooks.open_all_sticky_notes) hooks.open_all_sticky_notes();
    Write_trace("Open_all_sticky_notes - exit");
    Yield();
    if (Get_gen_param("show_tips_on_startup").compare("N", Qt::CaseInsensitive) != 0) {
        Write_trace("f_tip.Show - start");
        if (hooks.show_tip) {
            hooks.show_tip();
        } else if (Has_single_window_factory("f_tip")) {
            Show_single_window("f_tip", false);
        }
        Write_trace("f_tip.Show - end");
    }
    return Step::done;
}

Step Opening::Handle(const App_error& e) {
    Write_trace("start_or_restart error=" + QString::number(e.number()));
    const int n = e.number();
    if (n == Db_err::not_valid_password || (n == Db_err::invalid_argument && password_.isEmpty())) {
        Unload_please_wait();
        Set_hourglass(0);
        compacting_ = false;
        Close_shared_database();
        ++failures_;
        if (!(failures_ == 1 && silent_try_ == 1)) {
            if (n == Db_err::invalid_argument) {
                Msg_box("Missing password.");
            } else {
                Msg_box("error " + QString::number(n) + " - " + e.description());
            }
        }
        if (first_start_) {
            first_start_ = false;
            return Step::b2;
        }
        if (failures_ >= 3) return End();
        return Step::password;
    }
    if (compacting_ && Database_in_use_error(n)) {
        Unload_please_wait();
        Set_hourglass(0);
        const int answer = Msg_box("Database '" + File_name_of(GLB_db_path) +
                                       "' is already open by another instance of this program or by Access.\r\n"
                                       "Press OK to continue, Cancel to quit.",
                                   Mb::ok_cancel);
        if (answer == Mb::cancel) return End();
        Set_hourglass(-1);
        GLB_db_already_open = true;
        compacting_ = false;
        return Step::backups;
    }
    compacting_ = false;
    Unload_please_wait();
    Set_hourglass(0);
    Close_shared_database();
    Msg_box("error " + QString::number(n) + " - " + e.description());
    command_line_path_.clear();
    ask_next_ = true;
    return Step::b2;
}

}  // namespace

Opening_services& Opening_hooks() {
    static Opening_services services;
    return services;
}

QString Compaction_file(const QString& db_path) {
    return db_path + ".tmp";
}

QString Backup_file(const QString& db_path, int generation) {
    return db_path + QString(".old").repeated(generation);
}

QString Lock_file_path(const QString& db_path) {
    return db_path + ".lock";
}

bool Compact_database_file(const QString& db_path, const QString& password) {
    const QString tmp = Compaction_file(db_path);
    // The database is there, so a compaction file can only be the unfinished work of an interrupted run.
    if (QFileInfo::exists(db_path)) Remove_file(tmp);
    if (!Db_engine::CompactDatabaseIfWorthwhile(db_path, tmp, password, kCompaction_free_share)) return false;
    Rename_file(tmp, db_path);
    dbi::Sync_folder_of(db_path);
    return true;
}

void Make_backups(const QString& db_path, const QDateTime& now) {
    const QString old1 = Backup_file(db_path, 1), old2 = Backup_file(db_path, 2), old3 = Backup_file(db_path, 3);
    if (QFileInfo::exists(old1) && QFileInfo(old1).lastModified().msecsTo(now) < kBackup_interval_ms) return;
    const QString folder = QFileInfo(db_path).absolutePath();
    if (!dbi::Folder_is_writable(db_path))
        throw App_error(Db_err::cannot_open,
                        "Cannot make a backup of '" + db_path + "': the folder '" + folder + "' cannot be written.");
    // The copy is complete before any generation moves, so a failure leaves every backup as it was.
    const QString temp = dbi::Make_temp_file(db_path);
    if (temp.isEmpty())
        throw App_error(
            Db_err::cannot_open,
            QStringLiteral("Cannot make a backup of '%1' in '%2': %3").arg(db_path, folder, qt_error_string(errno)));
    try {
        QFile source(db_path), target(temp);
        if (!source.open(QIODevice::ReadOnly))
            throw App_error(Db_err::cannot_open, "Cannot read '" + db_path + "': " + source.errorString());
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw App_error(Db_err::cannot_open, "Cannot write '" + temp + "': " + target.errorString());
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
                throw App_error(Db_err::disk_error, "Cannot read '" + db_path + "': " + source.errorString());
            if (target.write(chunk) != chunk.size())
                throw App_error(Db_err::disk_full,
                                "Cannot write the backup of '" + db_path + "': " + target.errorString());
        }
        if (!target.flush())
            throw App_error(Db_err::disk_full, "Cannot write the backup of '" + db_path + "': " + target.errorString());
        target.setFileTime(now, QFileDevice::FileModificationTime);
        target.close();
        dbi::Sync_file(temp);

        Remove_file(old3);
        if (QFileInfo::exists(old2)) Rename_file(old2, old3);
        if (QFileInfo::exists(old1)) Rename_file(old1, old2);
        Rename_file(temp, old1);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    dbi::Sync_folder_of(db_path);
}

Lock_result Acquire_database_lock(const QString& db_path, QString* error) {
    if (Holds_database_lock(db_path)) return Lock_result::acquired;
    Release_database_lock();
    const QString read_only_folder =
        "The folder of the database '" + db_path +
        "' cannot be written, so the database can be neither locked, compacted nor backed up. Copy it to a folder "
        "you may write to, or choose another database.";
    // Checked by the permission bits, which bind the superuser as well.
    if (!dbi::Folder_is_writable(db_path)) {
        if (error) *error = read_only_folder;
        return Lock_result::failed;
    }
    auto lock = std::make_unique<QLockFile>(Lock_file_path(db_path));
    // A lock of a crashed instance is found stale by its process number; its age does not matter.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        g_lock = std::move(lock);
        g_lock_db = db_path;
        return Lock_result::acquired;
    }
    switch (lock->error()) {
        case QLockFile::LockFailedError:
            if (error) *error = "The database '" + db_path + "' is in use by another instance of the program.";
            return Lock_result::held_elsewhere;
        case QLockFile::PermissionError:
            if (error) *error = read_only_folder;
            return Lock_result::failed;
        default:
            if (error) *error = "Cannot create the lock file '" + Lock_file_path(db_path) + "'.";
            return Lock_result::failed;
    }
}

bool Holds_database_lock(const QString& db_path) {
    return g_lock && g_lock_db == db_path;
}

void Release_database_lock() {
    g_lock.reset();
    g_lock_db.clear();
}

QString Default_database_path() {
    QString folder = g_default_folder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + "/.local/share/orvane";
    return QDir::cleanPath(folder) + "/" + kDefault_database_name;
}

void Set_default_database_folder(const QString& folder) {
    g_default_folder = folder;
}

void start_or_restart(bool first_start) {
    Opening opening(first_start);
    opening.Run();
}
