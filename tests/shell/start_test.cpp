/*
 * Runs the program's start inside the test process and checks what a command line, a screen size,
 * stored settings and files in the program folder lead to: a picture alone, a list, or the
 * organiser's main window. Message boxes get scripted answers and the end of the program is
 * recorded as a code, so one test can start several times. A start changes program-wide state,
 * which the fixture saves or resets around each test. The command-line text functions are also
 * tested without the fixture, since they work on plain strings and a folder.
 */
#include "shell/start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "core/common.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/help.h"
#include "core/utils.h"
#include "core/window_frame.h"
#include "pictures/form_nf.h"
#include "pictures/picture_windows.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/version.h"
#include "shell/view_registry.h"
#include "shell/viewer_services.h"
#include "support/edition_for_test.h"
#include "support/test_env.h"
#include "viewer/viewer_lists.h"

namespace {

// Records the buttons of every message box as well.
class Recording_answerer : public Scripted_answerer {
public:
    // Notes the buttons before the scripted base picks the answer, so an entry here has the same
    // index as its text in messages.
    int msg_box(const Msg_request& request) override {
        buttons << request.buttons;
        return Scripted_answerer::msg_box(request);
    }
    QList<int> buttons;
};

// At 15 twips to the pixel this is 15360 by 11520 twips, large enough for a start without the
// resolution warning.
constexpr Screen_size_twips kLarge_screen{1024 * 15, 768 * 15};

// Hidden windows are left out because a closed window can stay in Qt's top-level list until its
// deferred deletion is delivered.
std::vector<QWidget*> Visible_windows(const char* object_name) {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == object_name) out.push_back(w);
    return out;
}

class Start : public ::testing::Test {
protected:
    void SetUp() override {
        // A start makes the program folder current, so the old folder must be noted before the
        // first call to Main.
        old_cwd_ = QDir::currentPath();
        // Only the windows a bare start registers: a tip window left registered by another suite would show its
        // message at every start.
        Clear_window_factories();
        Register_viewer_windows();
        saved_title_ = Application_title();
        saved_help_ = Help_file();
        // Fixes number and date formats, so that texts such as 01/Jan/2005 do not depend on the
        // machine's locale.
        Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedStates));
        // Records the exit code instead of ending the test process. The handler captures the
        // fixture, so TearDown must take it away before the fixture is destroyed.
        Set_program_end_handler([this](int code) { ends.push_back(code); });
        Reset_program_end_request();
        Reset_picture_state();
        // With nothing remembered the organiser opens its default database, kept inside the test's folder.
        Set_default_database_folder(env.folder());
        Opening_hooks().start_backup = Make_backup_at_once;
    }
    void TearDown() override {
        Opening_hooks().start_backup = nullptr;
        // Windows go first, while the end handler and the viewer services are still set, because
        // closing the last window reports the end of the program. The deferred deletes are then
        // delivered by hand, so that destructors also run before the resets below.
        Close_visible_top_level_windows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Set_program_end_handler(nullptr);
        Set_viewer_services(nullptr);
        Reset_program_end_request();
        Set_default_database_folder(QString());
        Reset_regional_locale();
        Remove_private_temp_folder();
        QDir::setCurrent(old_cwd_);
        // Main sets program-wide state that other tests of this executable read.
        Reset_program_state();
        Reset_edition_state();
        Reset_opening_state();
        Reset_general_prefs_state();
        Reset_picture_state();
        Set_application_title(saved_title_);
        Set_help_file(saved_help_);
    }

    // The image format is given apart from the name, so a file can carry an extension that does
    // not match its bytes. A failed save marks the test as failed but still returns the path.
    QString Write_picture(const QString& name, const char* format) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = env.file(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    // Declared first and so destroyed last: the folder and settings outlive the other members, and
    // the folder exists by the time SetUp asks for it.
    Temp_program_env env;
    Recording_answerer answers;
    std::vector<int> ends;
    QString old_cwd_;
    QString saved_title_, saved_help_;
};

