/*
 * Drives the picture windows through their functions, menu actions and key events, then compares
 * the result with window geometry, titles, registry values, the clipboard and the files on disk.
 * Windows are tracked in shared GLB_ variables: a running count gives each window its number, and
 * a text list holds the numbers of the open ones. Replies to prompts are queued in answers before
 * the command that asks for them, and the messages shown are read back from it afterwards. Each
 * end of the program is recorded in ends, which is how a test sees whether closing a window would
 * have ended the viewer. Whether the organiser counts as open is set by GLB_mdiform_open, so it
 * has to be right before the close or failed load being tested.
 */
#include "pictures/picture_windows.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include "core/common.h"
#include "core/geometry.h"
#include "core/window_frame.h"
#include "pictures/form_nf.h"
#include "pictures/form_nf2.h"
#include "pictures/picture_fixture.h"
#include "pictures/picture_view.h"
#include "pictures/slide_table.h"
#include "platform/program_folder.h"
#include "platform/twips.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/start.h"
#include "shell/window_slots.h"
#include "support/test_env.h"

namespace {

// Open relies on the window count being the number of the newest window. Closing a window does not
// lower the count, so this holds even after earlier windows are gone.
class Picture_windows : public Picture_test {
protected:
    // A picture in the program folder; a GIF is written from its bytes, as Qt writes none.
    QString Picture(const QString& name, int w = 40, int h = 30) {
        // The suffix test is case-sensitive, so only a lower-case .gif name takes the branch
        // below. There w and h are ignored, because the size is fixed by the bytes.
        if (!name.endsWith(".gif")) return Picture_test::Picture(name, w, h);
        const QString path = env.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(kTiny_gif), sizeof kTiny_gif);
        // The file closes when f goes out of scope, so its buffered bytes are on disk before the
        // caller uses the path.
        return path;
    }
    // Opens a picture with the organiser's main window standing in, so that closing windows ends nothing.
    form_nf* Open(const QString& path) {
        // The flag stays set after the call. A test of the viewer running alone has to clear it
        // again after its last Open and use Open_picture_in_window from then on.
        GLB_mdiform_open = true;
        Open_picture_in_window(path, false);
        return Framed_window(GLB_framed_count);
    }
    // Sends the key straight to the widget and returns once it is handled, so the caller can check
    // the effect on its next line. The window needs no keyboard focus for this.
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = QString()) {
        QKeyEvent e(QEvent::KeyPress, key, m, text);
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(Picture_windows, ViewerSettingsForgetPathsThatAreGone) {
    const QString pic = Picture("last.jpg");
    const QString folder = env.folder();
    struct Case {
        const char* key;
        QString value;
        // Points at the variable behind the accessor rather than at a copy, so reading it after
        // Load_viewer_settings gives the newly loaded value.
        const QString* kept_in;
        bool kept;
    } cases[] = {
        {"picture_editor", env.file("no-editor"), &Picture_editor(), false},
        {"picture_editor", pic, &Picture_editor(), true},
        {"last_slide_show", env.file("gone.ssf"), &Slide_show_list(), false},
        {"last_slide_show", pic, &Slide_show_list(), true},
        {"last_thumbnail_file", env.file("gone.tnf"), &Thumbnail_list(), false},
        {"last_thumbnail_file", pic, &Thumbnail_list(), true},
        {"init_dir_for_search", env.file("gone"), &Search_root(), false},
        {"init_dir_for_search", folder, &Search_root(), true},
        {"last_picture_file", env.file("gone.jpg"), &Current_picture(), false},
        {"last_picture_file", pic, &Current_picture(), true},
    };
    // The same picture stands for an existing file under every file key, as the loader looks at
    // whether the path exists and not at its extension. The search root is tried with a folder
    // instead.
    for (const Case& c : cases) {
        Scrivi_parametro_in_registro(c.key, c.value);
        Load_viewer_settings();
        EXPECT_EQ(c.kept ? c.value : QString(), *c.kept_in) << c.key << " " << c.value.toStdString();
    }
    // Only a vanished last picture is also forgotten in the registry.
    Scrivi_parametro_in_registro("last_picture_file", env.file("gone.jpg"));
    // The slide show is gone as well, but its registry entry must survive the load, although the
    // value in memory is emptied.
    Scrivi_parametro_in_registro("last_slide_show", env.file("gone.ssf"));
    Load_viewer_settings();
    EXPECT_EQ("", Parametro_da_registro("last_picture_file"));
    EXPECT_EQ(env.file("gone.ssf"), Parametro_da_registro("last_slide_show"));
}

TEST_F(Picture_windows, ViewerSettingsStartState) {
    // Cleared first, so that the check for true after the loop proves that loading the settings
    // sets it.
    Set_next_window_centered(false);
    // A leading number is used and rounded, so "2500.6 ms" gives 2501. Text without a number gives
    // 0, and a value too large for an int stops at 2147483647.
    for (const auto& [text, want] : std::vector<std::pair<QString, int>>{
             {"", 0}, {"1500", 1500}, {"2500.6 ms", 2501}, {"abc", 0}, {"99999999999999", 2147483647}}) {
        Scrivi_parametro_in_registro("interval", text);
        Load_viewer_settings();
        EXPECT_EQ(want, Slide_interval()) << text.toStdString();
    }
    EXPECT_TRUE(Next_window_centered());
    const QFileInfo tmp(Tmp_dir());
    EXPECT_TRUE(tmp.isDir());
    // Compares the parent of the temporary folder with the program folder. Both are made
    // canonical, as a symbolic link in either path would make equal folders look different.
    EXPECT_NE(QFileInfo(env.folder()).canonicalFilePath(), QFileInfo(tmp.path()).canonicalFilePath());
    // Qt can also report permission bits for the current user. The mask drops them, leaving owner,
    // group and others to compare.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Only the owner may read, write or enter the folder, which is mode 0700.
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner,
              QFile::permissions(tmp.filePath()) & everyone);
    EXPECT_FALSE(QFileInfo::exists(env.file("tmp")));
}

