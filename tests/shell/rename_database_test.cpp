/*
 * Runs the renaming of the open database inside a started program, once with success and once with
 * the new name taken. The command asks for the name at once, but the file is renamed and reopened
 * only when events are processed, so a test must queue its answer first and pump events before
 * checking. The end counter staying at 0 shows that the program came back instead of ending.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "core/common.h"
#include "core/database.h"
#include "core/edition.h"
#include "shell/database_commands.h"
#include "shell/f_ghost.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/restart.h"
#include "shell/shell_wiring.h"
#include "shell/start.h"
#include "started_program.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// The organiser started on a database, so that the rename runs through the real restart.
class Rename : public ::testing::Test {
protected:
    void SetUp() override {
        Prepare_real_start(ended);
        Reset_opening_state();
        Install_shell_services();
        db.add_item({"Books", "novels", "Emma"});
        // The start opens the database recorded here, so the item and this entry must be in place
        // before it runs.
        Scrivi_parametro_in_registro("last_db_file", db.path());
        start_or_restart(true);
        ASSERT_TRUE(GLB_db_is_open);
    }
    void TearDown() override {
        Close_started_program();
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
    }

    qint64 Items_now() { return GLB_database->OpenRecordset("select * from repos")->RecordCount(); }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db{Temp_database::Named("home.mdb")};
    int ended = 0;
};

}  // namespace

TEST_F(Rename, TheMenuEntryRenamesAndReopens) {
    const QString old_path = db.path();
    // Without this check, the later one that the old name's .old file is gone could pass because
    // it had never existed.
    ASSERT_TRUE(QFileInfo::exists(old_path + ".old"));
    const QString new_path = db.folder() + "/renamed.mdb";
    answers.answer_input(QString("renamed.mdb"));
    Load_ghost()->Entry("m_rename")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(GLB_db_is_open);
    EXPECT_EQ(GLB_db_path, new_path);
    EXPECT_EQ(Items_now(), 1);
    EXPECT_FALSE(QFileInfo::exists(old_path));
    EXPECT_FALSE(QFileInfo::exists(old_path + ".old"));
    EXPECT_TRUE(QFileInfo::exists(new_path + ".old"));
    EXPECT_TRUE(Holds_database_lock(new_path));
    EXPECT_FALSE(QFileInfo::exists(Lock_file_path(old_path)));
    // Put back for the fixture.
    Reset_connection_state();
    Release_database_lock();
    QFile::rename(new_path, old_path);
}

// A file that takes the new name after the question: the database opens again under its old name, and the user
// is told.
TEST_F(Rename, AFailedRenameReopensTheOldName) {
    const QString old_path = db.path();
    answers.answer_input(QString("renamed.mdb"));
    Rename_database();
    {
        // The file is created after the name was accepted and before the events run the rename.
        // The scope closes it, so its content is on disk by then.
        QFile taken(db.folder() + "/renamed.mdb");
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("mine");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(GLB_db_is_open);
    EXPECT_EQ(GLB_db_path, old_path);
    EXPECT_EQ(Items_now(), 1);
    ASSERT_FALSE(answers.messages.isEmpty());
    EXPECT_TRUE(answers.messages.last().startsWith("Error ")) << answers.messages.last().toStdString();
    // The file that took the name must keep its own content, not be overwritten by the database.
    QFile taken(db.folder() + "/renamed.mdb");
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("mine"));
}
