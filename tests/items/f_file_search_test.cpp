#include "items/f_file_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "core/common.h"
#include "items/edit_window_fixture.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "table/f_gentabx.h"

namespace {

class File_search : public Item_window_test {
protected:
    void SetUp() override {
        Item_window_test::SetUp();
        Register_table_windows();
        ASSERT_TRUE(tree.isValid());
        root = tree.path();
        for (const char* d : {"/docs", "/docs/sub"}) QDir().mkpath(root + d);
        for (const char* f : {"/b.txt", "/docs/A.txt", "/docs/page.htm", "/docs/sub/deep.txt"}) Touch(root + f);
        Scrivi_parametro_in_registro("init_dir_for_search", root);
    }
    static void Touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    f_file_search* Open_window() { return qobject_cast<f_file_search*>(Open_single_window(Single_kind::file_search)); }
    static void Run_to_end(f_file_search* w) {
        QDeadlineTimer deadline(10000);
        while (w->Searching() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(w->Searching());
    }
    // Starts a walk in the smallest steps, so that it is still under way when the test acts.
    static bool Start_walk_in_steps(f_file_search* w) {
        w->Set_step_ms(0);
        w->search_file();
        QCoreApplication::processEvents();
        return w->Searching();
    }
    static QStringList Results(f_file_search* w) {
        QStringList out;
        for (int i = 0; i < w->Result_count(); ++i) out << w->Result_text(i);
        return out;
    }

    QTemporaryDir tree;
    QString root;
};

TEST_F(File_search, ASearchListsItsFindsSortedAndSelectsTheFirst) {
    QPointer<f_file_search> w = Open_window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(GLB_file_search_open);
    EXPECT_EQ(w->t_init_dir_for_search->text(), root);
    EXPECT_FALSE(w->b_stop->isEnabled());
    EXPECT_FALSE(w->b_create_link->isEnabled());
    // An empty text finds everything.
    QTest::keyClick(w->t_search_string_1, Qt::Key_Return);
    EXPECT_TRUE(w->b_stop->isEnabled());
    EXPECT_TRUE(w->lab_search_results->font().italic());
    Run_to_end(w);
    // Case-insensitive order; folders end in "/" and match on their whole path.
    EXPECT_EQ(Results(w), QStringList({root + "/", root + "/b.txt", root + "/docs/", root + "/docs/A.txt",
                                       root + "/docs/page.htm", root + "/docs/sub/", root + "/docs/sub/deep.txt"}));
    EXPECT_EQ(w->Selected_row(), 0);
    EXPECT_TRUE(w->b_create_link->isEnabled());
    EXPECT_TRUE(w->b_open->isEnabled());
    EXPECT_FALSE(w->b_stop->isEnabled());
    EXPECT_FALSE(w->lab_search_results->font().italic());
    EXPECT_EQ(w->lab_search_results->text(),
              "directories searched: 3  --  files searched: 6  --  files or directories found: 7 ");

    // Ticking the box searches at once, matching files on their path.
    w->t_search_string_1->setText("sub");
    w->c_include_dir_names->click();
    Run_to_end(w);
    EXPECT_EQ(Results(w), QStringList({root + "/docs/sub/", root + "/docs/sub/deep.txt"}));

    // Nothing found: nothing to open or link.
    w->t_search_string_1->setText("no such name");
    w->search_file();
    Run_to_end(w);
    EXPECT_EQ(w->Result_count(), 0);
    EXPECT_FALSE(w->b_create_link->isEnabled());
    EXPECT_FALSE(w->b_open->isEnabled());
    EXPECT_EQ(w->lab_search_results->text().left(21), "directories searched:");
}

class File_search_large : public File_search {
protected:
    void SetUp() override {
        File_search::SetUp();
        for (int i = 0; i < 40; ++i) {
            const QString d = root + "/many/d" + QString::number(i);
            QDir().mkpath(d);
            for (int j = 0; j < 50; ++j) Touch(d + "/f" + QString::number(j));
        }
    }
};

TEST_F(File_search_large, StopAndEscEndTheWalkAtOnceAndTheWindowAnswersMeanwhile) {
    QPointer<f_file_search> w = Open_window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(Start_walk_in_steps(w));
    // Typing reaches the box while the walk runs.
    QTest::keyClicks(w->t_search_string_1, "xy");
    EXPECT_EQ(w->t_search_string_1->text(), "xy");
    w->b_stop->click();
    EXPECT_FALSE(w->Searching());
    EXPECT_FALSE(w->b_stop->isEnabled());
    EXPECT_EQ(w->Selected_row(), -1);
    const int kept = w->Result_count();
    EXPECT_GT(kept, 0);
    Flush();
    EXPECT_EQ(w->Result_count(), kept);
    // After a stop one Esc closes.
    QTest::keyClick(w->List1, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(w);
    EXPECT_FALSE(GLB_file_search_open);

    // Esc during a walk only stops it; after a completed walk the first Esc stops nothing and the second closes.
    w = Open_window();
    ASSERT_TRUE(Start_walk_in_steps(w));
    QTest::keyClick(w->t_search_string_1, Qt::Key_Escape);
    EXPECT_FALSE(w->Searching());
    ASSERT_TRUE(w);
    w->Set_step_ms(50);
    w->search_file();
    Run_to_end(w);
    QTest::keyClick(w->List1, Qt::Key_Escape);
    Flush();
    ASSERT_TRUE(w);
    QTest::keyClick(w->List1, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(w);
}

TEST_F(File_search_large, TheFocusStaysWhereTheUserTypesAfterAStopOrAnEnd) {
    QPointer<f_file_search> w = Open_window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(Start_walk_in_steps(w));
    // Stop disables itself: the focus goes back to the search box, not on to the next button.
    w->b_stop->setFocus();
    QTest::keyClick(w->b_stop, Qt::Key_Space);
    EXPECT_FALSE(w->Searching());
    EXPECT_TRUE(w->t_search_string_1->hasFocus());

    // A walk that ends while the user types a new text leaves the focus in the box, so that an L typed there is a
    // letter and not a link to the first find.
    ASSERT_TRUE(Start_walk_in_steps(w));
    QTest::keyClicks(w->t_search_string_1, "f1");
    Run_to_end(w);
    EXPECT_TRUE(w->t_search_string_1->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L);
    EXPECT_EQ(w->t_search_string_1->text(), "f1l");
    EXPECT_EQ(Slot_window(View_kind::table, 3), nullptr);

    // A walk that ends untouched hands the focus to the list, as always.
    w->t_search_string_1->setText("f1");
    w->search_file();
    Run_to_end(w);
    EXPECT_TRUE(w->List1->hasFocus());
}

TEST_F(File_search, KeysTypedAfterTheLinkKeyReachTheNewRow) {
    QPointer<f_file_search> w = Open_window();
    ASSERT_TRUE(w);
    w->t_search_string_1->setText("A.txt");
    w->search_file();
    Run_to_end(w);
    ASSERT_TRUE(w->List1->hasFocus());
    // The user types on at once: these keys wait in the window's queue while L is handled, and must go to where the
    // focus is once the link is made, the new row's title.
    QWindow* window = w->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    for (const char c : {'x', 'y'}) {
        QCoreApplication::postEvent(
            window, new QKeyEvent(QEvent::KeyPress, Qt::Key_X + (c - 'x'), Qt::NoModifier, QString(QChar(c))));
    }
    QTest::keyClick(w->List1, Qt::Key_L);
    Flush();
    auto* table = dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, 3));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->t_item_content->toPlainText(), "LINK=" + root + "/docs/A.txt");
    EXPECT_EQ(table->t_item_title->text(), "xy");
}

TEST_F(File_search_large, ANewSearchReplacesARunningOneAndClosingEndsIt) {
    QPointer<f_file_search> w = Open_window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(Start_walk_in_steps(w));
    w->t_search_string_1->setText("deep");
    w->Set_step_ms(50);
    w->search_file();
    Run_to_end(w);
    EXPECT_EQ(Results(w), QStringList({root + "/docs/sub/deep.txt"}));

    w->t_search_string_1->clear();
    ASSERT_TRUE(Start_walk_in_steps(w));
    w->b_exit->click();
    Flush();
    EXPECT_FALSE(w);
    EXPECT_FALSE(GLB_file_search_open);
}

TEST_F(File_search, TheRootIsSearchedOnlyAfterAYes) {
    QPointer<f_file_search> w = Open_window();
    w->t_init_dir_for_search->setText("/");
    w->t_search_string_1->setText("abc");
    answers.answer_msg(Mb::no);
    w->search_file();
    EXPECT_FALSE(w->Searching());
    EXPECT_EQ(answers.messages,
              QStringList({"All files whose names contain the string \"abc\" which are  in directory \"/\" and all "
                           "subdirectories will be searched. Proceed?"}));
    EXPECT_FALSE(w->b_stop->isEnabled());
}

TEST_F(File_search, CreateLinkStartsANewRowOfTheLinkTable) {
    struct Case {
        const char* find;
        QString path;
        int collection;
    };
    const Case cases[] = {{"A.txt", root + "/docs/A.txt", 3}, {"page", root + "/docs/page.htm", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find);
        QPointer<f_file_search> w = Open_window();
        ASSERT_TRUE(w);
        w->t_search_string_1->setText(c.find);
        w->search_file();
        Run_to_end(w);
        ASSERT_EQ(Results(w), QStringList{c.path});
        // The table of web links first asks what to find, as it does when it opens.
        if (c.collection == 4) answers.answer_input(std::nullopt);
        // L in the list creates the link; in the search box it is a letter.
        QTest::keyClick(w->List1, Qt::Key_L);
        Flush();
        auto* table = dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, c.collection));
        ASSERT_NE(table, nullptr);
        EXPECT_TRUE(table->In_edit_mode());
        EXPECT_EQ(table->t_item_content->toPlainText(), "LINK=" + c.path);
        EXPECT_EQ(answers.prompts.size(), c.collection == 4 ? 1 : 0);
        answers.prompts.clear();
        // The new row is left unsaved.
        for (int i = 0; i < 2; ++i) answers.answer_msg(Mb::no);
        Close_all_windows();
        Close_all_windows();
        Flush();
    }
    QPointer<f_file_search> w = Open_window();
    w->t_search_string_1->clear();
    w->search_file();
    Run_to_end(w);
    w->t_search_string_1->setFocus();
    QTest::keyClick(w->t_search_string_1, Qt::Key_L);
    EXPECT_EQ(w->t_search_string_1->text(), "l");
    EXPECT_FALSE(w->b_create_link->isEnabled());
    EXPECT_EQ(Slot_window(View_kind::table, 3), nullptr);
}

