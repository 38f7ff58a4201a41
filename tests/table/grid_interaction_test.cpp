/*
 * Drives the grid of a table window the way a user would and checks what the window does in
 * return. Tests put rows into a temporary database, open table 7 and then send it Qt events, click
 * its buttons or call its menu functions directly. Message boxes and file dialogs are answered
 * from a script that also records what was asked, and requests for random maps are collected
 * instead of being judged by a window. The checks cover what follows from the current row, from
 * focus, keys and right clicks, and from the two link browsers.
 */
#include "table/grid_interaction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "core/collections.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/params.h"
#include "shell/active_view.h"
#include "shell/mdiform.h"
#include "shell/window_manager.h"
#include "support/noted_views.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "table/f_gentabx.h"
#include "table/table_model.h"
#include "table/table_popup.h"
#include "table/table_reports.h"
#include "table_window_fixture.h"

namespace {

// Creates an empty file, or empties an existing one. A failed ASSERT leaves only this helper, so
// the calling test goes on.
void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class Grid_interaction : public ::testing::Test {
protected:
    // Prepares two folders that differ in one point: the first holds a picture, with its extension
    // in capitals, and the second only a text file.
    void SetUp() override {
        Reset_collections_state();
        Reset_general_prefs_state();
        db.open_as_glb();
        Register_table_windows();
        Note_view_requests(random_maps);
        ASSERT_TRUE(QDir(pictures.path()).mkpath("."));
        Touch(pictures.path() + "/beach.JPG");
        Touch(no_pictures.path() + "/notes.txt");
    }
    // Runs before the fixture's members are destroyed, so the windows are taken down while the
    // database still exists.
    void TearDown() override {
        Tear_down_table_windows(db);
        Reset_dialog_state();
        GLB_active_colcat.clear();
    }
    // Gives null when the slot holds no window of this type, which is why callers check the result
    // before using it.
    f_gentabx* Open(int n) {
        Open_table(n);
        return dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, n));
    }
    // Sends a press without a release, straight to the viewport. y is in viewport coordinates, as
    // rowViewportPosition() returns them. sendEvent() returns after the handlers have run, so
    // results can be checked at once.
    void Press(f_gentabx* t, int y, Qt::MouseButton button) {
        QWidget* vp = t->grid->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, y), vp->mapToGlobal(QPointF(20, y)), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &press);
    }

    // Members are destroyed in reverse order, so the program environment outlives the database and
    // the folders.
    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
    QTemporaryDir pictures;
    QTemporaryDir no_pictures;
    std::vector<Random_map_request> random_maps;
};

TEST_F(Grid_interaction, TheCurrentRowNamesItsPictureFolder) {
    struct Case {
        QString content;
        bool thumbnails;      // the thumbnails entry enabled
        QString picture_dir;  // picture_folder() of the table
    };
    // The second name stands for the path of the folder without pictures, not for an empty string.
    const QString pics = pictures.path(), empty = no_pictures.path();
    // The PICDIR= prefix, in either letter case, names the picture folder even if it holds no
    // pictures; only the thumbnails entry then stays off. A bare path turns the entry on when the
    // folder has a picture, trailing slash and blank lines aside, but gives no picture_folder(). A
    // LINK= prefix, a folder that doesn't exist or words before the path give neither.
    const std::vector<Case> cases = {
        {"PICDIR=" + pics, true, pics}, {"picdir=" + empty, false, empty},
        {pics + "/\r\n\r\n", true, ""}, {empty, false, ""},
        {"LINK=" + pics, false, ""},    {"PICDIR=" + pics + "/gone", false, ""},
        {"see " + pics, false, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        db.add_item(Test_item("Books", "Pictures", QString("Case %1").arg(i), cases[i].content));
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // Each row in turn, found by its content.
    for (int row = 0; row < t->model()->rowCount(); ++row) {
        t->Set_current_row(row);
        const QString content = t->t_item_content->toPlainText();
        const auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& c) {
            QString normal = c.content;
            // The text box returns line breaks as a bare \n, so the stored \r\n pairs are
            // converted before comparing.
            normal.replace("\r\n", "\n");
            return normal == content;
        });
        // The iterator is dereferenced next, so a row without a matching case has to end the test.
        ASSERT_NE(it, cases.end()) << content.toStdString();
        EXPECT_EQ(Thumbnails_entry_enabled(*t), it->thumbnails) << content.toStdString();
        EXPECT_EQ(t->picture_folder().toStdString(), it->picture_dir.toStdString()) << content.toStdString();
    }
}

