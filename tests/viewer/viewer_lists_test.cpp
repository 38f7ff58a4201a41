/*
 * Tests how a slide show gets its pictures, from a list file or from a folder, and what happens to
 * the list file on the way. The Slide_list_reader tests call Parse_slide_list directly with a
 * callback that answers for missing pictures. The Viewer_lists tests go through
 * Open_slide_show_file and Build_slide_show_from_folder and then look at the shared state these
 * leave: g_slides, the current list path, the running flag, the open windows, the messages shown
 * and the recorded program ends. Answers to message boxes are queued beforehand in the order the
 * questions will come. Because that state is global, a test that opens several shows stops each
 * one and closes its windows before the next.
 */
#include "viewer/viewer_lists.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>

#include "core/common.h"
#include "pictures/form_fs.h"
#include "pictures/form_nf.h"
#include "pictures/picture_fixture.h"
#include "pictures/slide_list_file.h"
#include "pictures/slide_table.h"
#include "platform/program_folder.h"
#include "shell/f_please_wait.h"
#include "shell/shell_state.h"
#include "shell/start.h"
#include "shell/window_slots.h"
#include "support/test_env.h"

namespace {

// Fixture for the tests that open real viewer windows. It adds the window registration to the
// picture fixture, and clears the viewer services before the base fixture is torn down.
class Viewer_lists : public Picture_test {
protected:
    void SetUp() override {
        Picture_test::SetUp();
        Register_viewer_windows();
    }
    void TearDown() override {
        Set_viewer_services(nullptr);
        Picture_test::TearDown();
    }
    // Hides the base method of the same name, so the base is called with its class name. A nonzero
    // mtime sets both the access and the modification time, which the tests of date order need;
    // zero leaves the file's time as written.
    QString Picture(const QString& rel, qint64 mtime = 0) {
        const QString path = Picture_test::Picture(rel, 16, 12);
        if (mtime) {
            struct utimbuf t {
                mtime, mtime
            };
            ::utime(QFile::encodeName(path).constData(), &t);
        }
        return path;
    }
    QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    form_fs* Show_window() { return Full_screen_window(GLB_fs_count); }
};

// The one reader of a list, as the program runs it: each missing picture is asked about until "drop all"; "stop"
// ends the reading; the marker's index, the seen marks and the lines past the most a show holds come back.
TEST(Slide_list_reader, MissingPicturesAreAskedAboutAsAnswered) {
    Temp_program_env env;
    const QString a = env.write_file("p/a.jpg", "a"), b = env.write_file("p/b.jpg", "b");
    const QString gone1 = env.file("p/gone1.jpg"), gone2 = env.file("p/gone2.jpg"), gone3 = env.file("p/gone3.jpg");
    // Two pictures exist and three do not. Both a and the missing gone1 are marked as seen, b has
    // no mark, and the marker is followed by the index 2.
    const QStringList lines = {a + "|1", gone1 + "|1", b, gone2, gone3, kSlide_list_marker, "2"};
    const struct {
        const char* what;
        std::vector<Missing_picture> answers;
        QStringList kept;
        QStringList asked;
        bool stopped;
    } cases[] = {
        {"drop each",
         {Missing_picture::drop, Missing_picture::drop, Missing_picture::drop},
         {a, b},
         {gone1, gone2, gone3},
         false},
        {"drop all at the first", {Missing_picture::drop_all}, {a, b}, {gone1}, false},
        {"drop all at the second", {Missing_picture::drop, Missing_picture::drop_all}, {a, b}, {gone1, gone2}, false},
        {"stop at the second", {Missing_picture::drop, Missing_picture::stop}, {a, b}, {gone1, gone2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList asked;
        size_t next = 0;
        const Slide_list list = Parse_slide_list(lines, env.file("p/l.ssf"), [&](const QString& path) {
            asked.append(path);
            // When the prepared answers run out the reading is stopped, so an unexpected extra
            // question shows up as a wrong asked or stopped value instead of reading past the
            // vector.
            return next < c.answers.size() ? c.answers[next++] : Missing_picture::stop;
        });
        EXPECT_EQ(c.asked, asked);
        EXPECT_EQ(c.stopped, list.stopped);
        // This holds for the stopped row too, since its first missing picture had been dropped
        // before the stop.
        EXPECT_TRUE(list.dropped);
        if (c.stopped) continue;
        QStringList kept;
        for (const Slide_list_entry& e : list.pictures) kept.append(e.path);
        EXPECT_EQ(c.kept, kept);
        EXPECT_TRUE(list.pictures[0].seen);
        // The two marks are those of a and of gone1, which was dropped: b is kept but has no mark,
        // so the count is not simply that of the kept pictures with one.
        EXPECT_EQ(2, list.seen_count);
        EXPECT_EQ(2, list.start_index);
    }
    // Without a question every line is kept as it is.
    const Slide_list plain = Parse_slide_list(lines, env.file("p/l.ssf"));
    // The five picture lines, missing files included; the marker and its index are not entries.
    EXPECT_EQ(5u, plain.pictures.size());
    EXPECT_FALSE(plain.dropped);
}

TEST(Slide_list_reader, LinesPastTheMostAShowHoldsAreKeptAsTheyWere) {
    QStringList lines;
    // Two lines more than a show holds. They come back as raw text with their marks, so that a
    // rewrite can put them back, but their marks are not part of seen_count.
    for (int i = 0; i < kMax_slides + 2; ++i) lines.append(QString("/p/%1.jpg|1").arg(i));
    const Slide_list list = Parse_slide_list(lines, "/p/l.ssf");
    EXPECT_EQ(std::size_t(kMax_slides), list.pictures.size());
    EXPECT_EQ(QStringList({QString("/p/%1.jpg|1").arg(kMax_slides), QString("/p/%1.jpg|1").arg(kMax_slides + 1)}),
              list.beyond);
    EXPECT_EQ(kMax_slides, list.seen_count);
}

TEST(Slide_list_reader, AFolderIsNoPicture) {
    Temp_program_env env;
    const QString a = env.write_file("p/a.jpg", "a");
    QStringList asked;
    // The folder exists on disk, yet it is asked about like a missing picture: being there is not
    // enough, the path has to be a file.
    const Slide_list list = Parse_slide_list({env.folder() + "/p", a}, env.file("p/l.ssf"), [&](const QString& path) {
        asked.append(path);
        return Missing_picture::drop;
    });
    EXPECT_EQ(QStringList{env.folder() + "/p"}, asked);
    ASSERT_EQ(1u, list.pictures.size());
    EXPECT_EQ(a, list.pictures[0].path);
}

// A file that is no slide list is refused with one message before anything could rewrite it; an empty list still
// leads to the show of its folder (AListLeftWithoutPicturesBuildsAShowOfItsFolder).
TEST_F(Viewer_lists, AFileThatIsNoListIsRefusedOnceAndLeftAsItWas) {
    // Says that the main window is open. Without it the viewer counts as started for this list
    // alone and ends when there is nothing to show, as CancelLeavesTheListAsItWasAndStartsNothing
    // checks.
    GLB_mdiform_open = true;
    Picture("f/a.jpg");
    const struct {
        const char* what;
        QByteArray text;
        QString says;
    } cases[] = {
        {"binary data", QByteArray("\x00\x01\x02garbage\xff\xfe\n/\n\x89PNG\x00\x00\x1a\nmore\x00junk\n", 33),
         "it holds binary data."},
        {"folders only", "/\r\n" + QFile::encodeName(env.folder()) + "/f|1\r\n", "no line of it names a picture file."},
        {"no picture name", "garbage\r\n|1\r\n\x89PNG\x1a\r\n", "no line of it names a picture file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.messages.clear();
        const QString list = env.write_file("f/x.ssf", c.text);
        Set_slide_show_list(list);
        Open_slide_show_file();
        ASSERT_EQ(1, answers.messages.size());
        EXPECT_EQ("The file '" + list + "' is not a slide show list: " + c.says + " It was left unchanged.",
                  answers.messages[0]);
        EXPECT_EQ(c.text, Read(list));
        EXPECT_FALSE(Show_running());
        EXPECT_EQ(0, g_slides.count());
        // The refused path is also forgotten, so that no later save of a show can write into that
        // file.
        EXPECT_EQ("", Slide_show_list());
    }
}

TEST_F(Viewer_lists, AListStartsAtItsFirstUnseenPictureAndStaysUntouched) {
    GLB_mdiform_open = true;
    Picture("show/a.jpg");
    Picture("show/sub/b.jpg");
    Picture("show/c.jpg");
    const QByteArray text = "*\\a.jpg|1\r\n*/sub/b.jpg|0\r\n" + env.file("show/c.jpg").toUtf8() + "\r\n";
    Set_slide_show_list(env.write_file("show/x.ssf", text));
    Open_slide_show_file();
    ASSERT_EQ(3, g_slides.count());
    EXPECT_EQ(env.file("show/a.jpg"), g_slides.path(1));
    EXPECT_EQ(env.file("show/sub/b.jpg"), g_slides.path(2));
    EXPECT_TRUE(g_slides.seen(1));
    EXPECT_TRUE(Show_running());
    ASSERT_NE(nullptr, Show_window());
    EXPECT_EQ(2, g_slides.current());
    EXPECT_EQ(env.file("show/sub/b.jpg"), Show_window()->picture_path);
    EXPECT_EQ(text, Read(Slide_show_list()));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

// A list whose pictures are all missing (a drive not mounted) is never written empty: it keeps every entry, mark and
// its resume point, and the user is told. Relative lines name pictures beside the list, whatever folder the program
// runs in; a list with some pictures missing is rewritten without them.
TEST_F(Viewer_lists, AListIsNeverWrittenEmptyAndItsRelativeLinesAreReadFromItsFolder) {
    GLB_mdiform_open = true;
    // The program is moved to another, empty folder, so a relative line resolved against the
    // working folder would find nothing. The old folder is put back at the end because it belongs
    // to the whole process, and thus to later tests.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(env.file("elsewhere")));
    QDir::setCurrent(env.file("elsewhere"));
    const struct {
        const char* kind;
        QString a, b;  // the two lines as written, without their marks
    } kinds[] = {
        {"relative to the list with */", "*/a.jpg", "*/sub/b.jpg"},
        {"relative", "a.jpg", "sub/b.jpg"},
        {"absolute", "", ""},
    };
    const struct {
        const char* what;
        bool a_there, b_there;
    } missing[] = {{"none missing", true, true}, {"one missing", true, false}, {"all missing", false, false}};
    int n = 0;
    for (const auto& k : kinds) {
        for (const auto& m : missing) {
            SCOPED_TRACE(std::string(k.kind) + ", " + m.what);
            // Each of the nine combinations has its own folder, so pictures made for one round
            // cannot be found in another.
            const QString folder = QString("show%1").arg(++n);
            const QString a = env.file(folder + "/a.jpg"), b = env.file(folder + "/sub/b.jpg");
            if (m.a_there) Picture(folder + "/a.jpg");
            if (m.b_there) Picture(folder + "/sub/b.jpg");
            // A kind without a line of its own uses the full path, which is known only here
            // because the folder changes with every round.
            const QString line_a = QString(k.a).isEmpty() ? a : k.a, line_b = QString(k.b).isEmpty() ? b : k.b;
            const QByteArray text =
                (line_a + "|1\r\n" + line_b + "|0\r\n*index_of_last_slide_viewed*\r\n2\r\n").toUtf8();
            const QString list = env.write_file(folder + "/holiday.ssf", text);
            Set_slide_show_list(list);
            answers.messages.clear();
            Open_slide_show_file();
            if (m.a_there && m.b_there) {
                EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
                ASSERT_EQ(2, g_slides.count());
                EXPECT_EQ(a, g_slides.path(1));
                EXPECT_EQ(b, g_slides.path(2));
                EXPECT_EQ(text, Read(list));
            } else if (m.a_there) {
                EXPECT_EQ(1, g_slides.count());
                // The kept line is written with its full path and its old mark, whichever way it
                // was written before, and the marker with its index is gone. The missing picture
                // is dropped by the default answers.
                EXPECT_EQ((a + "|1\r\n").toUtf8(), Read(list));
            } else {
                // With both pictures missing the bytes must be the same as before, index included.
                EXPECT_EQ(text, Read(list));
                EXPECT_TRUE(answers.messages.contains("None of the pictures of the slide show file " + list +
                                                      " was found. The file was left as it was."))
                    << answers.messages.join("|").toStdString();
            }
            // The show is stopped and its windows closed before the next round, so that opening
            // the next list does not meet a show still running.
            Set_show_running(false);
            Close_visible_top_level_windows();
        }
    }
    QDir::setCurrent(working);
}

TEST_F(Viewer_lists, TheIndexAfterTheMarkerWins) {
    GLB_mdiform_open = true;
    QByteArray text;
    for (int i = 1; i <= 12; ++i) text += Picture(QString("p%1.jpg").arg(i, 2, 10, QChar('0'))).toUtf8() + "|1\r\n";
    // The marker is recognised in capitals. Of the lines after it the last usable index, 12, wins
    // over 7, while 0 and the text are passed over; the path at the end adds no picture.
    text += "*INDEX_OF_LAST_SLIDE_VIEWED*\r\n7\r\n0\r\nnot a number\r\n12\r\n" + env.file("late.jpg").toUtf8() + "\r\n";
    Set_slide_show_list(env.write_file("x.ssf", text));
    Open_slide_show_file();
    EXPECT_EQ(12, g_slides.count());
    EXPECT_EQ(0, g_slides.start_index());  // taken by the first step
    EXPECT_EQ(12, g_slides.current());
    EXPECT_EQ(12, g_slides.seen_count());
}

TEST_F(Viewer_lists, MissingPicturesAreDroppedOnRequestAndTheListRewritten) {
    GLB_mdiform_open = true;
    const QString a = Picture("a.jpg"), c = Picture("c.jpg");
    Set_slide_show_list(
        env.write_file("x.ssf", (a + "|1\r\n" + env.file("gone1.jpg") + "|1\r\n\r\n" + env.file("gone2.jpg") +
                                 "|0\r\n" + c + "\r\n*index_of_last_slide_viewed*\r\n2\r\n")
                                    .toUtf8()));
    // The answers must be queued in the order of the questions: gone1 itself, whether to drop all
    // others, then each remaining missing line. The No in second place is what makes the later two
    // questions appear. The empty line counts as a missing picture with no path.
    answers.answer_msg(Mb::ok);
    answers.answer_msg(Mb::no);  // the other missing ones are asked about one by one
    answers.answer_msg(Mb::ok);  // ""
    answers.answer_msg(Mb::ok);  // gone2
    Open_slide_show_file();
    EXPECT_EQ(
        (QStringList{"Path " + env.file("gone1.jpg") + " not found. Do you want to remove it from slide show file?",
                     "Do you want to remove from slide show file any other pictures not found?",
                     "Path  not found. Do you want to remove it from slide show file?",
                     "Path " + env.file("gone2.jpg") + " not found. Do you want to remove it from slide show file?"}),
        answers.messages);
    // The unmarked c is written as |0, and the marker and its index are not carried over.
    EXPECT_EQ((a + "|1\r\n" + c + "|0\r\n").toUtf8(), Read(Slide_show_list()));
    EXPECT_EQ(2, g_slides.count());
    // The seen mark of a dropped picture counts, up to the pictures there are.
    EXPECT_EQ(2, g_slides.seen_count());
    // The patterns would also find a temporary or backup file beside the list; only the list
    // itself may remain after the rewrite.
    EXPECT_EQ(QStringList{"x.ssf"}, QDir(env.folder()).entryList({"x.ssf*", ".x.ssf*"}, QDir::Files | QDir::Hidden));
}

TEST_F(Viewer_lists, DropAllAsksOnce) {
    GLB_mdiform_open = true;
    const QString a = Picture("a.jpg");
    Set_slide_show_list(
        env.write_file("x.ssf", (env.file("g1.jpg") + "\r\n" + env.file("g2.jpg") + "\r\n" + a + "\r\n").toUtf8()));
    Open_slide_show_file();  // OK, then Yes by default
    // One question for g1.jpg and one about all the others; g2.jpg is then dropped without asking.
    EXPECT_EQ(2, answers.messages.size());
    EXPECT_EQ((a + "|0\r\n").toUtf8(), Read(Slide_show_list()));
}

TEST_F(Viewer_lists, CancelLeavesTheListAsItWasAndStartsNothing) {
    const QString a = Picture("a.jpg");
    // The second line ends in a bare LF, while a rewrite would write CR LF, so even a rewrite with
    // the same entries would be noticed.
    const QByteArray text = (env.file("gone.jpg") + "|1\r\n" + a + "\n").toUtf8();
    const QString list = env.write_file("x.ssf", text);
    Set_slide_show_list(list);
    GLB_mdiform_open = true;
    answers.answer_msg(Mb::cancel);
    Open_slide_show_file();
    EXPECT_EQ(text, Read(list));
    // A reading the user stopped leaves no list behind for the end of a show to write into.
    EXPECT_EQ("", Slide_show_list());
    EXPECT_EQ(0, g_slides.count());
    EXPECT_FALSE(Show_running());
    EXPECT_EQ("", GLB_fs_windows);
    EXPECT_TRUE(ends.empty());

    // The viewer started alone for this list has nothing to show and ends.
    GLB_mdiform_open = false;
    Set_slide_show_list(list);
    answers.answer_msg(Mb::cancel);
    Open_slide_show_file();
    EXPECT_EQ(1u, ends.size());
}

TEST_F(Viewer_lists, AListThatCannotBeReadGivesAMessageNotAnEnd) {
    GLB_mdiform_open = true;
    struct Case {
        QString path;
        QString start;
    } cases[] = {{env.file("none.ssf"), "errore 53 - File not found: "}, {env.folder(), "errore "}};
    // For the folder only the start of the message is compared, not its number or wording.
    for (const Case& c : cases) {
        answers.messages.clear();
        Set_slide_show_list(c.path);
        Open_slide_show_file();
        ASSERT_EQ(1, answers.messages.size());
        EXPECT_TRUE(answers.messages[0].startsWith(c.start)) << answers.messages[0].toStdString();
        EXPECT_FALSE(Show_running());
        EXPECT_TRUE(ends.empty());
    }
}

TEST_F(Viewer_lists, GarbageWindows1252AndLineEndsOfEveryKind) {
    GLB_mdiform_open = true;
    const QString pic = Picture(QString::fromUtf8("caf\xc3\xa9.jpg"));
    // A list written on another system: Windows-1252, LF and CR line ends, lines of garbage.
    QByteArray text = QFile::encodeName(env.folder()) + "/caf\xe9.jpg|1\n\x01\x02 garbage \xff\r";
    text += "|||\r\n";
    Set_slide_show_list(env.write_file("x.ssf", text));
    Open_slide_show_file();  // the garbage lines are missing pictures, dropped by the default answers
    ASSERT_EQ(1, g_slides.count());
    EXPECT_EQ(pic, g_slides.path(1));
    // The list is rewritten in UTF-8 with CR LF line ends, and the garbage lines are gone.
    EXPECT_EQ((pic + "|1\r\n").toUtf8(), Read(Slide_show_list()));
}

TEST_F(Viewer_lists, TenThousandEntriesAreReadAndMoreAreKeptInTheList) {
    GLB_mdiform_open = true;
    const QString a = Picture("a.jpg");
    QByteArray text;
    // The same picture on every line: duplicates are not merged, each line is an entry of its own.
    // Exactly kMax_slides lines must give no message.
    for (int i = 0; i < kMax_slides; ++i) text += a.toUtf8() + "|0\r\n";
    Set_slide_show_list(env.write_file("x.ssf", text));
    Set_slide_show_list_silent(true);
    Open_slide_show_file();
    EXPECT_EQ(kMax_slides, g_slides.count());
    EXPECT_TRUE(answers.messages.isEmpty());
    // Nothing was dropped or cut, so the silent setting outlives the opening; after the second
    // list below it is off.
    EXPECT_TRUE(Slide_show_list_silent());
    Set_show_running(false);
    Close_visible_top_level_windows();

    // One more, and one missing among the first: the message, and the rewrite keeps the one beyond.
    text = env.file("gone.jpg").toUtf8() + "\r\n" + text + "/beyond/b.jpg|1\r\n/beyond/c.jpg\r\n";
    Set_slide_show_list(env.write_file("y.ssf", text));
    answers.messages.clear();
    Open_slide_show_file();
    EXPECT_EQ(kMax_slides, g_slides.count());
    EXPECT_TRUE(answers.messages.contains("Too many files, only the first 10,000 will be shown."));
    EXPECT_FALSE(Slide_show_list_silent());
    const QByteArray rewritten = Read(Slide_show_list());
    EXPECT_TRUE(rewritten.endsWith(a.toUtf8() + "|0\r\n/beyond/b.jpg|1\r\n/beyond/c.jpg\r\n"));
    EXPECT_EQ(kMax_slides + 2, rewritten.count('\n'));
}

TEST_F(Viewer_lists, AListLeftWithoutPicturesBuildsAShowOfItsFolder) {
    GLB_mdiform_open = true;
    const QString a = Picture("f/a.jpg");
    // A list with only the marker and an index is still a list, unlike the files refused above, so
    // a show of its folder is built. That show belongs to a new list in the temporary folder, not
    // to x.ssf.
    Set_slide_show_list(env.write_file("f/x.ssf", "*index_of_last_slide_viewed*\r\n3\r\n"));
    Open_slide_show_file();
    EXPECT_TRUE(Show_running());
    EXPECT_EQ(Tmp_dir() + "/_slideshow.ssf", Slide_show_list());
    ASSERT_EQ(1, g_slides.count());
    EXPECT_EQ(a, g_slides.path(1));

    // A folder without pictures says so once; nothing loops.
    Set_show_running(false);
    Close_visible_top_level_windows();
    answers.messages.clear();
    Set_slide_show_list(env.write_file("empty/x.ssf", ""));
    Open_slide_show_file();
    EXPECT_TRUE(answers.messages.contains("No pictures found in selected directory."));
    EXPECT_FALSE(Show_running());
}

TEST_F(Viewer_lists, FolderShowKeepsNamesAndAsksAboutSubfolders) {
    GLB_mdiform_open = true;
    // The times are chosen so that date order (c.bmp, IMG_2.JPG, img_1.jpg) differs from name
    // order (img_1.jpg, IMG_2.JPG). The .tif file must not appear in either.
    const QString b = Picture("pics/IMG_2.JPG", 1100000000), a = Picture("pics/img_1.jpg", 1200000000);
    const QString sub = Picture("pics/sub/c.bmp", 1000000000);
    env.write_file("pics/notes.tif", "not a picture type");

    answers.answer_msg(Mb::cancel);
    Build_slide_show_from_folder(env.file("pics"), false);
    EXPECT_EQ("Do you want to include files in subfolders?", answers.messages.value(0));
    EXPECT_EQ(0, g_slides.count());
    EXPECT_FALSE(Show_running());
    // The chosen folder is remembered even though the user cancelled, but no list file is written.
    EXPECT_EQ(env.file("pics"), Parametro_da_registro("last_slide_show_dir"));
    EXPECT_FALSE(QFileInfo::exists(Tmp_dir() + "/_slideshow.ssf"));

    answers.answer_msg(Mb::no);
    // The slash at the end must not double up in the paths compared below.
    Build_slide_show_from_folder(env.file("pics") + "/", false);
    EXPECT_EQ((QStringList{a, b}), g_slides.GLB_slide_paths);
    EXPECT_TRUE(Show_running());
    // The new list holds bare paths, without seen marks or marker.
    EXPECT_EQ((a + "\r\n" + b + "\r\n").toUtf8(), Read(Tmp_dir() + "/_slideshow.ssf"));
    EXPECT_EQ(Tmp_dir() + "/_slideshow.ssf", Parametro_da_registro("last_slide_show"));
    EXPECT_FALSE(Slide_show_list_silent());
    EXPECT_FALSE(Viewer_reloading());
    EXPECT_EQ("", GLB_please_wait_mode);
    Set_show_running(false);
    Close_visible_top_level_windows();

    Set_sort_by_datetime(true);
    answers.answer_msg(Mb::yes);
    Build_slide_show_from_folder(env.file("pics"), false);
    EXPECT_EQ((QStringList{sub, b, a}), g_slides.GLB_slide_paths);
    Set_show_running(false);
    Close_visible_top_level_windows();

    // Sorting by date is still on, so descending puts img_1.jpg, the newest, first.
    Set_sort_descending(true);
    answers.messages.clear();
    Build_slide_show_from_folder(env.file("pics"), true);  // no question, the folder alone, no show
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ((QStringList{a, b}), g_slides.GLB_slide_paths);
    EXPECT_FALSE(Show_running());
}

TEST_F(Viewer_lists, FolderPickerAndEmptyFolders) {
    GLB_mdiform_open = true;
    // No value stands for a picker the user closed: nothing is built and no message appears.
    answers.answer_folder(std::nullopt);
    Build_slide_show_from_folder(QString(), false);
    EXPECT_EQ(0, g_slides.count());
    EXPECT_TRUE(answers.messages.isEmpty());

    QDir().mkpath(env.file("nothing"));
    answers.answer_folder(env.file("nothing"));
    Build_slide_show_from_folder(QString(), false);
    EXPECT_EQ(QStringList{"No pictures found in selected directory."}, answers.messages);
    EXPECT_FALSE(Viewer_reloading());
}

TEST_F(Viewer_lists, MoreThanTenThousandPicturesAreCutWithOneMessage) {
    GLB_mdiform_open = true;
    // Empty files are enough, as a folder show picks its pictures by name; this keeps making ten
    // thousand of them quick.
    auto touch = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    };
    QDir().mkpath(env.file("flat"));
    for (int i = 0; i < kMax_slides + 5; ++i) touch(env.file(QString("flat/%1.jpg").arg(i)));
    Build_slide_show_from_folder(env.file("flat"), true);
    EXPECT_EQ(QStringList{"Too many files, only the first 10,000 will be shown."}, answers.messages);
    EXPECT_EQ(kMax_slides, g_slides.count());

    // A tree: the first 10,000 in breadth-first order, after one message.
    QDir().mkpath(env.file("tree/a/deeper"));
    QDir().mkpath(env.file("tree/b"));
    // The folders a and b together fill the 10,000 places. Breadth-first order reaches b before
    // a/deeper, so last.jpg falls outside; going depth-first could have taken it in.
    for (int i = 0; i < 5000; ++i) {
        touch(env.file(QString("tree/a/%1.jpg").arg(i)));
        touch(env.file(QString("tree/b/%1.jpg").arg(i)));
    }
    touch(env.file("tree/a/deeper/last.jpg"));
    answers.messages.clear();
    answers.answer_msg(Mb::yes);
    Build_slide_show_from_folder(env.file("tree"), false);
    // Counts this one text, since the question about subfolders is among the messages as well.
    EXPECT_EQ(1, answers.messages.count("Too many files, only the first 10,000 will be shown."));
    EXPECT_EQ(kMax_slides, g_slides.count());
    EXPECT_FALSE(g_slides.GLB_slide_paths.contains(env.file("tree/a/deeper/last.jpg")));
}

TEST_F(Viewer_lists, FramedWindowHandsOverToAShowOfItsFolder) {
    // No main window, so the framed window is all the program has. Its closing must not count as
    // the end of the program, because the show takes over; ends stays empty for that reason.
    GLB_mdiform_open = false;
    const QString a = Picture("pics/a.jpg"), b = Picture("pics/b.jpg");
    Open_picture_in_window(b, false);
    form_nf* w = Framed_window(1);
    ASSERT_NE(nullptr, w);
    QKeyEvent s(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
    // sendEvent delivers the key before it returns, so the show can be checked on the next line.
    QCoreApplication::sendEvent(w, &s);
    EXPECT_TRUE(Show_running());
    ASSERT_NE(nullptr, Show_window());
    EXPECT_EQ("", GLB_framed_windows);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ((QStringList{a, b}), g_slides.GLB_slide_paths);
}

TEST_F(Viewer_lists, ANewShowSavesTheOneRunningFirst) {
    GLB_mdiform_open = true;
    const QString a = Picture("one/a.jpg"), b = Picture("one/b.jpg"), c = Picture("two/c.jpg");
    Set_slide_show_list(env.write_file("one/x.ssf", (a + "\r\n" + b + "\r\n").toUtf8()));
    Set_slide_show_list_silent(true);
    Open_slide_show_file();
    ASSERT_TRUE(Show_running());
    Build_slide_show_from_folder(env.file("two"), false);
    // The running show has to be saved before g_slides is filled with the new folder, or the old
    // list would get the wrong pictures. It is written with a |0 on each line and its position, 1,
    // after the marker.
    EXPECT_EQ((a + "|0\r\n" + b + "|0\r\n*index_of_last_slide_viewed*\r\n1\r\n").toUtf8(), Read(env.file("one/x.ssf")));
    EXPECT_EQ(QStringList{c}, g_slides.GLB_slide_paths);
    EXPECT_TRUE(Show_running());
    // Only the second show's window is left in the record; the first one's entry is gone.
    EXPECT_EQ("|0002", GLB_fs_windows);
}

}  // namespace
