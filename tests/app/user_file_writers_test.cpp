// Every command that writes a file for the user, held to the same rule: the file is replaced by a new one that takes
// its name in one step, never rewritten in place, and never written through a symbolic link put at its name.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include "core/database.h"
#include "core/file_copy.h"
#include "exchange/csv_file.h"
#include "items/pad_saving.h"
#include "pictures/altered_save.h"
#include "pictures/dib_section.h"
#include "pictures/jpeg_writer.h"
#include "pictures/slide_list_file.h"
#include "platform/app_error.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "viewer/viewer_commands.h"

namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    // The marker tells a file that cannot be opened from an empty one, so a lost file fails the
    // comparisons with a clear text.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed ASSERT returns from this helper only; the calling test is marked failed but runs
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

unsigned Mode(const QString& path) {
    struct stat st {};
    // Keeps the nine permission bits. A failed stat gives 0, which matches none of the expected
    // modes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Writes made larger than a few bytes fail while it lives, as on a full disk.
class Writes_fail {
public:
    Writes_fail() {
        // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets
        // the write fail with an error that the writers can report.
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit tight = old_;
        // Lowers the soft limit only; the hard limit stays, so the destructor may raise it again
        // without privileges. A 200-byte file is refused after 16 bytes.
        tight.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    // Puts the limit back before the handler, so the default action is never in force together
    // with the tight limit.
    ~Writes_fail() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    sighandler_t old_handler_ = nullptr;
};

class User_file_writers : public ::testing::Test {
protected:
    // One command under test behind a common signature, so each test can run the same checks over
    // the whole table; name shows up in the trace of a failure.
    struct Writer {
        const char* name;
        // Writes the file at target; the error shown or raised, empty when it was written.
        std::function<QString(const QString& target)> write;
    };

    // Prepares what the writers need: an item to export, a bitmap to encode and a file to copy.
    // The source is 300 plain bytes, no real JPEG, because it is only copied; it is well over the
    // limit of Writes_fail.
    void SetUp() override {
        db.add_item(Test_item("Books", "novels", "Dune", "a long content that the export writes in the clear"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(dib.Create(40, 30));
        dib.LoadPictureBlt(image, 0, 0);
        source = sources.filePath("picture.jpg");
        Write(source, QByteArray(300, 'p'));
        // A copy takes its source's mode, the others the mode of the file they replace: the same here.
        ::chmod(QFile::encodeName(source).constData(), 0640);
    }

    // The entries capture the fixture, so they may be used only while the test object lives.
    std::vector<Writer> Writers() {
        // Turns a raised App_error into the returned text. An empty description becomes "error",
        // since an empty result means the file was written. The lambdas take this helper by copy
        // because it is a local.
        const auto errors = [](const std::function<void()>& run) -> QString {
            try {
                run();
            } catch (const App_error& e) {
                return e.description().isEmpty() ? "error" : e.description();
            }
            return {};
        };
        return {
            {"core replace",
             [](const QString& t) {
                 QString why;
                 return Replace_file_contents(t, QByteArray(200, 'n'), &why) ? why : QString();
             }},
            {"core copy",
             [this](const QString& t) {
                 QString why;
                 return Copy_file_direct(source, t, &why) ? why : QString();
             }},
            {"pad save as",
             [errors](const QString& t) { return errors([&] { Write_user_text_file(t, QString(100, 'x')); }); }},
            {"csv export",
             [this, errors](const QString& t) {
                 return errors([&] { Export_recordset_csv(*db.open(), "select * from repos", t); });
             }},
            {"jpeg save", [this, errors](const QString& t) { return errors([&] { Save_dib_as_jpeg(dib, t, 80); }); }},
            {"picture replaced by a copy",
             [this](const QString& t) {
                 QString why;
                 return Replace_by_copy_of(source, t, &why) ? why : QString();
             }},
            {"list save",
             [errors](const QString& t) {
                 return errors([&] { Write_list_file(t, Slide_list_bytes({"/pictures/a.jpg", "/pictures/b.jpg"})); });
             }},
            {"viewer save copy as",
             [this](const QString& t) {
                 // This command reports through message boxes, so a local answerer picks the
                 // target and the messages it collected become the error text.
                 Scripted_answerer told;
                 told.answer_file(t);
                 Save_picture_copy_as(source);
                 // Gives the dialogs back to the fixture's answerer before the local one goes out
                 // of scope.
                 Set_dialog_answerer(&answers);
                 return told.messages.join("|");
             }},
        };
    }

    // The names in the folder, hidden ones too.
    QStringList Names() const {
        // Hidden names are included so that a temporary file with a leading dot would be noticed.
        // Sorting by name lets the tests compare whole lists.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
    cDIBSection dib;
    // Apart from dir, so that the source picture never appears in Names().
    QTemporaryDir sources;
    QString source;
    QTemporaryDir dir;
};

TEST_F(User_file_writers, ReplaceTheFileByANewOneThatKeepsItsMode) {
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        const QString target = dir.filePath("file"), old_name = dir.filePath("old name");
        Write(target, "old bytes");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        // A second name of the old file: a write in place would change what it holds.
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(old_name).constData()), 0);

        EXPECT_EQ(w.write(target), "");

        // Only a change is checked, because each writer produces other bytes; the hard link then
        // shows that the old file itself was not touched.
        EXPECT_NE(Read(target), "old bytes");
        EXPECT_EQ(Read(old_name), "old bytes");
        EXPECT_EQ(Mode(target), 0640u);
        EXPECT_EQ(Names(), QStringList({"file", "old name"})) << "nothing is left beside it";
        // Both names must go before the next writer, or link() would fail on the existing one.
        QFile::remove(target);
        QFile::remove(old_name);
    }
}

TEST_F(User_file_writers, NeverWriteThroughALinkPutAtTheName) {
    // The link's target lies in another folder, so Names() shows only what a writer did beside the
    // link.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim");
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        Write(victim, "the victim's bytes");
        const QString link = dir.filePath("file");
        ASSERT_TRUE(QFile::link(victim, link));

        // Refusing is the expected result: the message must name the symbolic link, and below both
        // the link and its target must be unchanged. A writer that replaced the link with a new
        // file would fail too.
        EXPECT_TRUE(w.write(link).contains("symbolic link"));

        EXPECT_EQ(Read(victim), "the victim's bytes");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(Names(), QStringList({"file"})) << "nothing is left beside it";
        QFile::remove(link);
    }
}

TEST_F(User_file_writers, AFailedWriteLeavesTheFileAsItWasAndNothingBeside) {
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        const QString target = dir.filePath("file");
        Write(target, "old bytes");
        // Declared outside the block so that the limit is lifted before the checks and before the
        // next round writes its own file.
        QString error;
        {
            // Created after the old file is in place, so only the writer under test meets the
            // limit.
            const Writes_fail full;
            error = w.write(target);
        }
        EXPECT_NE(error, "");
        EXPECT_EQ(Read(target), "old bytes");
        EXPECT_EQ(Names(), QStringList({"file"})) << "nothing is left beside it";
        QFile::remove(target);
    }
}

// No earlier file exists whose mode could be taken over, so this checks the mode the two writers
// choose themselves: reading and writing for the owner, nothing for group or others.
TEST_F(User_file_writers, ANewFileOfItemTextIsItsOwnersAlone) {
    const QString pad = dir.filePath("pad.txt"), csv = dir.filePath("items.csv");
    Write_user_text_file(pad, "secret plans");
    Export_recordset_csv(*db.open(), "select * from repos", csv);
    EXPECT_EQ(Mode(pad), 0600u);
    EXPECT_EQ(Mode(csv), 0600u);
}

}  // namespace