TEST_F(Grid_interaction, TheThumbnailsEntryOpensARandomMapOfTheRowsFolder) {
    GLB_mind_management = true;
    db.add_item(Test_item("Books", "Pictures", "Beach", pictures.path()));
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    m_open_random_map_with_thumbnails_from_directory_Click(*t);
    // The row's content is a bare path without PICDIR=, yet the request must carry that folder,
    // and no query beside it.
    ASSERT_EQ(random_maps.size(), 1u);
    EXPECT_EQ(random_maps[0].picture_folder, pictures.path());
    EXPECT_TRUE(random_maps[0].sql.isEmpty());
}

TEST_F(Grid_interaction, TheOpenOrRunCaptionFollowsTheRow) {
    db.add_items({Test_item("Books", "A", "Plain", "just text"), Test_item("Books", "B", "Site", "www.example.org")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // Relies on the plain row being listed before the one with the web address, which is the row
    // whose caption says Run.
    t->Set_current_row(0);
    EXPECT_EQ(Open_or_run_caption(*t), "Open current item (ENTER or double click)");
    t->Set_current_row(1);
    EXPECT_EQ(Open_or_run_caption(*t), "Run current item (ENTER or double click)");
}

TEST_F(Grid_interaction, TheGridIsWhiteWhileFocusedAndGreyOtherwise) {
    db.add_item(Test_item("Books", "A", "Plain"));
    Load_mdiform()->show();
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // Focus events are sent by hand, so the colours don't depend on whether the desktop really
    // gives this window the focus.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(t->grid, &in);
    EXPECT_EQ(t->grid->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(t->grid, &out);
    EXPECT_EQ(t->grid->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
}

TEST_F(Grid_interaction, ComingBackToTheGridAsksToSaveAPendingEditOnce) {
    const qint64 dune = db.add_item(Test_item("Books", "A", "Dune"));
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->t_item_title->setText("Dune Messiah");
    // Without a pending edit the checks below for a missing question would pass for the wrong
    // reason.
    ASSERT_TRUE(t->Edit_pending());
    // Focus that comes back when a message box closes asks nothing.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(t->grid, &back);
    EXPECT_TRUE(answers.messages.filter("save").isEmpty());
    answers.answer_msg(Mb::yes);
    // The reason in the event is what separates this from the case above: focus gained by the
    // mouse asks, focus given back with the window doesn't.
    QFocusEvent click(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(t->grid, &click);
    EXPECT_EQ(answers.messages.filter("save").size(), 1);
    EXPECT_FALSE(t->Edit_pending());
    Recordset_ptr rs;
    // Reads the row again from the database, since the edit box would show the new title even if
    // nothing had been saved.
    Query_count("select item_title from repos where item_nr=" + QString::number(dune), rs);
    EXPECT_EQ(rs->Field("item_title").toString(), "Dune Messiah");
    // Nothing pending: nothing asked.
    QCoreApplication::sendEvent(t->grid, &click);
    EXPECT_EQ(answers.messages.filter("save").size(), 1);
}

// Keys given back to the grid as another window closes may have been meant for that window: typed text starts no
// cell's edit until the user clicks into the grid or moves in it.
TEST_F(Grid_interaction, TypedKeysEditNoCellOfAGridThatOnlyGotTheKeysBack) {
    const qint64 dune = db.add_item(Test_item("Books", "A", "Dune"));
    Load_mdiform()->show();
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    const int row = t->model()->Row_of(dune);
    ASSERT_GE(row, 0);
    t->grid->setCurrentIndex(t->model()->index(row, col_item_title));
    // Finds the open cell editor, a line edit inside the viewport. A closed editor may exist for a
    // while until Qt deletes it, so a hidden one counts as none. Visibility also requires the main
    // window to be shown, as done above.
    const auto editor = [&] {
        QLineEdit* e = t->grid->viewport()->findChild<QLineEdit*>();
        return e && e->isVisible() ? e : nullptr;
    };
    struct Case {
        const char* what;
        std::function<void()> choose;  // what the user does before typing; none: the keys only came back
        bool edits;
    };
    const std::vector<Case> cases = {
        {"keys given back", [] {}, false},
        {"a click into the grid", [&] { Press(t, t->grid->rowViewportPosition(row) + 2, Qt::LeftButton); }, true},
        {"an arrow key", [&] { QTest::keyClick(t->grid, Qt::Key_Left); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts with the focus event that a closing window causes, followed by the
        // user's action, if any.
        QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(t->grid, &back);
        c.choose();
        // The click or the arrow key can move to another column, so the title cell is made current
        // again before typing.
        t->grid->setCurrentIndex(t->model()->index(row, col_item_title));
        QTest::keyClicks(t->grid, "zz");
        EXPECT_EQ(c.edits, editor() != nullptr);
        // Escape drops the typed "zz", so the title must stay "Dune" in the rounds that open an
        // editor too.
        if (QLineEdit* e = editor()) QTest::keyClick(e, Qt::Key_Escape);
        // processEvents() alone doesn't carry out deferred deletions, and an old editor left in
        // the viewport could be found in the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ("Dune", t->model()->index(row, col_item_title).data().toString());
        Recordset_ptr rs;
        Query_count("select item_title from repos where item_nr=" + QString::number(dune), rs);
        EXPECT_EQ(rs->Field("item_title").toString(), "Dune");
    }
}

TEST_F(Grid_interaction, ARightClickMakesTheRowUnderThePointerCurrentAndOpensThePopup) {
    db.add_items({Test_item("Books", "A", "One"), Test_item("Books", "A", "Two"), Test_item("Books", "A", "Three")});
    Load_mdiform()->show();
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    QStringList shown;
    // Replaces showing the menu, which would wait for a user, by noting its name. The function
    // refers to a local list, so it has to be removed before the test ends.
    Set_table_popup_runner([&](QMenu& menu, const QPoint&) { shown << menu.objectName(); });
    t->Set_current_row(2);
    const qint64 third = t->current_item_nr;
    // Over the first row.
    Press(t, t->grid->rowViewportPosition(0) + 2, Qt::RightButton);
    EXPECT_EQ(t->current_row(), 0);
    EXPECT_EQ(t->t_item_title->text(), t->model()->Field(0, col_item_title).toString());
    // Below the last row: the current row stays.
    t->Set_current_row(2);
    // Row 2 is one row height tall, so this point lies two heights below its bottom edge. With
    // 30-pixel rows starting at 0, y is 60 + 90 = 150 and the rows end at 90.
    Press(t, t->grid->rowViewportPosition(2) + t->grid->rowHeight(2) * 3, Qt::RightButton);
    EXPECT_EQ(t->current_item_nr, third);
    // The popup opens for both presses, including the one that hit no row.
    EXPECT_EQ(shown, QStringList({"m_popup", "m_popup"}));
    Set_table_popup_runner(nullptr);
}

TEST_F(Grid_interaction, TheFileBrowserLinksAChosenFileAndCreatesAMissingOne) {
    db.add_item(Test_item("Books", "A", "Doc", "old"));
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    QTemporaryDir other;
    const QString missing = other.path() + "/new notes.txt";
    // The remembered path is that of a file, and the dialog request checked below gets it
    // unchanged as its starting place.
    Set_gen_param("last_link_path", other.path() + "/before.txt");

    // The user reaches it by the "file" button, which the window enables with its edit area.
    answers.answer_file(missing);
    // click() does nothing on a disabled button, so this check gives a clearer failure than the
    // missing link would.
    ASSERT_TRUE(t->b_browse->isEnabled());
    t->b_browse->click();
    EXPECT_EQ(t->t_item_content->toPlainText(), "LINK=" + missing);
    // The chosen file didn't exist, so linking it must also have created it, with one title line
    // that names its full path.
    QFile made(missing);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(made.readAll()), "Title of document " + missing + "\n");
    EXPECT_EQ(Get_gen_param("last_link_path"), missing);
    ASSERT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(answers.file_requests[0].title, "Select a file");
    EXPECT_EQ(answers.file_requests[0].initial_dir, other.path() + "/before.txt");

    // A file of the program folder by its bare name; an existing file is left as it is.
    const QString local = env.write_file("readme.txt", "mine");
    answers.answer_file(local);
    Browse_link_file(*t);
    EXPECT_EQ(t->t_item_content->toPlainText(), "LINK=readme.txt");
    QFile kept(local);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");

    // Cancel changes nothing.
    Browse_link_file(*t);
    EXPECT_EQ(t->t_item_content->toPlainText(), "LINK=readme.txt");
    EXPECT_EQ(Get_gen_param("last_link_path"), local);
}

TEST_F(Grid_interaction, TheFolderBrowserLinksAFolder) {
    db.add_item(Test_item("Books", "A", "Doc", "old"));
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    answers.answer_folder(pictures.path());
    ASSERT_TRUE(t->b_browse_dir->isEnabled());
    t->b_browse_dir->click();
    EXPECT_EQ(t->t_item_content->toPlainText(), "LINK=" + pictures.path());
    EXPECT_EQ(Get_gen_param("last_link_path"), pictures.path());
    // Again without a queued answer, so the folder linked a moment ago has to stay.
    Browse_link_directory(*t);
    EXPECT_EQ(t->t_item_content->toPlainText(), "LINK=" + pictures.path());
}

}  // namespace