TEST_F(File_search, OddNamesOpenExactlyAndCannotBeLinked) {
    const QByteArray bad = QFile::encodeName(root) + "/odd\xfe.txt";
    ASSERT_EQ(symlink("/dev/null", bad.constData()), 0);
    QPointer<f_file_search> w = Open_window();
    w->t_search_string_1->setText("odd");
    w->search_file();
    Run_to_end(w);
    ASSERT_EQ(w->Result_count(), 1);
    EXPECT_EQ(w->Result_text(0), root + "/odd\uFFFD.txt");
    w->b_open->click();
    Flush();
    ASSERT_EQ(opened.size(), 1);
    // The opener is handed a plain name that leads to these very bytes.
    const QByteArray handed = QFile::encodeName(opened[0].toLocalFile());
    char target[4096] = {};
    ASSERT_GT(readlink(handed.constData(), target, sizeof target - 1), 0);
    EXPECT_EQ(QByteArray(target), bad);
    EXPECT_TRUE(handed.endsWith("odd_.txt"));

    w->b_create_link->click();
    Flush();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("cannot be linked"));
    EXPECT_EQ(Slot_window(View_kind::table, 3), nullptr);

    // A found entry that has gone since says so.
    ASSERT_EQ(unlink(bad.constData()), 0);
    w->b_open->click();
    EXPECT_EQ(answers.messages.last(), "Path not found: " + root + "/odd\uFFFD.txt");
}

