/*
 * These tests drive the full-screen picture window, both as a slide show and with a single
 * picture. A show is set up through global state (the slide table, the list file, the running flag
 * and the history), then the window is created and steered by key events. Decoding runs on worker
 * threads, so a step is complete only after Wait_for_full_screen_pictures; tests that look at the
 * time in between send their events themselves. Results are read from the window, the slide table,
 * the settings, the saved list file and the messages recorded by the scripted answers.
 */
#include "pictures/form_fs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <memory>

#include "core/common.h"
#include "pictures/form_nf.h"
#include "pictures/form_nf2.h"
#include "pictures/picture_fixture.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_list_file.h"
#include "pictures/slide_table.h"
#include "platform/program_folder.h"
#include "platform/random_source.h"
#include "platform/settings_store.h"
#include "shell/shell_state.h"
#include "shell/start.h"
#include "shell/window_slots.h"
#include "support/help_pages.h"
#include "support/test_env.h"

namespace {

class Full_screen : public Picture_test {
protected:
    // Adds a default size to the base fixture's function, for tests that do not care about
    // dimensions.
    QString Picture(const QString& name, int w = 64, int h = 48) { return Picture_test::Picture(name, w, h); }
    // A show of the given pictures as the reader of a list starts it.
    form_fs* Start_show(const QStringList& paths, const QString& list) {
        g_slides.clear();
        for (const QString& p : paths) g_slides.add(p, false);
        Set_slide_show_list(list);
        Set_show_running(true);
        g_show.clear_history();
        // Slides are numbered from 1, so 0 means that none has been shown and the first step goes
        // to slide 1.
        g_slides.set_current(0);
        form_fs* w = New_full_screen_window();
        Wait_for_full_screen_pictures();
        return w;
    }
    // A key, and the step it asks for until its picture is shown.
    static void Key(QWidget* w, int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        Wait_for_full_screen_pictures();
    }
    // A file that cannot be opened reads as empty, just like an empty one.
    QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(Full_screen, KeysStepThroughTheShowAndEscSavesWhatWasSeen) {
    GLB_mdiform_open = true;
    const QStringList pics = {Picture("1.jpg"), Picture("2.jpg"), Picture("3.bmp")};
    const QString list = env.write_file("show.ssf", "");
    // With silent saving the end of the show writes the list without asking, so no message is
    // expected below.
    Set_slide_show_list_silent(true);
    form_fs* w = Start_show(pics, list);
    ASSERT_NE(nullptr, w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ("|0001", GLB_fs_windows);
    EXPECT_EQ(pics[0], w->picture_path);
    Key(w, Qt::Key_PageDown);
    EXPECT_EQ(pics[1], w->picture_path);
    Key(w, Qt::Key_Space);
    EXPECT_EQ(pics[2], w->picture_path);
    Key(w, Qt::Key_PageUp);
    EXPECT_EQ(pics[1], w->picture_path);
    EXPECT_EQ(pics[1], Parametro_da_registro("last_picture_file"));
    // The tooltip shows the full path with the slide's number and the number of slides.
    EXPECT_EQ(pics[1] + " (2/3)", w->l_filename->toolTip());

    Key(w, Qt::Key_Escape);
    EXPECT_FALSE(Show_running());
    EXPECT_EQ("", GLB_fs_windows);
    // The slide shown counts as not seen, so that the list resumes with it.
    EXPECT_EQ(
        (pics[0] + "|1\r\n" + pics[1] + "|0\r\n" + pics[2] + "|1\r\n*index_of_last_slide_viewed*\r\n2\r\n").toUtf8(),
        Read(list));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(ends.empty());
}

TEST_F(Full_screen, WithoutSilentSavingTheEndAsksAndSavesWhereTheUserSays) {
    GLB_mdiform_open = true;
    const QStringList pics = {Picture("a.jpg"), Picture("b.jpg")};
    form_fs* w = Start_show(pics, Tmp_dir() + "/_slideshow.ssf");
    ASSERT_NE(nullptr, w);
    const QString chosen = env.file("kept.ssf");
    // The answers are queued before the key, since both dialogs come up while Esc is being
    // handled.
    answers.answer_msg(Mb::ok);
    answers.answer_file(chosen);
    Key(w, Qt::Key_Escape);
    EXPECT_EQ("Do you want to save the slide show file?", answers.messages.value(0));
    ASSERT_EQ(1u, answers.file_requests.size());
    // The dialog proposes a name in the program's folder, not the temporary list's path. The list
    // goes to the file chosen and the temporary one is not created.
    EXPECT_EQ(env.folder() + "/_slide_show.ssf", answers.file_requests[0].file_name);
    EXPECT_EQ((pics[0] + "|0\r\n" + pics[1] + "|0\r\n*index_of_last_slide_viewed*\r\n1\r\n").toUtf8(), Read(chosen));
    EXPECT_FALSE(QFileInfo::exists(Tmp_dir() + "/_slideshow.ssf"));
}

TEST_F(Full_screen, TheNextPictureIsDecodedAheadAtTheSizeItWillShow) {
    GLB_mdiform_open = true;
    const QStringList pics = {Picture("a.jpg", 3000, 2000), Picture("b.jpg", 3000, 2000), Picture("c.jpg", 300, 200)};
    form_fs* w = Start_show(pics, env.file("l.ssf"));
    ASSERT_NE(nullptr, w);
    // The pictures are 3000 x 2000 and get scaled down to the window. The size on screen is also
    // the size at which the next one, with the same proportions, has to be prepared.
    const QSize shown = w->Picture1->size();
    EXPECT_LE(shown.width(), w->width());
    // Decoded at the size shown, not at its own.
    EXPECT_EQ(shown, w->Picture1->picture().image.size());
    EXPECT_EQ(QSize(3000, 2000), w->Picture1->natural_size());
    // Lets the window's pending events run before looking at what has been prepared in advance.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->ahead().holds(pics[1], shown));
    Key(w, Qt::Key_PageDown);
    EXPECT_EQ(pics[1], w->picture_path);
    QCoreApplication::processEvents();
    // The third picture is smaller than the screen, so it is prepared at its own 300 x 200. The
    // second is on display by now and no longer held as the one ahead.
    EXPECT_TRUE(w->ahead().holds(pics[2], QSize(300, 200)));
    EXPECT_FALSE(w->ahead().holds(pics[1], shown));
}

// The decodings run on worker threads: while a step's picture is decoded the window answers, keeps the picture it
// shows, and a step asked for meanwhile follows once the picture is shown.
TEST_F(Full_screen, AStepWaitsForItsPictureWithoutHoldingTheWindow) {
    GLB_mdiform_open = true;
    const QStringList pics = {Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg")};
    // Shared with the decodings, which may still run on the pool's threads when the test ends.
    const auto gate = std::make_shared<QSemaphore>();
    // Every decoding takes one permit first, so the test decides through the semaphore how many
    // pictures may be finished.
    Set_picture_decoder([gate](const QString& path, QSize size) {
        gate->acquire();
        return Decode_picture(path, size);
    });
    // Runs on an early return from a failed ASSERT too. The permits free decodings still blocked
    // in acquire, which would otherwise occupy their pool threads, and the empty function removes
    // the test's decoder.
    const auto restore = qScopeGuard([gate] {
        gate->release(100);
        Set_picture_decoder({});
    });
    // The steps of Start_show are repeated here without its wait, which could not end while the
    // gate is closed.
    g_slides.clear();
    for (const QString& p : pics) g_slides.add(p, false);
    Set_slide_show_list(env.file("l.ssf"));
    Set_show_running(true);
    g_show.clear_history();
    g_slides.set_current(0);
    form_fs* w = New_full_screen_window();
    ASSERT_NE(nullptr, w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->waiting_for_picture());
    EXPECT_EQ(pics[0], w->picture_path);
    EXPECT_FALSE(w->Picture1->has_picture());
    QKeyEvent next(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    // Sent directly and not through Key, which would wait for the picture. The step is remembered,
    // and the window stays on the first slide.
    QApplication::sendEvent(w, &next);
    EXPECT_EQ(pics[0], w->picture_path);

    // One permit lets the first picture finish. The remembered step then starts and blocks on the
    // second, so picture_path already names the new slide while Picture1 and the stored setting
    // still name the old one.
    gate->release(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->picture_path == pics[1] && w->waiting_for_picture(); }, 10000))
        << "the step to the second picture did not wait for it: " << w->picture_path.toStdString();
    EXPECT_TRUE(w->waiting_for_picture());
    // The first picture stays on the screen while the second is decoded.
    EXPECT_EQ(pics[0], w->Picture1->path());
    EXPECT_EQ(pics[0], Parametro_da_registro("last_picture_file"));

    // Enough for the second picture and any decoding done in advance.
    gate->release(100);
    Wait_for_full_screen_pictures();
    EXPECT_FALSE(w->loading);
    EXPECT_EQ(pics[1], w->Picture1->path());
    // The number is 2, so the key pressed during the wait counted as exactly one step.
    EXPECT_EQ(2, g_slides.current());
    EXPECT_EQ(pics[1], Parametro_da_registro("last_picture_file"));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

// The disk may hold the settings file's write up for long (another instance holding its lock, a busy disk): the
// show goes on meanwhile, the setting reads as written at once and reaches the file once the disk lets it.
TEST_F(Full_screen, AStepGoesOnWhileTheSettingsFileCannotBeWritten) {
    GLB_mdiform_open = true;
    const QStringList pics = {Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg")};
    form_fs* w = Start_show(pics, env.file("l.ssf"));
    ASSERT_NE(nullptr, w);
    // The first picture's setting must be on disk before the lock is taken, or the comparison with
    // the file below would prove nothing.
    Settings_wait_for_writes();
    const QString settings = Settings_file_path();
    ASSERT_TRUE(Read(settings).contains(pics[0].toUtf8()));

    Held_settings_lock held;
    ASSERT_TRUE(held.held());
    Key(w, Qt::Key_PageDown);
    Key(w, Qt::Key_PageDown);
    // If the window had blocked on the lock, the watchdog would have released it. This and the
    // file's content are sampled while the lock is held and checked after the release.
    const bool window_went_on = !held.released_by_watchdog();
    EXPECT_EQ(pics[2], w->Picture1->path());
    EXPECT_EQ(pics[2], Parametro_da_registro("last_picture_file"));
    const QByteArray on_disk = Read(settings);
    held.release();
    EXPECT_TRUE(window_went_on);
    // While the lock is held the new value is visible to the program but absent from the file.
    // After the release, waiting for the writes brings it there.
    EXPECT_FALSE(on_disk.contains(pics[2].toUtf8()));

    Settings_wait_for_writes();
    EXPECT_TRUE(Read(settings).contains(pics[2].toUtf8()));
    EXPECT_EQ(pics[2], Parametro_da_registro("last_picture_file"));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

// After a slide that cannot be shown an automatic show waits for the next request: the window's activation after
// the message does not take the failed file for a changed picture and step on.
TEST_F(Full_screen, AFailedSlideOfAnAutomaticShowTakesNoStepByItself) {
    GLB_mdiform_open = true;
    const QString good = Picture("a.jpg");
    // A .jpg name with content that is no picture. The modification time set below differs from
    // that of the good picture, so that a comparison of the two could look like a changed file.
    const QString broken = env.write_file("b.jpg", QByteArray(2000, 'x'));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    }
    const QString last = Picture("c.jpg");
    Set_show_auto_mode(-1);
    // The interval is far longer than the test, so a step seen here cannot come from the timer.
    Set_slide_interval(3'600'000);
    form_fs* w = Start_show({good, broken, last}, env.file("l.ssf"));
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(good, w->picture_path);
    w->Show_next_slide();
    Wait_for_full_screen_pictures();
    EXPECT_EQ("Error 481 - Invalid picture - File: " + broken, answers.messages.value(0));
    // The failed slide leaves the window on the first picture, and the timer is stopped, so the
    // show does not run on behind the message.
    ASSERT_EQ(good, w->picture_path);
    EXPECT_FALSE(w->Timer1->isActive());

    // Called directly in place of a window activation. It must neither load anything new nor
    // repeat the message, so the current slide stays 1 and the count of messages stays 1.
    w->Reload_if_file_changed();
    Wait_for_full_screen_pictures();
    EXPECT_EQ(good, w->picture_path);
    EXPECT_EQ(1, g_slides.current());
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(1, answers.messages.size());
}

TEST_F(Full_screen, AutomaticShowMovesOnByItsTimer) {
    GLB_mdiform_open = true;
    const QStringList pics = {Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg")};
    Set_show_auto_mode(-1);
    Set_slide_interval(20);
    form_fs* w = Start_show(pics, env.file("l.ssf"));
    ASSERT_NE(nullptr, w);
    // Waits up to 300 * 10 ms for the third slide and stops as soon as it is reached, so a slow
    // machine does not fail the test.
    for (int i = 0; i < 300 && g_slides.current() != 3; ++i) QTest::qWait(10);
    EXPECT_EQ(3, g_slides.current());
    // A key takes the show back to manual steps.
    Key(w, Qt::Key_PageDown);
    EXPECT_FALSE(Show_auto_mode());
    // Read after the key, because the key itself may change the slide. The pause that follows is
    // several intervals long, enough for a timer still running to show itself.
    const int at = g_slides.current();
    QTest::qWait(100);
    EXPECT_EQ(at, g_slides.current());
}

TEST_F(Full_screen, ABrokenPictureIsReportedAndLeftOutOfTheList) {
    GLB_mdiform_open = true;
    const QString good = Picture("a.jpg");
    const QString broken = env.write_file("b.jpg", QByteArray(2000, 'x'));
    // The two bad files are refused with different messages: the 2000 bytes with "- File:" before
    // the path, these four bytes without it.
    const QString small = env.write_file("c.jpg", "tiny");
    Set_slide_show_list_silent(true);
    form_fs* w = Start_show({good, broken, small}, env.file("l.ssf"));
    ASSERT_NE(nullptr, w);
    Key(w, Qt::Key_PageDown);
    EXPECT_EQ("Error 481 - Invalid picture - File: " + broken, answers.messages.value(0));
    // A failed slide keeps its place in the table with an empty path, so the numbers of the others
    // do not shift.
    EXPECT_EQ("", g_slides.path(2));
    Key(w, Qt::Key_PageDown);
    EXPECT_EQ("Error 481 - Invalid picture: " + small, answers.messages.value(1));
    // Slides 2 and 3 are both out by now, so this step wraps round to the first.
    Key(w, Qt::Key_PageDown);
    EXPECT_EQ(good, w->picture_path);
    Key(w, Qt::Key_Escape);
    // Slides with an empty path are not written, which leaves the good picture and its number 1.
    EXPECT_EQ((good + "|0\r\n*index_of_last_slide_viewed*\r\n1\r\n").toUtf8(), Read(env.file("l.ssf")));
}

// A slide that cannot be shown leaves the picture on the screen with its caption and its file: Delete and the
// windows the picture goes on to (B) take the picture shown, never the file that failed.
TEST_F(Full_screen, PagingOntoAnEmptyFileKeepsThePictureItsCaptionAndItsFileTogether) {
    GLB_mdiform_open = true;
    // The two good pictures differ in size, so natural_size tells which one is really on display,
    // whatever the caption says.
    const QString a = Picture("pics/a.jpg", 60, 40);
    const QString b = env.write_file("pics/b.jpg", "");
    const QString c = Picture("pics/c.jpg", 30, 50);
    Set_slide_show_list_silent(true);
    // One run per place where the shown picture is used after a failed step: Delete in the show
    // itself, or B handing it to a framed or a borderless window.
    struct Case {
        const char* what;
        const char* last_window_kind;  // where B hands the picture over; "" for Delete in the show's own window
    };
    for (const Case& k :
         {Case{"the full-screen window", ""}, Case{"the framed window", "nf"}, Case{"the borderless window", "nf2"}}) {
        SCOPED_TRACE(k.what);
        // Cleared for each run, since the checks below go by position: message 0 is the failed
        // file, message 1 the question about deleting.
        answers.messages.clear();
        form_fs* w = Start_show({a, b, c}, env.file("l.ssf"));
        ASSERT_NE(nullptr, w);
        Key(w, Qt::Key_PageDown);
        ASSERT_EQ(1, answers.messages.size());
        EXPECT_TRUE(answers.messages[0].contains(b)) << answers.messages[0].toStdString();
        EXPECT_EQ(a, w->picture_path);
        // The window's path, the global current picture, the tooltip, the title and the bitmap
        // must all still agree on slide 1.
        EXPECT_EQ(a, Current_picture());
        EXPECT_EQ(a + " (1/3)", w->l_filename->toolTip());
        EXPECT_EQ("a.jpg (1/3)", w->windowTitle());
        EXPECT_EQ(QSize(60, 40), w->Picture1->natural_size());
        if (QString(k.last_window_kind).isEmpty()) {
            // The answer is no, so both files stay. What counts is that the question names the
            // picture on the screen.
            answers.answer_msg(Mb::no);
            Key(w, Qt::Key_Delete);
            EXPECT_EQ("Do you really want to delete file " + a + "?", answers.messages.value(1));
            EXPECT_TRUE(QFile::exists(a) && QFile::exists(b));
            // The show goes on past the file that failed.
            Key(w, Qt::Key_PageDown);
            EXPECT_EQ(c, w->picture_path);
            EXPECT_EQ(c + " (3/3)", w->l_filename->toolTip());
            EXPECT_EQ(QSize(30, 50), w->Picture1->natural_size());
            Key(w, Qt::Key_Escape);
            continue;
        }
        // B opens the kind of window used last, so setting this chooses between the two branches
        // below.
        GLB_last_picture_window_kind = k.last_window_kind;
        Key(w, Qt::Key_B);
        QCoreApplication::processEvents();
        if (GLB_last_picture_window_kind == "nf") {
            // The count is used as the number of the window opened last.
            form_nf* framed = Framed_window(GLB_framed_count);
            ASSERT_NE(nullptr, framed);
            EXPECT_EQ(a, framed->picture_path);
            EXPECT_TRUE(framed->windowTitle().startsWith("a.jpg")) << framed->windowTitle().toStdString();
            EXPECT_EQ(QSize(60, 40), framed->Imagex->natural_size());
            framed->close();
        } else {
            form_nf2* borderless = Borderless_window(GLB_borderless_count);
            ASSERT_NE(nullptr, borderless);
            EXPECT_EQ(a, borderless->picture_path);
            EXPECT_EQ("a.jpg", borderless->windowTitle());
            EXPECT_EQ(QSize(60, 40), borderless->Picture1->natural_size());
            borderless->close();
        }
        // The hand-over must not add a message to the one about the failed file.
        EXPECT_EQ(1, answers.messages.size()) << answers.messages.join("|").toStdString();
        // Qt delivers deferred deletions when control returns to an event loop, which does not
        // happen inside a test body. Delivering them here removes the closed windows before the
        // next run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Full_screen, AShowWithNothingShowableEndsWithAMessageAndKeepsItsList) {
    GLB_mdiform_open = true;
    const QString list = env.write_file("l.ssf", "keep me\r\n");
    Set_slide_show_list_silent(true);
    const QString psd = env.write_file("a.psd", "x");
    // Three slides that fail in different ways: a type not shown, an empty path and a file that
    // does not exist. The window gives up and the function returns null.
    form_fs* w = Start_show({psd, "", env.file("b.tif")}, list);
    EXPECT_EQ(nullptr, w);
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_TRUE(answers.messages[0].startsWith("None of the pictures of this slide show can be shown"));
    EXPECT_FALSE(Show_running());
    EXPECT_EQ("", GLB_fs_windows);
    // Silent saving is on, yet a show that displayed nothing must not replace the list with an
    // emptied one.
    EXPECT_EQ(QByteArray("keep me\r\n"), Read(list));
}

TEST_F(Full_screen, AlonePictureClosesWithEscAndLeavesTheOrganiser) {
    GLB_mdiform_open = true;
    // No slides and no running flag are set here, so the window takes the current picture and
    // works without a show.
    Set_current_picture(Picture("alone.jpg"));
    form_fs* w = New_full_screen_window();
    ASSERT_NE(nullptr, w);
    Wait_for_full_screen_pictures();
    EXPECT_EQ(Current_picture(), w->picture_path);
    EXPECT_TRUE(w->Picture1->has_picture());
    Key(w, Qt::Key_Escape);
    EXPECT_EQ("", GLB_fs_windows);
    EXPECT_TRUE(ends.empty());

    // A name of another type is refused alone.
    Set_current_picture(env.file("x.tif"));
    w = New_full_screen_window();
    EXPECT_EQ("Bad file name: " + env.file("x.tif"), answers.messages.value(0));
}

TEST_F(Full_screen, DeletedElsewhereIsPassedOver) {
    GLB_mdiform_open = true;
    const QStringList pics = {Picture("a.jpg"), Picture("b.jpg"), Picture("c.jpg")};
    form_fs* w = Start_show(pics, env.file("l.ssf"));
    ASSERT_NE(nullptr, w);
    // The path is just noted as deleted and the file still exists, so the step goes by this note.
    // Unlike a broken file, the slide is skipped without a message.
    Add_deleted_path(pics[1]);
    Key(w, Qt::Key_PageDown);
    EXPECT_EQ(pics[2], w->picture_path);
    EXPECT_TRUE(answers.messages.isEmpty());
}

// Every key and popup entry the help's topic of slide shows names does what the topic says, in both editions' pages
// (the popup menu's panel entry in the full edition's only). Each row is the page's words, the key, and what the show
// does afterwards, on a fresh show of three pictures.
TEST_F(Full_screen, EveryKeyTheHelpNamesDoesWhatThePageSays) {
    GLB_mdiform_open = true;
    const QString full = Help_topic_words("orvane_help.html", "topic76");
    const QString lite = Help_topic_words("brdc_help.html", "topic76");
    ASSERT_FALSE(full.isEmpty());
    ASSERT_FALSE(lite.isEmpty());
    const Image_viewer_for_test viewer;
    const QStringList pics = {Picture("show/1.jpg"), Picture("show/2.jpg"), Picture("show/3.jpg")};
    Set_slide_show_list_silent(true);
    using Window = QPointer<form_fs>;
    const auto none = Qt::NoModifier;
    const struct {
        const char* said;
        bool both;  // said in both editions' pages
        int key;
        const char* text;
        // Puts the show into a state the key has to change, such as automatic mode before M.
        // Without that, a key that does nothing could pass. It is empty where a fresh show will
        // do.
        std::function<void(form_fs*)> before;
        std::function<bool(const Window&)> done;
    } rows[] = {
        {"F9 switches between the two", true, Qt::Key_F9, "", [](form_fs*) { Set_show_auto_mode(false); },
         [](const Window& w) { return Show_auto_mode() && w && w->l_auto->text() == "Manual/Auto*(F9)"; }},
        {"F9 switches between the two", true, Qt::Key_F9, "", [](form_fs*) { Set_show_auto_mode(true); },
         [](const Window& w) { return !Show_auto_mode() && w && w->l_auto->text() == "Manual*/Auto(F9)"; }},
        {"U and M resume in auto or manual mode", true, Qt::Key_U, "u", [](form_fs*) { Set_show_auto_mode(false); },
         [](const Window&) { return Show_auto_mode() != 0; }},
        {"U and M resume in auto or manual mode", true, Qt::Key_M, "m", [](form_fs*) { Set_show_auto_mode(true); },
         [](const Window&) { return Show_auto_mode() == 0; }},
        {"S and R choose sequential or random order", true, Qt::Key_R, "r",
         [](form_fs*) { Set_show_random_order(false); }, [](const Window&) { return Show_random_order() != 0; }},
        {"S and R choose sequential or random order", true, Qt::Key_S, "s",
         [](form_fs*) { Set_show_random_order(true); }, [](const Window&) { return Show_random_order() == 0; }},
        {"H hides the status line", true, Qt::Key_H, "h",
         [](form_fs* w) {
             // The status line is switched on and checked first, or H would have nothing to hide.
             // A failed ASSERT leaves just this lambda, but still marks the test as failed.
             w->set_comments(true, false);
             ASSERT_TRUE(w->l_filename->isVisible());
         },
         [](const Window& w) { return w && !w->l_filename->isVisible() && !w->l_auto->isVisible(); }},
        {"Page Down and Page Up step", true, Qt::Key_PageDown, "", nullptr,
         [&pics](const Window& w) { return w && w->picture_path == pics[1]; }},
        {"Page Down and Page Up step", true, Qt::Key_PageUp, "", [](form_fs* w) { Key(w, Qt::Key_PageDown); },
         [&pics](const Window& w) { return w && w->picture_path == pics[0]; }},
        {"Esc ends the show", true, Qt::Key_Escape, "\x1b", nullptr,
         [](const Window& w) { return !Show_running() && (!w || !w->isVisible()); }},
    };
    const auto show = [&] {
        // Mode is a global that earlier rows change, so each show starts in manual mode and the
        // timer cannot interfere with the key under test.
        Set_show_auto_mode(false);
        return Start_show(pics, env.file("show.ssf"));
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.said);
        EXPECT_TRUE(full.contains(row.said)) << full.toStdString();
        // Equality, not mere presence: a row marked as not in both editions would require the
        // words to be missing from the smaller edition's page.
        EXPECT_EQ(row.both, lite.contains(row.said)) << lite.toStdString();
        Window w = show();
        ASSERT_TRUE(w);
        if (row.before) row.before(w);
        // The event carries the text along with the key code, as a real key press does. Key sends
        // none, so it is not used here.
        QKeyEvent e(QEvent::KeyPress, row.key, none, QString::fromLatin1(row.text));
        QApplication::sendEvent(w, &e);
        Wait_for_full_screen_pictures();
        EXPECT_TRUE(row.done(w)) << answers.messages.join("|").toStdString();
        // Ends the row's show completely, with flag off, windows closed and deferred deletions
        // delivered, so that the next row begins with a new window.
        Set_show_running(false);
        Close_visible_top_level_windows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The right mouse button shows the popup menu; its "Main panel" ends the show and opens the image viewer's panel.
    const char* panel =
        "\"Main panel\" in the popup menu (right mouse button) ends it and opens the image viewer's panel";
    EXPECT_TRUE(full.contains(panel)) << full.toStdString();
    Window w = show();
    ASSERT_TRUE(w);
    // A real click shows that the menu opens. The entry is then triggered directly after hiding
    // the menu, which avoids depending on where it is drawn.
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(w->m_popup->isVisible());
    EXPECT_TRUE(w->m_popup->actions().contains(w->m_main_panel));
    EXPECT_EQ("Main panel (P)", w->m_main_panel->text());
    w->m_popup->hide();
    w->m_main_panel->trigger();
    Wait_for_full_screen_pictures();
    EXPECT_FALSE(Show_running());
    // Either outcome will do: the window already deleted, or still there but hidden.
    EXPECT_TRUE(!w || !w->isVisible());
    EXPECT_TRUE(Single_window_loaded(Single_kind::viewer_panel));
}

}  // namespace
