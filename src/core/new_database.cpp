#include "core/new_database.h"

#include <QFileInfo>
#include <cstdio>

#include "platform/db_engine.h"

void Create_organiser_database(const QString& path) {
    Db_engine::CreateDatabase(path, QString());
    // A new user needs the toolbar to find anything; the stored preference keeps its meaning afterwards.
    auto db = Db_engine::OpenDatabase(path, true, false, QString());
    db->Execute("insert into gen_params (param, value) values ('show_toolbar', 'Y')");
    db->Close();
}

int Run_new_database_command(const QString& path) {
    if (path.isEmpty()) {
        std::fprintf(stderr, "No file name given for the new database.\n");
        return 2;
    }
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "The file '%s' already exists; it was left unchanged.\n", qPrintable(path));
        return 1;
    }
    // The engine's own message for a missing folder names neither the folder nor the cause.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists()) {
        std::fprintf(stderr, "The folder '%s' does not exist; the database was not created.\n",
                     qPrintable(folder.filePath()));
        return 1;
    }
    if (!folder.isDir()) {
        std::fprintf(stderr, "'%s' is not a folder; the database was not created.\n", qPrintable(folder.filePath()));
        return 1;
    }
    try {
        Create_organiser_database(path);
    } catch (const App_error& e) {
        std::fprintf(stderr, "Error %d - %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
    std::fprintf(stderr, "Created the database '%s'.\n", qPrintable(path));
    return 0;
}
