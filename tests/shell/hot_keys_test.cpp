/*
 * Sends key codes and shift masks to the hot key handler and checks what opens, what is asked or
 * reported, and whether the key is taken, which the handler shows by setting the code to 0. The
 * fixture stands fakes in for a few windows and merges their record with the map and table
 * requests and dialog texts into one list that tests compare with the expected one. A table of
 * rows calls the handler directly, while other tests send Qt key events through windows with the
 * focus in different controls. The rest checks the translation of Qt keys into codes, the text of
 * the hot key list and the find-map dialog. Collection settings are globals, so changes made by
 * one row are reset before the next.
 */
#include "shell/hot_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>

#include "core/params.h"
#include "core/view_hooks.h"
#include "exchange/f_sync.h"
#include "frame_fixture.h"
#include "random/f_storm.h"
#include "random/random_registration.h"
#include "shell/f_msgbox.h"
#include "shell/f_tip.h"
#include "support/edition_for_test.h"
#include "table/f_gentabx.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/tagmap_registration.h"

namespace {

// The windows the hot keys show by name record their opening.
class Hot_keys_frame : public Frame_test {
protected:
    // The factories capture this and write into shown and log, so they are good only while this
    // fixture object lives. GoogleTest builds a new object for each test, and this set-up
    // registers them anew.
    void SetUp() override {
        Frame_test::SetUp();
        Register_view_factory<Calendar_request>([this](const Calendar_request&) -> QWidget* {
            shown.push_back("f_calendar");
            return new Fake_view("f_calendar", "f_calendar", &log);
        });
        for (Single_kind kind : {Single_kind::global_find, Single_kind::file_search}) {
            // The recorded name is the program's own window name, so the rows expect strings such
            // as "f_global_find" for F4.
            const QString n = Single_window_name(kind);
            // The name is copied into the factory because the loop variable is gone by the time a
            // key makes the factory run.
            Register_single_window(kind, [this, n] {
                shown.push_back(n);
                return new Fake_view(n, n, &log);
            });
        }
    }

    // What the key opened or asked, in order.
    QStringList Outcome() const {
        // The list is grouped by kind: maps, tables, windows, questions, messages. Within a group
        // entries keep the order they were recorded in, but a calendar opened before a table still
        // comes after it here.
        QStringList out;
        for (const auto& r : map_requests) out << "map " + r.reference;
        // The suffix tells opening a table from opening it to start a new item: F11 gives "table
        // 2", Ctrl+F11 gives "table 2 new".
        for (const auto& r : table_requests) out << "table " + QString::number(r.slot) + (r.add_on_open ? " new" : "");
        for (const QString& s : shown) out << s;
        // Prompts are cut to 16 characters and messages to 22, so expected values must be cut
        // alike: "Character string" is exactly 16 long, and "No start map is define" stops at 22.
        for (const QString& p : answers.prompts) out << "asked " + p.left(16);
        for (const QString& m : answers.messages) out << "message " + m.left(22);
        return out;
    }

