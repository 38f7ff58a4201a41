#include "pictures/picture_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScreen>

#include "core/common.h"
#include "core/window_frame.h"
#include "pictures/form_nf.h"
#include "platform/program_folder.h"
#include "shell/mdiform.h"
#include "shell/start.h"
#include "shell/window_slots.h"
#include "support/test_env.h"

namespace {

// A 2 x 1 GIF (Qt writes no GIF files).
const unsigned char kTiny_gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x01, 0x00, 0x80, 0x00,
                                   0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0x2c, 0x00, 0x00, 0x00, 0x00,
                                   0x02, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x0a, 0x00, 0x3b};

class Picture_windows : public ::testing::Test {
protected:
    void SetUp() override {
        Set_program_end_handler([this](int code) { ends.push_back(code); });
        Reset_program_end_request();
        Reset_picture_state();
        Reset_main_window_state();
        Reset_program_state();
    }
    void TearDown() override {
        Close_visible_top_level_windows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Reset_main_window_state();
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
        Remove_private_temp_folder();
    }

    QString Picture(const QString& name, int w = 40, int h = 30) {
        const QString path = env.file(name);
        if (name.endsWith(".gif")) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reinterpret_cast<const char*>(kTiny_gif), sizeof kTiny_gif);
            return path;
        }
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::blue);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    form_nf* Window(int number) { return GLB_framed_forms[number].data(); }

    Temp_program_env env;
    Scripted_answerer answers;
    std::vector<int> ends;
};

TEST_F(Picture_windows, ViewerSettingsForgetPathsThatAreGone) {
    const QString pic = Picture("last.jpg");
    const QString folder = env.folder();
    struct Case {
        const char* key;
        QString value;
        const QString* kept_in;
        bool kept;
    } cases[] = {
        {"picture_editor", env.file("no-editor"), &GLB_picture_editor, false},
        {"picture_editor", pic, &GLB_picture_editor, true},
        {"last_slide_show", env.file("gone.ssf"), &GLB_ssf_path, false},
        {"last_slide_show", pic, &GLB_ssf_path, true},
        {"last_thumbnail_file", env.file("gone.tnf"), &GLB_tnf_path, false},
        {"last_thumbnail_file", pic, &GLB_tnf_path, true},
        {"init_dir_for_search", env.file("gone"), &GLB_search_root, false},
        {"init_dir_for_search", folder, &GLB_search_root, true},
        {"last_picture_file", env.file("gone.jpg"), &GLB_current_picture, false},
        {"last_picture_file", pic, &GLB_current_picture, true},
    };
    for (const Case& c : cases) {
        Scrivi_parametro_in_registro(c.key, c.value);
        Load_viewer_settings();
        EXPECT_EQ(c.kept ? c.value : QString(), *c.kept_in) << c.key << " " << c.value.toStdString();
    }
    // Only a vanished last picture is also forgotten in the registry.
    Scrivi_parametro_in_registro("last_picture_file", env.file("gone.jpg"));
    Scrivi_parametro_in_registro("last_slide_show", env.file("gone.ssf"));
    Load_viewer_settings();
    EXPECT_EQ("", Parametro_da_registro("last_picture_file"));
    EXPECT_EQ(env.file("gone.ssf"), Parametro_da_registro("last_slide_show"));
}

TEST_F(Picture_windows, ViewerSettingsStartState) {
    GLB_frame_extra_height = GLB_frame_extra_width = GLB_frame_top_offset = GLB_frame_left_offset = 0;
    GLB_center_picture_window = false;
    for (const auto& [text, want] : std::vector<std::pair<QString, int>>{
             {"", 0}, {"1500", 1500}, {"2500.6 ms", 2501}, {"abc", 0}, {"99999999999999", 2147483647}}) {
        Scrivi_parametro_in_registro("interval", text);
        Load_viewer_settings();
        EXPECT_EQ(want, GLB_slide_interval) << text.toStdString();
    }
    EXPECT_TRUE(GLB_center_picture_window);
    EXPECT_EQ(405, GLB_frame_extra_height);
    EXPECT_EQ(120, GLB_frame_extra_width);
    EXPECT_EQ(345, GLB_frame_top_offset);
    EXPECT_EQ(60, GLB_frame_left_offset);
    const QFileInfo tmp(Tmp_dir());
    EXPECT_TRUE(tmp.isDir());
    EXPECT_NE(QFileInfo(env.folder()).canonicalFilePath(), QFileInfo(tmp.path()).canonicalFilePath());
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner,
              QFile::permissions(tmp.filePath()) & everyone);
    EXPECT_FALSE(QFileInfo::exists(env.file("tmp")));
}

