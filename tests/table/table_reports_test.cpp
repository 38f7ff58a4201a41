/*
 * Drives the record actions of a table window (bracket sum, export, copy, print, maps, random
 * views, editor, popup) against a temporary database. The fixture stands between the actions and
 * the outside: message boxes get scripted answers, requests for views are collected in vectors and
 * URLs go to a recording launcher, so a test clicks an action and then reads what arrived. Most
 * window tests start with Open or Open_filtered, which must leave the rows settled before an
 * action runs, because the actions work on the filtered rows and the current record. Locale, popup
 * runner and launcher are process-wide and are put back after use.
 */
#include "table/table_reports.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "core/collections.h"
#include "core/database.h"
#include "core/desktop_open.h"
#include "core/general_prefs.h"
#include "core/text_export.h"
#include "core/utils.h"
#include "items/f_edit.h"
#include "items/items_registration.h"
#include "shell/mdiform.h"
#include "shell/window_manager.h"
#include "support/noted_views.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "table/f_gentabx.h"
#include "table/grid_interaction.h"
#include "table/table_model.h"
#include "table/table_popup.h"
#include "table_window_fixture.h"

namespace {

// Waits between random item windows end at once.
class Quick_clock : public Clock {
public:
    // The object installs itself as the program's clock and takes itself out when it goes out of
    // scope, so it is declared just before the code that needs it. Two alive at once would break
    // this: the first to go would remove the other.
    Quick_clock() { Set_clock(this); }
    ~Quick_clock() override { Set_clock(nullptr); }
    // Fixed, so that the print header can be compared as a literal.
    QDateTime now() const override { return QDateTime(QDate(2005, 1, 8), QTime(14, 30, 5)); }
    // Each reading is a second later than the one before (1000, 2000, ...), so a loop waiting for
    // time to pass ends after a few readings without sleeping. The counter is mutable because
    // reading is const.
    qint64 elapsed_ms() const override { return elapsed_ += 1000; }

private:
    mutable qint64 elapsed_ = 0;
};

struct Sum_case {
    const char* locale;
    std::vector<QVariant> fields;
    const char* message;
};

TEST(Bracket_sum, NumbersBetweenBracketsAreAddedInTheUsersLocale) {
    const QVariant null;
    // Traced: " 7 ", "-2", "1" and "1,000" give 7 - 2 + 1 + 1000 = 1006, the null field adding
    // nothing. The total keeps one decimal, halves going up: 0.25 becomes 0.3. The length limit is
    // 15 characters with the decimal sign counted: 1234567890123,5 has 15 and passes,
    // 1234567890123,45 has 16 and is refused. Two times 1e308 are readable one by one and overflow
    // in the total, which is reported with the number that did it.
    const std::vector<Sum_case> cases = {
        {"en_US", {"[12]", "[3.5]"}, "Total = 15.5"},
        {"en_US", {"[12]", "[3]"}, "Total = 15"},
        {"en_US", {"[[5]]", "[]", "[abc]", "[ ]", "[", "]3["}, "Total = 0"},
        {"en_US", {"a [ 7 ] b [-2] c", null, "x[1]y[1,000]"}, "Total = 1006"},
        {"en_US", {"[1.1]", "[1.9]"}, "Total = 3"},
        {"en_US", {"[0.25]"}, "Total = 0.3"},
        // Written in another locale's form: no number here, and nothing lost of the rest.
        {"en_US", {"[1.234,5]", "[2]"}, "Total = 2"},
        {"de_DE", {"[1.234,5]", "[0,5]"}, "Total = 1235"},
        {"de_DE", {"[2,25]"}, "Total = 2,3"},
        {"en_US", {"[1e400]", "[2]"}, "Number too large: 1e400"},
        {"en_US", {"[1e308]", "[1e308]"}, "Number too large: 1e308"},
        {"en_US", {"[inf]", "[nan]", "[4]"}, "Total = 4"},
        {"en_US", {"[123456789012345]"}, "Total = 123456789012345"},
        {"en_US", {"[1]", "[1234567890123456]", "[1]"}, "Number too long: 1234567890123456"},
        // The points are dropped before the length counts.
        {"de_DE", {"[1.234.567.890.123,45]"}, "Number too long: 1.234.567.890.123,45"},
        {"de_DE", {"[1.234.567.890.123,5]"}, "Total = 1234567890123,5"},
        {"de_DE", {"[1.234.567.890,12]"}, "Total = 1234567890,1"},
    };
    for (const Sum_case& c : cases) {
        // One locale both reads the numbers and writes the total, so "[2,25]" comes back as "2,3"
        // in German.
        const QLocale locale(QString::fromLatin1(c.locale));
        const Bracket_sum sum = Sum_bracket_numbers(c.fields, locale);
        EXPECT_EQ(Bracket_sum_message(sum, locale).toStdString(), c.message)
            << c.locale << " " << c.fields.front().toString().toStdString();
    }
}

TEST(Record_print, DateTitleAndContent) {
    // The British locale puts the day first: 8 January is printed as 08/01/2005. The setting is
    // global, hence the reset at the end of the test.
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(Record_print_text(QDateTime(QDate(2005, 1, 8), QTime(14, 30, 5)), "Work", "Plan", "a\r\nb"),
              "08/01/2005 14:30:05  Work: Plan\r\n\r\na\r\nb");
    Reset_regional_locale();
}

class Table_reports : public ::testing::Test {
protected:
    // Global state left by an earlier test is cleared before the database opens and the windows
    // are registered, so the tables start from default collections and preferences.
    void SetUp() override {
        Reset_collections_state();
        Reset_general_prefs_state();
        db.open_as_glb();
        Register_table_windows();
        // Returning null makes no window: the reference is noted and that is all a map request
        // does here.
        Register_view_factory<Map_request>([this](const Map_request& r) -> QWidget* {
            maps << r.reference;
            return nullptr;
        });
        Note_view_requests(random_maps);
        Note_view_requests(random_items);
        Note_view_requests(editors);
        // Reports success before returning, so whatever the caller does after an opening has run
        // by the time the action returns, and no outside program starts.
        Set_desktop_launcher([this](const QUrl& url, std::function<void(bool)> done) {
            opened << url;
            done(true);
        });
    }
    // The launcher holds a pointer to this fixture, so it is removed first, before the windows and
    // the database are taken down.
    void TearDown() override {
        Set_desktop_launcher(nullptr);
        Tear_down_table_windows(db);
        Reset_general_prefs_state();
    }
    // Null when the slot holds no table window; callers assert on it before going on.
    f_gentabx* Open(int n) {
        Open_table(n);
        return dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, n));
    }
    // Setting the text may leave a requery waiting for a pause in typing. Running that one and
    // then calling Filter_changed brings the filtered rows in before the return, so callers can
    // check rowCount at once.
    f_gentabx* Open_filtered(int n, const QString& title_filter) {
        f_gentabx* t = Open(n);
        if (!t) return nullptr;
        t->t_filter_title->setText(title_filter);
        t->Run_pending_requery();
        t->Filter_changed();
        return t;
    }
    // Read without text translation, so line ends compare exactly as they stand in the file. A
    // file that cannot be opened gives an empty string, which fails the comparison in the test.
    static QString Export_text() {
        QFile f(Export_file_path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Notices about collection icons are left out, since they do not come from the action under
    // test; an empty list then means the action said nothing.
    QStringList Messages() const {
        QStringList out;
        for (const QString& m : answers.messages)
            if (!m.startsWith("Icon for collection")) out << m;
        return out;
    }
    // Runs the SQL a request carried, which proves that it is valid and tells how many rows it
    // covers.
    qint64 Count(const QString& sql) {
        Recordset_ptr rs;
        return Query_count(sql, rs);
    }

    // Members are destroyed in reverse order, so the program environment outlasts the answerer and
    // the database declared after it.
    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
    QStringList maps;
    std::vector<Random_map_request> random_maps;
    std::vector<Random_item_request> random_items;
    std::vector<Edit_request> editors;
    QList<QUrl> opened;
};

TEST_F(Table_reports, TheSumCoversTheFilteredRowsAndSkipsEmptyFields) {
    // The filter "D" keeps Dune and Dusk: 12 + 3.5 from title and content, plus 2, makes 17.5.
    // Emma's 100 would show in the total if the filter were ignored.
    db.add_items({Test_item("Books", "Novels", "Dune [12]", "cost [3.5]"), Test_item("Books", "Novels", "Emma [100]")});
    // A row made by a tag map: no mark and no content at all.
    db.execute(
        "insert into repos (collection, cat, item_title, mark, item_content) values "
        "('Books', 'Novels', 'Dusk [2]', null, null)");
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedStates));
    f_gentabx* t = Open_filtered(7, "D");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model()->rowCount(), 2);
    // Drops anything said while the window opened, so the list compared below holds the sum alone.
    answers.messages.clear();
    m_sum_numbers_in_square_brackes_Click(*t);
    EXPECT_EQ(Messages(), QStringList({"Total = 17.5"}));
    Reset_regional_locale();
}