    // Grows through a test and is not cleared by Outcome(), so a later list repeats the windows
    // opened earlier.
    std::vector<QString> shown;
};

// One key press and its expected effect. The two expectations are independent: a key can be taken
// and still open nothing, as F3 alone does.
struct Key_row {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A code in the handler's numbering, as Hot_key_code yields it, not a Qt key: F4 is 115, and
    // letters and digits are their ASCII codes.
    int key;
    // A bit mask: 1 is Shift, 2 Ctrl, 4 Alt. So 3 is Shift+Ctrl, 5 Shift+Alt and 6 Ctrl+Alt.
    int shift;
    // Runs just before the key is sent; null when the row needs the default state.
    std::function<void()> setup;
    QStringList opened;
    // True if the handler must set the code to 0; false if it must leave the code as it was.
    bool taken;
};

// Test names print the row's name, not its bytes.
void PrintTo(const Key_row& row, std::ostream* os) {
    *os << row.name;
}

// The change stays in a global array after the call; for the rows below, Hot_key_table::TearDown
// undoes it.
void Disable(int n) {
    GLB_collection_enabled[n] = false;
}
// The rows show the effect of the value true: Ctrl+A then opens map "Agenda" instead of table 1,
// and Alt+F11 opens table 2.
void Prefer_map(int n) {
    Set_coll_open_as_table(n, true);
}

// The lambdas change globals only when the test calls them, not while this array is built.
// Disabling matters differently by key: F4 and F11 are then not taken, while Ctrl+A still opens
// table 1. The last row gives a collection the hot key Z and expects Ctrl+Z to stay free, because
// its code is 90 and a collection letter must lie below that.
const Key_row kKey_rows[] = {
    {"AltKeyItself", 18, 4, nullptr, {}, false},
    {"F4", 115, 0, nullptr, {"f_global_find"}, true},
    {"F4WithAgendaDisabled", 115, 0, [] { Disable(1); }, {}, false},
    {"ShiftF4", 115, 1, nullptr, {}, false},
    {"CtrlF4", 115, 2, nullptr, {}, false},
    {"F6WithAnyModifier", 117, 5, nullptr, {"asked Character string"}, true},
    {"F11", 122, 0, nullptr, {"table 2"}, true},
    {"CtrlF11StartsANewItem", 122, 2, nullptr, {"table 2 new"}, true},
    {"AltF11OpensTheTableToo", 122, 4, [] { Prefer_map(2); }, {"table 2"}, true},
    {"F11WithContactsDisabled", 122, 0, [] { Disable(2); }, {}, false},
    {"CtrlF3", 114, 2, nullptr, {"f_calendar"}, true},
    {"AltF3", 114, 4, nullptr, {"f_file_search"}, true},
    {"F3AloneIsSwallowed", 114, 0, nullptr, {}, true},
    {"ShiftCtrlF3IsSwallowed", 114, 3, nullptr, {}, true},
    {"Alt0", '0', 4, nullptr, {"map Top map"}, true},
    {"Alt1WithoutStartMaps", '1', 4, nullptr, {"message No start map is define"}, true},
    {"CtrlAPrefersTable", 'A', 2, nullptr, {"table 1"}, true},
    {"CtrlAPrefersMap", 'A', 2, [] { Prefer_map(1); }, {"map Agenda"}, true},
    {"AltAOtherView", 'A', 4, nullptr, {"map Agenda"}, true},
    {"CtrlAOfADisabledCollection", 'A', 2, [] { Disable(1); }, {"table 1"}, true},
    {"CtrlFOfAMindManagementCollection", 'F', 2, nullptr, {"table 15"}, true},
    {"CtrlCIsNoHotKey", 'C', 2, nullptr, {}, false},
    {"ShiftCtrlAIsNoHotKey", 'A', 3, nullptr, {}, false},
    {"CtrlAltAIsNoHotKey", 'A', 6, nullptr, {}, false},
    {"PlainA", 'A', 0, nullptr, {}, false},
    {"Ctrl0ReachesAllCollections", '0', 2, nullptr, {"table 45"}, true},
    {"Ctrl0AsAllCollectionsPrefers", '0', 2, [] { Prefer_map(45); }, {"map Top map"}, true},
    {"CtrlZIsNotBelow90", 'Z', 2, [] { GLB_collection_hot_key[19] = "Z"; }, {}, false},
};

// The rows write to global collection arrays that outlive the fixture object, so without the reset
// a collection disabled by one row would still be disabled in the next one run in the same
// process.
class Hot_key_table : public Hot_keys_frame, public ::testing::WithParamInterface<Key_row> {
protected:
    void TearDown() override {
        Hot_keys_frame::TearDown();
        // Restoring the built-in table alone would keep what the user collections were given.
        Reset_collections_state();
    }
};

TEST_P(Hot_key_table, ActsAsTheKeyTableSays) {
    const Key_row& row = GetParam();
    if (row.setup) row.setup();
    // The handler takes the code by reference and overwrites it, so it gets a copy and the row
    // keeps the value to compare with.
    int code = row.key;
    Global_hot_keys(row.shift, code);
    EXPECT_EQ(Outcome(), row.opened);
    // A key that is not taken must come back unchanged, not merely non-zero, since the caller
    // passes it on by that code.
    EXPECT_EQ(code, row.taken ? 0 : row.key);
    // No row may end the program; the Ctrl+Q test expects 1 here.
    EXPECT_EQ(ended, 0);
}

// The generator replaces GoogleTest's default numbering, so a failing row is reported by its name.
INSTANTIATE_TEST_SUITE_P(Rows, Hot_key_table, ::testing::ValuesIn(kKey_rows),
                         [](const auto& info) { return std::string(info.param.name); });

using Hot_keys = Hot_keys_frame;

// A map, a table and a single window are opened first, so the checks show that Alt+Z closes more
// than the maps its line in the hot key list speaks of.
TEST_F(Hot_keys, AltZClosesEveryView) {
    Open_map("Books");
    Open_table(7);
    Open_single(Single_kind::tree);
    int code = 'Z';
    Global_hot_keys(4, code);
    Settle();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Count_open_maps(), 0);
    EXPECT_EQ(Count_open_tables(), 0);
    EXPECT_FALSE(Single_window_loaded(Single_kind::tree));
}

