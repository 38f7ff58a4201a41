/*
 * Drives the tree window, an outline of collections, categories and items with a content box
 * beside it, and compares its nodes with the rows of repos. Nodes are found by key, such as
 * "collection=books", "colcat=books: novels" or "item=" and the item number, and a branch is read
 * when it is opened. Much of the file is about an edited text: each command that would leave it
 * must first settle it by saving, dropping or keeping it, also when the row was changed or deleted
 * meanwhile. Answers are queued in the order the questions come up, ahead of the command.
 */
#include "items/f_tree.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "core/collections.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/view_events.h"
#include "items/edit_window_fixture.h"
#include "platform/db_transaction.h"
#include "platform/default_answer.h"
#include "shell/view_openers.h"
#include "support/tab_walk.h"

namespace {

class Tree : public Item_window_test {
protected:
    void SetUp() override {
        Item_window_test::SetUp();
        // The find state lives outside the window, in g_tree_find, so a search in one test would
        // otherwise carry on from the item found in another.
        Reset_tree_find_state();
        // The collections' state is global. The copy is taken before the reset and put back after
        // the base class has torn down, so changes made by a test here do not reach the next.
        saved_ = g_collections;
        Reset_collections_state();
    }
    void TearDown() override {
        Item_window_test::TearDown();
        g_collections = saved_;
    }
    Collections_state saved_;
    f_tree* Open_tree(const Tree_request& request = {}) {
        Open_tree_window(request);
        Flush();
        return Single_window_as<f_tree>(Single_kind::tree);
    }
    // Lists the direct children in the order shown. A branch not yet opened gives an empty list
    // even where rows exist, because its nodes have not been read.
    static QStringList Texts(const QTreeWidgetItem* parent) {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i) out << parent->child(i)->text(0);
        return out;
    }
    static QStringList Roots(const f_tree* tree) {
        QStringList out;
        for (int i = 0; i < tree->TreeView1->topLevelItemCount(); ++i) out << tree->TreeView1->topLevelItem(i)->text(0);
        return out;
    }
    // Makes the node current, as the arrow keys would. This does not open a collection's branch,
    // unlike a real mouse click, which is tested separately with mouse events on the viewport.
    static void Click(f_tree* tree, QTreeWidgetItem* node) { tree->TreeView1->setCurrentItem(node); }
    static void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, key, m); }
};

TEST_F(Tree, RootsForVisibleCollectionsWithExpandersOnlyWhereRowsAre) {
    // "pad" and "All collections" have rows here, so their absence from the roots below is not
    // just for want of items.
    db.add_items({{"Books", "Novels", "Dune"}, {"pad", "pad", "pad"}, {"All collections", "x", "y"}});
    GLB_collection_visible[2] = false;  // Contacts
    // Contacts has an item too, which leaves the visibility flag as the reason for its missing
    // root.
    db.add_item({"Contacts", "Friends", "Bob"});
    QPointer<f_tree> tree = Open_tree();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(GLB_tree_open);
    const QStringList roots = Roots(tree);
    EXPECT_TRUE(roots.contains("Books"));
    EXPECT_TRUE(roots.contains("Agenda"));
    EXPECT_FALSE(roots.contains("Contacts"));
    EXPECT_FALSE(roots.contains("All collections"));
    EXPECT_FALSE(roots.contains("pad"));
    // The key is given in capitals on purpose: lookup ignores letter case.
    ASSERT_TRUE(tree->Node("collection=BOOKS"));
    const auto has_expander = [&tree](const char* key) {
        QTreeWidgetItem* node = tree->Node(key);
        // The model reports children as soon as a node shows an expander, even with none read yet.
        // That is how a node can pass this check while its childCount() is still 0.
        return node && tree->TreeView1->model()->hasChildren(tree->TreeView1->indexFromItem(node));
    };
    EXPECT_TRUE(has_expander("collection=BOOKS"));
    // Agenda is a root like Books but has no rows, so it must not offer an empty branch to open.
    EXPECT_FALSE(has_expander("collection=agenda"));
    // Nothing below a root is read before it opens, not even when the keys select it.
    EXPECT_EQ(tree->Node("collection=books")->childCount(), 0);
    Click(tree, tree->Node("collection=books"));
    EXPECT_FALSE(tree->Node("colcat=books: novels"));
    tree->TreeView1->expandItem(tree->Node("collection=books"));
    ASSERT_TRUE(tree->Node("colcat=books: novels"));
    EXPECT_TRUE(has_expander("colcat=books: novels"));
    // Opening a branch adds nodes below the selected one but must not move the selection into
    // them.
    EXPECT_EQ(tree->TreeView1->currentItem(), tree->Node("collection=books"));
    tree->TreeView1->expandItem(tree->Node("colcat=books: novels"));
    EXPECT_EQ(Texts(tree->Node("colcat=books: novels")), QStringList{"Dune"});
    tree->close();
    Flush();
    EXPECT_FALSE(tree);
    EXPECT_FALSE(GLB_tree_open);
    EXPECT_FALSE(Get_gen_param("f_tree_width").isEmpty());
}

// The random views' collections (Wisdom, Persons, ...) belong to the mind-management functions: with those switched
// off the tree leaves them out, as the menus and the toolbar do.
TEST_F(Tree, RandomViewCollectionsOnlyWithMindManagement) {
    // A precondition for the loop: the collection must belong to mind management and be enabled,
    // so that the switch is what decides.
    ASSERT_TRUE(GLB_collection_mind_mgt[16]);
    ASSERT_TRUE(GLB_collection_enabled[16]);
    const bool saved = GLB_mind_management;
    // The tree is closed and opened again for each setting, since the roots are checked as they
    // stand after opening. Books is the control that stays in both rounds.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        GLB_mind_management = on;
        QPointer<f_tree> tree = Open_tree();
        ASSERT_TRUE(tree);
        const QStringList roots = Roots(tree);
        EXPECT_EQ(roots.contains("Wisdom"), on);
        EXPECT_EQ(roots.contains("Persons"), on);
        EXPECT_TRUE(roots.contains("Books"));
        tree->close();
        Flush();
    }
    // The switch is a global, so its former value goes back for the tests that follow.
    GLB_mind_management = saved;
}