TEST_F(Table_reports, ExportCopyAndPrintTakeTheFilteredRowsAndTheCurrentRecord) {
    db.add_items({Test_item("Books", "Novels", "Dune", "Spice"), Test_item("Books", "Novels", "Emma"),
                  Test_item("Books", "Poems", "Odes")});
    // The filter ignores case: "e" finds Dune, Odes and also Emma, whose only E is a capital.
    f_gentabx* t = Open_filtered(7, "e");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model()->rowCount(), 3);
    // "m" leaves Emma alone, so Dune's absence from the file shows that the export follows the
    // filter and not the collection.
    t->t_filter_title->setText("m");
    t->Run_pending_requery();
    t->Filter_changed();
    ASSERT_EQ(t->model()->rowCount(), 1);

    // The toolbar's print reaches the same export.
    ASSERT_TRUE(t->Export_to_text());
    EXPECT_TRUE(Export_text().contains("Books: Novels\n-------------\n-- Emma\n")) << Export_text().toStdString();
    EXPECT_FALSE(Export_text().contains("Dune"));

    // "u" brings Dune back as the only row and so as the current record for the copy and the
    // print.
    t->t_filter_title->setText("u");
    t->Run_pending_requery();
    t->Filter_changed();
    m_copy_to_clipboard_Click(*t);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Dune\r\nSpice\r\n\r\n");

    Quick_clock clock;
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    m_print_record_Click(*t);
    // The print goes to the same file as the export and replaces its text.
    EXPECT_EQ(Export_text(), "08/01/2005 14:30:05  Novels: Dune\n\nSpice\n");
    Reset_regional_locale();
    EXPECT_EQ(opened.size(), 3);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
}