TEST_F(File_search, BrowseCreatesATypedNewFileAndListsIt) {
    QPointer<f_file_search> w = Open_window();
    const QString fresh = root + "/new note.txt";
    answers.answer_file(fresh);
    w->b_browse->click();
    ASSERT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(answers.file_requests[0].title, "Select a file");
    EXPECT_EQ(answers.file_requests[0].initial_dir, root);
    QFile f(fresh);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ("Title of document " + fresh + "\n").toUtf8());
    EXPECT_EQ(Results(w), QStringList{fresh});
    EXPECT_EQ(w->Selected_row(), 0);
    EXPECT_TRUE(w->b_create_link->isEnabled());

    // A cancel changes nothing; an existing file is left as it is.
    answers.answer_file(std::nullopt);
    w->b_browse->click();
    EXPECT_EQ(Results(w), QStringList{fresh});
    answers.answer_file(root + "/b.txt");
    w->b_browse->click();
    EXPECT_EQ(Results(w), QStringList{root + "/b.txt"});
    EXPECT_EQ(QFileInfo(root + "/b.txt").size(), 0);
}

// The window has one size: no minimise or maximise button, and a maximise asked otherwise is undone.
TEST_F(File_search, TheWindowCannotBeMaximised) {
    QPointer<f_file_search> w = Open_window();
    ASSERT_TRUE(w);
    QMdiSubWindow* frame = Frame_of(w);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    const QSize size = frame->size();
    frame->showMaximized();
    Flush();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->size(), size);
}

