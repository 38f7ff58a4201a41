#include "shell/opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "core/cleanup.h"
#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/help.h"
#include "core/index_collation.h"
#include "core/item_names.h"
#include "core/long_work.h"
#include "core/maps.h"
#include "core/new_database.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/connection_triggers.h"
#include "platform/db_damage.h"
#include "platform/db_files.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/random_source.h"
#include "platform/settings_keys.h"
#include "platform/text_fold.h"
#include "shell/db_file_watch.h"
#include "shell/f_password.h"
#include "shell/f_please_wait.h"
#include "shell/mdiform.h"
#include "shell/opening_files.h"
#include "shell/preferences.h"
#include "shell/restart.h"
#include "shell/staggered_opening.h"
#include "shell/start.h"
#include "shell/subsystem_services.h"
#include "shell/viewer_services.h"
#include "shell/window_manager.h"

namespace opening_files {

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

}  // namespace opening_files

using namespace opening_files;

namespace {

// Items whose map references are written down in one go at the start (fewer wait for the timer), and in one turn.
constexpr qint64 kReferences_at_start = 2000;
constexpr int kReferences_per_turn = 2000;
// Folded titles filled in per transaction at the start.
constexpr qint64 kTitle_folds_per_turn = 20000;

bool Exists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

void Yield() {
    QCoreApplication::processEvents();
}


// The password and the "~change database~" marker are compared without regard to case.
bool Is_change_database(const std::optional<QString>& answer) {
    return answer && answer->compare(kChange_database, Qt::CaseInsensitive) == 0;
}

// The folder of the remembered database when it is still there, else the user's data folder.
QString Dialog_start_folder(const QString& remembered_folder) {
    if (!remembered_folder.isEmpty() && QFileInfo(remembered_folder).isDir()) return remembered_folder;
    const QString folder = QFileInfo(Default_database_path()).absolutePath();
    // A folder that does not exist would send the dialog to the current folder.
    QDir().mkpath(folder);
    return folder;
}

bool Database_in_use_error(int number) {
    return number == Db_err::file_in_use || number == Db_err::locked;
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

// Whether the name of the compaction file is free for it. The database is there, so a compaction file that an ended
// run made and noted is the unfinished work of an interrupted run, and goes. Anything else of that name (a user's
// file, folder or link) is left as it is, and the database is not compacted this time.
bool Compaction_file_free(const QString& tmp) {
    struct stat st {};
    if (::lstat(QFile::encodeName(tmp).constData(), &st) != 0) return true;
    if (!dbi::Is_noted_leftover(tmp)) {
        Write_trace("start_or_restart compaction skipped: '" + tmp + "' is not a file this program left");
        return false;
    }
    if (!dbi::Remove_leftover(tmp))
        throw App_error(Db_err::cannot_open,
                        QStringLiteral("Cannot delete the file '%1': %2").arg(tmp, qt_error_string(errno)));
    return true;
}

// Compacts the database that db holds open exclusively when its free pages are worth it; db is closed when it did.
// What a crash left beside it goes first, so that the copy has its room.
bool Compact_open_database(Database& db, const QString& db_path, QStringList& leftovers) {
    const QString real = dbi::Real_path(db_path);
    const QString tmp = Compaction_file(real);
    if (!Compaction_file_free(tmp)) return false;
    if (db.FreePageShare() <= kCompaction_free_share) return false;
    Remove_leftovers(leftovers);
    for (const QString& kept : leftovers) Write_trace("start_or_restart cannot remove the leftover " + kept);
    leftovers.clear();
    Run_long_work(QStringLiteral("Compacting the database"), [&db, &tmp](Work_progress& progress) {
        db.CompactInto(tmp, [&progress](double done) { progress.Fraction(done); });
    });
    Rename_file(tmp, real);
    dbi::Sync_folder_of(real);
    return true;
}

std::optional<QString> Ask_password_dialog() {
    f_password dialog(Mdiform());
    Exec_modal(dialog);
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
    void Fill_title_folds_at_start();
    void Write_down_references_at_start();
    Step Handle(const App_error& e);
    Step End();
    bool Offer_restore();

    bool first_start_;
    QString candidate_;
    QString command_line_path_;
    QString topic_;
    QString password_;
    int silent_try_ = 0;
    // The password being tried is the silent try's empty one, whose failure alone goes without a message.
    bool silent_attempt_ = false;
    int failures_ = 0;
    bool compacting_ = false;
    bool backup_due_ = false;
    // What a crash left beside the database: overwriting a copy of a large file takes seconds, which the window does
    // not wait for; it is removed behind it.
    QStringList leftovers_;
    // The file was rewritten by this pass's compaction, which rebuilt its indexes too.
    bool compacted_ = false;
    // After an error the next choice asks, so that a database that fails every time cannot hold the user in a loop.
    bool ask_next_ = false;
    // Where the file dialog starts when there is no database to preset it with.
    QString dialog_folder_;
    // The one exclusive connection of a pass: it checks the file, looks at its free pages and upgrades it, and then
    // becomes the shared connection, so that an encrypted file's key is derived once.
    std::unique_ptr<Database> exclusive_;
};

void Opening::Run() {
    // A backup of the database being left goes on at the next start.
    Cancel_background_work();
    dbi::Set_damage_note(Backups_note);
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
        Scrivi_parametro_in_registro(Setting_key::last_db_file, candidate_);
        return Step::check;
    }
    command_line_path_.clear();
    if (first_start_) {
        // A database whose name holds "|" is still that database; only otherwise does "|" start a topic.
        const Command_line_target target = Split_command_line(Glb_comando);
        topic_ = target.topic;
        if (Path_exist(target.path)) command_line_path_ = target.path;
    }
    return Step::b2;
}

Step Opening::B2() {
    if (!command_line_path_.isEmpty()) {
        candidate_ = command_line_path_;
        return Step::check;
    }
    candidate_ = Parametro_da_registro(Setting_key::last_db_file);
    if (candidate_.isEmpty() && !ask_next_ && first_start_) {
        // Nothing remembered at a first start that names no database there is: the user's own default database, made
        // on the first run. A change of database asks which file instead.
        candidate_ = Default_database_path();
        if (!Exists(candidate_)) {
            dbi::Make_private_folders(QFileInfo(candidate_).path());
            Create_organiser_database(candidate_);
        }
        Scrivi_parametro_in_registro(Setting_key::last_db_file, candidate_);
        return Step::check;
    }
    if (!Exists(candidate_) && !Offer_restore()) {
        // The missing database's folder is still where the user is likely to look for it.
        dialog_folder_ = QFileInfo(candidate_).absolutePath();
        candidate_.clear();
        Show_help_contents();
    }
    if (!candidate_.isEmpty() && !ask_next_ && (first_start_ || silent_try_ == 1)) return Step::check;
    return Step::dialog;
}

Step Opening::Dialog() {
    ask_next_ = false;
    File_dialog_request request;
    request.kind = File_dialog_kind::open;
    request.title = "Select database file";
    request.filter = "Organiser database (*.mdb)|*.mdb";
    // Preset with the database: its folder to look in and its name to take with Enter.
    const QFileInfo preset(candidate_);
    request.initial_dir = candidate_.isEmpty() ? Dialog_start_folder(dialog_folder_) : preset.absolutePath();
    request.file_name = candidate_.isEmpty() ? QString() : preset.fileName();
    const std::optional<QString> chosen = Show_file_dialog(request);
    if (!chosen) Write_trace("start_or_restart error=" + QString::number(Err::dialog_cancelled));
    candidate_ = chosen.value_or(QString());
    if (candidate_.isEmpty()) return End();
    Write_trace("start_or_restart Scrivi_parametro_in_registro last_db_file " + candidate_);
    Scrivi_parametro_in_registro(Setting_key::last_db_file, candidate_);
    return Step::check;
}

// A compaction file whose database is gone is the only copy left: it is offered back, never deleted.
bool Opening::Offer_restore() {
    const QString real = dbi::Real_path(candidate_);
    const QString tmp = Compaction_file(real);
    // Only the program's own compaction file: a user's file of that name is no copy of the database.
    if (candidate_.isEmpty() || Exists(candidate_) || !Exists(tmp) || !dbi::Is_noted_leftover(tmp)) return false;
    const int answer =
        Msg_box("Database '" + File_name_of(candidate_) + "' is missing, but the copy '" + File_name_of(tmp) +
                    "' that an interrupted compaction left beside it is there.\r\nRestore the database from it?",
                Mb::yes_no | Mb::question);
    if (answer != Mb::yes) return false;
    QString error;
    if (Acquire_database_lock(candidate_, &error) != Lock_result::acquired)
        throw App_error(Db_err::file_in_use, "Cannot restore '" + candidate_ + "': " + error);
    if (!dbi::Rename_no_replace(tmp, real))
        throw App_error(
            Db_err::cannot_open,
            QStringLiteral("Cannot restore '%1' from '%2': %3").arg(candidate_, tmp, qt_error_string(errno)));
    dbi::Sync_folder_of(real);
    return true;
}

Step Opening::Check() {
    Set_db_path(candidate_);
    if (!Holds_database_lock(candidate_)) Release_database_lock();
    if (!Exists(candidate_) && !Offer_restore()) {
        Msg_box("File not found");
        first_start_ = false;
        return Step::b2;
    }
    Set_hourglass(0);
    return Step::password;
}

Step Opening::Password() {
    if (Parametro_da_registro(Setting_key::skip_login).compare("N", Qt::CaseInsensitive) != 0 && silent_try_ == 0) {
        silent_try_ = 1;
        silent_attempt_ = true;
        Write_trace("password dialog skipped");
        GLB_password_entered = QString();
    } else {
        silent_attempt_ = false;
        Write_trace("start_or_restart calling password dialog");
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
    leftovers_.clear();
    Unload_please_wait();
    GLB_db_already_open = false;
    compacted_ = false;
    compacting_ = true;
    exclusive_.reset();
    // An encrypted file refuses the silent try without a password by itself, at once. No lock is written for that
    // try: the window would only wait for its sync, which the next try's key derivation covers. A lock file already
    // there (another instance's) is still found, and asked about, before the password.
    if (silent_attempt_ && password_.isEmpty() && !Holds_database_lock(GLB_db_path) &&
        !QFileInfo::exists(Lock_file_path(dbi::Real_path(GLB_db_path))) && dbi::Looks_encrypted(GLB_db_path)) {
        Open_organiser_file(GLB_db_path, password_);
    }
    QString error;
    std::unique_ptr<Database> opened;
    std::exception_ptr open_failure;
    // The box shows and the file is opened (an encrypted file's key derived) while the lock file reaches the disk.
    const Lock_result locked = Acquire_database_lock_while(GLB_db_path, &error, [&] {
        // The compacted copy takes the file's name: nothing may go on reading the file it replaces.
        Release_database_readers();
        // The file is opened on a thread of its own while the box is built: the box's first text loads the fonts,
        // which takes longer than opening a plain file and a share of an encrypted file's key derivation. The
        // opening uses no widget and no connection of the window's.
        std::future<Organiser_file_opening> opening =
            std::async(std::launch::async, [path = GLB_db_path, password = password_] {
                Organiser_file_opening opened_there = Try_organiser_file(path, password);
                // The order of letters the titles are kept in is loaded meanwhile as well: the start compares its
                // version with the file's, and it takes a couple of milliseconds to load the first time.
                Letters_order_version();
                return opened_there;
            });
        Show_please_wait("Please wait...");
        // One started by a handler the box's events ran.
        Release_database_readers();
        // Nothing is written to a file before it is known to be ours; a failure counts once the lock is known.
        try {
            opened = Accept_organiser_file(GLB_db_path, opening.get());
        } catch (...) {
            open_failure = std::current_exception();
        }
    });
    switch (locked) {
        case Lock_result::acquired:
            break;
        case Lock_result::held_elsewhere:
            throw App_error(Db_err::file_in_use, "Could not use '" + GLB_db_path + "'; file already in use.");
        case Lock_result::failed:
            compacting_ = false;
            throw App_error(Db_err::cannot_open, error);
    }
    compacting_ = false;
    if (open_failure) {
        try {
            std::rethrow_exception(open_failure);
        } catch (const App_error& e) {
            // A file another program holds gets the question whether to go on without compaction, as before.
            compacting_ = Database_in_use_error(e.number());
            throw;
        }
    }
    exclusive_ = std::move(opened);
    const QString real = dbi::Real_path(GLB_db_path);
    leftovers_ = dbi::Leftover_files(real);
    // A file that reported damage is evidence: it is not rewritten.
    if (dbi::Reported_damaged(real)) return Step::backups;
    if (const int names = dbi::Link_count(real); names > 1) {
        // A rewrite would give this name a new file and leave the other names with the old one.
        Write_trace(
            QStringLiteral("start_or_restart compaction skipped: '%1' has %2 names (hard links)").arg(real).arg(names));
        return Step::backups;
    }
    compacting_ = true;
    bool compacted = false;
    try {
        Write_trace("start_or_restart starting CompactDatabase");
        compacted = Compact_open_database(*exclusive_, GLB_db_path, leftovers_);
        Write_trace(compacted ? "start_or_restart finished CompactDatabase"
                              : "start_or_restart CompactDatabase skipped: little free space");
    } catch (const App_error& e) {
        if (e.number() != Db_err::disk_full && e.number() != Db_err::disk_error) throw;
        // The database is as it was; a backup would meet the same full disk, so the user hears of it once.
        compacting_ = false;
        Unload_please_wait();
        Msg_box("Database '" + File_name_of(GLB_db_path) + "' could not be compacted and no backup was made: " +
                    e.description() + "\r\nIt is opened as it is.",
                Mb::exclamation);
        Set_hourglass(-1);
        return Step::upgrade;
    }
    compacting_ = false;
    compacted_ = compacted;
    return Step::backups;
}

Step Opening::Backups() {
    // Without the lock another instance owns the database and its backups. The copy is made behind the working
    // windows once the start is over: it takes seconds for a large file.
    backup_due_ = Holds_database_lock(GLB_db_path) && Backup_is_due(GLB_db_path, Now());
    return Step::upgrade;
}

Step Opening::Upgrade() {
    if (GLB_db_already_open) {
        // Neither compacted nor upgraded here, but still opened only when it is ours.
        Require_organiser_file(GLB_db_path, password_);
        return Step::open;
    }
    // A compaction closed the connection that checked the file; a new file needs a new one.
    if (!exclusive_ || !exclusive_->IsOpen()) exclusive_ = Db_engine::OpenDatabase(GLB_db_path, true, false, password_);
    Set_database(std::move(exclusive_));
    Set_db_is_open(true);
    Add_date_ref_field();
    if (Get_gen_param(kIndex_collation_key) != kIndex_collation) {
        // Indexes written by earlier versions of this program used a collation of their own; they are rebuilt once
        // with the engine's, which every tool knows. A compaction has rebuilt them already as it copied.
        try {
            // Once, and for a million items a quarter of a minute or more: with progress, the window repainting.
            if (!compacted_)
                Run_long_work(QStringLiteral("Rebuilding the indexes of the database"),
                              [](Work_progress&) { GLB_database->Execute("REINDEX NOCASE"); });
            Set_gen_param(kIndex_collation_key, kIndex_collation);
        } catch (const App_error& e) {
            Write_trace("start_or_restart REINDEX failed: " + e.description());
        }
    }
    // Once for a file of an earlier version: a minute or so for a million items.
    bool indexed = true;
    Run_long_work(QStringLiteral("Building the indexes of the database"),
                  [&indexed](Work_progress&) { indexed = Add_missing_indexes(); });
    // The trace may ask the user something: on the window's thread.
    if (!indexed) Write_trace("start_or_restart could not add the missing indexes");
    Fill_title_folds_at_start();
    Write_down_references_at_start();
    return Step::open;
}

void Opening::Fill_title_folds_at_start() {
    // Once for a file made before the folded titles or their places in the alphabet, or after the order of letters
    // changed with the system's collation library; a few left by another tool take no time.
    try {
        Database& db = *GLB_database;
        // A file opened for reading only sorts titles by the column.
        if (db.ReadOnly()) return;
        Keep_connection_triggers(db);
        if (Title_folds_missing(db) == 0 && !Title_order_stale(db)) return;
        Run_long_work(QStringLiteral("Building the indexes of the database"), [&db](Work_progress& progress) {
            Bring_title_folds_up_to_date(db, kTitle_folds_per_turn,
                                         [&progress](double done) { progress.Fraction(done); });
        });
    } catch (const App_error& e) {
        // The check for a name taken then looks at those items one by one, as for rows another tool wrote; the
        // tables sort titles by the column.
        Write_trace("start_or_restart could not fill in the folded titles: " + e.description());
    }
}

void Opening::Write_down_references_at_start() {
    // A file made before the references were written down has all of them to do once; a few left by another
    // program are done by the one-second timer.
    try {
        Database& db = *GLB_database;
        qint64 waiting = 0;
        db.ReadRows("select count(*) from repos_ref_stale", {},
                    [&waiting](const Row_view& row) { waiting = row.Int(0); });
        if (waiting < kReferences_at_start) return;
        Run_long_work(QStringLiteral("Indexing the map references of the database"),
                      [&db, waiting](Work_progress& progress) {
                          for (qint64 done = 0;;) {
                              progress.Fraction(static_cast<double>(done) / static_cast<double>(waiting));
                              const qint64 n = Write_down_map_references(db, kReferences_per_turn);
                              if (n == 0) break;
                              done += n;
                          }
                      });
    } catch (const App_error& e) {
        // Maps then search the contents of the items not done yet, as before.
        Write_trace("start_or_restart could not write down the map references: " + e.description());
    }
}

Step Opening::Open() {
    Write_trace("start_or_restart backups done");
    Drop_recordset();
    if (GLB_database && GLB_database->IsOpen() && GLB_database->Exclusive()) {
        try {
            // The upgrade's connection stays, shared from now on.
            GLB_database->ShareAccess();
        } catch (const App_error& e) {
            Write_trace("start_or_restart reopening the database: " + e.description());
            Close_shared_database();
        }
    }
    if (!GLB_database || !GLB_database->IsOpen()) {
        Set_database(Db_engine::OpenDatabase(GLB_db_path, false, false, password_));
    }
    Set_db_is_open(true);
    Watch_database_file(GLB_db_path);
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
    // Nothing routine is written into a file that reported damage; what was read so far decides.
    if (!dbi::Reported_damaged(GLB_db_path) && Cleanup_is_due(Get_gen_param("date_last_cleanup"), Now())) {
        Set_cleanup_wait_box({Show_cleanup_box, Unload_please_wait});
        // A clean-up that did not finish is tried again at the next start.
        if (Clean_up_database().ok) Set_gen_param("date_last_cleanup", Format_date_ymd(Now()));
    }
    Calendar().Check_expired_items(true);

    QString sound = Get_gen_param("sound_path_startup");
    const QString applause = Program_file("applause.wav");
    if (sound.isEmpty() && Path_exist(applause)) {
        sound = applause;
        if (!dbi::Reported_damaged(GLB_db_path)) Set_gen_param("sound_path_startup", sound);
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
    Items().Open_all_sticky_notes();
    Write_trace("Open_all_sticky_notes - exit");
    Yield();
    if (Get_gen_param("show_tips_on_startup").compare("N", Qt::CaseInsensitive) != 0) {
        Write_trace("f_tip.Show - start");
        if (hooks.show_tip) {
            hooks.show_tip();
        } else if (Has_single_window_factory(Single_kind::tips)) {
            Open_single_window(Single_kind::tips);
        }
        Write_trace("f_tip.Show - end");
    }
    if (GLB_db_is_open && (backup_due_ || !leftovers_.isEmpty())) {
        if (hooks.start_backup) {
            Remove_leftovers(leftovers_);
            if (backup_due_) hooks.start_backup(GLB_db_path, password_);
        } else {
            Start_backup_once_answering(GLB_db_path, password_, leftovers_);
        }
    }
    leftovers_.clear();
    return Step::done;
}

Step Opening::Handle(const App_error& e) {
    Write_trace("start_or_restart error=" + QString::number(e.number()));
    exclusive_.reset();
    const int n = e.number();
    if (n == Db_err::not_valid_password || (n == Db_err::invalid_argument && password_.isEmpty())) {
        Unload_please_wait();
        Set_hourglass(0);
        compacting_ = false;
        Close_shared_database();
        ++failures_;
        if (!(silent_attempt_ && password_.isEmpty())) {
            if (n == Db_err::invalid_argument) {
                Msg_box("Missing password.");
            } else {
                Msg_box("The password is not valid for this database. Type it again, minding upper and lower case.",
                        Mb::ok_only | Mb::exclamation);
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
        const int answer =
            Msg_box("Database '" + File_name_of(GLB_db_path) +
                        "' is already open by another instance of this program or by another program.\r\n"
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

void Close_shared_database() {
    // The windows still to open belong to the database that is closing.
    Cancel_staggered_openings();
    Stop_watching_database_file();
    Release_database_readers();
    Drop_recordset();
    if (GLB_database) GLB_database->Close();
    Set_database(nullptr);
    Set_db_is_open(false);
}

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
    const QString real = dbi::Real_path(db_path);
    const QString tmp = Compaction_file(real);
    if (QFileInfo::exists(real) && !Compaction_file_free(tmp)) return false;
    if (!Db_engine::CompactDatabaseIfWorthwhile(real, tmp, password, kCompaction_free_share)) return false;
    Rename_file(tmp, real);
    dbi::Sync_folder_of(real);
    return true;
}

void start_or_restart(bool first_start) {
    Opening opening(first_start);
    opening.Run();
}