TEST_F(Table_reports, MapsAndRandomViewsOpenOnTheCurrentRowAndTheFilteredSet) {
    GLB_mind_management = true;
    // The apostrophe tests the quoting: Count runs the noted SQL, and an unescaped quote would be
    // a syntax error. Film has the same category but lies outside both the filter and Books, so
    // taking it in would make the category's count 3 instead of 2.
    const std::vector<qint64> nr =
        db.add_items({Test_item("Books", "O'Brien's", "At Swim"), Test_item("Books", "O'Brien's", "Dalkey"),
                      Test_item("Media", "O'Brien's", "Film")});
    f_gentabx* t = Open_filtered(kAll_collections, "a");
    ASSERT_NE(t, nullptr);
    // The row is looked up by item number, so the test does not depend on the sort order.
    t->Set_current_row(t->model()->Row_of(nr[1]));
    ASSERT_EQ(t->t_item_title->text(), "Dalkey");

    m_open_map_of_current_category_Click(*t);
    m_open_map_of_collection_Click(*t);
    // In the all-collections table the row's own collection.
    EXPECT_EQ(maps, QStringList({"Books: O'Brien's", "Books"}));

    m_random_map_of_current_category_Click(*t);
    ASSERT_EQ(random_maps.size(), 1u);
    EXPECT_EQ(random_maps[0].caption, "O'Brien's");
    EXPECT_EQ(random_maps[0].collection_idx, kAll_collections);
    EXPECT_EQ(Count(random_maps[0].sql), 2);

    m_storm_Click(*t);
    ASSERT_EQ(random_maps.size(), 2u);
    EXPECT_TRUE(random_maps[1].caption.isEmpty());
    EXPECT_EQ(Count(random_maps[1].sql), t->model()->Item_count());

    Quick_clock clock;
    // The answer is queued before the click because the input box is answered inside the click;
    // one answer serves one action.
    answers.answer_input("1");
    m_random_item_of_selected_record_Click(*t);
    answers.answer_input("1");
    m_random_item_of_filtered_records_Click(*t);
    ASSERT_EQ(random_items.size(), 2u);
    EXPECT_EQ(Count(random_items[0].sql), 1);
    EXPECT_EQ(random_items[0].colcat, "Books: O'Brien's");
    EXPECT_EQ(Count(random_items[1].sql), t->model()->Item_count());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
}