TEST_F(Hot_keys, CtrlQSavesTheMainWindowAndEndsTheProgram) {
    int code = 'Q';
    Global_hot_keys(2, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(GLB_db_is_open);
    // The program's own database is closed by now, so the saved setting is read through a new
    // connection. Finding the row proves that the window's width was written before the close; its
    // value is not checked.
    const auto check = db.open();
    const auto rs = check->OpenRecordset("select value from gen_params where param = 'mdiform_width'");
    EXPECT_FALSE(rs->Eof());
}

TEST_F(Hot_keys, AnErrorOfTheActionIsShownAndTakesTheKey) {
    // With the database closed, the Alt+1 action fails instead of reporting a missing start map as
    // in the key table. The error must end as a message and not escape from the handler, and the
    // key still counts as taken.
    db.close_glb();
    int code = '1';
    Global_hot_keys(4, code);
    EXPECT_EQ(code, 0);
    // An assertion rather than an expectation, because the next line reads the first message.
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("Error 91"));
}

// In every kind of box where text is typed, Ctrl+A selects the box's text, as on every desktop, and opens no table;
// with the focus anywhere else it is the Agenda's hot key.
TEST_F(Hot_keys, CtrlAInATextBoxSelectsItsTextAndOpensNothing) {
    QWidget window;
    // The layout belongs to the window from the start, so adding a control makes the window its
    // parent. The controls are then deleted with the window, which lives on the stack.
    auto* layout = new QVBoxLayout(&window);
    auto* line = new QLineEdit("line text");
    auto* read_only = new QLineEdit("read only");
    read_only->setReadOnly(true);
    auto* rich = new QTextEdit("rich text");
    auto* plain = new QPlainTextEdit("plain text");
    auto* spin = new QSpinBox;
    spin->setValue(42);
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->setEditText("combo text");
    auto* button = new QPushButton("button");
    for (QWidget* w : std::initializer_list<QWidget*>{line, read_only, rich, plain, spin, combo, button})
        layout->addWidget(w);
    Pass_keys_to_hot_keys(&window);
    window.show();
    window.activateWindow();
    // Focus takes effect only in an active window; without this wait the focus widget asked for
    // below could be null or another one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct {
        const char* what;
        QWidget* box;
        // A function, since the selection is read after the key press and each kind of box offers
        // it differently; the spin box gives it only through its inner line edit.
        std::function<QString()> selected;
        QString text;
    } boxes[] = {
        {"line edit", line, [line] { return line->selectedText(); }, "line text"},
        {"read-only line edit", read_only, [read_only] { return read_only->selectedText(); }, "read only"},
        {"text edit", rich, [rich] { return rich->textCursor().selectedText(); }, "rich text"},
        {"plain text edit", plain, [plain] { return plain->textCursor().selectedText(); }, "plain text"},
        {"spin box", spin, [spin] { return spin->findChild<QLineEdit*>()->selectedText(); }, "42"},
        {"editable combo box", combo, [combo] { return combo->lineEdit()->selectedText(); }, "combo text"},
    };
    for (const auto& b : boxes) {
        b.box->setFocus();
        // The key goes to whichever widget holds the focus, as a real key press would, not to the
        // box by name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(b.selected(), b.text) << b.what;
        // Since the record accumulates, a table opened from one box would also fail the check for
        // the boxes after it.
        EXPECT_EQ(Outcome(), QStringList{}) << b.what;
    }
    // Other hot keys still work from a box.
    line->setFocus();
    QTest::keyClick(line, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(Outcome(), QStringList{"table 7"});
    // Emptied so that the last check sees only what the button's key press opened.
    table_requests.clear();
    button->setFocus();
    QTest::keyClick(button, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Outcome(), QStringList{"table 1"});
}

