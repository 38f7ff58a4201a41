#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QSemaphore>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include "core/common.h"
#include "core/desktop_open.h"
#include "core/edition.h"
#include "core/help.h"
#include "pictures/f_black.h"
#include "pictures/form_fs.h"
#include "pictures/form_nf.h"
#include "pictures/picture_fixture.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_list_file.h"
#include "pictures/slide_table.h"
#include "platform/settings_store.h"
#include "shell/shell_state.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"
#include "support/help_f1.h"
#include "support/help_pages.h"
#include "viewer/f_provini.h"
#include "viewer/f_start.h"
#include "viewer/file_association.h"
#include "viewer/thumbnail_lists.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_lists.h"

namespace {

class Viewer_panel : public Picture_test {
protected:
    void SetUp() override {
        Picture_test::SetUp();
        Reset_viewer_panel_state();
        Reset_thumbnail_state();
        Register_viewer_windows();
        Set_screen_width_source([] { return 9600; });
    }
    void TearDown() override {
        Unload_black_backdrop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Set_screen_width_source(nullptr);
        Picture_test::TearDown();
        Set_viewer_services(nullptr);
        Reset_viewer_panel_state();
    }
    f_start* Open_panel() {
        Open_image_viewer_panel();
        return Single_window_as<f_start>(Single_kind::viewer_panel);
    }
    f_provini* Sheet() { return Single_window_as<f_provini>(Single_kind::thumbnails); }
    // Lets the event loop run until done() or a few seconds have passed.
    template <class Done>
    bool Run_until(Done done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(Viewer_panel, LoadedInsideTheOrganiserOrAloneAndItsOptions) {
    GLB_mdiform_open = true;
    Scrivi_parametro_in_registro("black_screen", "1");
    Scrivi_parametro_in_registro("fit_mode", "0");
    f_start* panel = Open_panel();
    ASSERT_NE(nullptr, panel);
    EXPECT_TRUE(GLB_viewer_panel_open);
    EXPECT_FALSE(panel->m_orvane_main_panel->isVisible());
    EXPECT_FALSE(panel->m_info->menuAction()->isVisible());
    EXPECT_TRUE(panel->c_black_screen->isChecked());
    EXPECT_TRUE(GLB_black_screen);
    // An empty search folder becomes the home folder, in the box, the state and the setting.
    EXPECT_EQ(QDir::homePath(), panel->t_init_dir_for_search->text());
    EXPECT_EQ(QDir::homePath(), Parametro_da_registro("init_dir_for_search"));

    // Automatic show with an empty interval fills in 2000, stored once the panel closes.
    panel->t_interval->clear();
    panel->c_auto_show->setChecked(false);
    panel->c_auto_show->setChecked(true);
    EXPECT_EQ("2000", panel->t_interval->text());
    EXPECT_EQ(2000, Slide_interval());
    EXPECT_EQ("-1", Parametro_da_registro("autom"));
    panel->o_sort_descending->setChecked(true);
    panel->o_sort_by_datetime->setChecked(true);
    EXPECT_TRUE(Sort_descending() && Sort_by_datetime());
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ("2000", Parametro_da_registro("interval"));
    EXPECT_FALSE(GLB_viewer_panel_open);

    GLB_mdiform_open = false;
    panel = Open_panel();
    EXPECT_TRUE(panel->m_orvane_main_panel->isVisible());
    EXPECT_TRUE(panel->m_info->menuAction()->isVisible());
    EXPECT_FALSE(Sort_descending() || Sort_by_datetime());
    EXPECT_TRUE(panel->o_sort_ascending->isChecked());
    EXPECT_TRUE(ends.empty());
    // Closed alone with nothing else open: the viewer ends.
    panel->close();
    Run_until([&] { return !ends.empty(); });
    EXPECT_EQ(1u, ends.size());
}

TEST_F(Viewer_panel, NoButtonCaptionIsCutAtTheFontInUse) {
    GLB_mdiform_open = true;
    f_start* panel = Open_panel();
    ASSERT_NE(nullptr, panel);
    for (const QPushButton* b : panel->findChildren<QPushButton*>()) {
        SCOPED_TRACE(b->text().toStdString());
        // The caption and a few pixels of the button's frame on each side.
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8);
    }
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Viewer_panel, TheBlackScreenOptionShowsAndClosesTheBackdropBehindThePanel) {
    GLB_mdiform_open = true;
    Scrivi_parametro_in_registro("black_screen", "-1");
    f_start* panel = Open_panel();
    ASSERT_NE(nullptr, panel);
    EXPECT_TRUE(Black_backdrop_open());
    ASSERT_NE(nullptr, Black_backdrop());
    EXPECT_TRUE(Black_backdrop()->isVisible());

    panel->c_black_screen->setChecked(false);
    EXPECT_FALSE(Black_backdrop_open());
    EXPECT_EQ("0", Parametro_da_registro("black_screen"));
    panel->c_black_screen->setChecked(true);
    EXPECT_TRUE(Black_backdrop_open());
    EXPECT_EQ("-1", Parametro_da_registro("black_screen"));

    // Esc on the backdrop closes it but leaves the option as it was.
    QTest::keyClick(Black_backdrop(), Qt::Key_Escape);
    EXPECT_FALSE(Black_backdrop_open());
    EXPECT_TRUE(panel->c_black_screen->isChecked());
    panel->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Viewer_panel, SearchListsSortedResultsWithItsCountsAndLeavesThePanelAnswering) {
    GLB_mdiform_open = true;
    for (const char* name : {"tree/b.jpg", "tree/A/c.JPG", "tree/a/d.bmp", "tree/z/Rome/e.jpg"}) Picture(name, 8, 6);
    env.write_file("tree/x.tif", "not a picture type");
    Set_search_root(env.file("tree"));
    f_start* panel = Open_panel();
    answers.answer_msg(Mb::yes);
    panel->b_search_picture->click();
    EXPECT_TRUE(panel->searching());
    EXPECT_FALSE(panel->centralWidget()->isEnabled());
    ASSERT_TRUE(Run_until([&] { return !panel->searching(); }));
    EXPECT_TRUE(panel->centralWidget()->isEnabled());
    const QString root = env.file("tree");
    EXPECT_EQ(QStringList({root + "/A/c.JPG", root + "/a/d.bmp", root + "/b.jpg", root + "/z/Rome/e.jpg"}),
              panel->results());
    EXPECT_EQ("directories searched: 5  --  files searched: 9  --  files found: 4 ", panel->lab_search_results->text());
    EXPECT_FALSE(panel->lab_search_results->font().italic());
    EXPECT_EQ(4, Viewer().Viewer_result_count());

    // "and" with two strings: the folder part of the path counts, case ignored.
    panel->t_search_string_1->setText("z");
    panel->t_search_string_2->setText("ROME");
    answers.answer_msg(Mb::yes);
    panel->b_search_picture->click();
    ASSERT_TRUE(Run_until([&] { return !panel->searching(); }));
    EXPECT_EQ(QStringList({root + "/z/Rome/e.jpg"}), panel->results());

    // No to the question searches nothing.
    answers.answer_msg(Mb::no);
    panel->b_search_picture->click();
    EXPECT_FALSE(panel->searching());
}

TEST_F(Viewer_panel, F1InThePanelAndTheSheetOpensTheirOwnTopics) {
    GLB_mdiform_open = true;
    Use_shipped_help();
    f_start* panel = Open_panel();
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(Heading_after_f1(panel), "The image viewer");
    Set_thumbnail_list(Write_thumbnail_set(Tmp_dir(), "_help_", {Picture("h/a.jpg")}, 10).value(0));
    Reload_thumbnails_window();
    ASSERT_NE(nullptr, Sheet());
    EXPECT_EQ(Heading_after_f1(Sheet()), "Thumbnail sheets");
    Close_help();
}

// The results come in the order the sheet, the shows and the sequence renaming give a folder: A_2 before A_10.
TEST_F(Viewer_panel, SearchResultsTakeTheNaturalOrder) {
    GLB_mdiform_open = true;
    for (const char* name : {"n/A_10.jpg", "n/A_2.jpg", "n/A_11.jpg", "n/A_1.jpg"}) Picture(name, 8, 6);
    Set_search_root(env.file("n"));
    f_start* panel = Open_panel();
    answers.answer_msg(Mb::yes);
    panel->b_search_picture->click();
    ASSERT_TRUE(Run_until([&] { return !panel->searching(); }));
    const QString root = env.file("n");
    EXPECT_EQ(QStringList({root + "/A_1.jpg", root + "/A_2.jpg", root + "/A_10.jpg", root + "/A_11.jpg"}),
              panel->results());
}

TEST_F(Viewer_panel, EscStopsARunningSearchAndClosesThePanel) {
    GLB_mdiform_open = true;
    for (int i = 0; i < 30; ++i) Picture(QString("big/%1/p.jpg").arg(i), 4, 4);
    Set_search_root(env.file("big"));
    QPointer<f_start> panel = Open_panel();
    answers.answer_msg(Mb::yes);
    panel->b_search_picture->click();
    ASSERT_TRUE(panel->searching());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(panel->List1, &esc);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_FALSE(GLB_viewer_panel_open);
    EXPECT_TRUE(ends.empty());
}

TEST_F(Viewer_panel, ResultsBecomeAShowOrThumbnailSheets) {
    GLB_mdiform_open = true;
    for (int i = 1; i <= 12; ++i) Picture(QString("pics/p%1.jpg").arg(i, 2, 10, QChar('0')), 30, 20);
    Set_search_root(env.file("pics"));
    f_start* panel = Open_panel();
    answers.answer_msg(Mb::ok);  // the empty list
    panel->b_slideshow_from_search_results->click();
    EXPECT_EQ("Search results list is empty", answers.messages.last());

    panel->option_or->setChecked(true);
    panel->t_search_string_1->setText("p");
    answers.answer_msg(Mb::yes);
    panel->b_search_picture->click();
    ASSERT_TRUE(Run_until([&] { return !panel->searching(); }));
    ASSERT_EQ(12, panel->results().size());

    panel->b_thumbnails_from_search_results->click();
    const QString first = Tmp_dir() + "/search_or_p$$_01.tnf";
    EXPECT_EQ(Thumbnail_list_bytes(panel->results().mid(0, 10)), Read(first));
    EXPECT_EQ(Thumbnail_list_bytes(panel->results().mid(10)), Read(Tmp_dir() + "/search_or_p$$_02.tnf"));
    EXPECT_EQ(first, Parametro_da_registro("last_thumbnail_file"));
    f_provini* sheet = Sheet();
    ASSERT_NE(nullptr, sheet);
    EXPECT_EQ(first, Thumbnail_list());
    EXPECT_EQ("search_or_p$$_01.tnf (1 of 2)", sheet->windowTitle());
    ASSERT_TRUE(Run_until([&] { return sheet->last_drawn() == 10 && !sheet->drawing(); }));
    for (int i = 1; i <= 10; ++i) {
        const auto& cell = sheet->cells()[i];
        EXPECT_FALSE(cell.pixmap.isNull()) << i;
        // Decoded at the cell's size, never larger than shown.
        EXPECT_LE(cell.pixmap.width(), qRound(cell.picture.width() / 15) + 1) << i;
    }

    panel->b_slideshow_from_search_results->click();
    EXPECT_EQ(Slide_list_bytes(panel->results()), Read(Tmp_dir() + "/Show.ssf"));
    EXPECT_TRUE(Show_running());
    EXPECT_EQ(12, g_slides.count());
}

// The folder is read on a worker thread while the window answers; its pictures come in the panel's order, only
// regular files of picture types whose names are not hidden, and the sheet opens on them.
TEST_F(Viewer_panel, AFolderIsReadWhileTheWindowAnswersAndItsPicturesShowInOrder) {
    GLB_mdiform_open = true;
    Set_sort_by_datetime(false);
    Set_sort_descending(false);
    const QStringList pictures = {Picture("f/b.jpg"), Picture("f/A.JPG"), Picture("f/c.bmp"), Picture("f/.hidden.jpg")};
    env.write_file("f/notes.txt", "x");
    QDir().mkpath(env.file("f/folder.jpg"));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(env.file("f/pipe.jpg")).constData(), 0600));
    // Atomic: the semaphore that hands it over locks inside Qt, unseen by ThreadSanitizer.
    std::atomic<bool> answered{false};
    bool answered_while_reading = false;
    QSemaphore gate;
    Set_folder_listing_hook([&] {
        // Held until the window's thread has handled an event posted before the collection began.
        answered_while_reading = gate.tryAcquire(1, 5000) && answered;
    });
    const auto restore = qScopeGuard([] { Set_folder_listing_hook({}); });
    QTimer::singleShot(0, [&] {
        answered = true;
        gate.release();
    });
    // Nor does the window wait for the settings file, which another instance may be writing.
    Held_settings_lock held;
    ASSERT_TRUE(held.held());
    Build_and_show_thumbnails(env.file("f"));
    const bool window_went_on = !held.released_by_watchdog();
    held.release();
    Settings_wait_for_writes();
    EXPECT_TRUE(window_went_on);
    EXPECT_TRUE(answered_while_reading);
    const QStringList expected = {pictures[1], pictures[0], pictures[2]};
    EXPECT_EQ(expected, GLB_thumbnail_paths);
    EXPECT_EQ(Thumbnail_list_bytes(expected), Read(Tmp_dir() + "/_thumbnails_01.tnf"));
    EXPECT_EQ(pictures[1], Parametro_da_registro("last_picture_file"));
    EXPECT_EQ(Tmp_dir() + "/_thumbnails_01.tnf", Parametro_da_registro("last_thumbnail_file"));
    ASSERT_NE(nullptr, Sheet());
    EXPECT_EQ(Tmp_dir() + "/_thumbnails_01.tnf", Thumbnail_list());
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

// The panel closed while its folder is read: the collection ends there, with no list written and no sheet.
TEST_F(Viewer_panel, ClosingThePanelWhileItsFolderIsReadEndsTheCollection) {
    GLB_mdiform_open = true;
    Picture("f/a.jpg");
    Picture("f/b.jpg");
    f_start* panel = Open_panel();
    ASSERT_NE(nullptr, panel);
    QSemaphore gate;
    Set_folder_listing_hook([&gate] { gate.tryAcquire(1, 5000); });
    const auto restore = qScopeGuard([] { Set_folder_listing_hook({}); });
    QTimer::singleShot(0, panel, [&gate, panel] {
        panel->close();
        gate.release();
    });
    Build_and_show_thumbnails(env.file("f"));
    EXPECT_FALSE(GLB_viewer_panel_open);
    EXPECT_EQ(nullptr, Sheet());
    EXPECT_FALSE(QFileInfo::exists(Tmp_dir() + "/_thumbnails_01.tnf"));
    EXPECT_TRUE(GLB_thumbnail_paths.isEmpty());
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(ends.empty());

    // The next collection is not stopped by the last one's end.
    Set_folder_listing_hook({});
    Build_and_show_thumbnails(env.file("f"));
    EXPECT_EQ(2, GLB_thumbnail_paths.size());
    EXPECT_NE(nullptr, Sheet());
}

// Binary data named as a thumbnail list is refused with one message, not a question for each of its lines, and
// left as it was.
TEST_F(Viewer_panel, ABinaryThumbnailListIsRefusedWithOneMessage) {
    GLB_mdiform_open = true;
    Picture("t/a.jpg", 40, 30);
    const QByteArray text("\x00\x01\x02garbage\xff\xfe\n/\n\x89PNG\x00\x00\x1a\nmore\x00junk\n", 33);
    const QString list = env.write_file("t/list_01.tnf", text);
    Set_thumbnail_list(list);
    Reload_thumbnails_window();
    Run_until([&] { return !Sheet() || !Sheet()->drawing(); });
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_EQ("The file '" + list + "' is not a thumbnail list: it holds binary data. It was left unchanged.",
              answers.messages[0]);
    EXPECT_EQ(nullptr, Sheet());
    EXPECT_EQ(text, Read(list));
}

// A folder without pictures writes no list: the sheet of the folder before is not shown in its place.
TEST_F(Viewer_panel, ThumbnailsOfAFolderWithoutPicturesSaySoAndOpenNothing) {
    GLB_mdiform_open = true;
    Picture("f/a.jpg");
    QDir().mkpath(env.file("none"));
    env.write_file("none/notes.txt", "no picture");
    Build_and_show_thumbnails(env.file("f"));
    ASSERT_NE(nullptr, Sheet());
    const QString list = Parametro_da_registro("last_thumbnail_file");
    Unload_single_window(Single_kind::thumbnails);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(nullptr, Sheet());

    Build_and_show_thumbnails(env.file("none"));
    EXPECT_EQ(nullptr, Sheet());
    EXPECT_EQ(answers.messages, QStringList{"No pictures found in directory " + env.file("none") + "."});
    EXPECT_EQ(list, Parametro_da_registro("last_thumbnail_file"));
}

TEST_F(Viewer_panel, SheetIsInterruptedResumedPagedAndAsksForMissingPictures) {
    GLB_mdiform_open = true;
    Create_tmp_dir();
    QStringList paths;
    for (int i = 1; i <= 6; ++i) paths.append(Picture(QString("s/%1.jpg").arg(i), 40 + i, 30));
    paths[3] = env.file("s/gone.jpg");
    paths.insert(2, "");
    const QStringList files = Write_thumbnail_set(Tmp_dir(), "_thumbnails_", paths, 10);
    Write_thumbnail_set(Tmp_dir(), "_other_", paths.mid(0, 1), 10);
    QFile::copy(files[0], Tmp_dir() + "/_thumbnails_02.tnf");
    Set_thumbnail_list(files[0]);
    Reload_thumbnails_window();
    f_provini* sheet = Sheet();
    ASSERT_NE(nullptr, sheet);
    EXPECT_TRUE(Single_window_loaded(Single_kind::thumbnails));
    EXPECT_EQ("_thumbnails_01.tnf (1 of 2)", sheet->windowTitle());
    EXPECT_FALSE(sheet->m_prev->isEnabled());
    EXPECT_TRUE(sheet->m_next->isEnabled());
    EXPECT_EQ("&Previous thumbnail file (Page Up)", sheet->m_show_previous_tn_file->text());
    Set_picture_editor(QString());
    sheet->Edit_file();
    EXPECT_EQ("Path of picture editor is missing. Return to main menu to assign it.", answers.messages.value(0));
    answers.messages.clear();

    // Esc stops the pass before its next entry; Resume goes on from there.
    ASSERT_TRUE(sheet->drawing());
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(Run_until([&] { return !sheet->drawing(); }));
    EXPECT_TRUE(sheet->windowTitle().endsWith(" (interrupted)"));
    EXPECT_TRUE(sheet->m_resume->isEnabled());
    EXPECT_EQ(0, sheet->last_drawn());

    answers.answer_msg(Mb::ok);  // the missing picture: go on without it
    sheet->m_resume->trigger();
    EXPECT_EQ("_thumbnails_01.tnf (1 of 2)", sheet->windowTitle());
    ASSERT_TRUE(Run_until([&] { return !sheet->drawing() && sheet->last_drawn() == 7; }));
    ASSERT_EQ(1, answers.messages.size());
    EXPECT_TRUE(answers.messages[0].startsWith("File " + env.file("s/gone.jpg") + " not found."));
    EXPECT_FALSE(sheet->m_resume->isEnabled());
    EXPECT_TRUE(sheet->cells()[3].pixmap.isNull());  // the empty line
    EXPECT_TRUE(sheet->cells()[5].pixmap.isNull());  // the missing picture
    EXPECT_FALSE(sheet->cells()[6].pixmap.isNull());

    // Selecting and renaming keeps the extension and never replaces a file.
    sheet->seleziona_pic(6);
    EXPECT_EQ(QColor(0, 0, 255), sheet->name_color(6));
    answers.answer_input("beach");
    QTest::keyClick(sheet, Qt::Key_N);
    EXPECT_TRUE(QFile::exists(env.file("s/beach.jpg")));
    EXPECT_EQ("beach.jpg", sheet->cells()[6].name);
    sheet->seleziona_pic(7);
    EXPECT_EQ(QColor(255, 0, 0), sheet->name_color(6));
    answers.answer_input("beach.png");
    answers.answer_input("beach");
    QTest::keyClick(sheet, Qt::Key_N);
    EXPECT_TRUE(answers.messages.contains("File extension cannot be modified"));
    EXPECT_TRUE(answers.messages.last().startsWith("Error 58")) << answers.messages.last().toStdString();
    EXPECT_TRUE(QFile::exists(paths[6]));

    // Delete keeps a copy in the working folder; the cell disappears.
    answers.answer_msg(Mb::ok);
    QTest::keyClick(sheet, Qt::Key_Delete);
    EXPECT_FALSE(QFile::exists(paths[6]));
    EXPECT_TRUE(QFile::exists(Tmp_dir() + "/6.jpg"));
    EXPECT_TRUE(sheet->cells()[7].hidden);

    // Page Down, as the user's key goes (to the control with the focus), opens file 02 in a fresh sheet.
    sheet->show();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(nullptr, focused);
    EXPECT_EQ(sheet, focused->window());
    QTest::keyClick(focused, Qt::Key_PageDown);
    ASSERT_TRUE(Run_until([&] { return Sheet() && Sheet()->windowTitle().startsWith("_thumbnails_02"); }));
    EXPECT_EQ(Tmp_dir() + "/_thumbnails_02.tnf", Thumbnail_list());
    EXPECT_EQ("_thumbnails_02.tnf (2 of 2)", Sheet()->windowTitle());
    EXPECT_TRUE(ends.empty());
}

// Each page is a sheet loaded anew while the sheet it replaces is the window in use: the keys still go back, when
// the last sheet closes, to the panel the first one was opened from.
TEST_F(Viewer_panel, APagedSheetGivesTheKeysBackToThePanelItWasOpenedFrom) {
    GLB_mdiform_open = true;
    Create_tmp_dir();
    const QStringList files =
        Write_thumbnail_set(Tmp_dir(), "_thumbnails_", {Picture("s/1.jpg", 40, 30), Picture("s/2.jpg", 40, 30)}, 1);
    ASSERT_EQ(2, files.size());
    f_start* panel = Open_panel();
    ASSERT_NE(nullptr, panel);
    panel->show();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    Set_thumbnail_list(files[0]);
    Reload_thumbnails_window();
    ASSERT_NE(nullptr, Sheet());
    EXPECT_EQ(panel, Keys_return_of(Sheet()));
    for (const auto& [key, title] : {std::pair{Qt::Key_PageDown, "_thumbnails_02.tnf (2 of 2)"},
                                     std::pair{Qt::Key_PageUp, "_thumbnails_01.tnf (1 of 2)"}}) {
        SCOPED_TRACE(title);
        f_provini* sheet = Sheet();
        // A key while the sheet is drawn stops the drawing instead.
        ASSERT_TRUE(Run_until([&] { return !sheet->drawing(); }));
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        QTest::keyClick(sheet, key);
        ASSERT_TRUE(Run_until([&] { return Sheet() && Sheet()->windowTitle() == title; }));
        EXPECT_EQ(panel, Keys_return_of(Sheet()));
    }
    f_provini* last = Sheet();
    last->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(last));
    last->close();
    EXPECT_TRUE(Run_until([&] { return QApplication::activeWindow() == panel; }));
    EXPECT_TRUE(ends.empty());
}