TEST_F(Table_reports, WithoutARowNoViewOpensAndNoRequestIsLeftPending) {
    db.add_items({Test_item("Books", "Novels", "Dune")});
    f_gentabx* t = Open_filtered(kAll_collections, "nothing like it");
    ASSERT_NE(t, nullptr);
    // Zero means no current record, the state in which the actions below must do nothing.
    ASSERT_EQ(t->current_item_nr, 0);
    m_open_map_of_current_category_Click(*t);
    m_open_map_of_collection_Click(*t);
    m_sticky_note_Click(*t);
    m_expand_edit_area_Click(*t);
    EXPECT_TRUE(maps.isEmpty());
    EXPECT_TRUE(editors.empty());
    EXPECT_EQ(Open_or_run_caption(*t), "");
    EXPECT_FALSE(Thumbnails_entry_enabled(*t));
}

TEST_F(Table_reports, ZoomSavesFirstAndHandsTheEditAreaTextsToTheEditor) {
    const qint64 dune = db.add_item(Test_item("Books", "Novels", "Dune", "Spice"));
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->current_item_nr, dune);
    QString stored_when_opened;
    // Takes the place of the noting factory from SetUp and reads the title at the moment the
    // editor is asked for. A look at the database afterwards could not tell whether the save came
    // before the opening or after it.
    Register_view_factory<Edit_request>([&](const Edit_request& r) -> QWidget* {
        Recordset_ptr rs;
        Query_count("select item_title from repos where item_nr=" + QString::number(r.item_nr), rs);
        stored_when_opened = rs->Field("item_title").toString();
        editors.push_back(r);
        return nullptr;
    });
    t->t_item_title->setText("Dune Messiah");
    ASSERT_TRUE(t->b_save->isEnabled());
    m_expand_edit_area_Click(*t);
    EXPECT_EQ(stored_when_opened, "Dune Messiah");
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].item_nr, dune);
    EXPECT_FALSE(editors[0].sticky);
    // The zoom stored the edit, so there is nothing left to save.
    EXPECT_FALSE(t->b_save->isEnabled());

    // A save the checks refuse: the editor still opens, on what the user typed.
    t->t_item_title->setText("   ");
    t->t_item_content->setPlainText("kept\ntext");
    m_sticky_note_Click(*t);
    EXPECT_EQ(Messages().last(), "\"Author\" should not be empty.");
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_TRUE(editors[1].sticky);
    EXPECT_TRUE(editors[1].init_texts);
    EXPECT_EQ(editors[1].init_title, t->t_item_title->text());
    // The box holds plain line feeds; the texts handed over use the stored form with carriage
    // returns.
    EXPECT_EQ(editors[1].init_content, "kept\r\ntext");
    // The factory read the database again for the second request, so the old title shows that the
    // refused edit was not written.
    EXPECT_EQ(stored_when_opened, "Dune Messiah");
    // Leaves a title that passes the check before the window is closed in TearDown.
    t->t_item_title->setText("Dune");
}