// Letters and digits keep their ASCII codes, and function keys count up from F1 at 112, so F3 is
// 114 and F11 is 122. A real key outside the handler's codes, such as the comma, becomes 255,
// while no key or an unknown one becomes -1.
TEST(Hot_key_code, QtKeysBecomeTheHandlersCodes) {
    struct Case {
        int qt_key;
        int code;
    } cases[] = {{Qt::Key_A, 65},
                 {Qt::Key_Z, 90},
                 {Qt::Key_0, 48},
                 {Qt::Key_F1, 112},
                 {Qt::Key_F3, 114},
                 {Qt::Key_F11, 122},
                 {Qt::Key_Alt, 18},
                 {Qt::Key_Escape, 27},
                 {Qt::Key_Return, 13},
                 {Qt::Key_Menu, 93},
                 {Qt::Key_Comma, 255},
                 {Qt::Key_Eacute, 255},
                 {0, -1},
                 {Qt::Key_unknown, -1}};
    for (const Case& c : cases) EXPECT_EQ(Hot_key_code(c.qt_key), c.code) << c.qt_key;
    EXPECT_EQ(Hot_key_shift(Qt::ShiftModifier | Qt::ControlModifier), 3);
    // The keypad flag must add nothing to the mask, so Alt with it remains 4.
    EXPECT_EQ(Hot_key_shift(Qt::AltModifier | Qt::KeypadModifier), 4);
}

// Puts the break between lines and none at the end. The empty string that closes a group therefore
// becomes the blank line before the next one.
QString Lines(const QStringList& lines) {
    return lines.join("\r\n");
}

