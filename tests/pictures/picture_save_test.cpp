/*
 * Drives the picture windows through keys, menus and direct calls, and checks what they show,
 * write, back up, restore and ask. A test makes its pictures in the test environment, queues the
 * replies to coming dialogs in answers, runs a command, then compares the recorded messages, the
 * bytes on disk and the lists of open windows. Replies have to be queued before the command,
 * because its dialogs are answered while it runs. The window lists, the slide list and several
 * flags are globals, so a test sets the ones it depends on before it opens a window.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <vector>

#include "core/common.h"
#include "pictures/altered_save.h"
#include "pictures/f_black.h"
#include "pictures/form_fs.h"
#include "pictures/form_nf.h"
#include "pictures/form_nf2.h"
#include "pictures/picture_fixture.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "platform/dialogs.h"
#include "shell/shell_state.h"
#include "support/test_env.h"

namespace {

// The base fixture supplies env for files, answers for dialog replies and the messages shown, and
// ends, which stays empty as long as no command has ended the program. This class adds a picture
// whose parts can be told apart by colour, and shortcuts for opening, keying and saving over a
// file.
class Altered_pictures : public Picture_test {
protected:
    // A picture red in its 10 left columns and blue elsewhere.
    QString Two_colour(const QString& name, int w = 60, int h = 40) {
        // The parent folder is made first because QImage::save does not create folders; a name
        // such as a/IMG_0001.JPG would otherwise fail to save.
        const QString path = env.file(name);
        QDir().mkpath(QFileInfo(path).path());
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 10; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
        // With a null format Qt picks the encoder from the extension. Quality 100 keeps the JPEG's
        // red and blue close to their pure values, so a test can tell them apart by a threshold.
        EXPECT_TRUE(image.save(path, nullptr, 100));
        return path;
    }
    // Marks the organiser as open first, so that closing a picture window does not end the
    // program, then returns the framed window with the highest number, which is the one just
    // opened. The result can be null, so callers assert it before use.
    form_nf* Open(const QString& path) {
        GLB_mdiform_open = true;
        Open_picture_in_window(path, false);
        return Framed_window(GLB_framed_count);
    }
    // A key, and the full-screen step it may ask for until its picture is shown.
    static void Key(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = {}) {
        // sendEvent delivers the press to the widget before it returns, without focus or a running
        // event loop. A handler may still start a full-screen step that finishes later, hence the
        // wait that follows.
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &e);
        Wait_for_full_screen_pictures();
    }
    // Character 26 is the text a keyboard yields for Ctrl+Z, so a handler sees the same event
    // whether it looks at the key code or at the text.
    static void Ctrl_z(QWidget* w) { Key(w, Qt::Key_Z, QString(QChar(26)), Qt::ControlModifier); }
    // Saves what the window shows, moved a third of its width left, over target, keeping it.
    void Save_moved_over(form_nf* w, const QString& target) {
        // The position is absolute, so a second call does not add to the first shift: a picture
        // shown 60 wide goes to x = -20 each time. Both replies are queued before the save, the
        // target for the file dialog and Yes for the question that follows it.
        w->Imagex->move(-w->Imagex->width() / 3, 0);
        answers.answer_file(target);
        answers.answer_msg(Mb::yes);
        w->Save_altered_image_as(false);
    }
    // A file that cannot be opened reads as empty bytes, the same as an empty file. Comparing with
    // known contents therefore also fails when the file has gone, but where absence itself matters
    // the tests ask QFile::exists.
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Cancel in a file dialog of the picture windows ends only its command: nothing is written, asked or closed.
TEST_F(Altered_pictures, CancelInEveryFileDialogOfThePictureWindowsEndsOnlyItsCommand) {
    GLB_mdiform_open = true;
    const QString path = Two_colour("c/a.jpg");
    Scrivi_parametro_in_registro("last_picture_file", path);
    // QPointer turns null when its window is deleted, so the checks after each command can notice
    // a closed window instead of following a dangling pointer.
    QPointer<form_nf> w = Open(path);
    ASSERT_NE(nullptr, w);
    // Something to save: the picture moved under its frame.
    w->Imagex->move(-w->Imagex->width() / 3, 0);
    // The slide list and the show's history outlive a single window, so both are emptied before
    // the one slide is added and made current; the full-screen window is created only after that.
    g_slides.clear();
    g_slides.add(path, false);
    Set_slide_show_list(env.file("c/old.ssf"));
    Set_show_running(true);
    g_show.clear_history();
    g_slides.set_current(0);
    QPointer<form_fs> fs = New_full_screen_window();
    Wait_for_full_screen_pictures();
    ASSERT_NE(nullptr, fs);
    // The lambdas capture w and fs by reference, so each command runs on the windows as they are
    // at that moment. The same checks then apply to every command in the table.
    const struct {
        const char* what;
        std::function<void()> run;
    } commands[] = {
        {"Save image in JPEG format with original resolution", [&] { w->Save_altered_image_as(false); }},
        {"Save image in JPEG format with resized resolution", [&] { w->Save_altered_image_as(true); }},
        {"Save slide show file as", [&] { fs->Save_slide_show_file_as(); }},
        {"Open picture", [&] { EXPECT_FALSE(w->Open_picture_dialog()); }},
    };
    // Taken once both windows are open and the registry value is set, so any difference found
    // later comes from the commands in the loop.
    const QMap<QString, QByteArray> before = Files_now();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        // The count before the command is kept because the requests add up over the loop: exactly
        // one more afterwards shows that the dialog was really asked for, and that Cancel did not
        // make it ask again. The nullopt reply stands for Cancel.
        const size_t asked = answers.file_requests.size();
        answers.answer_file(std::nullopt);
        EXPECT_NO_THROW(c.run());
        QCoreApplication::processEvents();
        EXPECT_EQ(asked + 1, answers.file_requests.size());
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('|').toStdString();
        EXPECT_EQ(before, Files_now());
        EXPECT_EQ(path, Parametro_da_registro("last_picture_file"));
        EXPECT_EQ(env.file("c/old.ssf"), Slide_show_list());
        EXPECT_FALSE(Slide_show_list_silent());
        ASSERT_TRUE(w) << "the picture window stays";
        ASSERT_TRUE(fs);
        EXPECT_TRUE(fs->isVisible());
    }
    EXPECT_TRUE(ends.empty());
}

// Follows one picture through a save over itself and two restores. Restoring is a swap: after the
// first, the file has its original bytes and the backup the altered ones; after the second, they
// have changed places again. Nothing is lost either way, and a single backup file remains.
TEST_F(Altered_pictures, ReplacingItsOwnPictureKeepsABackupThatRestoreSwapsBackAndForth) {
    const QString path = Two_colour("a.jpg");
    // 0604 is a mode a newly created file would not normally get, so finding it again after the
    // save shows that the permissions were carried over and not just set by default.
    ASSERT_EQ(0, chmod(path.toLocal8Bit().constData(), 0604));
    const QByteArray original = Read(path);
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    // The picture moved a third of its width left under the frame: the saved part starts in the blue.
    const QSize shown = w->Imagex->size();
    w->Imagex->move(-shown.width() / 3, 0);
    // The frame's size converted to stored pixels, at 60 / shown.width() stored pixels for each
    // shown one. With the picture shown 120 x 80 in a frame of 120 x 80 this gives 60 x 40: the
    // shift changes which part is saved, not the size expected.
    const QSize expected(qRound(60.0 * w->width() / shown.width()), qRound(40.0 * w->height() / shown.height()));
    answers.answer_file(path);
    answers.answer_msg(Mb::yes);
    w->Save_altered_image_as(false);
    ASSERT_EQ(1, answers.messages.size()) << answers.messages.join("|").toStdString();
    // The backup lives in the working folder, which goes when the program ends: the question says so.
    EXPECT_EQ("Do you want to replace " + path +
                  " with the new picture?\n\nThe picture it replaces can be brought back (Ctrl+Z) only until the "
                  "program closes; after that it cannot be brought back.",
              answers.messages[0]);
    const QByteArray altered = Read(path);
    ASSERT_NE(original, altered);
    const QImage saved(path);
    EXPECT_EQ(expected, saved.size());
    // A third of 60 columns is 20, past the 10 red ones, so the first saved pixel has to be blue.
    // The test uses a threshold because JPEG does not keep colours exactly.
    EXPECT_GT(saved.pixelColor(0, 0).blue(), 200);
    struct stat st {};
    ASSERT_EQ(0, stat(path.toLocal8Bit().constData(), &st));
    EXPECT_EQ(0604u, st.st_mode & 0777);
    EXPECT_EQ(original, Read(Backup_path_of(path)));
    EXPECT_FALSE(QFile::exists(Tmp_dir() + "/a.jpg"));  // the temporary JPEG is gone once copied
    EXPECT_TRUE(w->m_restore_uncropped_image->isVisible());

    w->Restore_original_image(path);
    EXPECT_EQ(original, Read(path));
    EXPECT_EQ(altered, Read(Backup_path_of(path)));
    w->Restore_original_image(path);
    EXPECT_EQ(altered, Read(path));
    EXPECT_EQ(1, QDir(Tmp_dir()).entryList({"ORIGINAL_*"}, QDir::Files).size());
}

TEST_F(Altered_pictures, CtrlZOnlyEverSwapsAPictureWithItsOwnBackup) {
    // Two cameras' pictures of the same name in two folders.
    const QString a = Two_colour("a/IMG_0001.JPG");
    // The size differs from that of a's picture, so the two files cannot hold the same bytes and a
    // restore from the wrong backup would show up in the comparisons.
    const QString b = Picture("b/IMG_0001.JPG", 50, 50);
    const QByteArray a_original = Read(a), b_original = Read(b);
    form_nf* wa = Open(a);
    ASSERT_NE(nullptr, wa);
    Save_moved_over(wa, a);
    const QByteArray a_altered = Read(a);
    ASSERT_NE(a_original, a_altered);

    form_nf* wb = Open(b);
    ASSERT_NE(nullptr, wb);
    ASSERT_NE(wa, wb);
    // b was never altered: its window offers no restore, and Ctrl+Z there does nothing at all.
    wb->Show_popup_menu();
    // The entry is read after the popup has been opened for this window, so it reflects whether b
    // has a backup and not what a's window would offer.
    EXPECT_FALSE(wb->m_restore_uncropped_image->isVisible());
    wb->m_popup->close();
    Ctrl_z(wb);
    EXPECT_EQ(b_original, Read(b));
    EXPECT_EQ(a_altered, Read(a));
    EXPECT_EQ(a_original, Read(Backup_path_of(a)));
    // The one message is the question asked when a was saved over; the Ctrl+Z in b's window has
    // added none.
    EXPECT_EQ(1, answers.messages.size()) << answers.messages.join("|").toStdString();
    // Asked for directly, the restore finds no backup of b's own.
    wb->Restore_original_image(b);
    // value(1) gives an empty string when there is no second message, so a missing message fails
    // this expectation instead of stopping the program on a bad index.
    EXPECT_EQ("Backup file with same file name not found", answers.messages.value(1));
    EXPECT_EQ(b_original, Read(b));

    // a's window offers the restore, and Ctrl+Z there brings a's own picture back.
    wa->Show_popup_menu();
    EXPECT_TRUE(wa->m_restore_uncropped_image->isVisible());
    wa->m_popup->close();
    Ctrl_z(wa);
    EXPECT_EQ(a_original, Read(a));
    EXPECT_EQ(b_original, Read(b));
}

// Ctrl+Z brings back the picture as it was before its first change however often it was saved over since, until
// the program closes.
TEST_F(Altered_pictures, EverySaveOverAPictureKeepsItsFirstOriginalForCtrlZ) {
    const QString x = Two_colour("x.jpg", 90, 60);
    const QByteArray original = Read(x);
    form_nf* w = Open(x);
    ASSERT_NE(nullptr, w);
    Save_moved_over(w, x);
    const QByteArray first = Read(x);
    // The two versions have to differ, or the later check that the backup holds the original and
    // not this first altered picture would prove nothing.
    ASSERT_NE(original, first);
    answers.messages.clear();
    Save_moved_over(w, x);
    const QByteArray second = Read(x);
    ASSERT_NE(first, second);
    // The wording differs from that of a first save: a backup already exists, so the picture being
    // replaced now is not the one that can be brought back. The messages were cleared above so
    // that index 0 is this question.
    EXPECT_EQ("Do you want to replace " + x +
                  " with the new picture?\n\nThe picture as it was before its first change can be brought back "
                  "(Ctrl+Z) only until the program closes; the picture it replaces now cannot be brought back.",
              answers.messages.value(0));
    EXPECT_EQ(original, Read(Backup_path_of(x)));
    Ctrl_z(w);
    EXPECT_EQ(original, Read(x));

    // Saved over again after the restore: the original, back at its file, is what the backup keeps.
    Save_moved_over(w, x);
    ASSERT_NE(original, Read(x));
    // Restore_original_image leaves the altered bytes in the backup, so a save that follows a
    // restore has to renew the backup from the file and not simply keep the one it finds.
    EXPECT_EQ(original, Read(Backup_path_of(x)));
    Ctrl_z(w);
    EXPECT_EQ(original, Read(x));
    EXPECT_EQ(1, QDir(Tmp_dir()).entryList({"ORIGINAL_*"}, QDir::Files).size());
}

// Backups are kept per target file and not per window. Saving a's window over c makes a backup for
// c, while a's own backup goes on holding a's first picture.
TEST_F(Altered_pictures, KeepingTheNewPictureOverAnotherFileKeepsThatFileAndLeavesTheEarlierBackupAlone) {
    const QString a = Two_colour("a.jpg");
    const QString c = Picture("c.jpg", 50, 50);
    const QByteArray a_original = Read(a), c_original = Read(c);
    form_nf* w = Open(a);
    ASSERT_NE(nullptr, w);
    Save_moved_over(w, a);
    ASSERT_NE(a_original, Read(a));
    answers.messages.clear();

    Save_moved_over(w, c);
    EXPECT_EQ("Do you want to keep the new picture?\n\nIt replaces " + c +
                  ".\n\nThe picture it replaces can be brought back (Ctrl+Z) only until the program closes; after "
                  "that it cannot be brought back.",
              answers.messages.value(0));
    EXPECT_NE(c_original, Read(c));
    // The backup of a still holds a's first picture; what was at c is kept for c.
    EXPECT_EQ(a_original, Read(Backup_path_of(a)));
    EXPECT_EQ(c_original, Read(Backup_path_of(c)));
    // The picture saved to another path opens in a window of its own. Ctrl+Z has to go to that
    // window, since it restores the file its window shows, here c and not a.
    form_nf* newest = Framed_window(GLB_framed_count);
    ASSERT_NE(nullptr, newest);
    ASSERT_NE(w, newest);
    EXPECT_EQ(c, newest->picture_path);
    Ctrl_z(newest);
    EXPECT_EQ(c_original, Read(c));
}

// The folder holds a, an empty b and c, in paging order. When b fails to load, the window has to
// keep path, caption and picture all on a; if only some of them moved on, a command such as Delete
// could act on a file other than the one seen.
TEST_F(Altered_pictures, PagingOntoABrokenFileKeepsThePictureItsCaptionAndItsFileTogether) {
    const QString a = Picture("pics/a.jpg", 60, 40);
    const QString b = env.write_file("pics/b.jpg", "");
    const QString c = Picture("pics/c.jpg", 30, 50);
    form_nf* w = Open(a);
    ASSERT_NE(nullptr, w);
    const QString caption = w->windowTitle();
    Key(w, Qt::Key_PageDown);
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_TRUE(answers.messages[0].contains(b)) << answers.messages[0].toStdString();
    EXPECT_EQ(a, w->picture_path);
    EXPECT_EQ(caption, w->windowTitle());
    EXPECT_EQ(QSize(60, 40), w->Imagex->natural_size());
    // The commands act on the picture shown.
    answers.answer_msg(Mb::cancel);
    // The question names the file Delete would act on, which is what is being tested; the queued
    // Cancel keeps both files in place.
    Key(w, Qt::Key_Delete);
    EXPECT_EQ("Do you really want to delete file " + a + "?", answers.messages.value(1));
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(b));
    // The next page goes on past the broken file.
    Key(w, Qt::Key_PageDown);
    EXPECT_EQ(c, w->picture_path);
    EXPECT_TRUE(w->windowTitle().startsWith("c.jpg")) << w->windowTitle().toStdString();
    EXPECT_EQ(QSize(30, 50), w->Imagex->natural_size());
    // Still the two earlier messages, the error for b and the delete question: the second Page
    // Down goes from a to c without reporting b again.
    EXPECT_EQ(2, answers.messages.size()) << answers.messages.join("|").toStdString();
}

// Which save entry is offered depends on the file's format and on what was done to the picture
// since. In these cases at most one of the three is visible, and a JPEG as opened has none,
// whichever way its extension is written.
TEST_F(Altered_pictures, ThePopupOffersTheSaveEntriesThatFitWhatWasDoneToThePicture) {
    const QString gif = env.write_file("a.gif", QByteArray(reinterpret_cast<const char*>(kTiny_gif), sizeof kTiny_gif));
    const QString bmp = Picture("a.bmp", 200, 150), jpg = Picture("a.jpg", 200, 150);
    const QString jpeg = Picture("b.JPEG", 200, 150), png = Picture("a.png", 200, 150);
    struct Case {
        const char* what;
        QString path;
        std::function<void(form_nf*)> act;
        bool in_jpeg_format, cropped_as, resized_as;
    };
    const auto nothing = [](form_nf*) {};
    const auto crop_with_keys = [](form_nf* w) {
        Key(w, Qt::Key_C, "c");
        Key(w, Qt::Key_Left);
    };
    // Only the width grows, by 40, so the window no longer has the picture's proportions.
    // processEvents lets the pending resize handling finish before the popup is opened.
    const auto resize_by_user = [](form_nf* w) {
        w->resize(w->width() + 40, w->height());
        QCoreApplication::processEvents();
    };
    const std::vector<Case> cases = {
        {"a GIF as opened", gif, nothing, true, false, false},
        {"a BMP as opened", bmp, nothing, true, false, false},
        {"a JPEG as opened", jpg, nothing, false, false, false},
        {"a JPEG named .JPEG as opened", jpeg, nothing, false, false, false},
        {"a PNG as opened", png, nothing, true, false, false},
        {"a BMP cropped with the arrow keys", bmp, crop_with_keys, false, true, false},
        {"a BMP resized by the user", bmp, resize_by_user, false, false, true},
    };
    // Each case opens its file in a new window and closes it at the end, because the same BMP
    // serves three cases and a crop or resize must not carry over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form_nf* w = Open(c.path);
        ASSERT_NE(nullptr, w);
        c.act(w);
        w->Show_popup_menu();
        EXPECT_EQ(c.in_jpeg_format, w->m_save_in_jpeg_format->isVisible());
        EXPECT_EQ(c.cropped_as, w->m_save_cropped_image_as->isVisible());
        EXPECT_EQ(c.resized_as, w->m_save_jpeg_resized->isVisible());
        w->m_popup->close();
        w->close();
    }
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

// Covers the two ways a save can end without a new file: the user answers No, or the target cannot
// be written. Both have to leave the source as it was, and the failed write must not touch a
// backup made earlier either.
TEST_F(Altered_pictures, NoLeavesTheTargetUntouchedAndAFailedWriteLosesNothing) {
    const QString path = Two_colour("a.jpg");
    const QByteArray original = Read(path);
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    const QString other = env.file("b.jpg");
    answers.answer_file(other);
    answers.answer_msg(Mb::no);
    w->Save_altered_image_as(true);
    EXPECT_EQ("Do you want to keep the new picture?", answers.messages.value(0));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(original, Read(path));
    // Each entry in the window list starts with a bar, as in |0001, so counting bars counts
    // windows: no second one has opened.
    EXPECT_EQ(1, QString(GLB_framed_windows).count('|'));

    // A target in a folder that is not there: the error is shown, nothing is written, the picture stays.
    answers.messages.clear();
    // The working folder has to exist before a backup can be planted in it. The planted text is
    // nothing a save would write, so any rewrite of the backup shows.
    Create_tmp_dir();
    {
        // The inner block closes the file, and so flushes it, before the save runs.
        QFile earlier(Backup_path_of(path));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the backup of an earlier save");
    }
    const QString nowhere = env.file("missing/c.jpg");
    answers.answer_file(nowhere);
    answers.answer_msg(Mb::yes);
    w->Save_altered_image_as(false);
    ASSERT_EQ(2, answers.messages.size()) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(answers.messages[1].startsWith("Error ")) << answers.messages[1].toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_EQ(original, Read(path));
    EXPECT_EQ(QByteArray("the backup of an earlier save"), Read(Backup_path_of(path)));
}

TEST_F(Altered_pictures, AnotherExtensionIsRefusedAndAGifConvertedBesideItselfTakesItsPlace) {
    const QString gif = env.file("a.gif");
    {
        QFile f(gif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(kTiny_gif), sizeof kTiny_gif);
    }
    form_nf* w = Open(gif);
    ASSERT_NE(nullptr, w);
    const QString jpg = env.file("a.jpg");
    // File replies and message replies are consumed separately, each in the order queued. The
    // first name is refused and the dialog comes back for the second. Three messages appear but
    // only two replies are queued, since the refusal is a notice and offers no choice.
    answers.answer_file(env.file("a.jpeg"));
    answers.answer_file(jpg);
    answers.answer_msg(Mb::yes);  // keep
    answers.answer_msg(Mb::yes);  // delete a.gif
    w->Save_altered_image_as(false);
    ASSERT_EQ(3, answers.messages.size()) << answers.messages.join("|").toStdString();
    EXPECT_EQ("File extension cannot be different than '.JPG'. (" + env.file("a.jpeg") + ")", answers.messages[0]);
    EXPECT_EQ("Do you want to delete file " + gif + "?", answers.messages[2]);
    EXPECT_FALSE(QFile::exists(gif));
    EXPECT_FALSE(QImage(jpg).isNull());
    form_nf* newest = Framed_window(GLB_framed_count);
    ASSERT_NE(nullptr, newest);
    EXPECT_EQ(jpg, newest->picture_path);
    // One window in the list although a new one was opened for the JPEG: the window of the deleted
    // GIF has gone.
    EXPECT_EQ(1, QString(GLB_framed_windows).count('|'));
    EXPECT_EQ(jpg, Parametro_da_registro("last_saved_file"));
}

TEST_F(Altered_pictures, APictureChangedOnDiskIsShownAgainInsteadOfSaved) {
    const QString path = Two_colour("a.jpg");
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    // An invalid QDateTime equals no real modification time, so the test does not depend on the
    // two writes falling in different ticks of the file system's clock.
    w->file_time = QDateTime();  // replaced without the window noticing
    Two_colour("a.jpg", 80, 80);
    const QByteArray changed = Read(path);
    answers.answer_file(env.file("b.jpg"));
    w->Save_altered_image_as(false);
    // The notice about the change is the only message: the save stops before asking whether to
    // keep a new picture, and b.jpg is never written.
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_TRUE(answers.messages[0].contains("changed on disk")) << answers.messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(env.file("b.jpg")));
    EXPECT_EQ(changed, Read(path));
}

// Without a backup the restore must report it and leave the file alone, rather than copy nothing
// over it.
TEST_F(Altered_pictures, RestoreWithoutBackupSaysSo) {
    const QString path = Two_colour("a.jpg");
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    const QByteArray before = Read(path);
    w->Restore_original_image(path);
    EXPECT_EQ(QStringList{"Backup file with same file name not found"}, answers.messages);
    EXPECT_EQ(before, Read(path));
}

TEST_F(Altered_pictures, WebSizeNaturalSizeAndZoom) {
    form_nf* w = Open(Picture("Beach.JPG", 1200, 900));
    ASSERT_NE(nullptr, w);
    Key(w, Qt::Key_W, "w");
    // At a width of 725 the height is 900 * 725 / 1200 = 543.75, rounded to 544.
    EXPECT_EQ("Beach.JPG (725x544)", w->windowTitle());
    EXPECT_EQ(QSize(725, 544), w->Imagex->size());
    w->normal_size();
    EXPECT_EQ(QSize(1200, 900), w->Imagex->size());
    EXPECT_EQ(QPoint(0, 0), w->Imagex->pos());
    const QSize before = w->size();
    w->Zoom_out();
    EXPECT_LT(w->width(), before.width());
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

TEST_F(Altered_pictures, BorderlessWindowTakesThePictureAndEscClosesOnlyIt) {
    form_nf* w = Open(Picture("a.jpg", 300, 200));
    ASSERT_NE(nullptr, w);
    Key(w, Qt::Key_H, "h");
    form_nf2* b = Borderless_window(GLB_borderless_count);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(b->isVisible());
    // The picture moves from one kind of window to the other, so the framed list is empty and the
    // borderless one has its first entry, numbered with four digits.
    EXPECT_EQ("", GLB_framed_windows);
    EXPECT_EQ("|0001", GLB_borderless_windows);
    EXPECT_EQ(b->size(), b->Picture1->size());
    // "*" fills the screen above the task-bar band keeping the picture's proportions.
    Key(b, Qt::Key_Asterisk, "*");
    // 300 / 200 is 1.5; the tolerance allows for sides rounded to whole pixels.
    EXPECT_NEAR(1.5, double(b->width()) / b->height(), 0.02);
    EXPECT_EQ(b->size(), b->Picture1->size());
    Key(b, Qt::Key_M, "m");
    EXPECT_TRUE(b->Timer1->isActive());
    EXPECT_TRUE(GLB_motion_on);
    Key(b, Qt::Key_M, "m");
    EXPECT_FALSE(b->Timer1->isActive());
    Key(b, Qt::Key_Escape);
    EXPECT_EQ("", GLB_borderless_windows);
    EXPECT_TRUE(ends.empty());  // the organiser stays
}

TEST_F(Altered_pictures, EscInABorderlessWindowOfTheViewerAloneEndsItAndEmptiesItsWorkingFolder) {
    const QString path = Picture("a.jpg", 300, 200);
    // With no organiser open the picture window is the whole program, so closing it has to end the
    // program; the previous test shows the opposite case, where ends stays empty.
    GLB_mdiform_open = false;
    Set_next_window_centered(true);
    const QString tmp = Tmp_dir();
    ASSERT_NE(nullptr, Show_in_borderless_window(path));
    Key(Borderless_window(GLB_borderless_count), Qt::Key_Escape);
    EXPECT_EQ(1u, ends.size());
    // Ending removes the working folder together with any backups in it, while the picture itself
    // stays on disk.
    EXPECT_FALSE(QDir(tmp).exists());
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(Altered_pictures, FullScreenAloneClosesWithEscAndHandsThePictureBack) {
    form_nf* w = Open(Picture("a.jpg", 300, 200));
    ASSERT_NE(nullptr, w);
    Key(w, Qt::Key_B, "b");
    form_fs* fs = Full_screen_window(GLB_fs_count);
    ASSERT_NE(nullptr, fs);
    EXPECT_EQ("", GLB_framed_windows);
    EXPECT_FALSE(fs->l_filename->isVisible());
    EXPECT_FALSE(fs->m_resume_auto->isVisible());
    Key(fs, Qt::Key_Plus, "+");
    // One step of plus enlarges by a fifth: 300 x 200 becomes 360 x 240.
    EXPECT_EQ(QSize(360, 240), fs->Picture1->size());
    Key(fs, Qt::Key_Left);
    // Left moves the picture 32 pixels to the right of its centred place. On a screen 1024 wide
    // the centred x is (1024 - 360) / 2 = 332, so it ends at 364.
    EXPECT_EQ(32, fs->Picture1->x() - (fs->width() - 360) / 2);
    // Enter hands the picture to a framed window again.
    Key(fs, Qt::Key_Return);
    EXPECT_EQ("", GLB_fs_windows);
    ASSERT_NE(nullptr, Framed_window(GLB_framed_count));
    Key(Framed_window(GLB_framed_count), Qt::Key_B, "b");
    Key(Full_screen_window(GLB_fs_count), Qt::Key_Escape);
    EXPECT_EQ("", GLB_fs_windows);
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

TEST_F(Altered_pictures, FullScreenStatusLineJumpPromptAndDelete) {
    GLB_mdiform_open = true;
    const QStringList pics = {Picture("1.jpg"), Picture("2.jpg"), Picture("3.jpg")};
    g_slides.clear();
    for (const QString& p : pics) g_slides.add(p, false);
    Set_slide_show_list(env.write_file("show.ssf", ""));
    Set_slide_show_list_silent(true);
    Set_show_running(true);
    GLB_comments_shown = true;
    g_show.clear_history();
    g_slides.set_current(0);
    form_fs* fs = New_full_screen_window();
    ASSERT_NE(nullptr, fs);
    Wait_for_full_screen_pictures();
    EXPECT_TRUE(fs->l_unseen->isVisible());
    EXPECT_EQ("Hide status (H)", fs->l_show_hide->text());
    Key(fs, Qt::Key_H, "h");
    EXPECT_FALSE(GLB_comments_shown);
    // The hidden state blanks this label with 400 spaces but leaves the widget visible, so its
    // text has to be checked; the unseen label is really hidden.
    EXPECT_EQ(QString(400, u' '), fs->l_show_hide->text());
    EXPECT_TRUE(fs->l_show_hide->isVisible());
    EXPECT_FALSE(fs->l_unseen->isVisible());

    // Zero, text and a number beyond the slides are refused with their messages; 3 is taken.
    for (const char* a : {"0", "x", "9", "3"}) answers.answer_input(QString(a));
    fs->Jump_prompt();
    Wait_for_full_screen_pictures();
    EXPECT_EQ((QStringList{"Numeber not allowed", "Format error", "Numeber not allowed"}), answers.messages);
    EXPECT_EQ(pics[2], fs->picture_path);

    answers.messages.clear();
    answers.answer_msg(Mb::yes);
    Key(fs, Qt::Key_Delete);
    EXPECT_FALSE(QFile::exists(pics[2]));
    // Deleting puts the file in the working folder under its own name and records its old path as
    // deleted; the window then goes on to another slide.
    EXPECT_TRUE(QFile::exists(Tmp_dir() + "/3.jpg"));
    EXPECT_TRUE(Is_deleted_path(pics[2]));
    EXPECT_NE(pics[2], fs->picture_path);
    Key(fs, Qt::Key_Escape);
    EXPECT_TRUE(ends.empty());
}

// Only one backdrop exists at a time: showing it again keeps the same window. Of the two keys
// tried, the letter leaves it open and Esc closes it.
TEST_F(Altered_pictures, BlackBackdropCoversTheScreenAndEscClosesIt) {
    Show_black_backdrop();
    f_black* black = Black_backdrop();
    ASSERT_NE(nullptr, black);
    EXPECT_TRUE(Black_backdrop_open());
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), black->geometry());
    Show_black_backdrop();
    EXPECT_EQ(black, Black_backdrop());  // one backdrop
    Key(black, Qt::Key_A, "a");
    EXPECT_TRUE(black->isVisible());
    Key(black, Qt::Key_Escape);
    EXPECT_FALSE(Black_backdrop_open());
}
}  // namespace
