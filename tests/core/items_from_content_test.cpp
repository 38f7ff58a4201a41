/*
 * Checks how pasted text is split into titles and how these become items in a chosen map. The
 * fixture itself plays the program's shell: it answers the question for a map with a prepared
 * choice and records which maps are opened. A run asks for the collection, then for the category,
 * writes the rows, signals the change and opens the map, and the tests look at the traces of these
 * steps.
 */
#include "core/items_from_content.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/collections.h"
#include "core/database.h"
#include "core/view_events.h"
#include "core/view_hooks.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Entries end at a line break or a comma, and blank ones are dropped. The outer blanks go first,
// then leading "-- " and "- " markers, also one after the other. A marker takes a single blank
// with it, so "--  x" keeps one, and "-x" has no marker at all. Quotes and shell characters are
// plain text.
TEST(Content_pieces, FollowTheSplittingRules) {
    struct Case {
        QString content;
        QStringList pieces;
    };
    const Case cases[] = {
        {"a\r\nb, c\r\nd", {"a", "b", "c", "d"}},
        {"-- first\r\n- second\r\n-- - third\r\n-x", {"first", "second", "third", "-x"}},
        {"--  x", {" x"}},
        {"  , ,\r\n\r\n  ,", {}},
        {"- \r\nkept", {"kept"}},  // "-" alone would be taken for the filler of an empty map
        {"one\ntwo,three", {"one", "two", "three"}},
        {"$(rm -rf ~); `x` | y, \"q\"", {"$(rm -rf ~); `x` | y", "\"q\""}},
    };
    for (const Case& c : cases) EXPECT_EQ(Content_pieces(c.content), c.pieces) << c.content.toStdString();
}

class Items_from_content : public ::testing::Test, public Core_shell_services {
protected:
    void SetUp() override {
        Reset_collections_state();
        db.add_item({"Books", "novels", "b"});
        db.open_as_glb();
        // From here on the code under test calls this object, so TearDown has to withdraw the
        // pointer before the fixture goes.
        Set_core_shell_services(this);
    }
    void TearDown() override { Set_core_shell_services(nullptr); }

    // The flag is written into the recorded text, so one comparison checks both the preset and the
    // request for collections only.
    std::optional<QString> choose_map(const QString& preset, bool collection_only) override {
        presets << preset + (collection_only ? " (collections)" : "");
        return choice;
    }
    bool open_map_view(const QString& key, bool alt) override {
        opened << key;
        return true;
    }
    // Ordering by item number gives the titles in the order they were written.
    QStringList Titles(const QString& cat) {
        Recordset_ptr rs;
        Query_count("select item_title from repos where cat='" + cat + "' order by item_nr", rs);
        QStringList t;
        for (; !rs->Eof(); rs->MoveNext()) t << rs->Field("item_title").toString();
        return t;
    }

    Temp_program_env env;
    Temp_database db;
    Scripted_answerer answers;
    std::optional<QString> choice;
    QStringList presets;
    QStringList opened;
};

TEST_F(Items_from_content, WritesEachEntrySkipsDuplicatesAndOpensTheMap) {
    choice = "Books: poems";  // a category: only its collection counts
    answers.answer_input("novels");
    QSignalSpy changed(&View_events::instance(), &View_events::items_changed);
    QString collection = "unchanged", cat = "unchanged";
    Create_items_from_content("a\r\nb, c\r\nd", "Books", "hint", collection, cat);
    EXPECT_EQ(presets, QStringList({"Books (collections)"}));
    EXPECT_EQ(answers.prompts, QStringList({"Name of category in collection \"Books\"?"}));
    EXPECT_EQ(collection, "Books");
    EXPECT_EQ(cat, "novels");
    // SetUp wrote b first, so it has the lowest number and leads the list; a, c and d follow in
    // the order of the text.
    EXPECT_EQ(Titles("novels"), QStringList({"b", "a", "c", "d"})) << "the existing b is skipped";
    // One signal covers the whole batch, not one per written item.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(opened, QStringList({"Books: novels"}));
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Items_from_content, CancelOrAnItemChoiceChangesNothing) {
    struct Case {
        std::optional<QString> choice;
        std::optional<QString> category;
        QStringList messages;
    };
    // The first two rows stop at the map question, by cancel and by an empty choice; the third
    // names an item and is the only one with a message. The last two stop at the category
    // question. In all of them the output arguments must keep their values.
    const Case cases[] = {
        {std::nullopt, "x", {}},
        {QString(), "x", {}},
        {"Books: novels.b", "x", {"Only collection should be selected."}},
        {"Books", std::nullopt, {}},
        {"Books", QString(), {}},
    };
    for (const Case& c : cases) {
        Scripted_answerer told;
        choice = c.choice;
        told.answer_input(c.category);
        QString collection = "unchanged", cat = "unchanged";
        Create_items_from_content("x, y", "Books", "", collection, cat);
        EXPECT_EQ(told.messages, c.messages);
        EXPECT_EQ(collection, "unchanged");
        EXPECT_EQ(cat, "unchanged");
    }
    EXPECT_TRUE(Titles("x").isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // The answerers made in the loop are gone by now, so the one of the fixture is put back.
    Set_dialog_answerer(&answers);
}

// The text holds separators and blanks alone, so no title is left to write. The map is opened all
// the same, under the category just typed in.
TEST_F(Items_from_content, AnEmptyListStillRefreshesAndOpensTheMap) {
    choice = "Books";
    answers.answer_input("empty");
    QString collection, cat;
    Create_items_from_content(" ,\r\n, ", "Books", "", collection, cat);
    EXPECT_TRUE(Titles("empty").isEmpty());
    EXPECT_EQ(opened, QStringList({"Books: empty"}));
}

}  // namespace