TEST_F(Picture_windows, ResetRestoresTheStartValuesAndTheViewerHandover) {
    // The state is first moved away from its start values; a variable that the reset skipped would
    // otherwise pass unnoticed.
    GLB_framed_count = 3;
    GLB_framed_windows = "|0003";
    GLB_fs_windows = "|0001";
    GLB_borderless_top = 900;
    GLB_picture_ratio = 2;
    Set_next_window_centered(true);
    Begin_viewer_reload();
    Set_slide_show_list(env.file("show.ssf"));
    Set_slide_show_list_silent(true);
    GLB_viewer_panel_open = true;
    Set_show_running(true);
    g_slides.add("/p/a.jpg", true);
    Hand_over_picture(Decoded_picture{});

    // One call has to undo everything above: window counts and lists, layout values, flags, the
    // slide table and the picture waiting to be handed over.
    Reset_picture_state();
    EXPECT_EQ(GLB_framed_count, 0);
    EXPECT_TRUE(No_picture_window());
    EXPECT_EQ(GLB_borderless_top, 0);
    EXPECT_EQ(GLB_picture_ratio, 0);
    // The flags are joined with "or", so a single one left set fails the line.
    EXPECT_FALSE(Next_window_centered() || Viewer_reloading() || Show_running() || Picture_handed_over());
    EXPECT_EQ(Slide_show_list(), "");
    EXPECT_EQ(0, g_slides.count());
    EXPECT_FALSE(Slide_show_list_silent() || GLB_viewer_panel_open);
}

TEST_F(Picture_windows, EachFormatShowsInAFramedWindow) {
    struct Case {
        QString name;
        // The natural size expected. The GIF is 2 by 1 because its bytes are fixed, while the
        // other two get the default 40 by 30.
        QSize size;
    } cases[] = {{"a.bmp", {40, 30}}, {"B.JPG", {40, 30}}, {"c.gif", {2, 1}}};
    int n = 0;
    for (const Case& c : cases) {
        const QString path = Picture(c.name);
        // The windows stay open through the loop, so the three pictures get the numbers 1 to 3 and
        // the list afterwards names them all.
        form_nf* w = Open(path);
        ++n;
        ASSERT_NE(nullptr, w) << c.name.toStdString();
        EXPECT_EQ(w, Framed_window(n));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(c.size, w->Imagex->natural_size()) << c.name.toStdString();
        // The name as on disk: on Linux its case is part of it.
        EXPECT_TRUE(w->windowTitle().startsWith(c.name)) << w->windowTitle().toStdString();
        EXPECT_EQ(path, w->picture_path);
        EXPECT_EQ(path, Parametro_da_registro("last_picture_file"));
        EXPECT_EQ(path, QApplication::clipboard()->text());
        EXPECT_FALSE(Next_window_centered());  // taken by the window
        EXPECT_EQ(80, GLB_jpeg_quality);
    }
    // Each entry is a bar followed by the number padded to four digits, in the order of opening.
    EXPECT_EQ("|0001|0002|0003", GLB_framed_windows);
    EXPECT_EQ("80", Parametro_da_registro("jpeg_quality"));
    EXPECT_EQ("Change quality of saved JPEG pictures (now 80)", Framed_window(1)->m_change_jpg_quality->text());
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(" | ").toStdString();
}