TEST_F(Picture_windows, ResetRestoresTheStartValuesAndTheViewerHandover) {
    GLB_framed_count = 3;
    GLB_framed_windows = "|0003";
    GLB_fs_windows = "|0001";
    GLB_frame_top_offset = 0;
    GLB_picture_ratio = 2;
    GLB_center_picture_window = GLB_viewer_reloading = true;
    GLB_ssf_path = env.file("show.ssf");
    GLB_ssf_save_silently = GLB_viewer_panel_open = true;
    EXPECT_EQ(g_pictures.GLB_framed_windows, "|0003");
    EXPECT_EQ(g_pictures.GLB_frame_top_offset, 0);

    Reset_picture_state();
    EXPECT_EQ(GLB_framed_count, 0);
    EXPECT_TRUE(No_picture_window());
    EXPECT_EQ(GLB_frame_top_offset, 345);
    EXPECT_EQ(GLB_picture_ratio, 0);
    EXPECT_FALSE(GLB_center_picture_window || GLB_viewer_reloading);
    EXPECT_EQ(GLB_ssf_path, "");
    EXPECT_FALSE(GLB_ssf_save_silently || GLB_viewer_panel_open);
}

TEST_F(Picture_windows, EachFormatShowsInAFramedWindow) {
    struct Case {
        QString name;
        QSize size;
    } cases[] = {{"a.bmp", {40, 30}}, {"B.JPG", {40, 30}}, {"c.gif", {2, 1}}};
    GLB_mdiform_open = true;  // keep the program running between the windows
    int n = 0;
    for (const Case& c : cases) {
        const QString path = Picture(c.name);
        Open_picture_in_window(path, false);
        ++n;
        form_nf* w = Window(n);
        ASSERT_NE(nullptr, w) << c.name.toStdString();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(c.size, w->Imagex()->pixmap().size()) << c.name.toStdString();
        EXPECT_TRUE(w->windowTitle().startsWith(c.name.toLower())) << w->windowTitle().toStdString();
        EXPECT_EQ(path, w->picture_path());
        EXPECT_EQ(path, Parametro_da_registro("last_picture_file"));
        EXPECT_FALSE(GLB_center_picture_window);  // taken by the window
    }
    EXPECT_EQ("|0001|0002|0003", GLB_framed_windows);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(" | ").toStdString();
}

TEST_F(Picture_windows, QuotesAndEmptyPaths) {
    const QString path = Picture("q.bmp");
    for (const QString& nothing : {QString(), QString("\"\""), QString("\"")}) {
        Open_picture_in_window(nothing, false);
        EXPECT_EQ(0, GLB_framed_count) << nothing.toStdString();
    }
    GLB_open_in_crop_mode = true;
    Open_picture_in_window("\"" + path + "\"", false);
    ASSERT_NE(nullptr, Window(1));
    EXPECT_EQ(path, Window(1)->picture_path());
    EXPECT_FALSE(GLB_open_in_crop_mode);
}

TEST_F(Picture_windows, UndecodablePictureGivesAMessageAndNoWindow) {
    const QString bad = env.write_file("broken.jpg", "this is not a picture at all");
    GLB_mdiform_open = true;
    Open_picture_in_window(bad, false);
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_EQ("Error 481 - Invalid picture: " + bad, answers.messages[0]);
    EXPECT_EQ("", GLB_framed_windows);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, Window(1));
    EXPECT_TRUE(ends.empty());  // the organiser is open

    // Alone, the viewer has nothing left to show and ends.
    GLB_mdiform_open = false;
    const QString tmp = Tmp_dir();
    Open_picture_in_window(bad, false);
    EXPECT_EQ(1u, ends.size());
    EXPECT_FALSE(QFileInfo::exists(tmp));
}

TEST_F(Picture_windows, MissingPictureFileIsNamed) {
    GLB_mdiform_open = true;
    Open_picture_in_window(env.file("nowhere.gif"), false);
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_EQ("File not found " + env.file("nowhere.gif"), answers.messages[0]);
    EXPECT_EQ("", GLB_framed_windows);
}

TEST_F(Picture_windows, ControlKeepsItsPictureWhenLoadingFails) {
    QLabel label;
    ASSERT_TRUE(Load_picture_into_control(&label, Picture("ok.bmp", 7, 5)));
    EXPECT_EQ(QSize(7, 5), label.pixmap().size());
    const QString bad = env.write_file("bad.bmp", "BM but not really");
    EXPECT_FALSE(Load_picture_into_control(&label, bad));
    EXPECT_EQ(QSize(7, 5), label.pixmap().size());
    EXPECT_FALSE(Load_picture_into_control(&label, env.file("none.jpg")));
    ASSERT_EQ(2, answers.messages.size());
    EXPECT_TRUE(answers.messages[0].startsWith("Error 481 - ")) << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.messages[0].contains(bad));
    EXPECT_EQ("Error 53 - File not found: " + env.file("none.jpg"), answers.messages[1]);
}

