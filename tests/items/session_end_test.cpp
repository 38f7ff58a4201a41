// The end of a session (logout, shutdown, a signal to end) keeps what each item window holds unsaved, without a
// question: in its own item, or where that was deleted or changed elsewhere meanwhile, in a new one.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "core/collections.h"
#include "items/edit_window_fixture.h"
#include "items/f_pad.h"
#include "items/f_tree.h"
#include "shell/view_openers.h"

namespace {

class Session_end : public Item_window_test {
protected:
    void SetUp() override {
        Item_window_test::SetUp();
        saved_ = g_collections;
        Reset_collections_state();
    }
    void TearDown() override {
        Item_window_test::TearDown();
        g_collections = saved_;
    }
    // The category's items as "title=content", with " [mark]" when they have one, by title.
    QStringList Items(const QString& cat) {
        QStringList out;
        const auto rs = GLB_database->OpenRecordset(
            "select item_title, item_content, ifnull(mark, '') as mark from repos where cat = ? order by item_title",
            {cat});
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString mark = rs->Field("mark").toString();
            out << rs->Field("item_title").toString() + "=" + rs->Field("item_content").toString() +
                       (mark.isEmpty() ? QString() : " [" + mark + "]");
        }
        return out;
    }
    // The messages shown, without the one about collection icons, which the test's program folder does not hold.
    QStringList Messages() const {
        QStringList out;
        for (const QString& m : answers.messages)
            if (!m.startsWith("Icon for collection")) out << m;
        return out;
    }
    // Closes every window: each finds nothing left to ask about.
    void Close_all() {
        Close_all_windows();
        Flush();
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
        answers.messages.clear();
    }

    enum class Meanwhile { nothing, deleted, changed };
    void Happens(Meanwhile meanwhile, qint64 nr) {
        if (meanwhile == Meanwhile::deleted) db.execute("delete from repos where item_nr = ?", {nr});
        if (meanwhile == Meanwhile::changed)
            db.execute("update repos set item_content = 'theirs' where item_nr = ?", {nr});
    }
    // What the category holds afterwards: the text in the item, or the other text kept and this one as new.
    static QStringList Expected(Meanwhile meanwhile, const QString& suffix) {
        if (meanwhile != Meanwhile::changed) return {"Dune=spice" + suffix};
        return {"Dune=theirs" + suffix, "Dune (2)=spice" + suffix};
    }
    Collections_state saved_;
};

TEST_F(Session_end, AnEditorAndAStickyNoteKeepTheirTextInTheirItemOrANewOne) {
    for (const bool sticky : {false, true}) {
        for (const Meanwhile meanwhile : {Meanwhile::nothing, Meanwhile::deleted, Meanwhile::changed}) {
            SCOPED_TRACE(testing::Message() << "sticky " << sticky << ", meanwhile " << int(meanwhile));
            db.execute("delete from repos");
            Test_item dune("Books", "Novels", "Dune", "sand");
            if (sticky) dune.mark = "Sticky_Note";
            const qint64 nr = db.add_item(dune);
            QPointer<f_edit> editor = Open_edit_window(nr, sticky);
            ASSERT_TRUE(editor);
            editor->t_testo->setPlainText("spice");
            Happens(meanwhile, nr);

            editor->Save_at_session_end();
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
            EXPECT_EQ(Items("Novels"), Expected(meanwhile, sticky ? " [Sticky_Note]" : ""));
            Close_all();
            EXPECT_FALSE(editor);
        }
    }
}

// A title typed over the item's own that another item has: the write of the item fails on the duplicate, and the
// text once stayed unsaved. It goes to a new item under a free title; both stored items stay as they were.
TEST_F(Session_end, AnEditorAndAStickyNoteRetitledOntoATakenTitleKeepTheirTextInANewItem) {
    for (const bool sticky : {false, true}) {
        for (const Meanwhile meanwhile : {Meanwhile::nothing, Meanwhile::deleted, Meanwhile::changed}) {
            SCOPED_TRACE(testing::Message() << "sticky " << sticky << ", meanwhile " << int(meanwhile));
            db.execute("delete from repos");
            db.add_item({"Books", "Novels", "Arrakis", "desert"});
            Test_item dune("Books", "Novels", "Dune", "sand");
            if (sticky) dune.mark = "Sticky_Note";
            const qint64 nr = db.add_item(dune);
            QPointer<f_edit> editor = Open_edit_window(nr, sticky);
            ASSERT_TRUE(editor);
            editor->t_title->setText("Arrakis");
            editor->t_testo->setPlainText("spice");
            Happens(meanwhile, nr);

            editor->Save_at_session_end();
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
            const QString mark = sticky ? " [Sticky_Note]" : "";
            QStringList expected = {"Arrakis=desert", "Arrakis (2)=spice" + mark};
            if (meanwhile == Meanwhile::nothing) expected << "Dune=sand" + mark;
            if (meanwhile == Meanwhile::changed) expected << "Dune=theirs" + mark;
            EXPECT_EQ(Items("Novels"), expected);
            EXPECT_EQ(editor ? editor->t_title->text() : QString(), "Arrakis (2)");
            Close_all();
            EXPECT_FALSE(editor);
        }
    }
}

TEST_F(Session_end, TheTreeKeepsItsTextInItsItemOrANewOne) {
    for (const Meanwhile meanwhile : {Meanwhile::nothing, Meanwhile::deleted, Meanwhile::changed}) {
        SCOPED_TRACE(int(meanwhile));
        db.execute("delete from repos");
        const qint64 nr = db.add_item({"Books", "Novels", "Dune", "sand"});
        Open_tree_window({"", nr});
        Flush();
        QPointer<f_tree> tree = Single_window_as<f_tree>(Single_kind::tree);
        ASSERT_TRUE(tree);
        tree->Edit_box->selectAll();
        QTest::keyClicks(tree->Edit_box, "spice");
        ASSERT_TRUE(tree->content_changed);
        Happens(meanwhile, nr);

        tree->Save_at_session_end();
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
        EXPECT_EQ(Items("Novels"), Expected(meanwhile, ""));
        Close_all();
    }
}

TEST_F(Session_end, ThePadKeepsItsTextAndOneWrittenMeanwhileByAnotherInstance) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        db.execute("delete from repos");
        QPointer<f_pad> pad = qobject_cast<f_pad*>(Open_single_window(Single_kind::pad, true));
        ASSERT_TRUE(pad);
        pad->t_testo->setPlainText("call the bank");
        if (changed) db.execute("update repos set item_content = 'from the other run' where collection = 'pad'");

        pad->Save_at_session_end();
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
        const auto rs = GLB_database->OpenRecordset("select item_content from repos where collection = 'pad'");
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(rs->Field("item_content").toString(),
                  changed ? "from the other run\r\n\r\ncall the bank" : "call the bank");
        Close_all();
    }
}

}  // namespace