TEST_F(Picture_windows, QuotesAndEmptyPaths) {
    const QString path = Picture("q.bmp");
    // A null path, an empty pair of quotes and a lone quote all come down to nothing once the
    // quotes are stripped. None of them may use up a window number.
    for (const QString& nothing : {QString(), QString("\"\""), QString("\"")}) {
        Open_picture_in_window(nothing, false);
        EXPECT_EQ(0, GLB_framed_count) << nothing.toStdString();
    }
    // With false as the second argument the pending crop request is dropped: the window opens
    // normally and the flag is cleared, so it cannot reach a later window.
    GLB_open_in_crop_mode = true;
    Open_picture_in_window("\"" + path + "\"", false);
    ASSERT_NE(nullptr, Framed_window(1));
    EXPECT_EQ(path, Framed_window(1)->picture_path);
    EXPECT_FALSE(GLB_open_in_crop_mode);
    EXPECT_FALSE(Framed_window(1)->crop_mode);
}

TEST_F(Picture_windows, AKeptCropRequestOpensInCropMode) {
    GLB_mdiform_open = true;
    GLB_open_in_crop_mode = true;
    // Passing true keeps the crop request made above, and the menu item has to show the same state
    // as the window.
    Open_picture_in_window(Picture("crop.bmp"), true);
    ASSERT_NE(nullptr, Framed_window(1));
    EXPECT_TRUE(Framed_window(1)->crop_mode);
    EXPECT_TRUE(Framed_window(1)->m_allow_cropping->isChecked());
}

TEST_F(Picture_windows, UndecodablePictureGivesAMessageAndNoWindow) {
    const QString bad = env.write_file("broken.jpg", "this is not a picture at all");
    GLB_mdiform_open = true;
    Open_picture_in_window(bad, false);
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_EQ("Error 481 - Invalid picture: " + bad, answers.messages[0]);
    EXPECT_EQ("", GLB_framed_windows);
    // A window released with a deferred delete lives on until that event is delivered. No event
    // loop runs here, so it is sent by hand before the slot is expected to be empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, Framed_window(1));
    EXPECT_TRUE(ends.empty());  // the organiser is open

    // Alone, the viewer has nothing left to show and ends.
    GLB_mdiform_open = false;
    // The path is taken while the folder still exists, because ending the viewer removes it.
    const QString tmp = Tmp_dir();
    Open_picture_in_window(bad, false);
    EXPECT_EQ(1u, ends.size());
    EXPECT_FALSE(QFileInfo::exists(tmp));
}

TEST_F(Picture_windows, MissingPictureFileIsNamed) {
    GLB_mdiform_open = true;
    Open_picture_in_window(env.file("nowhere.gif"), false);
    ASSERT_EQ(1, answers.messages.size());
    // A missing file is reported in other words than one that cannot be decoded, and it leaves no
    // entry in the window list either.
    EXPECT_EQ("File not found " + env.file("nowhere.gif"), answers.messages[0]);
    EXPECT_EQ("", GLB_framed_windows);
}

TEST_F(Picture_windows, ControlKeepsItsPictureWhenLoadingFails) {
    QLabel label;
    // The unusual size of 7 by 5 makes it plain that the later checks still see this picture and
    // not a blank or default one.
    ASSERT_TRUE(Load_picture_into_control(&label, Picture("ok.bmp", 7, 5)));
    EXPECT_EQ(QSize(7, 5), label.pixmap().size());
    // The file starts with the two letters of a BMP signature, so it gets past a look at the type
    // and fails on its contents.
    const QString bad = env.write_file("bad.bmp", "BM but not really");
    EXPECT_FALSE(Load_picture_into_control(&label, bad));
    EXPECT_EQ(QSize(7, 5), label.pixmap().size());
    EXPECT_FALSE(Load_picture_into_control(&label, env.file("none.jpg")));
    ASSERT_EQ(2, answers.messages.size());
    EXPECT_TRUE(answers.messages[0].startsWith("Error 481 - ")) << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.messages[0].contains(bad));
    EXPECT_EQ("Error 53 - File not found: " + env.file("none.jpg"), answers.messages[1]);
}