TEST_F(Picture_windows, NumbersAreNotReusedAndTheListKeepsLoadOrder) {
    const QString path = Picture("n.bmp");
    for (int i = 0; i < 3; ++i) Open_picture_in_window(path, false);
    EXPECT_EQ("|0001|0002|0003", GLB_framed_windows);
    Window(2)->close();
    EXPECT_EQ("|0001|0003", GLB_framed_windows);
    EXPECT_TRUE(ends.empty());
    Open_picture_in_window(path, false);
    ASSERT_NE(nullptr, Window(4));
    EXPECT_EQ("0004", Window(4)->Tag());
    EXPECT_EQ("|0001|0003|0004", GLB_framed_windows);
}

TEST_F(Picture_windows, LastWindowEndsTheViewerOnlyWhenItRunsAlone) {
    const QString path = Picture("l.bmp");
    GLB_mdiform_open = true;
    Open_picture_in_window(path, false);
    const QString tmp = Tmp_dir();
    Window(1)->close();
    EXPECT_TRUE(ends.empty());
    EXPECT_TRUE(QFileInfo(tmp).isDir());

    GLB_mdiform_open = false;
    Open_picture_in_window(path, false);
    Open_picture_in_window(path, false);
    Window(2)->close();
    EXPECT_TRUE(ends.empty());
    GLB_viewer_reloading = true;  // a window replaced by another viewer window
    Window(3)->close();
    EXPECT_TRUE(ends.empty());
    GLB_viewer_reloading = false;

    Open_picture_in_window(path, false);
    Window(4)->close();
    EXPECT_EQ(1u, ends.size());
    EXPECT_FALSE(QFileInfo::exists(tmp));
}

TEST_F(Picture_windows, TheTwoHundredAndFirstWindowIsRefused) {
    const QString path = Picture("many.bmp");
    GLB_framed_count = kMax_picture_windows - 1;
    Open_picture_in_window(path, false);
    ASSERT_NE(nullptr, Window(kMax_picture_windows));
    EXPECT_TRUE(answers.messages.isEmpty());
    Open_picture_in_window(path, false);
    EXPECT_EQ(kMax_picture_windows, GLB_framed_count);
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_TRUE(answers.messages[0].contains("200")) << answers.messages[0].toStdString();
    EXPECT_EQ("|0200", GLB_framed_windows);
}

TEST_F(Picture_windows, UnloadFramedWindowsClosesThemAll) {
    const QString path = Picture("u.bmp");
    GLB_mdiform_open = true;
    for (int i = 0; i < 3; ++i) Open_picture_in_window(path, false);
    Unload_framed_windows();
    EXPECT_EQ("", GLB_framed_windows);
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(Window(i) && Window(i)->isVisible());

    // An entry whose window is gone does not keep the loop going.
    GLB_framed_windows = "|0150";
    Unload_framed_windows();
    EXPECT_EQ("", GLB_framed_windows);
}

TEST_F(Picture_windows, LargePictureShrinksToTheScreenKeepingItsShape) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QString path = Picture("wide.bmp", screen.width() * 2, screen.width());
    Open_picture_in_window(path, false);
    form_nf* w = Window(1);
    ASSERT_NE(nullptr, w);
    const QSize shown = w->Imagex()->size();
    EXPECT_LE(shown.width(), screen.width());
    EXPECT_LE(shown.height(), screen.height());
    EXPECT_NEAR(2.0, double(shown.width()) / shown.height(), 0.05);
    EXPECT_EQ("wide.bmp (" + QString::number(shown.width()) + "x" + QString::number(shown.height()) + ")",
              w->windowTitle());
}

TEST(Picture_window_list, RemovingEntries) {
    struct Case {
        QString list, tag, want;
        bool found;
    } cases[] = {{"|0001|0002|0003", "0002", "|0001|0003", true},
                 {"|0001", "0001", "", true},
                 {"|0001|0003", "0002", "|0001|0003", false},
                 {"", "0001", "", false}};
    for (Case c : cases) {
        EXPECT_EQ(c.found, Remove_window_entry(c.list, c.tag));
        EXPECT_EQ(c.want, c.list);
    }
}

}  // namespace