TEST_F(Hot_keys, TheListNamesEveryHotKeyInSortedGroups) {
    // These lines have a fixed order, not a sorted one.
    const QStringList general = {"Functions generally applicable:",
                                 "",
                                 "CTL+Q\t\tQuit program",
                                 "ALT+Z\t\tClose all maps",
                                 "CTL+F1\t\tDisplay hot keys",
                                 "ALT+F3\t\tFile search",
                                 "F4\t\tGlobal Search",
                                 "CTL+F3\t\tOpen Calendar",
                                 "F6\t\tFind map",
                                 "CTL+SHIFT+T\tInsert current date/time in text box being edited",
                                 "ALT+click\tToolbar collection button: open the other view (or CTL+ALT+click)",
                                 ""};
    // Sorted by the key's text, not by collection name or number: "Media" stands under D, and F11
    // follows the CTL lines because F sorts after C.
    const QStringList tables = {"CTL+0\t\tOpen table \"All collections\"",
                                "CTL+A\t\tOpen table \"Agenda\"",
                                "CTL+B\t\tOpen table \"Books\"",
                                "CTL+D\t\tOpen table \"Media\"",
                                "CTL+E\t\tOpen table \"Money\"",
                                "CTL+G\t\tOpen table \"Glossary\"",
                                "CTL+I\t\tOpen table \"Internet URLs\"",
                                "CTL+J\t\tOpen table \"Journal\"",
                                "CTL+L\t\tOpen table \"File links\"",
                                "CTL+N\t\tOpen table \"Profession\"",
                                "CTL+S\t\tOpen table \"Misc\"",
                                "CTL+Y\t\tOpen table \"Encyclopedia\"",
                                "F11\t\tOpen table \"Contacts\"",
                                ""};
    // The same sorting puts ALT+F11 between ALT+E and ALT+G. Top map and start map come first
    // because digits sort before letters.
    const QStringList maps = {"ALT+0\t\tOpen top map",
                              "ALT+1\t\tOpen start map",
                              "ALT+A\t\tOpen map \"Agenda\"",
                              "ALT+B\t\tOpen map \"Books\"",
                              "ALT+D\t\tOpen map \"Media\"",
                              "ALT+E\t\tOpen map \"Money\"",
                              "ALT+F11\t\tOpen map \"Contacts\"",
                              "ALT+G\t\tOpen map \"Glossary\"",
                              "ALT+I\t\tOpen map \"Internet URLs\"",
                              "ALT+J\t\tOpen map \"Journal\"",
                              "ALT+L\t\tOpen map \"File links\"",
                              "ALT+N\t\tOpen map \"Profession\"",
                              "ALT+S\t\tOpen map \"Misc\"",
                              "ALT+Y\t\tOpen map \"Encyclopedia\"",
                              ""};
    const QStringList views = {
        "Functions applicable to the active collection table (if any):",
        "",
        "F2\t\tEdit selected record (if any)",
        "F3\t\tFind in current collection table",
        "F12\t\tSave changes (if any)",
        "ESC\t\tSkip edit operation (if any) else close table",
        "DEL\t\tDelete selected record",
        "",
        "Functions applicable to the active tag map (if any):",
        "",
        "CTL+DEL\t\tDelete map",
        "CTL+F2\t\tRename map",
        "DEL\t\tDelete selected tag",
        "F2\t\tRename tag",
        "F5\t\tMap autosize on/off",
        "F6\t\tCreate map from selected tag",
        "F7\t\tSort tags alphabetically",
        "F8\t\tInsert reference to another tag map",
        "F9\t\tShow/hide content of selected tag",
        "F10\t\tEdit content of selected tag",
        "INS\t\tCreate tag",
        "I\t\tRandom item view of selected item",
        "ALT+double click\tOpen the other view of a collection or category (or CTL+ALT+double click)",
        "",
        "[end of list]"};
    // Mind management on or off: its collections are never listed.
    Set_mind_management(true);
    // Ctrl+F opens table 15 in the key table, yet no CTL+F line is expected here even with mind
    // management on.
    EXPECT_EQ(Hot_keys_text(), Lines(general + tables + maps + views));

    // Agenda and Contacts disabled, All collections and Media renamed by a names file.
    Disable(1);
    Disable(2);
    GLB_collection_name[45] = "everything";
    GLB_collection_name[8] = "Zebra films";
    const QString text = Hot_keys_text();
    EXPECT_FALSE(text.contains("CTL+F3")) << "the calendar line goes with the Agenda";
    EXPECT_FALSE(text.contains("F11"));
    // A disabled Agenda loses its calendar line but keeps its table line, which matches the key
    // still opening table 1. The new name of collection 45 replaces "All collections".
    EXPECT_TRUE(text.contains("\r\nCTL+0\t\tOpen table \"everything\"\r\nCTL+A\t\tOpen table \"Agenda\"\r\n"));
    // F11 closed the tables group before; with Contacts disabled, the Encyclopedia line comes
    // last, directly before the blank line.
    EXPECT_TRUE(text.contains("\r\nCTL+Y\t\tOpen table \"Encyclopedia\"\r\n\r\nALT+0\t\tOpen top map\r\n"));
    // The renamed collection keeps its place, since the order follows the key D and not the name
    // "Zebra films".
    EXPECT_TRUE(text.contains("\r\nALT+D\t\tOpen map \"Zebra films\"\r\nALT+E\t\tOpen map \"Money\"\r\n"));
    // The map line of collection 45 is the fixed "Open top map", so its new name must not appear
    // there.
    EXPECT_FALSE(text.contains("Open map \"everything\""));
}

TEST_F(Hot_keys, TheListShowsInTheTextWindowUnderTheProgramsShortName) {
    // The title is global, so the test sets it again at its end for the tests that follow.
    Set_program_title_for_test("B-RDC");
    Show_hot_keys();
    f_msgbox* w = Text_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "B-RDC - Hot keys");
    // The text box returns its lines separated by a bare line feed, so the carriage returns are
    // removed from the expected text.
    EXPECT_EQ(w->Text1->toPlainText(), Hot_keys_text().replace("\r\n", "\n"));
    w->close();
    Settle();
    Set_program_title_for_test("QVL");
}

TEST_F(Hot_keys, CtrlF1ShowsTheListItNamesAndNoHelp) {
    // 112 is F1. The variable is set to it again for the second call, because the first call
    // leaves 0 in it.
    int key = 112;
    Global_hot_keys(2, key);
    EXPECT_EQ(key, 0);
    f_msgbox* w = Text_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowTitle().endsWith(" - Hot keys"));
    w->close();
    Settle();
    // F1 alone is no hot key: the window's own help takes it.
    key = 112;
    Global_hot_keys(0, key);
    EXPECT_EQ(key, 112);
}