TEST_F(Picture_windows, NumbersAreNotReusedAndRefreshKeepsTheNumber) {
    const QString path = Picture("n.bmp");
    for (int i = 0; i < 3; ++i) Open(path);
    EXPECT_EQ("|0001|0002|0003", GLB_framed_windows);
    // Closing the middle window leaves a gap in the list. The count stays at 3, and the next
    // window therefore becomes 0004 and not 0002.
    Framed_window(2)->close();
    EXPECT_EQ("|0001|0003", GLB_framed_windows);
    // A refresh loads the picture again under the number the window already has, so neither the
    // list nor the count changes.
    Key(Framed_window(3), Qt::Key_F5);
    EXPECT_EQ("0003", Framed_window(3)->Tag);
    EXPECT_EQ("|0001|0003", GLB_framed_windows);
    EXPECT_EQ(3, GLB_framed_count);
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ("0004", w->Tag);
    EXPECT_EQ("|0001|0003|0004", GLB_framed_windows);
}

TEST_F(Picture_windows, NoCapLeavesAWindowUnregistered) {
    const QString path = Picture("many.bmp");
    // Acts as if 200 windows had been opened. The list has slots 0 to 200, so number 201 fits only
    // if opening a window makes the list longer.
    GLB_framed_count = 200;
    GLB_framed_forms.resize(201);
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ("0201", w->Tag);
    EXPECT_EQ(w, Framed_window(201));
    EXPECT_EQ("|0201", GLB_framed_windows);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Picture_windows, LastWindowEndsTheViewerOnlyWhenItRunsAlone) {
    const QString path = Picture("l.bmp");
    Open(path);
    // Read before any window closes, so that the same path can be checked both while the viewer
    // lives and after it ends.
    const QString tmp = Tmp_dir();
    Framed_window(1)->close();
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(QFileInfo(tmp).isDir());

    // From here the viewer counts as running alone. Windows 2 and 3 are opened, and closing 2 ends
    // nothing as 3 is still there.
    GLB_mdiform_open = false;
    Open_picture_in_window(path, false);
    Open_picture_in_window(path, false);
    Framed_window(2)->close();
    EXPECT_TRUE(ends.empty());
    Begin_viewer_reload();  // a window replaced by another viewer window
    // This is the last window, but between the begin and end of a reload its closing must not be
    // taken for the end of the viewer.
    Framed_window(3)->close();
    EXPECT_TRUE(ends.empty());
    End_viewer_reload();

    Open_picture_in_window(path, false);
    // Escape closes the only window left, with no reload under way, so the viewer ends exactly
    // once and its temporary folder goes too.
    Key(Framed_window(4), Qt::Key_Escape);
    EXPECT_EQ(1u, ends.size());
    EXPECT_FALSE(QFileInfo::exists(tmp));
}

TEST_F(Picture_windows, UnloadFramedWindowsClosesThemAll) {
    const QString path = Picture("u.bmp");
    for (int i = 0; i < 3; ++i) Open(path);
    Unload_framed_windows();
    EXPECT_EQ("", GLB_framed_windows);
    // A closed window may already be deleted or may still wait for its deletion, so a null slot
    // and a hidden window are both accepted.
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(Framed_window(i) && Framed_window(i)->isVisible());

    // An entry whose window is gone does not keep the loop going.
    GLB_framed_windows = "|0150";
    Unload_framed_windows();
    EXPECT_EQ("", GLB_framed_windows);
}

TEST_F(Picture_windows, LargePictureShrinksToTheScreenKeepingItsShape) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Twice the screen width and half as high as it is wide: on a screen 1000 wide this is 2000 by
    // 1000, and the shape to keep is 2 to 1.
    const QString path = Picture("wide.bmp", screen.width() * 2, screen.width());
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    const QSize shown = w->Imagex->size();
    EXPECT_LE(shown.width(), screen.width());
    EXPECT_LE(shown.height(), screen.height());
    // The tolerance allows for sides rounded to whole pixels.
    EXPECT_NEAR(2.0, double(shown.width()) / shown.height(), 0.05);
    EXPECT_TRUE(w->fitted);
    // The picture is decoded at the size it is shown, not at its own.
    EXPECT_LE(w->Imagex->picture().image.width(), shown.width() + 1);
    EXPECT_EQ(QSize(screen.width() * 2, screen.width()), w->Imagex->natural_size());
    EXPECT_TRUE(w->windowTitle().startsWith("wide.bmp (")) << w->windowTitle().toStdString();
    w->Show_popup_menu();
    w->m_popup->hide();
    EXPECT_TRUE(w->m_save_jpeg_resized->isVisible());
    EXPECT_EQ(
        "Original resolution " + QString::number(screen.width() * 2) + " x " + QString::number(screen.width()) + " (/)",
        w->m_original_resolution->text());
}