// Every picture and own icon in a colour of its own, so a node's icon tells which one it is.
class Coloured_icons : public Icon_source {
public:
    // The object installs itself as the icon source and removes itself when destroyed, so it must
    // exist before the tree builds its nodes.
    Coloured_icons() { Set_icon_source(this); }
    ~Coloured_icons() override { Set_icon_source(nullptr); }
    // The index goes into the red channel here and into the green one for own icons, so picture 5
    // and the own icon of collection 5 differ. A channel holds 0 to 255, which limits the indexes
    // that stay distinct.
    QIcon picture(int index) const override { return Solid(qRgb(index, 0, 0)); }
    QIcon own_icon(int collection) const override { return Solid(qRgb(0, collection, 0)); }
    static QIcon Solid(QRgb colour) {
        QPixmap p(16, 16);
        p.fill(QColor(colour));
        return QIcon(p);
    }
    static QRgb Of(const QTreeWidgetItem* node) {
        const QIcon icon = node->icon(0);
        // 0 means no icon. It cannot be mistaken for a colour from qRgb, which is opaque and so
        // has its alpha bits set even for black.
        return icon.isNull() ? 0 : icon.pixmap(16, 16).toImage().pixel(0, 0);
    }
};

// A click of the mouse on a collection or a category reads its branch and opens it; a second click leaves it as it
// is, and a node the user closed again stays closed when clicked.
TEST_F(Tree, AClickOnACollectionOrCategoryReadsAndOpensIt) {
    const qint64 nr = db.add_item({"Books", "Novels", "Dune"});
    QPointer<f_tree> tree = Open_tree();
    ASSERT_TRUE(tree);
    tree->show();
    // Mouse clicks need a shown window with its rows laid out, because the click goes to a point
    // computed from the node's rectangle.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    const auto mouse_click = [&tree](const char* key) {
        QTreeWidgetItem* node = tree->Node(key);
        if (!node) return false;
        // The node must be scrolled into view first, or the centre of its rectangle could lie
        // outside the viewport and the click would miss it.
        tree->TreeView1->scrollToItem(node);
        QTest::mouseClick(tree->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->TreeView1->visualItemRect(node).center());
        return true;
    };
    ASSERT_TRUE(mouse_click("collection=books"));
    EXPECT_EQ(tree->TreeView1->currentItem(), tree->Node("collection=books"));
    // The category node exists now, although the collection was merely clicked and not expanded by
    // code.
    ASSERT_TRUE(tree->Node("colcat=books: novels"));
    EXPECT_TRUE(tree->Node("collection=books")->isExpanded());
    ASSERT_TRUE(mouse_click("colcat=books: novels"));
    EXPECT_EQ(Texts(tree->Node("colcat=books: novels")), QStringList{"Dune"});
    EXPECT_TRUE(tree->Node("colcat=books: novels")->isExpanded());
    EXPECT_EQ(tree->current_cat, "novels");
    ASSERT_TRUE(mouse_click(qPrintable("item=" + QString::number(nr))));
    EXPECT_EQ(tree->current_item_nr, nr);
    tree->TreeView1->collapseItem(tree->Node("colcat=books: novels"));
    ASSERT_TRUE(mouse_click("colcat=books: novels"));
    EXPECT_FALSE(tree->Node("colcat=books: novels")->isExpanded());
    // Still one child: clicking the closed category again neither opened it nor read its items a
    // second time.
    EXPECT_EQ(tree->Node("colcat=books: novels")->childCount(), 1);
}

TEST_F(Tree, NodesShowTheIconOfTheirCollectionOrOfTheCollectionReferredTo) {
    // Declared before the tree opens, so that the nodes are given these colours and not the
    // program's pictures.
    const Coloured_icons icons;
    // The second and third items are references, one to an item and one to a category. Each should
    // carry the icon of the collection it points to and not that of Books, where it is stored.
    const std::vector<qint64> nrs = db.add_items({{"Books", "Links", "Dune"},
                                                  {"Books", "Links", "> Contacts: Friends. Bob"},
                                                  {"Books", "Links", "> Media: Films"},
                                                  {"Contacts", "Friends", "Bob"}});
    QPointer<f_tree> tree = Open_tree({"Books: Links", 0});
    ASSERT_TRUE(tree);
    const int books = Collection_index("Books");
    const int contacts = Collection_index("Contacts");
    const int media = Collection_index("Media");
    // Preconditions for the colours below: Books and Contacts use the shared pictures, so red is
    // expected, while Media has its own icon, so green is.
    ASSERT_FALSE(Has_own_icon(books));
    ASSERT_FALSE(Has_own_icon(contacts));
    ASSERT_TRUE(Has_own_icon(media));
    EXPECT_EQ(Coloured_icons::Of(tree->Node("collection=books")), qRgb(books, 0, 0));
    EXPECT_EQ(Coloured_icons::Of(tree->Node("colcat=books: links")), qRgb(books, 0, 0));
    EXPECT_EQ(Coloured_icons::Of(tree->Node("item=" + QString::number(nrs[0]))), qRgb(books, 0, 0));
    EXPECT_EQ(Coloured_icons::Of(tree->Node("item=" + QString::number(nrs[1]))), qRgb(contacts, 0, 0));
    EXPECT_EQ(Coloured_icons::Of(tree->Node("item=" + QString::number(nrs[2]))), qRgb(0, media, 0));
    EXPECT_EQ(Coloured_icons::Of(tree->Node("collection=media")), qRgb(0, media, 0));
}