// Records what the input box was shown with.
class Recording_answerer : public Scripted_answerer {
public:
    std::optional<QString> input_box(const QString& prompt, const QString& title, const QString& def) override {
        seen_title = title;
        seen_default = def;
        // Read while the box would be on the screen; after the call the flag is already down
        // again, so this is the one moment to see it set.
        flag_while_asking = GLB_input_box_open;
        return Scripted_answerer::input_box(prompt, title, def);
    }
    QString seen_title;
    QString seen_default;
    bool flag_while_asking = false;
};

TEST_F(Hot_keys, FindMapAsksAndStoresTheFilter) {
    struct Case {
        // No value stands for a cancelled box, which must act like a blank answer: the stored
        // filter stays and nothing is reported.
        std::optional<QString> answer;
        // The answer is trimmed at both ends but not inside: "  Nov els " is stored as "Nov els".
        // A lone "*", with or without blanks, is stored as an empty filter, meaning all maps.
        QString stored;  // last_topic_filter afterwards
        // No map list view is registered in this test, so an accepted answer ends in this message
        // after the filter has been stored.
        bool told_not_available;
    } cases[] = {
        {std::nullopt, "old", false}, {"   ", "old", false},           {"*", "", true},
        {" *  ", "", true},           {"  Nov els ", "Nov els", true},
    };
    for (const Case& c : cases) {
        // Starting each round from "old" lets an untouched filter be told from one that was
        // overwritten.
        Set_gen_param("last_topic_filter", "old");
        Recording_answerer asked;
        asked.answer_input(c.answer);
        Find_map();
        ASSERT_EQ(asked.prompts.size(), 1);
        EXPECT_EQ(asked.prompts[0], "Character string to search for? \n(* = show all maps)");
        EXPECT_EQ(asked.seen_title, "Find map by string in title");
        EXPECT_EQ(asked.seen_default, "*");
        EXPECT_TRUE(asked.flag_while_asking);
        // The flag must be down again after a cancelled or blank answer too, not just after a
        // search.
        EXPECT_FALSE(GLB_input_box_open);
        EXPECT_EQ(Get_gen_param("last_topic_filter"), c.stored);
        EXPECT_EQ(asked.messages,
                  c.told_not_available ? QStringList{"\"Map list\" is not available yet."} : QStringList{});
    }
    // The answerers made in the loop no longer exist, so the fixture's own one is put back for
    // whatever asks next.
    Set_dialog_answerer(&answers);
}

// A second search must replace the open map list with a new window and not reuse the old one. The
// factory records the filter of each request, so "*" shows up as an empty string.
TEST_F(Hot_keys, FindMapShowsTheMapListAnew) {
    QStringList filters;
    Register_view_factory<Map_list_request>([&](const Map_list_request& r) -> QWidget* {
        filters << r.find_text;
        return new Fake_view("f_list", "f_list", &log);
    });
    answers.answer_input("Books");
    Find_map();
    // A QPointer turns null when its widget is deleted, which is how the test later sees that the
    // first list is gone.
    QPointer<QWidget> first = Single_window(Single_kind::map_list);
    ASSERT_NE(first, nullptr);
    answers.answer_input("*");
    Find_map();
    Settle();
    EXPECT_EQ(filters, QStringList({"Books", ""}));
    EXPECT_EQ(first, nullptr);
    EXPECT_TRUE(Single_window_loaded(Single_kind::map_list));
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Hot_keys, TheGeneralMenuFindsMaps) {
    answers.answer_input("Books");
    Ghost()->Entry("m_find_map")->trigger();
    // The stored filter is the sign that the menu entry ran the same search as F6.
    EXPECT_EQ(Get_gen_param("last_topic_filter"), "Books");
}