TEST_F(Picture_windows, CropModeKeysMoveThePictureFasterWhenHeld) {
    // The step of a crop key depends on the time since the previous one, so the test sets the time
    // itself instead of waiting.
    Fake_clock clock;
    form_nf* w = Open(Picture("c.bmp", 200, 100));
    ASSERT_NE(nullptr, w);
    Key(w, Qt::Key_C, Qt::NoModifier, "c");
    ASSERT_TRUE(w->crop_mode);
    // Enough time passes for the next key to count as a single press, which moves the picture by
    // one pixel.
    clock.advance_ms(900);
    const QRect start = w->Imagex->geometry();
    const QSize window = w->size();
    Key(w, Qt::Key_Left);
    // The picture goes left and the window gets narrower by the same pixel, which cuts a column
    // off the left side.
    EXPECT_EQ(start.x() - 1, w->Imagex->x());
    EXPECT_EQ(window.width() - 1, w->width());
    clock.advance_ms(300);
    Key(w, Qt::Key_Left);
    // Only 300 ms after the last press the key counts as held and the step is 6 pixels, so the
    // total is 1 + 6 = 7. The title shows this offset.
    EXPECT_EQ(start.x() - 7, w->Imagex->x());
    EXPECT_EQ("c.bmp (-7, 0)", w->windowTitle());
    // A pause of 900 ms brings the step back to one pixel, as the next check shows.
    clock.advance_ms(900);
    Key(w, Qt::Key_Down);
    EXPECT_EQ(start.y() + 1, w->Imagex->y());
    // Shift resizes the window alone.
    clock.advance_ms(900);
    const QPoint at = w->Imagex->pos();
    Key(w, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(at, w->Imagex->pos());
    // The two Left keys took 7 pixels off the width and this one gives 1 back.
    EXPECT_EQ(window.width() - 7 + 1, w->width());
    // The resize handler only marks the picture cropped in crop mode.
    w->resize(w->width() - 5, w->height());
    EXPECT_TRUE(w->cropped);
    Key(w, Qt::Key_C, Qt::NoModifier, "C");
    EXPECT_FALSE(w->crop_mode);
}

TEST_F(Picture_windows, JpegQualityPrompt) {
    form_nf* w = Open(Picture("q.jpg"));
    ASSERT_NE(nullptr, w);
    struct Case {
        QStringList answers;
        int quality;
        QStringList refused;
    } cases[] = {
        {{"100"}, 100, {}}, {{"100.6"}, 101, {}},
        {{"10"}, 10, {}},   {{"101", "9", "9.9", "abc", "55"}, 55, {"101", "9", "9.9", "abc"}},
        {{""}, 55, {}},
    };
    for (const Case& c : cases) {
        answers.messages.clear();
        // Several answers are queued at once because each refused one brings a message and a new
        // question, until one is accepted.
        for (const QString& a : c.answers) answers.answer_input(a);
        w->Jpeg_quality_command();
        EXPECT_EQ(c.quality, GLB_jpeg_quality) << c.answers.join(",").toStdString();
        EXPECT_EQ(QString::number(c.quality), Parametro_da_registro("jpeg_quality"));
        QStringList want;
        for (const QString& r : c.refused) want << "Invalid value: " + r;
        EXPECT_EQ(want, answers.messages);
    }
    EXPECT_EQ("Change quality of saved JPEG pictures (now 55)", w->m_change_jpg_quality->text());
    EXPECT_EQ("New quality (min=10, max=99, suggested=80)?", answers.prompts.last());
}

TEST_F(Picture_windows, BackgroundColourIsKeptAsANumber) {
    form_nf* w = Open(Picture("bg.jpg"));
    ASSERT_NE(nullptr, w);
    answers.answer_color(QColor(1, 2, 3));
    w->Choose_background_color();
    // Red is the lowest byte, then green, then blue: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(QString::number(1 + 2 * 256 + 3 * 65536), Parametro_da_registro("pic_back_color"));
    EXPECT_EQ(QColor(1, 2, 3), w->palette().color(QPalette::Window));
    EXPECT_EQ(QStringList{"Change background color"}, answers.color_titles);
    // Cancel keeps the stored colour; the next window takes it at load.
    answers.answer_color(std::nullopt);
    w->Choose_background_color();
    EXPECT_EQ(QString::number(1 + 2 * 256 + 3 * 65536), Parametro_da_registro("pic_back_color"));
    form_nf* next = Open(Picture("bg2.jpg"));
    EXPECT_EQ(QColor(1, 2, 3), next->palette().color(QPalette::Window));
}

TEST_F(Picture_windows, CopyToClipboardGivesThePictureAtItsOwnSize) {
    // The clipboard must get all 3000 by 200 pixels, even where the window shows the picture
    // smaller.
    form_nf* w = Open(Picture("clip.bmp", 3000, 200));
    ASSERT_NE(nullptr, w);
    Key(w, Qt::Key_C, Qt::ControlModifier);
    // Plain C switches crop mode, so the same key with Control must not reach that command.
    EXPECT_FALSE(w->crop_mode);
    EXPECT_EQ(QSize(3000, 200), QApplication::clipboard()->image().size());
}

TEST_F(Picture_windows, DeleteKeepsACopyInTheTemporaryFolder) {
    const QString path = Picture("del.jpg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The contents are kept here, since the original is gone by the time the copy is compared with
    // them.
    const QByteArray bytes = f.readAll();
    f.close();
    form_nf* w = Open(path);
    answers.answer_msg(Mb::cancel);
    Key(w, Qt::Key_Delete);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ("Do you really want to delete file " + path + "?", answers.messages.last());
    EXPECT_EQ("Deleting last picture", answers.captions.last());

    // A picture of the same name deleted earlier keeps its copy too.
    env.write_file("other/del.jpg", "older");
    // The plain name is now taken in the temporary folder, so the coming delete has to store its
    // copy as "del (2).jpg" and leave this one as it is.
    QFile::copy(env.file("other/del.jpg"), Tmp_dir() + "/del.jpg");
    answers.answer_msg(Mb::ok);
    Key(w, Qt::Key_Delete);
    EXPECT_FALSE(QFileInfo::exists(path));
    QFile copy(Tmp_dir() + "/del (2).jpg");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, copy.readAll());
    QFile older(Tmp_dir() + "/del.jpg");
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("older"), older.readAll());
    // Besides moving the file away, the delete records the path as deleted, clears the last
    // picture in the registry and closes the window.
    EXPECT_TRUE(Is_deleted_path(path));
    EXPECT_EQ("", Parametro_da_registro("last_picture_file"));
    EXPECT_EQ("", GLB_framed_windows);
}