TEST_F(Start, CommandLineBranchTable) {
    const QString jpg = Write_picture("photo.jpg", "JPG");
    const QString caps = Write_picture("Shot.JPG", "JPG");
    const QString bmp = Write_picture("b.Bmp", "BMP");
    const QString png = Write_picture("p.png", "PNG");
    const QString jpeg = Write_picture("p.JPEG", "JPG");
    // This file exists and holds a readable image, yet the table expects the organiser because of
    // its extension. For .jpg and .png the file must exist as well, while the .SSF and .tnf lists
    // take their branch even when missing.
    const QString tif = Write_picture("p.tif", "BMP");
    struct Case {
        QString comando;
        Start_branch branch;
    } cases[] = {
        {jpg, Start_branch::picture},
        {caps, Start_branch::picture},
        {bmp, Start_branch::picture},
        {env.file("missing.jpg"), Start_branch::organiser},
        {png, Start_branch::picture},
        {jpeg, Start_branch::picture},
        {tif, Start_branch::organiser},
        {env.file("missing.png"), Start_branch::organiser},
        {env.file("list.SSF"), Start_branch::slide_show},
        {env.file("sheet.tnf"), Start_branch::thumbnails},
        {env.file("sheet.TNF"), Start_branch::thumbnails},
        {env.file("items.mdb") + "|Contacts", Start_branch::organiser},
        {"", Start_branch::organiser},
    };
    for (const Case& c : cases) EXPECT_EQ(c.branch, Command_line_branch(c.comando)) << c.comando.toStdString();
}

TEST_F(Start, QuotedPictureInCapitalsOpensAloneWithoutTheOrganiser) {
    const QString path = Write_picture("Holiday.JPG", "JPG");
    // The quotes belong to the command line and not to the name: Glb_comando must come out without
    // them, with the capitals kept.
    Main("\"" + path + "\"", kLarge_screen);

    EXPECT_EQ(path, Glb_comando);
    const auto pictures = Visible_windows("form_nf");
    ASSERT_EQ(1u, pictures.size());
    EXPECT_TRUE(pictures[0]->windowTitle().startsWith("Holiday.JPG"));
    EXPECT_TRUE(Visible_windows("MDIForm1").empty());
    EXPECT_FALSE(GLB_mdiform_open);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(" | ").toStdString();
    EXPECT_TRUE(ends.empty());

    // The viewer alone ends with its last window and takes its working folder with it.
    const QString tmp = Tmp_dir();
    ASSERT_TRUE(QFileInfo(tmp).isDir());
    // Leaves a file in the working folder, so that its removal is tested on a folder that is not
    // empty. The temporary QFile closes at the end of the statement.
    QFile(tmp + "/ORIGINAL_x.jpg").open(QIODevice::WriteOnly);
    pictures[0]->close();
    EXPECT_EQ(1u, ends.size());
    EXPECT_FALSE(QFileInfo::exists(tmp));
}

TEST_F(Start, FilesNamedRelativeToTheStartFolderAreFound) {
    QTemporaryDir elsewhere;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(elsewhere.filePath("Beach.jpg"), "JPG"));
    // The folder must change before Main, which resolves the relative name against the current
    // folder and then moves to the program folder.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    Main("\"Beach.jpg\"", kLarge_screen);
    EXPECT_EQ(QDir(elsewhere.path()).absoluteFilePath("Beach.jpg"), Glb_comando);
    const auto pictures = Visible_windows("form_nf");
    ASSERT_EQ(1u, pictures.size());
    EXPECT_TRUE(pictures[0]->windowTitle().startsWith("Beach.jpg"));
    EXPECT_TRUE(Visible_windows("MDIForm1").empty());
}

