/*
 * Decides whether a file may serve as the organiser's database and turns a refusal into App_error.
 * Trying a file only reports the outcome, and accepting it is the step that raises the error, so
 * the slow opening can run apart from the window's thread. Open_organiser_file does both in one
 * call.
 */
#include "core/database.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "shell/opening.h"

// Whether a file is a database of the organiser, asked before anything writes to it.

namespace {

[[noreturn]] void Refuse_file(const QString& db_path, const QString& problem) {
    // Released before the throw, so that a refused file does not stay locked by this session.
    if (Holds_database_lock(db_path)) Release_database_lock();
    throw App_error(Db_err::unrecognized_format, "The file '" + db_path + "' is not a database of this program: " +
                                                     problem + ". It was left unchanged.");
}

}  // namespace

void Require_organiser_file(const QString& db_path, const QString& password) {
    const QString problem = Db_engine::OrganiserFileProblem(db_path, password);
    if (!problem.isEmpty()) Refuse_file(db_path, problem);
}

Organiser_file_opening Try_organiser_file(const QString& db_path, const QString& password) {
    Organiser_file_opening opening;
    opening.db = Db_engine::OpenOrganiserDatabase(db_path, password, &opening.problem);
    return opening;
}

std::unique_ptr<Database> Accept_organiser_file(const QString& db_path, Organiser_file_opening opening) {
    // The missing database alone marks a refusal; problem only supplies the wording.
    if (!opening.db) Refuse_file(db_path, opening.problem);
    return std::move(opening.db);
}

std::unique_ptr<Database> Open_organiser_file(const QString& db_path, const QString& password) {
    return Accept_organiser_file(db_path, Try_organiser_file(db_path, password));
}