TEST_F(Picture_windows, RenameNeverReplacesAnotherFile) {
    const QString a = Picture("a.jpg");
    const QString taken = env.write_file("taken.jpg", "someone else's");
    form_nf* w = Open(a);
    ASSERT_NE(nullptr, w);
    // One command uses up all five answers. The first four are refused in turn, and b.JPG is
    // accepted because the extension is compared without regard to case.
    for (const char* answer : {"b.png", "sub/b.jpg", "..", "taken.jpg", "b.JPG"}) answers.answer_input(answer);
    Key(w, Qt::Key_N, Qt::NoModifier, "n");
    EXPECT_EQ(
        (QStringList{"File extension cannot be modified", "Invalid file name", "File extension cannot be modified",
                     "A file named taken.jpg already exists in this folder. Choose another name."}),
        answers.messages);
    // The refused name must not have cost the other file its contents.
    QFile other(taken);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("someone else's"), other.readAll());
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(env.file("b.JPG")));
    EXPECT_EQ(env.file("b.JPG"), w->picture_path);
    EXPECT_EQ(env.file("b.JPG"), QApplication::clipboard()->text());
    EXPECT_TRUE(w->windowTitle().startsWith("b.JPG")) << w->windowTitle().toStdString();
    // An empty answer ends the command.
    answers.answer_input("  ");
    w->Rename_command();
    EXPECT_EQ(env.file("b.JPG"), w->picture_path);
}