TEST_F(Hot_keys, KeysOnTheMainWindowBackgroundReachTheHotKeys) {
    // Sent as a Qt event to the main window, so this covers the way from the event to the handler,
    // which the key table skips.
    QTest::keyClick(Mdiform(), Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(Outcome(), QStringList({"map Books"}));
    Unload_all_maps();
    Settle();
    // Ctrl+C is none: it goes on to the resource window's own keys, which open nothing for it.
    QTest::keyClick(Mdiform(), Qt::Key_C, Qt::ControlModifier);
    // The earlier request stays in the record after its map is unloaded, so an unchanged list
    // means that Ctrl+C opened nothing.
    EXPECT_EQ(Outcome(), QStringList({"map Books"}));
}

TEST_F(Hot_keys, KeysInTheStandInWindowsReachTheHotKeysBeforeTheirControls) {
    // With the Agenda set to open as a map, Ctrl+A shows up as a map request, which opening the
    // windows under test does not produce.
    Prefer_map(1);
    Register_table_windows();
    Register_random_windows();
    Register_exchange_windows();
    // Declared outside the loop because the case returns just a button inside the window; the
    // window must outlive the key press.
    std::unique_ptr<f_tip> tip;
    struct Window_case {
        const char* name;
        // Opens the window and returns the widget that gets the key, or null if the window is
        // missing or of another type.
        std::function<QWidget*()> open;
    } windows[] = {
        {"table",
         [] {
             Open_table(7);
             auto* table = dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, 7));
             return table ? static_cast<QWidget*>(table->t_filter_title) : nullptr;
         }},
        {"random map",
         [] {
             New_random_map_window({});
             auto* map = dynamic_cast<f_storm*>(Slot_window(View_kind::random_map, 1));
             return static_cast<QWidget*>(map);
         }},
        {"sync",
         [] {
             auto* sync = dynamic_cast<f_sync*>(Open_single_window(Single_kind::synchronisation));
             return sync ? static_cast<QWidget*>(sync->b_close) : nullptr;
         }},
        {"tips",
         [&tip] {
             tip = std::make_unique<f_tip>();
             return static_cast<QWidget*>(tip->b_next);
         }},
    };
    for (const Window_case& w : windows) {
        SCOPED_TRACE(w.name);
        // Cleared before the window opens, so the single request asserted below must come from the
        // key press of this round.
        map_requests.clear();
        QWidget* target = w.open();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(map_requests.size(), 1u);
        EXPECT_EQ(map_requests[0].reference, "Agenda");
        Close_all_windows();
        Settle();
    }
}

TEST_F(Hot_keys, AKeyThatIsNoHotKeyReachesTheTablesBox) {
    Register_table_windows();
    Open_table(7);
    auto* table = dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, 7));
    ASSERT_NE(table, nullptr);
    QTest::keyClicks(table->t_filter_title, "ab");
    // Shift+Ctrl gives the mask 3, which is no collection hot key. The typed text must survive,
    // and a count of 1 shows that the Agenda's table was not opened beside the Books table.
    QTest::keyClick(table->t_filter_title, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(table->t_filter_title->text(), "ab");
    EXPECT_TRUE(map_requests.empty());
    EXPECT_EQ(Count_open_tables(), 1);
}

class Hot_keys_on_a_tag_map : public Hot_keys_frame {
protected:
    void SetUp() override {
        Hot_keys_frame::SetUp();
        // With these views registered, Open_map yields an f_tagmap window that can be sent keys.
        Register_tagmap_views();
    }
    void TearDown() override {
        Hot_keys_frame::TearDown();
        // Cleared after the base tear-down, so the host is left alone while that still runs.
        Set_tagmap_host(nullptr);
    }
};

TEST_F(Hot_keys_on_a_tag_map, CtrlAndALetterOpenTheCollection) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Novels", "Emma")});
    Open_map("Books: Novels");
    auto* map = qobject_cast<f_tagmap*>(Slot_window(View_kind::tag_map, 1));
    ASSERT_NE(map, nullptr);
    // The test's program folder holds no collection pictures, which the map reports.
    answers.messages.clear();
    QTest::keyClick(map->pan_pan(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Outcome(), QStringList({"table 1"}));
    QTest::keyClick(map->pan_pan(), Qt::Key_F3, Qt::ControlModifier);
    // The record accumulates, so the first key's table is still listed before the calendar.
    EXPECT_EQ(Outcome(), QStringList({"table 1", "f_calendar"}));
    // Neither key may close or replace the map it was pressed in.
    EXPECT_TRUE(Slot_in_use(View_kind::tag_map, 1));
}

}  // namespace