TEST_F(Tree, OpeningPositionsOnTheMapOrItemHandedOver) {
    const std::vector<qint64> nrs =
        db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Poems", "Ode"}, {"Media", "Films", "Alien", "scary"}});
    struct Case {
        Tree_request request;
        QString selected;  // "" for none
    };
    // A request names a map or an item number. "ALL COLLECTIONS" and a category that does not
    // exist position on nothing, while the item number alone must open Media and Films on the way
    // down to "Alien".
    const Case cases[] = {{{"ALL COLLECTIONS", 0}, ""},
                          {{"Books", 0}, "collection=books"},
                          {{"Books: Novels", 0}, "colcat=books: novels"},
                          {{"Media: Nothing", 0}, ""},
                          {{"", nrs[2]}, "item=" + QString::number(nrs[2])}};
    for (const Case& c : cases) {
        QPointer<f_tree> tree = Open_tree(c.request);
        ASSERT_TRUE(tree);
        const QString current = f_tree::Key_of(tree->TreeView1->currentItem());
        if (c.selected.isEmpty()) {
            // Nothing positioned: at most the outline's own first row, as it takes the focus.
            EXPECT_TRUE(current.isEmpty() || current == f_tree::Key_of(tree->TreeView1->topLevelItem(0)))
                << c.request.colcat.toStdString();
        } else {
            EXPECT_EQ(current, c.selected) << c.request.colcat.toStdString();
        }
        // Just the last case hands over an item. Its content must already be loaded, without a
        // further click.
        if (c.request.start_item) {
            EXPECT_EQ(tree->Edit_box->toPlainText(), "scary");
            EXPECT_EQ(tree->current_item_nr, nrs[2]);
        }
        tree->close();
        Flush();
    }
}

TEST_F(Tree, TheContentBoxIsMadeWhenAnItemIsFirstSelectedAndThenWorksAsAlways) {
    const qint64 nr = db.add_item({"Books", "Novels", "Emma"});
    QPointer<f_tree> tree = Open_tree({"Books: Novels", 0});
    ASSERT_TRUE(tree);
    // Opening on a category creates no content box, so code that may run before an item is
    // selected has to allow for a null Edit_box.
    EXPECT_FALSE(tree->Edit_box);
    // An item with no content still gets a box to write into, shown with the window.
    Click(tree, tree->Node("item=" + QString::number(nr)));
    ASSERT_TRUE(tree->Edit_box);
    // A child of a hidden window is not visible, so the box is compared with the window rather
    // than expected to be shown.
    EXPECT_EQ(tree->Edit_box->isVisible(), tree->isVisible());
    EXPECT_FALSE(tree->Edit_box->isReadOnly());
    EXPECT_EQ(tree->Edit_box->geometry().top(), tree->TreeView1->geometry().top());
    QTest::keyClicks(tree->Edit_box, "new text");
    EXPECT_TRUE(tree->content_changed);
    Key(tree->Edit_box, Qt::Key_F12);
    EXPECT_EQ(Field(nr, "item_content"), "new text");
    // A category empties the box and leaves it read-only.
    Click(tree, tree->Node("colcat=books: novels"));
    EXPECT_EQ(tree->Edit_box->toPlainText(), "");
    // A category has no content to store, so the box must not accept typing that would have no
    // item to go to.
    EXPECT_TRUE(tree->Edit_box->isReadOnly());
}

TEST_F(Tree, AnEditedContentIsSavedOnYesBeforeTheNextNodeAndBroadcast) {
    const std::vector<qint64> nrs = db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}});
    QPointer<f_tree> tree = Open_tree({"", nrs[0]});
    ASSERT_TRUE(tree);
    // The spy starts after the tree has opened, so the count of 1 below belongs to the save alone.
    QSignalSpy changed(&View_events::instance(), &View_events::items_changed);
    QTest::keyClicks(tree->Edit_box, "spice");
    EXPECT_TRUE(tree->content_changed);
    answers.answer_msg(Mb::yes);
    // Moving to Emma settles Dune's text first. The Yes must write "spice" to the row of Dune, not
    // to the node being entered.
    Click(tree, tree->Node("item=" + QString::number(nrs[1])));
    ASSERT_EQ(answers.messages, QStringList{"Do you want to save contents of item \"Dune\"?"});
    EXPECT_EQ(Field(nrs[0], "item_content"), "spice");
    // Dune had no content before; now that it has some, its node shows the title with a "~" added.
    EXPECT_EQ(tree->Node("item=" + QString::number(nrs[0]))->text(0), "Dune~");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(tree->current_item_nr, nrs[1]);

    // No drops the edit; F12 saves without asking.
    QTest::keyClicks(tree->Edit_box, "dropped");
    answers.answer_msg(Mb::no);
    Click(tree, tree->Node("item=" + QString::number(nrs[0])));
    // "dropped" was typed into Emma and answered with No, so her row stays empty.
    EXPECT_EQ(Field(nrs[1], "item_content"), "");
    // Loading an item does not leave the cursor at the end, so it is moved there to get "spice
    // more".
    tree->Edit_box->moveCursor(QTextCursor::End);
    QTest::keyClicks(tree->Edit_box, " more");
    answers.messages.clear();
    Key(tree->Edit_box, Qt::Key_F12);
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ(Field(nrs[0], "item_content"), "spice more");
    EXPECT_FALSE(tree->content_changed);
}