TEST_F(Picture_windows, EditStartsTheEditorWithThePathAsOneArgument) {
    // The quote, the spaces and the $(x) would be split or expanded if the path went through a
    // shell command line.
    const QString path = Picture("it's $(x) a.jpg");
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    Key(w, Qt::Key_E, Qt::NoModifier, "e");
    EXPECT_EQ("Picture editor path not assigned. Go to Image Viewer main panel and assign it.",
              answers.messages.value(0));

    const QString out = env.file("args.txt");
    // The script writes the number of its arguments and then each argument, with a bar after each.
    // One intact path therefore gives "1|", the path and a last bar.
    const QString editor =
        env.write_file("editor.sh", ("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + out + "'\n").toUtf8());
    QFile::setPermissions(editor, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Scrivi_parametro_in_registro("picture_editor", editor);
    Key(w, Qt::Key_E, Qt::NoModifier, "E");
    // The editor runs as a process of its own, so the test waits for its output, for about five
    // seconds at most.
    for (int i = 0; i < 500 && QFileInfo(out).size() == 0; ++i) QTest::qWait(10);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ("1|" + path + "|", QString::fromUtf8(f.readAll()));
}

TEST_F(Picture_windows, AFileChangedOnDiskReloadsOnce) {
    const QString path = Picture("w.bmp", 40, 30);
    form_nf* w = Open(path);
    ASSERT_NE(nullptr, w);
    // A time that is set means the window is watching its file.
    ASSERT_FALSE(w->file_time.isNull());
    // Saves a picture of the given width and then sets the file's time by hand. Two saves close
    // together could otherwise carry the same time and the change would not be seen.
    auto change = [&](int w_px, qint64 when) {
        QImage image(w_px, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(path));
        struct utimbuf t {
            when, when
        };
        ::utime(QFile::encodeName(path).constData(), &t);
    };
    change(60, 1200000000);
    w->Reload_if_file_changed();
    EXPECT_EQ(QSize(60, 30), w->Imagex->natural_size());
    // The automatic reload clears the stored time, which stops the watching. The next change is
    // ignored for that reason, and the picture stays 60 wide.
    EXPECT_TRUE(w->file_time.isNull());
    change(80, 1300000000);
    w->Reload_if_file_changed();
    EXPECT_EQ(QSize(60, 30), w->Imagex->natural_size());
    // F5 loads it and watches again.
    Key(w, Qt::Key_F5);
    EXPECT_EQ(QSize(80, 30), w->Imagex->natural_size());
    EXPECT_FALSE(w->file_time.isNull());

    // A file gone since: F5 says so and the window keeps its picture.
    QFile::remove(path);
    Key(w, Qt::Key_F5);
    EXPECT_EQ("File not found " + path, answers.messages.last());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QSize(80, 30), w->Imagex->natural_size());
}

// A picture window whose reload finishes after the user moved to another window, of the program or not, stays behind
// it.
TEST_F(Picture_windows, AReloadLeavesTheWindowTheUserMovedToInFront) {
    form_nf* a = Open(Picture("front_a.bmp"));
    form_nf* b = Open(Picture("front_b.bmp"));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    b->activateWindow();
    // Activation can arrive later than the call. Without b surely in front, the check after the
    // reload would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == b; }, 2000));
    a->Reload_in_place();
    // Leaves time for an activation that comes late from the reload, which would otherwise slip
    // past the check.
    QTest::qWait(50);
    EXPECT_EQ(b, QApplication::activeWindow());
    // Nor does a reload take the keys while no window of the program has them: the user is in another program.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(nullptr, QApplication::activeWindow());
    a->Reload_in_place();
    QTest::qWait(50);
    EXPECT_EQ(nullptr, QApplication::activeWindow());
    // Its own reload, with the window in use, keeps it in front.
    a->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == a; }, 2000));
    a->Reload_in_place();
    QTest::qWait(50);
    EXPECT_EQ(a, QApplication::activeWindow());
}

TEST_F(Picture_windows, PageKeysBrowseTheFolderAndLeaveAShowAlone) {
    // The capital B tells the sort order: without regard to case it is a, B, c, while plain
    // character order would put B first.
    const QString a = Picture("pics/a.jpg"), b = Picture("pics/B.jpg"), c = Picture("pics/c.gif");
    env.write_file("pics/notes.tif", "not a picture type");
    Set_slide_show_list(env.file("mine.ssf"));
    g_slides.add("/show/1.jpg", true);
    form_nf* w = Open(b);
    ASSERT_NE(nullptr, w);
    std::vector<QString> seen;
    // Starting at B, the keys go to c, wrap round to a, wrap back to c, and then go to B and a.
    // The .tif file is passed over.
    for (int key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp}) {
        Key(w, key);
        seen.push_back(w->picture_path);
    }
    EXPECT_EQ((std::vector<QString>{c, a, c, b, a}), seen);
    // Browsing changes the picture inside the same window, so no new number is used.
    EXPECT_EQ(1, GLB_framed_count);
    EXPECT_EQ(env.file("mine.ssf"), Slide_show_list());
    ASSERT_EQ(1, g_slides.count());
    EXPECT_EQ("/show/1.jpg", g_slides.path(1));
    // The folder's pictures are not written out as a slide show list, so the user's own list and
    // table stay as they were.
    EXPECT_FALSE(QFileInfo::exists(Tmp_dir() + "/_slideshow.ssf"));
}