TEST(Start_command_line, RelativeNamesBecomeAbsolute) {
    const std::pair<QString, QString> cases[] = {
        {"pic.jpg", "/home/u/pic.jpg"},
        {"sub/../items.mdb|Contacts", "/home/u/items.mdb|Contacts"},
        {"/abs/items.mdb|Books: novels", "/abs/items.mdb|Books: novels"},
        {"|Contacts", "|Contacts"},
        {"", ""},
    };
    // Only the part before the bar is made absolute and tidied: sub/../items.mdb under /home/u
    // gives /home/u/items.mdb, and the topic follows untouched. An empty path stays empty and does
    // not turn into the folder itself.
    for (const auto& [comando, absolute] : cases)
        EXPECT_EQ(absolute, Absolute_command_line(comando, "/home/u")) << comando.toStdString();
}

TEST(Start_command_line, AFileThatExistsWinsOverASplitAtTheBar) {
    QTemporaryDir dir;
    const QString d = dir.path();
    for (const char* name : {"a|b.mdb", "x", "x|y.mdb", "plain.mdb"}) {
        QFile f(d + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString comando;
        QString path;
        QString topic;
        bool has_bar;
    };
    // The whole text is tried as a file first, so x|y.mdb wins although x exists too. In
    // a|b.mdb|Books: novels the existing file a|b.mdb moves the split to the second bar. When
    // nothing exists, as with none.mdb|Books|x, the first bar splits and the topic keeps the other
    // one. Spaces around the bar are dropped from both sides.
    const Case cases[] = {
        {"a|b.mdb", d + "/a|b.mdb", "", false},
        {d + "/a|b.mdb|Books: novels", d + "/a|b.mdb", "Books: novels", true},
        {d + "/x|y.mdb", d + "/x|y.mdb", "", false},
        {d + "/x|Books", d + "/x", "Books", true},
        {d + "/plain.mdb | Contacts ", d + "/plain.mdb", "Contacts", true},
        {"sub/../plain.mdb|Contacts", d + "/plain.mdb", "Contacts", true},
        {d + "/none.mdb|Books|x", d + "/none.mdb", "Books|x", true},
        {"|Contacts", "", "Contacts", true},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        const Command_line_target t = Split_command_line(c.comando, d);
        EXPECT_EQ(t.path, c.path) << c.comando.toStdString();
        EXPECT_EQ(t.topic, c.topic) << c.comando.toStdString();
        EXPECT_EQ(t.has_bar, c.has_bar) << c.comando.toStdString();
    }
    // The same rule about existing files applies here: a|b.mdb is taken whole, while x|Books
    // resolves x and keeps the topic.
    EXPECT_EQ(Absolute_command_line("a|b.mdb", d), d + "/a|b.mdb");
    EXPECT_EQ(Absolute_command_line("x|Books", d), d + "/x|Books");
}

// A name that is not UTF-8 reaches the program as text with replacement characters, which may well name another
// file: that one must not be opened in its place.
TEST_F(Start, ACommandLineNameThatIsNotUtf8IsSaidAndNothingElseIsOpened) {
    // The byte E9 followed by a dot is not a valid UTF-8 sequence, so decoding puts a replacement
    // character in its place.
    const QByteArray raw = QFile::encodeName(env.folder()) + "/caf\xe9.mdb";
    // The system call takes the bytes as they are; a name passed as a QString would be encoded
    // again and lose the odd byte.
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString decoded = QString::fromLocal8Bit(raw);
    // Under a locale that can represent the byte, the name would survive the round trip and the
    // rest of the test would prove nothing, so it stops here.
    ASSERT_NE(decoded.toLocal8Bit(), raw);
    // Puts a real database under the decoded name, so that opening the wrong file would succeed
    // and be caught by the check on GLB_db_path.
    Db_engine::CreateDatabase(decoded, {});
    EXPECT_EQ(Undecodable_arguments({raw, "plain|Books"}), QStringList{decoded});
    // Main receives decoded text, from which the original bytes cannot be recovered, so the raw
    // arguments are set beforehand. They are program-wide and are emptied again for later starts.
    Set_raw_arguments({raw});
    Main(decoded, kLarge_screen);
    Set_raw_arguments({});
    ASSERT_FALSE(answers.messages.isEmpty());
    EXPECT_TRUE(answers.messages[0].contains("not UTF-8")) << answers.messages[0].toStdString();
    EXPECT_TRUE(Glb_comando.isEmpty());
    EXPECT_NE(GLB_db_path, decoded);
    ::unlink(raw.constData());
}

TEST_F(Start, MissingPictureAndDatabaseLinesGoToTheOrganiser) {
    // A missing picture, a missing database with a topic, and no command line at all: each has to
    // open one main window and leave its text unchanged in Glb_comando.
    for (const QString& line : {env.file("none.jpg"), env.file("items.mdb") + "|Contacts", QString()}) {
        Main(line, kLarge_screen);
        EXPECT_EQ(line, Glb_comando);
        const auto mains = Visible_windows("MDIForm1");
        ASSERT_EQ(1u, mains.size()) << line.toStdString();
        EXPECT_TRUE(mains[0]->windowTitle().startsWith("orvane (" + GLB_program_title + ") "))
            << mains[0]->windowTitle().toStdString();
        EXPECT_TRUE(GLB_mdiform_open);
        EXPECT_TRUE(Visible_windows("form_nf").empty());
        mains[0]->close();
        // The test body does not return to an event loop between rounds, so pending deletions are
        // delivered here before the next start.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(GLB_mdiform_open);
    }
    // Closing the main window ends the program, once for each of the three starts.
    EXPECT_EQ(3u, ends.size());
}

TEST_F(Start, SlideShowListTakesItsBranchEvenWhenMissing) {
    const QString list = env.file("show.SSF");
    Main(list, kLarge_screen);
    // A list the reader refused is not kept as the show's list.
    EXPECT_TRUE(Slide_show_list().isEmpty());
    EXPECT_FALSE(Slide_show_list_silent());
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_EQ("errore 53 - File not found: " + list, answers.messages[0]);
    EXPECT_TRUE(Visible_windows("MDIForm1").empty());
    // Nothing else is open, so the program ends once the message is closed.
    EXPECT_EQ(1u, ends.size());
    EXPECT_TRUE(Program_end_requested());
}

TEST_F(Start, ThumbnailListTakesItsBranch) {
    const QString list = env.file("sheet.tnf");
    Main("\"" + list + "\"", kLarge_screen);
    // Unlike the slide show's list, the name is kept although the file is missing.
    EXPECT_EQ(list, Thumbnail_list());
    // The list does not exist: said once, and the viewer started for it ends.
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_EQ("File not found", answers.messages[0]);
    EXPECT_EQ(1u, ends.size());
}

TEST_F(Start, TraceFlagShowsTheNoticeAndTracesTheVersion) {
    // The file is empty: its presence in the program folder is what turns tracing on.
    const QString flag = env.write_file("trace.flg", "");
    Main(env.file("none.mdb"), kLarge_screen);

    ASSERT_FALSE(answers.messages.isEmpty());
    EXPECT_EQ("Trace is active. To deactivate it, quit program and delete file " + flag, answers.messages[0]);
    EXPECT_EQ(Application_title(), answers.captions[0]);
    QFile trace(env.file("trace.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(text.contains("sub main - start - date format = ")) << text.toStdString();
    EXPECT_TRUE(text.contains(" - version = 4.0.20 (01/Jan/2005)")) << text.toStdString();
    // The order is checked through positions, where a missing text gives -1 and fails the chain.
    // The second search text is also the tail of the third, 12 characters in; if just the return
    // line were there, calling would be back + 12 and back > calling would fail.
    const int main2 = text.indexOf("MAIN - 2");
    const int calling = text.indexOf("calling start_or_restart");
    const int back = text.indexOf("return from calling start_or_restart");
    EXPECT_TRUE(main2 > 0 && calling > main2 && back > calling) << text.toStdString();
}

TEST_F(Start, NoTraceWithoutTheFlag) {
    Main(env.file("none.mdb"), kLarge_screen);
    EXPECT_FALSE(GLB_trace_on);
    EXPECT_FALSE(QFileInfo::exists(env.file("trace.txt")));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(" | ").toStdString();
}

TEST_F(Start, ScreenClassAndWarningTable) {
    // The class follows the height alone: 8985 twips gives 1, 9000 and 11505 give 2, and 11520
    // gives 3. The warning looks at both sides, so 11985 by 11520 is class 3 and still warns,
    // being 15 twips short of a width of 12000. With large fonts at 12 twips to the pixel, 800x600
    // measures just 9600 by 7200 and warns too.
    struct Case {
        double width, height;
        bool warning;
        int screen_class;
    } cases[] = {
        {1024 * 15, 768 * 15, false, 3},                                 // 11520 twips high
        {800 * 15, 600 * 15, false, 2},                                  // both limits are strict
        {640 * 15, 480 * 15, true, 1},   {800 * 12, 600 * 12, true, 1},  // large fonts
        {1280 * 15, 11505, false, 2},    {1280 * 15, 8985, true, 1},    {11985, 768 * 15, true, 3},
    };
    for (const Case& c : cases) {
        answers.messages.clear();
        // Answering no keeps the setting unstored; a yes would silence the warning in the rows
        // that follow.
        answers.answer_msg(Mb::no);
        Main(env.file("none.mdb"), Screen_size_twips{c.width, c.height});
        EXPECT_EQ(c.screen_class, GLB_screen_class) << c.width << "x" << c.height;
        EXPECT_EQ(c.warning ? 1 : 0, answers.messages.size())
            << c.width << "x" << c.height << ": " << answers.messages.join(" | ").toStdString();
        if (Mdiform()) Mdiform()->close();
    }
    EXPECT_EQ(1, Screen_class(9000 - 15));
}

TEST_F(Start, ResolutionWarningUntilYes) {
    const Screen_size_twips small{640 * 15, 480 * 15};
    answers.answer_msg(Mb::no);
    // The result tells whether the box was shown, not what was answered: it is true for no here
    // and for yes further down, and false once the setting silences the box.
    EXPECT_TRUE(Check_screen_resolution(small));
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_EQ(
        "This program works best with a screen resolution of at least 800x600 pixels with small fonts or "
        "1024x768 with large fonts, and may not work properly with the current resolution. Do you want to skip "
        "this warning in the future?",
        answers.messages[0]);
    EXPECT_EQ("Screen resolution warning", answers.captions[0]);
    // The second button, No, is the default, so pressing Enter keeps the warning for the next
    // start.
    EXPECT_EQ(Mb::yes_no | Mb::critical | Mb::default_button2, answers.buttons[0]);
    EXPECT_EQ("", Parametro_da_registro("skip_resolution_warnings"));

    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(Check_screen_resolution(small));
    EXPECT_EQ("Y", Parametro_da_registro("skip_resolution_warnings"));
    EXPECT_FALSE(Check_screen_resolution(small));
    EXPECT_EQ(2, answers.messages.size());

    // Any stored text, "N" included, keeps the warning away.
    Scrivi_parametro_in_registro("skip_resolution_warnings", "N");
    EXPECT_FALSE(Check_screen_resolution(small));
    EXPECT_EQ(2, answers.messages.size());
}

TEST_F(Start, EditionAndItsSettings) {
    // Begins with the opposite edition, so the checks pass only if Main itself puts the built one
    // back.
    Set_full_edition_for_test(!kBuilt_full_edition);
    Main(env.file("none.mdb"), kLarge_screen);
    EXPECT_EQ(kBuilt_full_edition, GLB_full_edition);
    EXPECT_EQ(kBuilt_full_edition ? "QVL" : "B-RDC", GLB_program_title);
    EXPECT_EQ(kBuilt_full_edition ? "Quenvale" : "Brindlecot", Application_title());
    EXPECT_EQ(!kBuilt_full_edition, GLB_image_viewer_off);
    EXPECT_EQ(env.file(kBuilt_full_edition ? "ORVANE_HELP.HLP" : "brdc_help.hlp"), Help_file());
    EXPECT_TRUE(GLB_sounds_on);
    EXPECT_TRUE(GLB_automatic_changes);
    // Main makes the program folder current. Both paths are made canonical because a temporary
    // folder may be reached through a symbolic link.
    EXPECT_EQ(QDir(env.folder()).canonicalPath(), QDir::current().canonicalPath());
}

TEST_F(Start, FrameMeasureFollowsTheWindowSystemsFrame) {
    QWidget shown(nullptr, Qt::Window);
    shown.resize(300, 200);
    shown.show();
    // The frame is known only after the window system has dealt with the new window, so events run
    // before it is measured.
    QCoreApplication::processEvents();
    const int frame_h = shown.frameGeometry().height() - shown.geometry().height();
    const int frame_w = shown.frameGeometry().width() - shown.geometry().width();
    shown.close();

    Set_frame_measures(12345, 12345, GLB_nonclient_width, GLB_nonclient_height);
    Measure_window_frame();
    // Without a frame to measure, the reference frame of 405 x 120 twips stands.
    EXPECT_EQ(frame_h > 0 ? frame_h * 15 : 405, GLB_nonclient_height);
    EXPECT_EQ(frame_w > 0 ? frame_w * 15 : 120, GLB_nonclient_width);
    EXPECT_EQ(GLB_nonclient_height - 405, GLB_extra_height);
    EXPECT_EQ(GLB_nonclient_width - 120, GLB_extra_width);
}

TEST_F(Start, ViewerNumbersFromTheRegistry) {
    struct Case {
        const char* random;
        const char* autom;
        int want_random, want_auto;
    } cases[] = {{"", "", 0, 0}, {"1", "2.5", 1, 2}, {"3.5", "7 seconds", 4, 7}, {"x", "-2", 0, -2}};
    // The stored texts are read by their leading number, and halves go to the even neighbour: 2.5
    // becomes 2 and 3.5 becomes 4. "7 seconds" gives 7, text without a number gives 0, and a
    // negative value is kept.
    for (const Case& c : cases) {
        Scrivi_parametro_in_registro("random", c.random);
        Scrivi_parametro_in_registro("autom", c.autom);
        Main(env.file("none.mdb"), kLarge_screen);
        EXPECT_EQ(c.want_random, Show_random_order()) << c.random;
        EXPECT_EQ(c.want_auto, Show_auto_mode()) << c.autom;
        if (Mdiform()) Mdiform()->close();
    }
}

TEST_F(Start, DevelopmentCopy) {
    env.write_file("orvane", "binary");
    const QString project = env.write_file(kProject_file, "project");
    QFile f(project);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Dates the project file an hour after the program file written just before, which makes the
    // program look out of date. Qt sets file times only on an open file.
    f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime);
    f.close();

    // Cleared first, so that a true value afterwards must come from this start.
    GLB_recompilation_needed = false;
    Main(env.file("none.mdb"), kLarge_screen);
    EXPECT_TRUE(GLB_project_file_present);
    EXPECT_TRUE(GLB_recompilation_needed);
    if (Mdiform()) Mdiform()->close();

    // The start marker skips the check and is no part of what the command line names.
    GLB_recompilation_needed = false;
    Main(kDev_start_marker + " " + env.file("none.mdb"), kLarge_screen);
    EXPECT_TRUE(GLB_project_file_present);
    EXPECT_FALSE(GLB_recompilation_needed);
    EXPECT_EQ(env.file("none.mdb"), Glb_comando);
}

TEST(Start_command_line, JoinsArgumentsIntoOneText) {
    EXPECT_EQ("/p/a b.jpg", Join_command_line({"/p/a b.jpg"}));
    // A path with a space that arrives as two arguments is put together again with a single space,
    // giving the same text as the quoted form above.
    EXPECT_EQ("/p/a b.jpg", Join_command_line({"/p/a", "b.jpg"}));
    EXPECT_EQ("/p/db.mdb|Contacts", Join_command_line({"/p/db.mdb|Contacts"}));
    EXPECT_EQ("", Join_command_line({}));
}

}  // namespace