// An item deleted elsewhere while its text was edited here: whichever command settles the text, the tree says so
// and offers the text as a new item of the item's place, with its title and mark; No keeps the text, marked, and
// the tree where it was. Yes makes the new item the one the tree edits.
TEST_F(Tree, TheTextOfAnItemDeletedElsewhereIsOfferedAsANewItemAndNoKeepsIt) {
    Test_item dune{"Books", "Novels", "Dune", "old"};
    // The mark is set so that the new item made at the end can be checked for it. The box shows
    // title and text but not the mark, so the tree has to supply it for a row that no longer
    // exists.
    dune.mark = "Sticky_Note";
    const std::vector<qint64> nrs = db.add_items({dune, {"Books", "Novels", "Emma"}});
    QPointer<f_tree> tree = Open_tree({"", nrs[0]});
    ASSERT_TRUE(tree);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    tree->Edit_box->moveCursor(QTextCursor::End);
    QTest::keyClicks(tree->Edit_box, " typed");
    // The row is deleted straight in the database while " typed" is unsaved. The tree finds out
    // when a command tries to write the text.
    db.execute("delete from repos where item_nr = ?", {nrs[0]});
    const QString offer =
        "Item not found: \"Dune\" has been deleted by another window or another instance of the program.\r\n\r\n"
        "Do you want to save the text of this window as a new item in \"Books: Novels\"?\r\n\r\nNo: nothing is "
        "written; the text stays in the tree.";
    const QString dune_key = "item=" + QString::number(nrs[0]);
    const struct {
        const char* what;
        std::vector<int> answers;  // the last one answers the offer
        std::function<void()> command;
    } ways[] = {
        {"F12", {Mb::no}, [&] { Key(tree->Edit_box, Qt::Key_F12); }},
        {"a click on another node",
         {Mb::yes, Mb::no},
         [&] { Click(tree, tree->Node("item=" + QString::number(nrs[1]))); }},
        {"closing", {Mb::yes, Mb::no}, [&] { tree->close(); }},
        {"F10", {Mb::yes, Mb::no}, [&] { Key(tree->Edit_box, Qt::Key_F10); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        answers.messages.clear();
        for (const int a : w.answers) answers.answer_msg(a);
        w.command();
        Flush();
        // The pointer would be null had the tree closed, so this is what shows that the No also
        // stops the close command.
        ASSERT_TRUE(tree);
        // One message for each queued answer: no question is repeated and none is skipped.
        ASSERT_EQ(answers.messages.size(), qsizetype(w.answers.size()));
        if (w.answers.size() > 1) {
            EXPECT_EQ(answers.messages[0], "Do you want to save contents of item \"Dune\"?");
        }
        EXPECT_EQ(answers.messages.last(), offer);
        EXPECT_EQ(tree->Edit_box->toPlainText(), "old typed");
        EXPECT_TRUE(tree->content_changed);
        EXPECT_EQ(tree->current_item_nr, nrs[0]);
        EXPECT_EQ(f_tree::Key_of(tree->TreeView1->currentItem()), dune_key);
        // F10 must not open an editor on an item that is gone.
        EXPECT_TRUE(Editors().empty());
        // Emma's row is the one that remains: Dune is deleted and the No wrote nothing in its
        // place.
        EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos")->Field(0).toInt(), 1);
    }

    answers.messages.clear();
    answers.answer_msg(Mb::yes);
    Key(tree->Edit_box, Qt::Key_F12);
    Flush();
    EXPECT_EQ(answers.messages, QStringList{offer});
    // The new row has a number of its own, so it is looked up by title; the old Dune is gone and
    // cannot be matched instead.
    const auto made = GLB_database->OpenRecordset(
        "select item_nr, collection, cat, mark, item_content from repos where item_title = 'Dune'");
    ASSERT_FALSE(made->Eof());
    const qint64 new_nr = made->Field("item_nr").toLongLong();
    EXPECT_EQ(made->Field("collection").toString(), "Books");
    EXPECT_EQ(made->Field("cat").toString(), "Novels");
    EXPECT_EQ(made->Field("mark").toString(), "Sticky_Note");
    EXPECT_EQ(made->Field("item_content").toString(), "old typed");
    EXPECT_EQ(tree->current_item_nr, new_nr);
    EXPECT_FALSE(tree->content_changed);
    // The outline has to follow as well: the selected node carries the new number, and the next
    // F12 writes to that row.
    EXPECT_EQ(f_tree::Key_of(tree->TreeView1->currentItem()), "item=" + QString::number(new_nr));
    // The tree edits the new item from then on.
    tree->Edit_box->moveCursor(QTextCursor::End);
    QTest::keyClicks(tree->Edit_box, "!");
    Key(tree->Edit_box, Qt::Key_F12);
    EXPECT_EQ(Field(new_nr, "item_content"), "old typed!");
}

// Enter on every message box: the answer of its default button, as a user who presses Enter gets.
class Enter_answerer : public Dialog_answerer {
public:
    Enter_answerer() { Set_dialog_answerer(this); }
    // Leaves no answerer installed rather than the former one, so a test that goes on afterwards
    // has to install the fixture's again.
    ~Enter_answerer() override { Set_dialog_answerer(nullptr); }
    int msg_box(const Msg_request& request) override {
        messages << request.text;
        return Default_answer(request.buttons);
    }
    // Enter accepts the proposed text of an input box. The three dialogs below act as if
    // cancelled, which std::nullopt stands for.
    std::optional<QString> input_box(const QString&, const QString&, const QString& def) override { return def; }
    std::optional<QString> file_dialog(const File_dialog_request&) override { return std::nullopt; }
    std::optional<QColor> color_dialog(const QColor&, const QString&) override { return std::nullopt; }
    std::optional<QString> folder_dialog(const QString&, const QString&) override { return std::nullopt; }
    QStringList messages;
};

// The question before the tree leaves an edited text (F10 opening the editor, a click on another node, closing):
// Enter takes its default button, which keeps the text.
TEST_F(Tree, EnterOnTheSaveQuestionKeepsTheTypedText) {
    const std::vector<qint64> nrs =
        db.add_items({{"Books", "Novels", "Dune", "old"}, {"Books", "Novels", "Emma", "other"}});
    QPointer<f_tree> tree = Open_tree({"", nrs[0]});
    ASSERT_TRUE(tree);
    // Closing comes last because it really closes the tree here, and the loop asserts at the start
    // of each round that the tree is there.
    const struct {
        const char* what;
        std::function<void()> command;
    } ways[] = {
        {"F10", [&] { Key(tree->Edit_box, Qt::Key_F10); }},
        {"a click on another node", [&] { Click(tree, tree->Node("item=" + QString::number(nrs[1]))); }},
        {"closing", [&] { tree->close(); }},
    };
    int n = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        ASSERT_TRUE(tree);
        // The round before may have ended on Emma, so Dune is selected again before typing.
        Click(tree, tree->Node("item=" + QString::number(nrs[0])));
        Flush();
        // A new number in each round keeps a text stored earlier from passing for this one: the
        // row grows from "old typed1" to "old typed1 typed2".
        const QString typed = " typed" + QString::number(++n);
        tree->Edit_box->moveCursor(QTextCursor::End);
        QTest::keyClicks(tree->Edit_box, typed);
        const QString expected = tree->Edit_box->toPlainText();
        {
            Enter_answerer enter;
            w.command();
            Flush();
            // The first message alone is compared, as the editor opened by F10 may bring up
            // others. value(0) gives an empty string on an empty list, so a missing question fails
            // the check without a bad access.
            EXPECT_EQ(enter.messages.value(0), "Do you want to save contents of item \"Dune\"?");
        }
        // Enter_answerer has just removed itself and left none, so the fixture's answerer goes
        // back before the next question can come up.
        Set_dialog_answerer(&answers);
        EXPECT_EQ(Field(nrs[0], "item_content"), expected);
        // F10 has opened an editor on Dune. It is closed unsaved, so it cannot write over the row
        // or remain open in the next round.
        for (f_edit* e : Editors()) e->Exit_without_saving();
        Flush();
    }
}

// F10 opens the editor on the stored item: the text edited in the tree is settled first. Yes saves it, so the editor
// shows it; No lets it go, and the tree shows the stored text too; Cancel in the question about a change elsewhere
// keeps it and opens nothing.
TEST_F(Tree, F10SettlesTheEditedTextBeforeTheEditorOpens) {
    const qint64 nr = db.add_item({"Books", "Novels", "Dune", "old"});
    QPointer<f_tree> tree = Open_tree({"", nr});
    ASSERT_TRUE(tree);
    const auto type_and_press_f10 = [&](const char* text, std::vector<int> answers_given) {
        // Editors of the previous round are closed first, so the number found after F10 counts
        // what this F10 opened.
        for (f_edit* e : Editors()) e->Exit_without_saving();
        Flush();
        answers.messages.clear();
        for (const int a : answers_given) answers.answer_msg(a);
        tree->Edit_box->moveCursor(QTextCursor::End);
        QTest::keyClicks(tree->Edit_box, text);
        Key(tree->Edit_box, Qt::Key_F10);
        Flush();
    };

    type_and_press_f10(" mine", {Mb::yes});
    // (The editor's opening may say more, about the collection's icon.)
    EXPECT_EQ(answers.messages.value(0), "Do you want to save contents of item \"Dune\"?");
    EXPECT_EQ(Field(nr, "item_content"), "old mine");
    ASSERT_EQ(Editors().size(), 1u);
    // The editor shows " mine" because the save came before it read the item; in the other order
    // it would hold "old".
    EXPECT_EQ(Editors()[0]->Content_text(), "old mine");

    type_and_press_f10(" dropped", {Mb::no});
    EXPECT_EQ(Field(nr, "item_content"), "old mine");
    ASSERT_TRUE(tree);
    // No drops " dropped" from the tree as well and the box returns to the stored text, so tree
    // and editor show the same.
    EXPECT_EQ(tree->Edit_box->toPlainText(), "old mine");
    EXPECT_FALSE(tree->content_changed);
    ASSERT_EQ(Editors().size(), 1u);

    db.execute("update repos set item_content = 'theirs' where item_nr = ?", {nr});
    // Yes agrees to save, but the row now says "theirs", so a second question follows. Cancel
    // there leaves the row and the typed text alone and stops F10 before any editor opens.
    type_and_press_f10(" kept", {Mb::yes, Mb::cancel});
    EXPECT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(Field(nr, "item_content"), "theirs");
    EXPECT_EQ(tree->Edit_box->toPlainText(), "old mine kept");
    EXPECT_TRUE(tree->content_changed);
    EXPECT_TRUE(Editors().empty());
}

TEST_F(Tree, AContentChangedElsewhereIsNeitherOverwrittenNorLostUnasked) {
    const qint64 nr = db.add_item({"Books", "Novels", "Dune", "old"});
    QPointer<f_tree> tree = Open_tree({"", nr});
    ASSERT_TRUE(tree);
    tree->Edit_box->moveCursor(QTextCursor::End);
    QTest::keyClicks(tree->Edit_box, " mine");
    // From here the row differs from what the tree loaded. A save has to notice this and ask, or
    // "theirs" would be lost without a word.
    db.execute("update repos set item_content = 'theirs' where item_nr = ?", {nr});
    struct Case {
        int answer;
        QString stored, box;
    };
    // Cancel comes first because it changes nothing: box and row stay as they were, so the same
    // text meets the same question again, and Yes then overwrites the row.
    const Case cases[] = {{Mb::cancel, "theirs", "old mine"}, {Mb::yes, "old mine", "old mine"}};
    for (const Case& c : cases) {
        answers.answer_msg(c.answer);
        Key(tree->Edit_box, Qt::Key_F12);
        EXPECT_EQ(Field(nr, "item_content"), c.stored);
        EXPECT_EQ(tree->Edit_box->toPlainText(), c.box);
    }
    db.execute("update repos set item_content = 'again' where item_nr = ?", {nr});
    QTest::keyClicks(tree->Edit_box, "!");
    // No takes the other side: the row keeps "again", the box is loaded with it, and the typed
    // text is given up.
    answers.answer_msg(Mb::no);
    Key(tree->Edit_box, Qt::Key_F12);
    EXPECT_EQ(Field(nr, "item_content"), "again");
    EXPECT_EQ(tree->Edit_box->toPlainText(), "again");
    EXPECT_FALSE(tree->content_changed);
}

// "Cancel: go on editing" keeps the tree, its selection and the text, whichever command asked: closing, a click on
// another node, a double click, the search. The text is then still there to be saved.
TEST_F(Tree, CancelInTheQuestionAboutAChangeElsewhereKeepsTheTreeAndTheText) {
    const std::vector<qint64> nrs = db.add_items({{"Books", "Novels", "Dune", "old"}, {"Books", "Novels", "Emma"}});
    QPointer<f_tree> tree = Open_tree({"", nrs[0]});
    ASSERT_TRUE(tree);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    const QString dune = "item=" + QString::number(nrs[0]);
    tree->Edit_box->moveCursor(QTextCursor::End);
    QTest::keyClicks(tree->Edit_box, " mine");
    // The conflict is set up once. Each command ends in Cancel, which must keep it in place for
    // the next.
    db.execute("update repos set item_content = 'theirs' where item_nr = ?", {nrs[0]});
    const struct {
        const char* what;
        std::function<void()> command;
    } cases[] = {
        {"close", [&tree] { tree->close(); }},
        {"click", [&] { Click(tree, tree->Node("item=" + QString::number(nrs[1]))); }},
        {"mouse click",
         [&] {
             QTreeWidgetItem* emma = tree->Node("item=" + QString::number(nrs[1]));
             // A real mouse event, besides the change of current node above, because the view
             // itself selects the row under the mouse and the tree has to bring the selection
             // back.
             QTest::mouseClick(tree->TreeView1->viewport(), Qt::LeftButton, Qt::NoModifier,
                               tree->TreeView1->visualItemRect(emma).center());
         }},
        {"double click", [&tree] { tree->TreeView1_DblClick(); }},
        {"search", [&tree] { tree->Find_tree_item(); }},
    };
    for (const auto& c : cases) {
        answers.messages.clear();
        answers.answer_msg(Mb::yes);     // save the contents?
        answers.answer_msg(Mb::cancel);  // changed elsewhere: go on editing
        c.command();
        Flush();
        ASSERT_TRUE(tree) << c.what;
        // Two messages mean that the command stopped at the Cancel. A command that went on after
        // it could ask again.
        EXPECT_EQ(answers.messages.size(), 2) << c.what;
        EXPECT_EQ(tree->Edit_box->toPlainText(), "old mine") << c.what;
        EXPECT_TRUE(tree->content_changed) << c.what;
        EXPECT_EQ(tree->current_item_nr, nrs[0]) << c.what;
        EXPECT_EQ(f_tree::Key_of(tree->TreeView1->currentItem()), dune) << c.what;
        // The current node and the selected nodes are separate things in the widget, so both are
        // checked; otherwise Emma could stay highlighted while Dune is being edited.
        ASSERT_EQ(tree->TreeView1->selectedItems().size(), 1) << c.what;
        EXPECT_EQ(f_tree::Key_of(tree->TreeView1->selectedItems().front()), dune) << c.what;
        EXPECT_EQ(Field(nrs[0], "item_content"), "theirs") << c.what;
    }
    // F12 asks no first question, so the single Yes answers the one about the change elsewhere.
    // After five cancelled commands the text can still be written.
    answers.answer_msg(Mb::yes);  // keep mine
    Key(tree->Edit_box, Qt::Key_F12);
    EXPECT_EQ(Field(nrs[0], "item_content"), "old mine");
}

// A search that finds another item in a branch already open writes the edited text, on Yes, into its own item.
TEST_F(Tree, TheTextSavedOnTheWayToAFoundItemGoesToItsOwnItem) {
    const std::vector<qint64> nrs = db.add_items({{"Books", "Novels", "Dune", "old"}, {"Books", "Novels", "Emma"}});
    QPointer<f_tree> tree = Open_tree({"", nrs[0]});
    ASSERT_TRUE(tree);
    QTest::keyClicks(tree->Edit_box, "new ");
    // The question comes before the search text is asked for, so the No is used up by the time
    // Emma is found.
    answers.answer_msg(Mb::no);  // not saved before the search
    answers.answer_input("Emma");
    tree->Find_tree_item();
    EXPECT_EQ(tree->current_item_nr, nrs[1]);
    // "new " was let go and must turn up in neither row, least of all in Emma's, whose node became
    // current while Dune's text was in the box.
    EXPECT_EQ(Field(nrs[0], "item_content"), "old");
    EXPECT_EQ(Field(nrs[1], "item_content"), "");
    // Reaching Emma's node must not ask about the same text a second time.
    EXPECT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
}

TEST_F(Tree, SpaceAndInsertTypeInTheContentBox) {
    const qint64 nr = db.add_item({"Books", "Novels", "Dune"});
    QPointer<f_tree> tree = Open_tree({"", nr});
    ASSERT_TRUE(tree);
    QTest::keyClicks(tree->Edit_box, "a b");
    // With the focus in the content box, Insert must not create a sibling: there is no prompt and
    // the text stays "a b".
    Key(tree->Edit_box, Qt::Key_Insert);
    EXPECT_EQ(tree->Edit_box->toPlainText(), "a b");
    EXPECT_TRUE(answers.prompts.isEmpty());
    // In the outline Insert creates a sibling (here cancelled).
    answers.answer_msg(Mb::no);
    Key(tree->TreeView1, Qt::Key_Insert);
    EXPECT_EQ(answers.prompts, QStringList{"Name of new sibling?"});
    // Esc in the outline closes the whole window, so the pointer is null after Flush().
    Key(tree->TreeView1, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(tree);
}

// Tab and Shift+Tab go between the outline and the content box, whose text stays as it was; Ctrl+Tab types a tab
// into the content, and F12 keeps it.
TEST_F(Tree, TabGoesBetweenTheOutlineAndTheContentAndCtrlTabTypesATab) {
    const qint64 nr = db.add_item({"Books", "Novels", "Dune", "sand"});
    QPointer<f_tree> tree = Open_tree({"", nr});
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree->Edit_box);
    Expect_tab_leaves_the_box(tree->Edit_box, nullptr, tree->TreeView1);
    tree->TreeView1->setFocus();
    EXPECT_EQ(Tab_walk(1), QList<QWidget*>{tree->Edit_box});
    // The helper's Ctrl+Tab has added one tab at the end. Tab and Shift+Tab have added nothing.
    EXPECT_EQ(tree->Edit_box->toPlainText(), "sand\t");
    Key(tree->Edit_box, Qt::Key_F12);
    EXPECT_EQ(Field(nr, "item_content"), "sand\t");
}

TEST_F(Tree, DeletingTheLastItemTakesItsCategoryAndAStaleNodeDeletesNothing) {
    // Novels holds one item and Poems two, so that one deletion empties a category while the other
    // still has items to lose.
    const std::vector<qint64> nrs =
        db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Poems", "Ode"}, {"Books", "Poems", "Ode2"}});
    QPointer<f_tree> tree = Open_tree({"", nrs[0]});
    ASSERT_TRUE(tree);
    answers.answer_msg(Mb::yes);
    Key(tree->TreeView1, Qt::Key_Delete);
    EXPECT_EQ(answers.messages.last(), "Do you really want to delete item \"Dune\"?");
    EXPECT_EQ(Field(nrs[0], "item_title"), "(gone)");
    // A category exists through the rows that name it, so with Dune's row gone the Novels node has
    // to go too.
    EXPECT_FALSE(tree->Node("colcat=books: novels"));
    EXPECT_FALSE(tree->Node("item=" + QString::number(nrs[0])));

    // The only category left is refused.
    Click(tree, tree->Node("colcat=books: poems"));
    answers.messages.clear();
    Key(tree->TreeView1, Qt::Key_Delete);
    EXPECT_EQ(answers.messages, QStringList{"Last category of a collection cannot be deleted."});

    // An item removed by another window: its node deletes nothing.
    tree->Select_item(nrs[1]);
    db.execute("delete from repos where item_nr = ?", {nrs[1]});
    // The refresh finds the row missing and sets the current item number to 0, the value for no
    // item; Delete then has nothing to act on and does not even ask.
    tree->Rinfresca();
    EXPECT_EQ(tree->current_item_nr, 0);
    answers.messages.clear();
    Key(tree->TreeView1, Qt::Key_Delete);
    EXPECT_TRUE(answers.messages.isEmpty());
    // Ode2 is what remains beside the deleted item. It must not be deleted in its place.
    EXPECT_EQ(Field(nrs[2], "item_title"), "Ode2");
}

TEST_F(Tree, RenamingACategoryToAnotherOnesNameIsRefused) {
    const std::vector<qint64> nrs = db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Poems", "Ode"}});
    QPointer<f_tree> tree = Open_tree({"Books: Novels", 0});
    ASSERT_TRUE(tree);
    // Names are compared without regard to case, so "POEMS" clashes with "Poems" and the rows keep
    // "Novels".
    answers.answer_input("POEMS");
    Key(tree->TreeView1, Qt::Key_F2);
    EXPECT_EQ(answers.messages.last(), "An item with this name already exists in the same category.");
    EXPECT_EQ(Field(nrs[0], "cat"), "Novels");
    answers.answer_input("Sagas");
    Key(tree->TreeView1, Qt::Key_F2);
    EXPECT_EQ(Field(nrs[0], "cat"), "Sagas");
    // A rename changes the key along with the text: the node answers to "sagas" in small letters
    // while showing "Sagas" as typed. A node left under the old key could not be found again.
    ASSERT_TRUE(tree->Node("colcat=books: sagas"));
    EXPECT_EQ(tree->Node("colcat=books: sagas")->text(0), "Sagas");
    EXPECT_EQ(tree->current_cat, "sagas");
    // Finding the item now opens the renamed node.
    answers.answer_input("dune");
    Key(tree->TreeView1, Qt::Key_F3);
    EXPECT_EQ(tree->TreeView1->currentItem(), tree->Node("item=" + QString::number(nrs[0])));
}

TEST_F(Tree, FindWrapsKeepsItsPlaceAcrossReopeningAndReadsBranchesAddedLater) {
    const std::vector<qint64> nrs = db.add_items({{"Books", "Novels", "Dune 1"}, {"Media", "Films", "Dune 2"}});
    QPointer<f_tree> tree = Open_tree();
    ASSERT_TRUE(tree);
    // The search text is trimmed and letter case is ignored, so "  DUNE " finds "Dune 1".
    answers.answer_input("  DUNE ");
    Key(tree->TreeView1, Qt::Key_F3);
    EXPECT_EQ(tree->current_item_nr, nrs[0]);
    tree->close();
    Flush();
    tree = Open_tree();
    ASSERT_TRUE(tree);
    // The state has outlived the closed window, so the same text goes on after "Dune 1" and finds
    // "Dune 2" in place of starting over.
    answers.answer_input(g_tree_find.last_find_text);
    Key(tree->TreeView1, Qt::Key_F3);
    EXPECT_EQ(answers.prompts.size(), 2);
    EXPECT_EQ(tree->current_item_nr, nrs[1]);
    // An item added elsewhere after its category was read is found all the same.
    const qint64 late = db.add_item({"Media", "Films", "Dune 3"});
    answers.answer_input("dune");
    Key(tree->TreeView1, Qt::Key_F3);
    EXPECT_EQ(tree->current_item_nr, late);
    EXPECT_EQ(tree->TreeView1->currentItem(), tree->Node("item=" + QString::number(late)));
    // "Dune 3" was the last match, so the search starts again from the top and returns to "Dune
    // 1".
    answers.answer_input("dune");
    Key(tree->TreeView1, Qt::Key_F3);
    EXPECT_EQ(tree->current_item_nr, nrs[0]);
    answers.answer_input("nowhere");
    answers.messages.clear();
    Key(tree->TreeView1, Qt::Key_F3);
    EXPECT_EQ(answers.messages, QStringList{"String not found"});
    // A failed search forgets the last match, so the next one starts afresh, yet the selection
    // stays where it was.
    EXPECT_EQ(g_tree_find.last_found_item_nr, 0);
    EXPECT_EQ(tree->current_item_nr, nrs[0]);
}

TEST_F(Tree, DoubleClickFollowsAReferenceToItsItem) {
    const std::vector<qint64> nrs =
        db.add_items({{"Books", "Links", "> Contacts: Friends. Bob"}, {"Contacts", "Friends", "Bob", "bob's text"}});
    QPointer<f_tree> tree = Open_tree({"", nrs[0]});
    ASSERT_TRUE(tree);
    tree->TreeView1_DblClick();
    // The reference names collection, category and title: "> Contacts: Friends. Bob" leads to the
    // item Bob in Friends, and the branches down to it are opened on the way.
    EXPECT_EQ(tree->TreeView1->currentItem(), tree->Node("item=" + QString::number(nrs[1])));
    EXPECT_EQ(tree->Edit_box->toPlainText(), "bob's text");
    // The reference is followed within the tree, with nothing opened outside it.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Tree, CreatingSiblingsAddsNodesAndRows) {
    const qint64 nr = db.add_item({"Books", "Novels", "Dune"});
    QPointer<f_tree> tree = Open_tree({"", nr});
    ASSERT_TRUE(tree);
    answers.answer_input("Emma");
    // What Insert creates depends on the selected node: an item beside an item, a category beside
    // a category, and nothing beside a collection.
    Key(tree->TreeView1, Qt::Key_Insert);
    EXPECT_EQ(Texts(tree->Node("colcat=books: novels")), (QStringList{"Dune", "Emma"}));
    // The same title again is refused by the category.
    answers.answer_input("emma");
    Key(tree->TreeView1, Qt::Key_Insert);
    EXPECT_EQ(answers.messages.last(), "An item with this name already exists in the same category.");
    Click(tree, tree->Node("colcat=books: novels"));
    answers.answer_input("Poems");
    Key(tree->TreeView1, Qt::Key_Insert);
    ASSERT_TRUE(tree->Node("colcat=books: poems"));
    const auto rs = GLB_database->OpenRecordset("select item_title from repos where cat = 'Poems'");
    ASSERT_FALSE(rs->Eof());
    // A category needs a row to exist, so creating one also makes a first item, titled "-".
    EXPECT_EQ(rs->Field("item_title").toString(), "-");
    Click(tree, tree->Node("collection=books"));
    answers.messages.clear();
    Key(tree->TreeView1, Qt::Key_Insert);
    EXPECT_EQ(answers.messages, QStringList{"Collection cannot be added."});
}

TEST_F(Tree, ACategoryOf20000ItemsIsListedWhole) {
    constexpr int kItems = 20000;
    std::vector<Test_item> items;
    // The numbers are padded to five digits so that the order by text equals the order by number:
    // 7 gives "t00007" and the last one is "t19999".
    for (int i = 0; i < kItems; ++i) items.push_back({"Books", "Big", QStringLiteral("t%1").arg(i, 5, 10, QChar('0'))});
    {
        // One transaction: the rows are the fixture, not what is measured.
        Transaction t(*GLB_database);
        db.add_items(items);
        t.Commit();
    }
    QPointer<f_tree> tree = Open_tree({"Books: Big", 0});
    ASSERT_TRUE(tree);
    QTreeWidgetItem* big = tree->Node("colcat=books: big");
    ASSERT_TRUE(big);
    // An assert and not an expect, because a shorter list would make child() below return null.
    // With the last title in the last place, the list is neither cut short nor out of order at its
    // end.
    ASSERT_EQ(big->childCount(), kItems);
    EXPECT_EQ(big->child(kItems - 1)->text(0), "t19999");
}

}  // namespace