TEST_F(Picture_windows, FillTheScreen) {
    form_nf* w = Open(Picture("f.bmp", 100, 50));
    ASSERT_NE(nullptr, w);
    Key(w, Qt::Key_Asterisk, Qt::NoModifier, "*");
    const QRect screen = w->screen()->geometry();
    EXPECT_EQ(0, w->x());
    // The stored frame width is in twips and is converted to pixels. Client area and frame
    // together fill the screen width.
    EXPECT_EQ(screen.width(), w->width() + Twips_to_px(GLB_nonclient_width));
    EXPECT_NEAR(2.0, double(w->Imagex->width()) / w->Imagex->height(), 0.05);
}

// What the window manager's frame adds, as measured at the start: none, the reference, a thin border with a title
// bar. Web size gives the picture's own client area under each.
TEST_F(Picture_windows, WebSizeGivesAClientAreaOfThePicturesSizeUnderAnyFrame) {
    const QString path = Picture("web.bmp", 1200, 900);
    for (const QSize frame_px : {QSize(0, 0), QSize(8, 27), QSize(2, 25)}) {
        SCOPED_TRACE(frame_px.width());
        // Set before the window is opened, so that both its first layout and the resize work with
        // this frame.
        GLB_nonclient_width = Px_to_twips(frame_px.width());
        GLB_nonclient_height = Px_to_twips(frame_px.height());
        form_nf* w = Open(path);
        ASSERT_NE(nullptr, w);
        w->m_web_resolution->trigger();
        // The width becomes 725 and the height follows the shape: 725 * 900 / 1200 = 543.75,
        // rounded to 544.
        EXPECT_EQ(w->windowTitle(), "web.bmp (725x544)");
        EXPECT_EQ(w->Imagex->geometry(), QRect(0, 0, 725, 544));
        EXPECT_EQ(w->size(), QSize(725, 544));
        w->close();
        // Lets the closed window finish before the next frame size is tried.
        QCoreApplication::processEvents();
    }
}

// The borderless window shows the picture where the framed one had it on the screen, moved by the user or not.
TEST_F(Picture_windows, HidingTheBordersKeepsThePictureWhereItWasOnTheScreen) {
    form_nf* w = Open(Picture("here.bmp", 300, 200));
    ASSERT_NE(nullptr, w);
    // Moves the window from where opening put it, so a borderless window placed by default would
    // not match.
    w->move(140, 90);
    // Taken before the borders go, in screen coordinates, as the two windows have different frames
    // and only the screen position can be compared.
    const QPoint picture_at = w->Imagex->mapToGlobal(QPoint(0, 0));
    w->m_no_borders->trigger();
    QCoreApplication::processEvents();
    form_nf2* borderless = Borderless_window(GLB_borderless_count);
    ASSERT_NE(nullptr, borderless);
    EXPECT_EQ(borderless->Picture1->mapToGlobal(QPoint(0, 0)), picture_at);
    EXPECT_EQ(borderless->Picture1->size(), QSize(300, 200));
}

TEST_F(Picture_windows, ExitShowsThePanelWhenItIsLoaded) {
    form_nf* w = Open(Picture("x.bmp"));
    ASSERT_NE(nullptr, w);
    // With the panel marked as loaded, leaving the picture goes back to the panel, so closing the
    // last window does not end the viewer.
    GLB_viewer_panel_open = true;
    w->Exit_command();
    // The panel's opener is reached (the panel itself comes with the image viewer).
    EXPECT_EQ("", GLB_framed_windows);
    EXPECT_FALSE(answers.messages.isEmpty());
    EXPECT_TRUE(ends.empty());
}

TEST_F(Picture_windows, OnlyTheRightButtonOfAFullScreenWindowCallsThePanel) {
    // The result says whether the click was meant for the panel: button 1 is not, and button 2 is,
    // even when there is nothing to show.
    EXPECT_FALSE(Full_screen_right_click(1));
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_TRUE(Full_screen_right_click(2));
    EXPECT_TRUE(answers.messages.isEmpty());  // no show, no panel: nothing to bring forward
    // A running show is enough to make the same click call the panel's opener.
    Set_show_running(true);
    EXPECT_TRUE(Full_screen_right_click(2));
    EXPECT_EQ(1, answers.messages.size());  // the panel's opener, which says the panel is not there yet
}

}  // namespace