// The window takes its size for every row before it is shown and keeps it while the pass draws (a window resized
// before the window manager has framed it lands with its title bar off the screen); a sheet taller than the screen
// stops at the screen and scrolls.
TEST_F(Viewer_panel, SheetTakesItsSizeBeforeItIsShownAndScrollsWhenTallerThanTheScreen) {
    GLB_mdiform_open = true;
    Create_tmp_dir();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const int count : {7, 60}) {
        SCOPED_TRACE(count);
        QStringList paths;
        for (int i = 1; i <= count; ++i) paths.append(Picture(QString("t%1/%2.jpg").arg(count).arg(i), 40, 30));
        Set_thumbnail_list(Write_thumbnail_set(Tmp_dir(), QString("_size%1_").arg(count), paths, 1000).value(0));
        Reload_thumbnails_window();
        f_provini* sheet = Sheet();
        ASSERT_NE(nullptr, sheet);
        const QSize shown = sheet->size();
        EXPECT_EQ(QPoint(0, 0), sheet->frameGeometry().topLeft());
        ASSERT_TRUE(Run_until([&] { return !sheet->drawing() && sheet->last_drawn() == count; }));
        EXPECT_EQ(shown, sheet->size());
        auto* scroll = sheet->findChild<QScrollArea*>();
        ASSERT_NE(nullptr, scroll);
        const int canvas = scroll->widget()->height(), room = scroll->viewport()->height();
        if (count == 7) {
            EXPECT_EQ(canvas, room);  // two rows of five, all in view
        } else {
            EXPECT_GT(canvas, room);
            EXPECT_LE(sheet->frameGeometry().bottom(), screen.bottom());
        }
        sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The pictures are decoded ahead on other threads: each cell still shows its own picture, decoded at its size as
// a decoding on the window's thread gives it, whatever order the decodings finish in.
TEST_F(Viewer_panel, EveryCellShowsItsOwnPictureAtItsSize) {
    GLB_mdiform_open = true;
    Create_tmp_dir();
    QStringList paths;
    for (int i = 1; i <= 23; ++i) {
        const QString path = env.file(QString("d/%1.jpg").arg(i));
        QDir().mkpath(QFileInfo(path).path());
        // Sizes that take very different times to decode, so that later ones can finish first.
        const int w = i % 4 == 0 ? 1600 : 60 + 7 * i, h = i % 3 == 0 ? 5 * w / 4 : 3 * w / 4;
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelColor(x, y, QColor::fromHsv((i * 29 + x) % 360, 200, 60 + y % 190));
        ASSERT_TRUE(image.save(path, "JPEG", 90));
        paths.append(path);
    }
    paths.insert(5, "");
    Set_thumbnail_list(Write_thumbnail_set(Tmp_dir(), "_own_", paths, 1000).value(0));
    Reload_thumbnails_window();
    f_provini* sheet = Sheet();
    ASSERT_NE(nullptr, sheet);
    const int count = static_cast<int>(paths.size());
    ASSERT_TRUE(Run_until([&] { return !sheet->drawing() && sheet->last_drawn() == count; }));
    for (int i = 1; i <= count; ++i) {
        SCOPED_TRACE(i);
        const f_provini::Cell& cell = sheet->cells()[i];
        if (paths[i - 1].isEmpty()) {
            EXPECT_TRUE(cell.pixmap.isNull());
            continue;
        }
        const Thumbnail_picture alone = Decode_thumbnail(paths[i - 1], sheet->layout().cell(i));
        EXPECT_EQ(alone.picture, cell.picture);
        ASSERT_FALSE(cell.pixmap.isNull());
        EXPECT_EQ(alone.image.convertToFormat(QImage::Format_RGB32),
                  cell.pixmap.toImage().convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(Viewer_panel, ASheetDrawnMeanwhileLeavesTheFullScreenPictureItsNaturalSize) {
    GLB_mdiform_open = true;
    Create_tmp_dir();
    // Larger than any screen, so that the window shows it fitted and "/" has a size to go to.
    Set_current_picture(Picture("big.jpg", 4000, 3000));
    form_fs* w = New_full_screen_window();
    ASSERT_NE(nullptr, w);
    Wait_for_full_screen_pictures();
    ASSERT_NE(QSize(4000, 3000), w->Picture1->size());

    const QStringList paths = {Picture("s/a.jpg", 300, 200), Picture("s/b.jpg", 120, 90)};
    Set_thumbnail_list(Write_thumbnail_set(Tmp_dir(), "_own_", paths, 1000).value(0));
    Reload_thumbnails_window();
    f_provini* sheet = Sheet();
    ASSERT_NE(nullptr, sheet);
    ASSERT_TRUE(Run_until([&] { return !sheet->drawing() && sheet->last_drawn() == 2; }));

    w->normal_size();
    EXPECT_EQ(QSize(4000, 3000), w->Picture1->size());
}

TEST_F(Viewer_panel, AnEmptyListShowsItsFolderAndAMissingOneEndsAViewerAlone) {
    Picture("f/a.jpg");
    Picture("f/b.BMP");
    Set_thumbnail_list(env.write_file("f/empty.tnf", ""));
    GLB_mdiform_open = true;
    Reload_thumbnails_window();
    ASSERT_NE(nullptr, Sheet());
    EXPECT_EQ(Tmp_dir() + "/_thumbnails_01.tnf", Thumbnail_list());
    EXPECT_EQ(Thumbnail_list_bytes({env.file("f/a.jpg"), env.file("f/b.BMP")}), Read(Thumbnail_list()));
    Sheet()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A folder without pictures whose list is empty: said once, no endless rebuilding.
    Set_thumbnail_list(env.write_file("none/empty.tnf", ""));
    Scrivi_parametro_in_registro("last_thumbnail_file", Thumbnail_list());
    Reload_thumbnails_window();
    EXPECT_EQ(nullptr, Sheet());
    EXPECT_TRUE(answers.messages.last().startsWith("No pictures found")) << answers.messages.join("|").toStdString();

    GLB_mdiform_open = false;
    Set_thumbnail_list(env.file("missing.tnf"));
    Reload_thumbnails_window();
    EXPECT_EQ("File not found", answers.messages.last());
    EXPECT_EQ(1u, ends.size());
}

TEST_F(Viewer_panel, RenamingToolsAskFolderAndStringAndSayHowMany) {
    Picture("r/a.jpg");
    Picture("r/x_b.jpg");
    Scrivi_parametro_in_registro("last_picture_file", env.file("r/a.jpg"));
    answers.answer_folder(env.file("r"));
    answers.answer_input("x_");
    Add_string_to_file_names();
    EXPECT_EQ("1 file renamed.", answers.messages.last());
    EXPECT_TRUE(QFile::exists(env.file("r/x_a.jpg")));

    // One file passed over is told in the singular as well.
    Picture("p/a.jpg");
    const QByteArray raw_name = QFile::encodeName(env.file("p")) + "/caf\xe9.jpg";
    const int fd = ::open(raw_name.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    answers.answer_folder(env.file("p"));
    answers.answer_input("x_");
    Add_string_to_file_names();
    EXPECT_TRUE(answers.messages.last().startsWith("1 file renamed.\n\n1 file was passed over and keeps its name:\n"))
        << answers.messages.last().toStdString();

    // Cancelling the folder or giving no string renames nothing and says nothing.
    const qsizetype said = answers.messages.size();
    answers.answer_folder(std::nullopt);
    Remove_string_from_file_names();
    answers.answer_folder(env.file("r"));
    answers.answer_input("");
    Remove_string_from_file_names();
    EXPECT_EQ(said, answers.messages.size());

    // A second run numbers the new pictures after those of the first and replaces nothing.
    const QByteArray first = Read(Picture("r/rome_0001.jpg", 12, 10));
    answers.answer_folder(env.file("r"));
    answers.answer_input("rome_");
    Rename_pictures_to_sequence();
    EXPECT_EQ("2 files renamed.", answers.messages.last());
    EXPECT_EQ(first, Read(env.file("r/rome_0001.jpg")));
    EXPECT_TRUE(QFile::exists(env.file("r/rome_0002.jpg")));
    EXPECT_TRUE(QFile::exists(env.file("r/rome_0003.jpg")));

    // A string that names another folder is refused with a word; nothing moves.
    for (const char* text : {"../", "sub/", ".."}) {
        SCOPED_TRACE(text);
        QDir().mkpath(env.file("r/sub"));
        answers.answer_folder(env.file("r"));
        answers.answer_input(text);
        Add_string_to_file_names();
        EXPECT_TRUE(answers.messages.last().endsWith("No file was renamed.")) << answers.messages.last().toStdString();
        EXPECT_EQ(QStringList({"rome_0001.jpg", "rome_0002.jpg", "rome_0003.jpg"}),
                  QDir(env.file("r")).entryList(QDir::Files, QDir::Name));
        EXPECT_TRUE(QDir(env.file("r/sub")).isEmpty());
    }
}

// "delete last picture" only ever offers the picture the user saw: a renaming run follows it to its new name and
// never points the panel at another file of the folder (a text file).
TEST_F(Viewer_panel, DeleteLastPictureAfterARenamingRunDeletesThePictureSeenAndNoOtherFile) {
    GLB_mdiform_open = true;
    const QString notes = env.write_file("d/a notes.txt", "keep me");
    const QString pic = Picture("d/b.jpg");
    Scrivi_parametro_in_registro("last_picture_file", pic);
    f_start* panel = Open_panel();
    answers.answer_folder(env.file("d"));
    answers.answer_input("x_");
    Add_string_to_file_names();
    EXPECT_EQ("2 files renamed.", answers.messages.last());
    EXPECT_EQ(env.file("d/x_b.jpg"), Parametro_da_registro("last_picture_file"));
    panel->Form_Activate();
    answers.answer_msg(Mb::ok);
    panel->b_delete_last_picture->click();
    EXPECT_FALSE(QFile::exists(env.file("d/x_b.jpg")));
    EXPECT_EQ("keep me", Read(env.file("d/x_a notes.txt")));

    // A setting that names something other than a picture is refused, whatever put it there.
    const QString text = env.write_file("d/c.txt", "text");
    for (const QString& other : {text, env.file("d")}) {
        Scrivi_parametro_in_registro("last_picture_file", other);
        panel->Form_Activate();
        answers.answer_msg(Mb::ok);
        panel->b_delete_last_picture->click();
        EXPECT_TRUE(QFileInfo::exists(other));
        EXPECT_TRUE(answers.messages.last().endsWith("is not a picture file; nothing is deleted."))
            << answers.messages.last().toStdString();
    }
    EXPECT_EQ("text", Read(text));
    Q_UNUSED(notes);
}

// The association is offered once for each picture type (".jpeg" goes with ".jpg"); Yes to each leaves the menu
// entry disabled.
TEST_F(Viewer_panel, AssociationIsOfferedOnceForEachPictureType) {
    const QByteArray saved[] = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME")};
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(env.file("xdg/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(env.file("xdg/data")));
    f_start* panel = Open_panel();
    for (int i = 0; i < 4; ++i) answers.answer_msg(Mb::yes);
    panel->m_associate->trigger();
    EXPECT_EQ(4, answers.messages.size()) << answers.messages.join('|').toStdString();
    for (const char* ext : {"'jpg'", "'gif'", "'bmp'", "'png'"})
        EXPECT_TRUE(answers.messages.filter(ext).size() == 1) << ext;
    EXPECT_TRUE(All_picture_types_associated(Viewer_executable()));
    EXPECT_FALSE(panel->m_associate->isEnabled());
    for (int i = 0; i < 2; ++i) {
        const char* name = i == 0 ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME";
        if (saved[i].isNull())
            qunsetenv(name);
        else
            qputenv(name, saved[i]);
    }
}

// Cancel (or Esc) in a file dialog of the viewer ends that command and nothing else: no error, nothing changed,
// the windows as they were.
TEST_F(Viewer_panel, CancelInEveryFileDialogEndsOnlyItsCommand) {
    GLB_mdiform_open = true;
    const QString pic = Picture("k/p.jpg");
    Scrivi_parametro_in_registro("last_picture_file", pic);
    Create_tmp_dir();
    const QStringList lists = Write_thumbnail_set(Tmp_dir(), "_thumbnails_", {pic}, 10);
    Set_thumbnail_list(lists[0]);
    Reload_thumbnails_window();
    ASSERT_NE(nullptr, Sheet());
    f_start* panel = Open_panel();
    panel->show();
    Set_slide_show_list(env.file("k/old.ssf"));
    const struct {
        const char* what;
        std::function<void()> run;
    } commands[] = {
        {"show picture...", [&] { panel->b_open_picture->click(); }},
        {"run slide show...", [&] { panel->b_open_slide_show->click(); }},
        {"change (picture editor)", [&] { panel->b_change_editor->click(); }},
        {"show thumbnail file...", [&] { panel->b_show_thumbnail_file->click(); }},
        {"Select thumbnail file", [&] { Sheet()->m_select_tn_file->trigger(); }},
        {"Copy original image file as...", [&] { Save_picture_copy_as(pic); }},
    };
    const QMap<QString, QByteArray> before = Files_now();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        const size_t asked = answers.file_requests.size();
        answers.answer_file(std::nullopt);
        EXPECT_NO_THROW(c.run());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(asked + 1, answers.file_requests.size());
        EXPECT_EQ(before, Files_now());
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('|').toStdString();
        EXPECT_EQ(lists[0], Thumbnail_list());
        EXPECT_EQ(env.file("k/old.ssf"), Slide_show_list());
        EXPECT_EQ(pic, Parametro_da_registro("last_picture_file"));
        EXPECT_EQ("", Parametro_da_registro("picture_editor"));
        EXPECT_EQ("", Parametro_da_registro("last_saved_as_file"));
        EXPECT_NE(nullptr, Sheet());
        EXPECT_TRUE(Single_window_loaded(Single_kind::thumbnails));
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(No_picture_window());
    }
    EXPECT_TRUE(ends.empty());
}

TEST_F(Viewer_panel, PictureCommandsOnTheCurrentPicture) {
    GLB_mdiform_open = true;
    const QString pic = Picture("c/img001.jpg");
    Scrivi_parametro_in_registro("last_picture_file", pic);
    f_start* panel = Open_panel();
    EXPECT_EQ(pic, panel->t_last_file->text());
    EXPECT_TRUE(panel->b_delete_last_picture->isEnabled());

    // The extension test ignores letter case; another extension asks again.
    answers.answer_input("beach.gif");
    answers.answer_input("beach.JPG");
    panel->b_rename_last_pic->click();
    EXPECT_EQ("File extension cannot be modified", answers.messages.last());
    EXPECT_TRUE(QFile::exists(env.file("c/beach.JPG")));
    EXPECT_EQ(env.file("c/beach.JPG"), panel->t_last_file->text());
    EXPECT_EQ(pic, Parametro_da_registro("last_picture_file"));

    // "show last picture" forgets a picture that is gone.
    panel->b_open_last_picture->click();
    EXPECT_EQ("File \"" + pic + "\" not found", answers.messages.last());
    EXPECT_EQ("", Parametro_da_registro("last_picture_file"));

    // The editor box blank: said, nothing started.
    panel->t_picture_editor->clear();
    Set_current_picture(env.file("c/beach.JPG"));
    panel->b_edit_last_picture->click();
    EXPECT_EQ("Path of picture editor is missing.", answers.messages.last());

    // Delete keeps a copy and disables the picture buttons.
    answers.answer_msg(Mb::ok);
    panel->b_delete_last_picture->click();
    EXPECT_FALSE(QFile::exists(env.file("c/beach.JPG")));
    EXPECT_TRUE(QFile::exists(Tmp_dir() + "/beach.JPG"));
    EXPECT_TRUE(GLB_deleted_paths.contains(env.file("c/beach.JPG")));
    EXPECT_FALSE(panel->b_delete_last_picture->isEnabled());
    EXPECT_EQ("", panel->t_last_file->text());
}

// Ctrl+V opens a pasted picture from the working folder; pasted text stays the search box's.
TEST_F(Viewer_panel, CtrlVOpensAPastedPictureAndLeavesPastedTextToTheSearchBox) {
    GLB_mdiform_open = true;
    f_start* panel = Open_panel();
    // The panel is active, as the user's keys find it.
    QCoreApplication::processEvents();
    panel->t_search_string_1->setFocus();
    QApplication::clipboard()->setText("holiday");
    QTest::keyClick(panel->t_search_string_1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ("holiday", panel->t_search_string_1->text());
    EXPECT_EQ(0, GLB_framed_count);

    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QApplication::clipboard()->setImage(image);
    QTest::keyClick(panel->t_search_string_1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ("holiday", panel->t_search_string_1->text());
    ASSERT_EQ(1, GLB_framed_count) << answers.messages.join("|").toStdString();
    form_nf* framed = Framed_window(1);
    ASSERT_NE(nullptr, framed);
    EXPECT_EQ(Tmp_dir(), QFileInfo(framed->picture_path).path());
    const QImage pasted(framed->picture_path);
    EXPECT_EQ(image.size(), pasted.size());
    EXPECT_EQ(QColor(10, 200, 30), pasted.pixelColor(3, 3));
    QApplication::clipboard()->clear();
}

// The copy goes where the dialog says, whole; a copy onto the picture itself is refused and leaves it as it was.
TEST_F(Viewer_panel, PictureCopyGoesWholeToTheChosenFileAndNeverOntoItself) {
    const QString pic = Picture("c/sea.jpg", 60, 40);
    const QByteArray bytes = Read(pic);
    QDir().mkpath(env.file("copies"));
    answers.answer_file(env.file("copies/sea copy.jpg"));
    Save_picture_copy_as(pic);
    EXPECT_EQ(bytes, Read(env.file("copies/sea copy.jpg")));
    EXPECT_EQ(env.file("copies/sea copy.jpg"), Parametro_da_registro("last_saved_as_file"));
    ASSERT_EQ(1u, answers.file_requests.size());
    EXPECT_EQ("sea.jpg", answers.file_requests[0].file_name);

    // The next copy starts in the folder of the last one; onto the picture itself it is refused.
    answers.answer_file(pic);
    Save_picture_copy_as(pic);
    EXPECT_EQ(env.file("copies"), answers.file_requests[1].initial_dir);
    ASSERT_FALSE(answers.messages.isEmpty());
    EXPECT_TRUE(answers.messages.last().contains("cannot be copied onto itself"))
        << answers.messages.last().toStdString();
    EXPECT_EQ(bytes, Read(pic));
    EXPECT_EQ(env.file("copies/sea copy.jpg"), Parametro_da_registro("last_saved_as_file"));
}

// The editor chooser takes programs only; "edit last picture" then starts the stored one.
TEST_F(Viewer_panel, EditorChooserTakesOnlyAProgram) {
    GLB_mdiform_open = true;
    f_start* panel = Open_panel();
    const QString text_file = env.write_file("notes.txt", "not a program");
    const QString folder = env.file("tools");
    QDir().mkpath(folder);
    const QString editor = env.write_file("tools/paint.sh", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/edited\"\n");
    QFile::setPermissions(editor, QFile::permissions(editor) | QFileDevice::ExeOwner);
    struct Case {
        QString chosen;
        bool taken;
    };
    for (const Case& c : {Case{text_file, false}, Case{folder, false}, Case{editor, true}}) {
        SCOPED_TRACE(c.chosen.toStdString());
        answers.answer_file(c.chosen);
        panel->b_change_editor->click();
        EXPECT_EQ(c.taken ? editor : QString(), Parametro_da_registro("picture_editor"));
        EXPECT_EQ(c.taken ? editor : QString(), panel->t_picture_editor->text());
        if (!c.taken) {
            EXPECT_EQ("The file " + c.chosen + " is not a program.", answers.messages.last());
        }
    }
    EXPECT_EQ("Picture editor", answers.file_requests.back().title);

    // The picture reaches the editor as one argument, blanks and all.
    Scrivi_parametro_in_registro("last_picture_file", Picture("c/my beach.jpg"));
    panel->Form_Activate();
    panel->b_edit_last_picture->click();
    EXPECT_TRUE(Run_until([&] { return QFile::exists(folder + "/edited"); }));
    EXPECT_EQ(Current_picture() + "\n", Read(folder + "/edited"));
}

// "run slide show..." refuses a missing list and one that is not a show, plays a show list and hides the panel;
// "resume slide show" goes on from the slide before the one shown last.
TEST_F(Viewer_panel, RunAndResumeSlideShowFromThePanel) {
    GLB_mdiform_open = true;
    QStringList slides;
    for (int i = 1; i <= 3; ++i) slides.append(Picture(QString("show/s%1.jpg").arg(i), 30, 20));
    const QString list = env.write_file("show/holiday.ssf", Slide_list_bytes(slides));
    const QString other = env.write_file("show/holiday.txt", Slide_list_bytes(slides));
    f_start* panel = Open_panel();
    panel->show();

    answers.answer_file(env.file("show/gone.ssf"));
    panel->b_open_slide_show->click();
    EXPECT_EQ("File not found", answers.messages.last());
    // A refused file never becomes the show's list (the end of a show would write the list into it).
    Set_slide_show_list(list);
    answers.answer_file(other);
    panel->b_open_slide_show->click();
    EXPECT_EQ("Not a valid slide show file", answers.messages.last());
    EXPECT_EQ(list, Slide_show_list());
    EXPECT_EQ(Slide_list_bytes(slides), Read(other));
    EXPECT_FALSE(Show_running());
    EXPECT_TRUE(panel->isVisible());

    answers.answer_file(list);
    panel->b_open_slide_show->click();
    EXPECT_EQ(list, Parametro_da_registro("last_slide_show"));
    EXPECT_EQ(list, panel->t_last_slideshow->text());
    EXPECT_TRUE(Show_running());
    EXPECT_EQ(3, g_slides.count());
    EXPECT_FALSE(GLB_fs_windows.isEmpty());
    EXPECT_FALSE(panel->isVisible());

    // The show's windows closed, the panel back: resume steps back one slide and shows it again.
    Close_visible_top_level_windows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f_start* again = Open_panel();
    ASSERT_NE(nullptr, again);
    again->show();
    g_slides.set_current(2);
    again->Form_Activate();
    const int windows_before = GLB_fs_count;
    again->b_resume_slide_show->click();
    EXPECT_TRUE(Show_running());
    EXPECT_EQ(windows_before + 1, GLB_fs_count);
    EXPECT_EQ(2, g_slides.current());
    EXPECT_FALSE(again->isVisible());
}

// A list the reader refuses never becomes the show's list: a show resumed afterwards asks where to save at its end
// instead of writing into the refused file, and the panel keeps offering the list last read.
TEST_F(Viewer_panel, AListTheReaderRefusedIsNeverTheShowsList) {
    GLB_mdiform_open = true;
    QStringList slides;
    for (int i = 1; i <= 3; ++i) slides.append(Picture(QString("show/s%1.jpg").arg(i), 30, 20));
    const QString good = env.write_file("show/holiday.ssf", Slide_list_bytes(slides));
    const QString pipe = env.file("show/pipe.ssf");
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(pipe).constData(), 0600));
    const QString folder = env.file("show/folder.ssf");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray stopped_bytes = (env.file("show/gone.jpg") + "\r\n" + slides[0] + "\r\n").toUtf8();
    const QString stopped = env.write_file("show/stopped.ssf", stopped_bytes);
    struct Case {
        const char* what;
        QString list;
        const char* message;  // the start of the reader's message
        bool cancels_missing_picture;
    };
    const std::vector<Case> cases = {
        {"a FIFO", pipe, "errore 75 - Not a regular file: ", false},
        {"a folder", folder, "errore 75 - Not a regular file: ", false},
        {"a list whose reading the user stopped at a missing picture", stopped, "Path ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good list read and its show left, the panel back.
        f_start* panel = Open_panel();
        ASSERT_NE(nullptr, panel);
        panel->show();
        answers.answer_file(good);
        panel->b_open_slide_show->click();
        ASSERT_TRUE(Show_running());
        Close_visible_top_level_windows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        panel = Open_panel();
        ASSERT_NE(nullptr, panel);
        panel->show();
        answers.messages.clear();

        answers.answer_file(c.list);
        if (c.cancels_missing_picture) answers.answer_msg(Mb::cancel);
        panel->b_open_slide_show->click();
        ASSERT_FALSE(answers.messages.isEmpty());
        EXPECT_TRUE(answers.messages[0].startsWith(c.message)) << answers.messages[0].toStdString();
        EXPECT_NE(c.list, Slide_show_list());
        EXPECT_EQ(good, Parametro_da_registro("last_slide_show"));
        EXPECT_EQ(good, panel->t_last_slideshow->text());

        // Resumed and ended, the show asks where to save; the refused file is left as it was. (A stopped reading
        // leaves no show to resume.)
        if (g_slides.count() != 0) {
            answers.messages.clear();
            panel->Form_Activate();
            panel->b_resume_slide_show->click();
            ASSERT_TRUE(Show_running());
            answers.answer_msg(Mb::cancel);
            Close_visible_top_level_windows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(QStringList{"Do you want to save the slide show file?"}, answers.messages);
        }
        EXPECT_FALSE(Show_running());
        if (c.list == pipe) {
            struct stat st {};
            ASSERT_EQ(0, ::lstat(QFile::encodeName(pipe).constData(), &st));
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(stopped_bytes, Read(stopped));
        Close_visible_top_level_windows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// "build and run slide show..." asks for a folder; cancelled it leaves everything as it was.
TEST_F(Viewer_panel, BuildAndRunSlideShowTakesTheChosenFolder) {
    GLB_mdiform_open = true;
    for (int i = 1; i <= 4; ++i) Picture(QString("trip/t%1.jpg").arg(i), 30, 20);
    f_start* panel = Open_panel();
    panel->show();
    answers.answer_folder(std::nullopt);
    panel->b_build_slide_show->click();
    EXPECT_FALSE(Show_running());
    EXPECT_TRUE(panel->isVisible());

    answers.answer_folder(env.file("trip"));
    panel->b_build_slide_show->click();
    EXPECT_TRUE(Show_running());
    EXPECT_EQ(4, g_slides.count());
    EXPECT_EQ(env.file("trip"), Parametro_da_registro("last_slide_show_dir"));
    EXPECT_FALSE(panel->isVisible());
}

// The "&?" menu of the viewer alone: the help message names the program's own help page and OK opens it; the
// maker's entry opens the readme.
TEST_F(Viewer_panel, InfoMenuOpensTheProgramsOwnHelpAndReadme) {
    f_start* panel = Open_panel();
    ASSERT_NE(nullptr, panel);
    const auto entry = [&](const QString& text) -> QAction* {
        for (QAction* a : panel->m_info->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    ASSERT_NE(nullptr, entry("&Help"));
    answers.answer_msg(Mb::cancel);
    entry("&Help")->trigger();
    EXPECT_TRUE(answers.messages.last().contains(QString(9, ' ') + Help_document(Help_file()) + ".\r\n"));
    EXPECT_EQ(nullptr, Help_browser());
    answers.answer_msg(Mb::ok);
    entry("&Help")->trigger();
    EXPECT_NE(nullptr, Help_browser());
    if (QTextBrowser* help = Help_browser()) help->window()->close();

    QList<QUrl> opened;
    Set_desktop_launcher([&](const QUrl& target, std::function<void(bool)> done) {
        opened.append(target);
        done(true);
    });
    ASSERT_NE(nullptr, entry("Author's web site"));
    entry("Author's web site")->trigger();
    EXPECT_TRUE(answers.messages.last().startsWith("Path not found: "));
    EXPECT_TRUE(opened.isEmpty());
    const QString readme = env.write_file(GLB_full_edition ? "readme.txt" : "brdc_readme.txt", "About");
    entry("Author's web site")->trigger();
    EXPECT_EQ(QList<QUrl>{QUrl::fromLocalFile(readme)}, opened);
    Set_desktop_launcher(nullptr);
}

// Every key and click the help's topic of thumbnail sheets names does what the topic says, in both editions' pages.
// Each row is the page's words, what the user does, and what the sheet, the picture windows or the files show
// afterwards, on a fresh sheet of the first of two lists (three pictures, two a sheet).
TEST_F(Viewer_panel, EveryKeyAndClickTheHelpNamesOnASheetDoesWhatThePageSays) {
    GLB_mdiform_open = true;
    const QStringList topics = Help_topic_in_pages("topic80");
    ASSERT_EQ(2, topics.size());
    Create_tmp_dir();
    Set_picture_editor(QString());
    const QStringList paths = {Picture("s/1.jpg", 40, 30), Picture("s/2.jpg", 40, 30), Picture("s/3.jpg", 40, 30)};
    using Sheet_window = QPointer<f_provini>;
    const auto canvas = [](f_provini* sheet) { return sheet->findChild<QScrollArea*>()->widget(); };
    const auto picture_of = [](f_provini* sheet, int i) { return Px_rect(sheet->cells()[i].picture).center(); };
    const auto name_of = [](f_provini* sheet, int i) { return Px_rect(sheet->name_rect(i)).center(); };
    const auto framed_picture = [] {
        const form_nf* w = Framed_window(GLB_framed_count);
        return w && w->isVisible() ? w->picture_path : QString();
    };
    const auto renamed = [&paths] {
        return QFile::exists(QFileInfo(paths[1]).path() + "/renamed.jpg") && !QFile::exists(paths[1]);
    };
    const auto key = [](int k) { return [k](f_provini* sheet) { QTest::keyClick(sheet, static_cast<Qt::Key>(k)); }; };
    const struct {
        const char* said;
        std::function<void(f_provini*)> before;  // on the sheet with the second picture selected
        std::function<void(f_provini*)> act;
        std::function<bool(const Sheet_window&)> done;
    } rows[] = {
        {"Page Down and Page Up go to the next and previous sheet", nullptr, key(Qt::Key_PageDown),
         [this](const Sheet_window&) {
             return Run_until([&] { return Sheet() && Sheet()->windowTitle().startsWith("_thumbnails_02"); });
         }},
        {"Page Down and Page Up go to the next and previous sheet",
         [this](f_provini* sheet) {
             QTest::keyClick(sheet, Qt::Key_PageDown);
             ASSERT_TRUE(Run_until([&] { return Sheet() && Sheet()->windowTitle().startsWith("_thumbnails_02"); }));
             ASSERT_TRUE(Run_until([&] { return !Sheet()->drawing(); }));
         },
         [this](f_provini*) { QTest::keyClick(Sheet(), Qt::Key_PageUp); },
         [this](const Sheet_window&) {
             return Run_until([&] { return Sheet() && Sheet()->windowTitle().startsWith("_thumbnails_01"); });
         }},
        {"A click selects a picture", nullptr,
         [&](f_provini* sheet) {
             QTest::mouseClick(canvas(sheet), Qt::LeftButton, Qt::NoModifier, picture_of(sheet, 1));
         },
         [&](const Sheet_window& sheet) {
             return sheet && sheet->selected_index() == 1 && GLB_framed_windows.isEmpty();
         }},
        {"a double click opens it in a picture window", nullptr,
         [&](f_provini* sheet) {
             QTest::mouseDClick(canvas(sheet), Qt::LeftButton, Qt::NoModifier, picture_of(sheet, 1));
         },
         [&](const Sheet_window&) { return framed_picture() == paths[0]; }},
        {"a double click on its name renames it", [this](f_provini*) { answers.answer_input("renamed"); },
         [&](f_provini* sheet) {
             QTest::mouseDClick(canvas(sheet), Qt::LeftButton, Qt::NoModifier, name_of(sheet, 2));
         },
         [&](const Sheet_window&) { return renamed() && GLB_framed_windows.isEmpty(); }},
        {"B opens the selected picture", nullptr, key(Qt::Key_B),
         [&](const Sheet_window&) { return framed_picture() == paths[1]; }},
        {"N renames it", [this](f_provini*) { answers.answer_input("renamed"); }, key(Qt::Key_N),
         [&](const Sheet_window&) { return renamed(); }},
        {"E opens it in the picture editor", nullptr, key(Qt::Key_E),
         [this](const Sheet_window&) {
             return answers.messages ==
                    QStringList{"Path of picture editor is missing. Return to main menu to assign it."};
         }},
        {"F5 reads it anew",
         [&](f_provini*) {
             QImage tall(30, 60, QImage::Format_RGB32);
             tall.fill(Qt::red);
             ASSERT_TRUE(tall.save(paths[1]));
         },
         key(Qt::Key_F5),
         [](const Sheet_window& sheet) {
             if (!sheet) return false;
             const QPixmap& p = sheet->cells()[2].pixmap;
             return !p.isNull() && p.height() > p.width();
         }},
        {"Del deletes it", [this](f_provini*) { answers.answer_msg(Mb::ok); }, key(Qt::Key_Delete),
         [&](const Sheet_window& sheet) { return !QFile::exists(paths[1]) && sheet && sheet->cells()[2].hidden; }},
        {"the right mouse button shows these commands as a menu", nullptr,
         [&](f_provini* sheet) {
             QTest::mouseClick(canvas(sheet), Qt::RightButton, Qt::NoModifier, picture_of(sheet, 1));
         },
         [](const Sheet_window& sheet) {
             if (!sheet) return false;
             QStringList captions;
             for (const QAction* a : sheet->m_popups->actions()) captions << a->text();
             return sheet->selected_index() == 1 && sheet->m_popups->isVisible() &&
                    captions == QStringList{"Show normal size (B)", "Rename file (N)", "Edit file (E)",
                                            "Refresh file (F5)", "Delete file (DEL)"};
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.said);
        for (const QString& topic : topics) EXPECT_TRUE(topic.contains(row.said)) << topic.toStdString();
        for (int i = 0; i < 3; ++i) Picture_test::Picture(QString("s/%1.jpg").arg(i + 1), 40, 30);
        QFile::remove(env.file("s/renamed.jpg"));
        answers.messages.clear();
        const QStringList files = Write_thumbnail_set(Tmp_dir(), "_thumbnails_", paths, 2);
        ASSERT_EQ(2, files.size());
        Set_thumbnail_list(files[0]);
        Reload_thumbnails_window();
        Sheet_window sheet = Sheet();
        ASSERT_TRUE(sheet);
        sheet->show();
        ASSERT_TRUE(Run_until([&] { return !sheet->drawing(); }));
        sheet->seleziona_pic(2);
        if (row.before) row.before(sheet);
        row.act(sheet);
        EXPECT_TRUE(row.done(sheet)) << answers.messages.join("|").toStdString();
        if (Sheet()) Sheet()->m_popups->hide();
        Close_visible_top_level_windows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