TEST_F(Table_reports, TheWindowsBackgroundOffersThePopupAndOpensTheEditorOnADoubleClick) {
    const qint64 dune = db.add_item(Test_item("Books", "Novels", "Dune", "Spice"));
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    int popups = 0;
    // Stands in for running the menu, which would block the test until someone chose an entry. It
    // refers to a local counter, so it has to be removed before the test returns.
    Set_table_popup_runner([&](QMenu& menu, const QPoint&) { popups += menu.objectName() == "m_popup"; });
    // Two pixels inside the lower right corner, where the window itself takes the mouse.
    const QPoint background(t->width() - 2, t->height() - 2);
    QTest::mousePress(t, Qt::RightButton, Qt::NoModifier, background);
    EXPECT_EQ(popups, 1);
    // A simulated press brings no context menu event with it, so the one a real right click would
    // cause is sent by hand.
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, background, t->mapToGlobal(background));
    QCoreApplication::sendEvent(t, &menu_event);
    EXPECT_TRUE(menu_event.isAccepted());  // not handed on to the main window's own menu

    QTest::mouseDClick(t, Qt::LeftButton, Qt::NoModifier, background);
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].item_nr, dune);
    // Not while an edit is open in the edit area.
    t->b_edit_Click();
    QTest::mouseDClick(t, Qt::LeftButton, Qt::NoModifier, background);
    EXPECT_EQ(editors.size(), 1u);
    t->End_edit_mode();
    Set_table_popup_runner(nullptr);
}

TEST_F(Table_reports, ARightClickEmptiesOnlyItsOwnFilterBoxesAndTheCategoryBoxOffersThePopup) {
    db.add_item(Test_item("Books", "Novels", "Dune"));
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    int popups = 0;
    Set_table_popup_runner([&](QMenu&, const QPoint&) { ++popups; });
    struct Case {
        QLineEdit* box;
        bool emptied;
        int popups;
    };
    // The category, mark, title and content boxes are emptied, and the category box alone also
    // offers the popup. The other three keep their "zz".
    const Case cases[] = {{t->t_filter_cat, true, 1},         {t->t_filter_mark, true, 0},
                          {t->t_filter_title, true, 0},       {t->t_filter_content, true, 0},
                          {t->t_filter_collection, false, 0}, {t->t_filter_id, false, 0},
                          {t->t_filter_date_ref, false, 0}};
    for (const Case& c : cases) {
        c.box->setText("zz");
        popups = 0;
        QTest::mousePress(c.box, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_EQ(c.box->text().isEmpty(), c.emptied) << c.box->objectName().toStdString();
        EXPECT_EQ(popups, c.popups) << c.box->objectName().toStdString();
        // Clears the boxes that kept their text, so one case's filter does not reach the next.
        c.box->clear();
    }
    Set_table_popup_runner(nullptr);
}

TEST_F(Table_reports, TheEditorShowsHandedOverTextsAsItsOwnUnsavedChange) {
    const qint64 dune = db.add_item(Test_item("Books", "Novels", "Dune", "Spice\r\nmelange"));
    // Registers the real editor in place of the noting factory, so that the slot below holds an
    // f_edit.
    Register_item_windows();
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // An edit whose save is refused (no author).
    t->t_item_title->setText("");
    t->t_item_content->setPlainText("Spice\nmelange\nand sand");
    m_expand_edit_area_Click(*t);
    auto* editor = dynamic_cast<f_edit*>(Slot_window(View_kind::edit, 1));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Get_item_nr(), dune);
    EXPECT_EQ(editor->t_title->text(), "");
    EXPECT_EQ(editor->Content_text(), "Spice\r\nmelange\r\nand sand");
    EXPECT_TRUE(editor->Has_unsaved_changes());
    // Nothing was written behind the user's back.
    Recordset_ptr rs;
    Query_count("select item_title, item_content from repos where item_nr=" + QString::number(dune), rs);
    EXPECT_EQ(rs->Field("item_title").toString(), "Dune");
    EXPECT_EQ(rs->Field("item_content").toString(), "Spice\r\nmelange");
    // Both windows get a valid title again and the editor is saved, so no refused edit is left
    // when they close.
    t->t_item_title->setText("Dune");
    editor->t_title->setText("Dune");
    editor->Save_item(false);
}

}  // namespace
