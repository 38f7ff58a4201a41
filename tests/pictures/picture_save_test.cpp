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
#include <QScreen>
#include <QTimer>

#include "core/common.h"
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

class Altered_pictures : public Picture_test {
protected:
    // A picture red in its 10 left columns and blue elsewhere.
    QString Two_colour(const QString& name, int w = 60, int h = 40) {
        const QString path = env.file(name);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 10; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
        EXPECT_TRUE(image.save(path, nullptr, 100));
        return path;
    }
    form_nf* Open(const QString& path) {
        GLB_mdiform_open = true;
        Open_picture_in_window(path, false);
        return Framed_window(GLB_framed_count);
    }
    // A key, and the full-screen step it may ask for until its picture is shown.
    static void Key(QWidget* w, int key, const QString& text = QString()) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &e);
        Wait_for_full_screen_pictures();
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(Altered_pictures, ReplacingItsOwnPictureKeepsABackupThatRestoreSwapsBackAndForth) {
    const QString path = Two_colour("a.jpg");
    ASSERT_EQ(0, chmod(path.toLocal8Bit().constData(), 0604));
    const QByteArray original = Read(path);
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    // The picture moved a third of its width left under the frame: the saved part starts in the blue.
    const QSize shown = w->Imagex->size();
    w->Imagex->move(-shown.width() / 3, 0);
    const QSize expected(qRound(60.0 * w->width() / shown.width()), qRound(40.0 * w->height() / shown.height()));
    answers.answer_file(path);
    answers.answer_msg(Mb::yes);
    w->Save_altered_image_as(false);
    ASSERT_EQ(1, answers.messages.size()) << answers.messages.join("|").toStdString();
    EXPECT_EQ("Do you want to replace " + path + " with the new picture?", answers.messages[0]);
    const QByteArray altered = Read(path);
    ASSERT_NE(original, altered);
    const QImage saved(path);
    EXPECT_EQ(expected, saved.size());
    EXPECT_GT(saved.pixelColor(0, 0).blue(), 200);
    struct stat st {};
    ASSERT_EQ(0, stat(path.toLocal8Bit().constData(), &st));
    EXPECT_EQ(0604u, st.st_mode & 0777);
    EXPECT_EQ(original, Read(Tmp_dir() + "/ORIGINAL_a.exe"));
    EXPECT_FALSE(QFile::exists(Tmp_dir() + "/a.jpg"));  // the temporary JPEG is gone once copied
    EXPECT_TRUE(w->m_restore_uncropped_image->isVisible());

    w->Restore_original_image(path);
    EXPECT_EQ(original, Read(path));
    EXPECT_EQ(altered, Read(Tmp_dir() + "/ORIGINAL_a.exe"));
    w->Restore_original_image(path);
    EXPECT_EQ(altered, Read(path));
    EXPECT_FALSE(QFile::exists(Tmp_dir() + "/ORIGINAL_2a.jpg"));
    EXPECT_FALSE(QFile::exists(Tmp_dir() + "/ORIGINAL_2a.exe"));
}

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
    EXPECT_EQ(1, QString(GLB_framed_windows).count('|'));

    // A target in a folder that is not there: the error is shown, nothing is written, the picture stays.
    answers.messages.clear();
    Create_tmp_dir();
    {
        QFile earlier(Tmp_dir() + "/ORIGINAL_a.exe");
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
    EXPECT_EQ(QByteArray("the backup of an earlier save"), Read(Tmp_dir() + "/ORIGINAL_a.exe"));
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
    EXPECT_EQ(1, QString(GLB_framed_windows).count('|'));
    EXPECT_EQ(jpg, Parametro_da_registro("last_saved_file"));
}

TEST_F(Altered_pictures, APictureChangedOnDiskIsShownAgainInsteadOfSaved) {
    const QString path = Two_colour("a.jpg");
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    w->file_time = QDateTime();  // replaced without the window noticing
    Two_colour("a.jpg", 80, 80);
    const QByteArray changed = Read(path);
    answers.answer_file(env.file("b.jpg"));
    w->Save_altered_image_as(false);
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_TRUE(answers.messages[0].contains("changed on disk")) << answers.messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(env.file("b.jpg")));
    EXPECT_EQ(changed, Read(path));
}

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
    EXPECT_EQ("beach.jpg (725x544)", w->windowTitle());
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
    EXPECT_EQ("", GLB_framed_windows);
    EXPECT_EQ("|0001", GLB_borderless_windows);
    EXPECT_EQ(b->size(), b->Picture1->size());
    // "*" fills the screen above the task-bar band keeping the picture's proportions.
    Key(b, Qt::Key_Asterisk, "*");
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
    GLB_mdiform_open = false;
    GLB_center_picture_window = true;
    const QString tmp = Tmp_dir();
    ASSERT_NE(nullptr, Show_in_borderless_window(path));
    Key(Borderless_window(GLB_borderless_count), Qt::Key_Escape);
    EXPECT_EQ(1u, ends.size());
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
    EXPECT_EQ(QSize(360, 240), fs->Picture1->size());
    Key(fs, Qt::Key_Left);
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
    GLB_ssf_path = env.write_file("show.ssf", "");
    GLB_ssf_save_silently = true;
    GLB_show_running = true;
    GLB_comments_shown = true;
    g_show.clear_history();
    GLB_current_slide = 0;
    form_fs* fs = New_full_screen_window();
    ASSERT_NE(nullptr, fs);
    Wait_for_full_screen_pictures();
    EXPECT_TRUE(fs->l_unseen->isVisible());
    EXPECT_EQ("Hide status (H)", fs->l_show_hide->text());
    Key(fs, Qt::Key_H, "h");
    EXPECT_FALSE(GLB_comments_shown);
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
    EXPECT_TRUE(QFile::exists(Tmp_dir() + "/3.jpg"));
    EXPECT_TRUE(Is_deleted_path(pics[2]));
    EXPECT_NE(pics[2], fs->picture_path);
    Key(fs, Qt::Key_Escape);
    EXPECT_TRUE(ends.empty());
}

TEST_F(Altered_pictures, BlackBackdropCoversTheScreenAndEscClosesIt) {
    Show_black_backdrop();
    f_black* black = Black_backdrop();
    ASSERT_NE(nullptr, black);
    EXPECT_TRUE(GLB_black_open);
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), black->geometry());
    Show_black_backdrop();
    EXPECT_EQ(black, Black_backdrop());  // one backdrop
    Key(black, Qt::Key_A, "a");
    EXPECT_TRUE(black->isVisible());
    Key(black, Qt::Key_Escape);
    EXPECT_FALSE(GLB_black_open);
}
}  // namespace
