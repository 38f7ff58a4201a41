#include "shell/database_commands.h"

#include <QFileInfo>
#include <QPushButton>
#include <cerrno>
#include <utility>

#include "core/common.h"
#include "core/database.h"
#include "core/long_work.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/dialogs.h"
#include "shell/f_password.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/restart.h"
#include "shell/shell_state.h"

namespace {

constexpr int kCurrent_password_tries = 3;

Password_asker& Asker() {
    static Password_asker asker;
    return asker;
}

std::optional<QString> Ask_password(const QString& caption) {
    if (Asker()) return Asker()(caption);
    f_password dialog(Mdiform());
    dialog.setWindowTitle(caption);
    dialog.b_change_db->setEnabled(false);
    // The dialog answers through the password in force, which the lock compares with meanwhile: it is kept.
    const std::optional<QString> in_force = GLB_password_entered;
    Exec_modal(dialog);
    // A Change Database answer cannot come (the button is disabled); anything else is the typed text.
    return std::exchange(GLB_password_entered, in_force);
}

// True when the file now opens with password (after a change whose reopening failed, the file may hold either).
bool File_takes_password(const QString& path, const QString& password) {
    try {
        const bool plain = Db_engine::IsPlainDatabaseFile(path);
        if (plain || password.isEmpty()) return plain == password.isEmpty();
        Db_engine::OpenDatabase(path, false, true, password);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool Same_file(const QString& a, const QString& b) {
    if (a == b) return true;
    const QFileInfo fa(a), fb(b);
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

void Set_password_asker(Password_asker asker) {
    Asker() = std::move(asker);
}

bool Change_database_password() {
    if (!GLB_db_is_open || !GLB_database) {
        Msg_box("No database is open.");
        return false;
    }
    const std::optional<QString> entered = GLB_password_entered;
    auto cancel = [&entered] {
        GLB_password_entered = entered;
        return false;
    };
    // A file without a password opens whatever was typed at the start: its password is the empty one.
    const QString current =
        Db_engine::IsPlainDatabaseFile(GLB_db_path) ? QString() : GLB_password_entered.value_or(QString());

    if (!current.isEmpty()) {
        for (int tries = 1;; ++tries) {
            const std::optional<QString> answer = Ask_password("Enter current password");
            if (!answer) return cancel();
            if (*answer == current) break;
            Msg_box("wrong password");
            if (tries >= kCurrent_password_tries) return cancel();
        }
    }
    QString new_password;
    for (;;) {
        const std::optional<QString> first = Ask_password("Enter new password");
        if (!first) return cancel();
        const std::optional<QString> second = Ask_password("Repeat new password");
        if (!second) return cancel();
        // Exactly equal: a difference of case would leave a password the user does not know.
        if (*first == *second) {
            new_password = *second;
            break;
        }
        Msg_box("The repeated password is different than the previous one.");
    }
    if (new_password == current) {
        Msg_box(current.isEmpty() ? "The database has no password and none was entered: nothing was changed."
                                  : "The new password is the current one: nothing was changed.");
        return cancel();
    }
    if (new_password.isEmpty() &&
        Msg_box("Do you want to remove the password? The database will then be stored unencrypted.",
                Mb::yes_no | Mb::exclamation | Mb::default_button2) != Mb::yes) {
        return cancel();
    }
    try {
        const Hourglass_scope busy;
        Write_trace("Change_database_password - start");
        // The copy with the new password is written while the window shows how far it is; the windows keep the
        // file open meanwhile and follow the swap at the end.
        const std::unique_ptr<Password_change> change =
            Db_engine::BeginPasswordChange(GLB_db_path, current, new_password);
        Run_long_work(new_password.isEmpty() ? QStringLiteral("Writing the database without its password")
                                             : QStringLiteral("Writing the database with its new password"),
                      [&change](Work_progress& progress) {
                          change->Copy([&progress](double done) { progress.Fraction(done); });
                      });
        // The tables' reader opens the file anew, on the new password, when it reads next.
        Release_database_readers();
        change->Commit();
        Write_trace("Change_database_password - done");
    } catch (const std::exception& e) {
        // The change may be complete although a connection could not follow it.
        GLB_password_entered =
            File_takes_password(GLB_db_path, new_password) ? std::optional<QString>(new_password) : entered;
        if (!GLB_database->IsOpen()) {
            try {
                Set_database(Db_engine::OpenDatabase(GLB_db_path, false, false, GLB_password_entered.value_or("")));
            } catch (const std::exception&) {
                // Said below; the program goes on without a database, as after any failed opening.
            }
        }
        Set_db_is_open(GLB_database && GLB_database->IsOpen());
        Write_trace("Change_database_password - failed");
        Show_error(e);
        return false;
    }
    GLB_password_entered = new_password;
    // No backup stays readable without the password now in force.
    Backup_rekey_report backups;
    {
        const Hourglass_scope busy;
        backups = Rekey_backups(GLB_db_path, current, new_password);
    }
    const QString told = Backup_rekey_message(backups, new_password.isEmpty());
    if (!told.isEmpty()) Msg_box(told, backups.kept.isEmpty() ? Mb::information : Mb::exclamation);
    return true;
}

QString Rename_database_files(const QString& from, const QString& to) {
    QString why;
    switch (Acquire_database_lock(from, &why)) {
        case Lock_result::acquired:
            break;
        case Lock_result::held_elsewhere:
            throw App_error(Db_err::file_in_use, "The database '" + from +
                                                     "' is in use by another instance of the program; it keeps its "
                                                     "name.");
        case Lock_result::failed:
            throw App_error(Db_err::cannot_open, why.isEmpty() ? "The database '" + from + "' cannot be locked." : why);
    }
    if (!dbi::Rename_no_replace(from, to)) {
        const int error = errno;
        throw App_error(error == EEXIST ? Db_err::database_exists : Db_err::cannot_open,
                        "Cannot rename '" + from + "' to '" + to + "': " + qt_error_string(error));
    }
    dbi::Sync_folder_of(to);
    QString kept;
    // A link was renamed: what lies beside the file it leads to keeps its names.
    if (!QFileInfo(to).isSymLink()) {
        for (int generation = 1; generation <= 3; ++generation) {
            const QString old_backup = Backup_file(from, generation);
            if (!QFileInfo::exists(old_backup)) continue;
            if (!dbi::Rename_no_replace(old_backup, Backup_file(to, generation))) kept += "\n" + old_backup;
        }
    }
    // The lock of the old name goes with it; the new name is held until the opening takes it over.
    Release_database_lock();
    Acquire_database_lock(to);
    return kept;
}

void Rename_database() {
    if (!GLB_db_is_open) {
        Msg_box("No database is open.");
        return;
    }
    const QString from = GLB_db_path;
    for (;;) {
        const QString answer = Input_box("New name?", "Renaming the current database", File_name_of(from));
        if (answer.trimmed().isEmpty()) return;
        if (answer.contains('/') || answer == "." || answer == "..") {
            Msg_box("The new name must be a file name without \"/\".");
            continue;
        }
        if (answer == File_name_of(from)) {
            Msg_box("New name is equal to the current one.");
            continue;
        }
        const QString to = Folder_of(from) + "/" + answer;
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
            Msg_box("File named \"" + answer + "\" already exists.");
            continue;
        }
        GLB_next_db_path = to;
        Request_restart([from, to] {
            try {
                const QString kept = Rename_database_files(from, to);
                if (!kept.isEmpty()) Msg_box("These backups keep their old names:" + kept, Mb::exclamation);
            } catch (const std::exception& e) {
                // The database opens again under its old name.
                GLB_next_db_path = from;
                Show_error(e);
            }
        });
        return;
    }
}

void Save_database_as() {
    if (!GLB_db_is_open || !GLB_database) {
        Msg_box("No database is open.");
        return;
    }
    for (;;) {
        File_dialog_request request;
        request.kind = File_dialog_kind::save;
        request.title = "Save database as";
        request.filter = "Organiser database (*.mdb)|*.mdb";
        request.initial_dir = Folder_of(GLB_db_path);
        request.file_name = File_name_of(GLB_db_path);
        const QString target = Show_file_dialog(request).value_or(QString());
        if (target.isEmpty()) return;
        if (Same_file(target, GLB_db_path)) {
            Msg_box("Destination file is equal to original file.");
            continue;
        }
        try {
            const Hourglass_scope busy;
            GLB_database->SaveCopyAs(target);
        } catch (const std::exception& e) {
            Show_error(e);
        }
        return;
    }
}