// The progress line shows its last count whole, the folders that could not be read, even with the largest numbers
// and in italics while a walk runs; the list starts below it.
TEST_F(File_search, TheProgressLineShowsEveryCountWhole) {
    QPointer<f_file_search> w = Open_window();
    ASSERT_TRUE(w);
    QLabel* label = w->lab_search_results;
    const QString text = f_file_search::Progress_text(123456, 9876543, 123456, 4321);
    EXPECT_TRUE(text.endsWith("directories not readable (skipped): 4321 "));
    label->setText(text);
    for (const bool italic : {false, true}) {
        QFont font = label->font();
        font.setItalic(italic);
        label->setFont(font);
        const QFontMetrics metrics(font);
        if (label->wordWrap()) {
            EXPECT_LE(metrics.boundingRect(QRect(0, 0, label->width(), 0), Qt::TextWordWrap, text).height(),
                      label->height())
                << italic;
        } else {
            EXPECT_LE(metrics.horizontalAdvance(text), label->width()) << italic;
        }
    }
    EXPECT_GT(w->List1->y(), label->geometry().bottom());
    EXPECT_GT(w->b_exit->y(), w->List1->geometry().bottom());
    EXPECT_LE(w->b_exit->geometry().bottom(), w->height());
}

TEST_F(File_search, TheStartFolderDefaultsToHomeAndIsChangedOnlyByAChoice) {
    Scrivi_parametro_in_registro("init_dir_for_search", "");
    QPointer<f_file_search> w = Open_window();
    EXPECT_EQ(w->t_init_dir_for_search->text(), QDir::homePath());
    EXPECT_EQ(Parametro_da_registro("init_dir_for_search"), QDir::homePath());
    answers.answer_folder(std::nullopt);
    w->b_change_init_dir_for_search->click();
    EXPECT_EQ(w->t_init_dir_for_search->text(), QDir::homePath());
    answers.answer_folder(root);
    w->b_change_init_dir_for_search->click();
    EXPECT_EQ(w->t_init_dir_for_search->text(), root);
    EXPECT_EQ(Parametro_da_registro("init_dir_for_search"), root);
}

}  // namespace
