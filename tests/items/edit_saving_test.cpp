#include "items/edit_saving.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "items/edit_find.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "support/test_db.h"

namespace {

class Edit_saving : public ::testing::Test {
protected:
    QString Field(qint64 nr, const QString& name) {
        const auto rs = conn->OpenRecordset("select " + name + " from repos where item_nr = ?", {nr});
        return rs->Eof() ? QString("(gone)") : rs->Field(name).toString();
    }
    Edit_save_outcome Save(qint64 nr, const Item_texts& mine, const Item_texts& read,
                           const Edit_changed_elsewhere& ask = nullptr) {
        return Save_edit_texts(*conn, {nr, mine, read}, ask);
    }

    Temp_database db;
    std::unique_ptr<Database> conn = db.open();
};

TEST_F(Edit_saving, ReadsTheRowWithMissingValuesAsEmptyTexts) {
    const qint64 nr = db.add_item({"Books", "Novels", "Dune"});
    const std::optional<Edit_row> row = Read_edit_row(*conn, nr);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->collection, "Books");
    EXPECT_EQ(row->cat, "Novels");
    EXPECT_EQ(row->texts, (Item_texts{"Dune", ""}));
    EXPECT_TRUE(row->mark.isEmpty());
    EXPECT_FALSE(Read_edit_row(*conn, nr + 100));
}

// Letter case, CR LF and an empty content are written as they stand; nothing is asked while the row holds what the
// window read, even when it is Null there and empty in the window.
TEST_F(Edit_saving, WritesTitleAndContentExactly) {
    const qint64 nr = db.add_item({"Books", "Novels", "abc"});
    int asked = 0;
    const auto ask = [&asked](const Item_texts&) {
        ++asked;
        return Conflict_choice::cancel;
    };
    EXPECT_EQ(Save(nr, {"ABC", "one\r\ntwo"}, {"abc", ""}, ask).kind, Edit_save_outcome::Kind::written);
    EXPECT_EQ(Field(nr, "item_title"), "ABC");
    EXPECT_EQ(Field(nr, "item_content"), "one\r\ntwo");
    EXPECT_EQ(Save(nr, {"ABC", ""}, {"ABC", "one\r\ntwo"}, ask).kind, Edit_save_outcome::Kind::written);
    EXPECT_EQ(Field(nr, "item_content"), "");
    EXPECT_EQ(asked, 0);
}

// Text typed with combining accents is stored composed. The window, which holds what it wrote, saves again without a
// question about a change elsewhere: the stored row only took the composed form of the window's own text.
TEST_F(Edit_saving, TextTypedWithCombiningAccentsIsStoredComposedAndSavesAgainWithoutAQuestion) {
    const qint64 nr = db.add_item({"Books", "Novels", "abc"});
    int asked = 0;
    const auto ask = [&asked](const Item_texts&) {
        ++asked;
        return Conflict_choice::cancel;
    };
    const Item_texts typed{QString::fromUtf8("cafe\u0301"), QString::fromUtf8("cre\u0300me")};
    EXPECT_EQ(Save(nr, typed, {"abc", ""}, ask).kind, Edit_save_outcome::Kind::written);
    EXPECT_EQ(Field(nr, "item_title"), QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(Field(nr, "item_content"), QString::fromUtf8("cr\u00e8me"));
    EXPECT_EQ(Save(nr, {typed.title, "more"}, typed, ask).kind, Edit_save_outcome::Kind::written);
    EXPECT_EQ(Field(nr, "item_content"), "more");
    EXPECT_EQ(asked, 0);
}

TEST_F(Edit_saving, AChangeElsewhereIsAskedAboutBeforeAnythingIsWritten) {
    struct Case {
        QString theirs;  // what the other change left; "SAND" differs from what this window read in letter case only
        Conflict_choice choice;
        Edit_save_outcome::Kind kind;
        QString stored;
    };
    const Case cases[] = {
        {"theirs", Conflict_choice::keep_mine, Edit_save_outcome::Kind::written, "mine"},
        {"theirs", Conflict_choice::take_theirs, Edit_save_outcome::Kind::took_theirs, "theirs"},
        {"theirs", Conflict_choice::cancel, Edit_save_outcome::Kind::cancelled, "theirs"},
        {"SAND", Conflict_choice::keep_mine, Edit_save_outcome::Kind::written, "mine"},
        {"SAND", Conflict_choice::take_theirs, Edit_save_outcome::Kind::took_theirs, "SAND"},
        {"SAND", Conflict_choice::cancel, Edit_save_outcome::Kind::cancelled, "SAND"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const qint64 nr = db.add_item({"Books", "Novels", "Dune " + QString::number(++n), "sand"});
        conn->Execute("update repos set item_content = ? where item_nr = ?", {c.theirs, nr});
        std::optional<Item_texts> shown;
        const Edit_save_outcome out = Save(nr, {"Dune " + QString::number(n), "mine"},
                                           {"Dune " + QString::number(n), "sand"}, [&](const Item_texts& theirs) {
                                               shown = theirs;
                                               return c.choice;
                                           });
        EXPECT_EQ(out.kind, c.kind) << n;
        ASSERT_TRUE(shown) << n;
        EXPECT_EQ(shown->content, c.theirs) << n;
        EXPECT_EQ(Field(nr, "item_content"), c.stored) << n;
        if (c.kind == Edit_save_outcome::Kind::took_theirs) {
            EXPECT_EQ(out.theirs.content, c.theirs);
        }
    }
}

// Another change that lands while the user answers is found by the write itself, and asked about in turn.
TEST_F(Edit_saving, AChangeWhileTheQuestionIsOpenIsNotOverwritten) {
    const qint64 nr = db.add_item({"Books", "Novels", "Dune", "sand"});
    conn->Execute("update repos set item_content = 'first' where item_nr = ?", {nr});
    QStringList seen;
    auto other = db.open();
    const Edit_save_outcome out = Save(nr, {"Dune", "mine"}, {"Dune", "sand"}, [&](const Item_texts& theirs) {
        seen << theirs.content;
        if (seen.size() == 1) other->Execute("update repos set item_content = 'second' where item_nr = ?", {nr});
        return seen.size() == 1 ? Conflict_choice::keep_mine : Conflict_choice::cancel;
    });
    EXPECT_EQ(out.kind, Edit_save_outcome::Kind::cancelled);
    EXPECT_EQ(seen, (QStringList{"first", "second"}));
    EXPECT_EQ(Field(nr, "item_content"), "second");
}

// Texts stored as bytes by another tool read as their text but never compare equal to it: a save writes over them
// when they read as the window read them, asks when they read otherwise, and never goes on looking.
TEST_F(Edit_saving, TextsStoredAsBytesAreWrittenOverAsTheyRead) {
    const qint64 nr = db.add_item({"Books", "Novels", "Dune"});
    int asked = 0;
    const auto ask = [&asked](const Item_texts&) {
        ++asked;
        return Conflict_choice::keep_mine;
    };
    conn->Execute("update repos set item_content = ? where item_nr = ?", {QByteArray("sand"), nr});
    ASSERT_EQ(Read_edit_row(*conn, nr)->texts.content, "sand");
    EXPECT_EQ(Save(nr, {"Dune", "dunes"}, {"Dune", "sand"}, ask).kind, Edit_save_outcome::Kind::written);
    EXPECT_EQ(Field(nr, "item_content"), "dunes");
    EXPECT_EQ(asked, 0);
    conn->Execute("update repos set item_content = ? where item_nr = ?", {QByteArray("theirs"), nr});
    EXPECT_EQ(Save(nr, {"Dune", "mine"}, {"Dune", "dunes"}, ask).kind, Edit_save_outcome::Kind::written);
    EXPECT_EQ(Field(nr, "item_content"), "mine");
    EXPECT_EQ(asked, 1);
}

TEST_F(Edit_saving, AGoneItemOrATakenTitleWritesNothing) {
    const qint64 gone = db.add_item({"Books", "Novels", "Gone"});
    conn->Execute("delete from repos where item_nr = ?", {gone});
    EXPECT_EQ(Save(gone, {"Gone", "x"}, {"Gone", ""}).kind, Edit_save_outcome::Kind::gone);
    EXPECT_EQ(Field(gone, "item_title"), "(gone)");

    db.add_item({"Books", "Novels", "Dune"});
    const qint64 emma = db.add_item({"Books", "Novels", "Emma", "text"});
    try {
        Save(emma, {"Dune", "changed"}, {"Emma", "text"});
        ADD_FAILURE() << "no error";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::duplicate_key);
    }
    EXPECT_EQ(Field(emma, "item_title"), "Emma");
    EXPECT_EQ(Field(emma, "item_content"), "text");
}

// An item has one mark: the note's mark replaces only the mark the caller saw, and "keep as normal item" takes away
// only the note's own mark.
TEST_F(Edit_saving, TheStickyNoteMarkReplacesOrClearsOnlyWhatItShould) {
    Test_item done{"Agenda", "x", "Done item"};
    done.mark = "Done";
    const qint64 marked = db.add_item(done), plain = db.add_item({"Agenda", "x", "Plain"});
    EXPECT_FALSE(Set_sticky_note_mark(*conn, marked, ""));
    EXPECT_EQ(Field(marked, "mark"), "Done");
    EXPECT_TRUE(Set_sticky_note_mark(*conn, marked, "Done"));
    EXPECT_EQ(Field(marked, "mark"), "Sticky_Note");
    EXPECT_TRUE(Set_sticky_note_mark(*conn, plain, ""));

    Test_item other_case{"Agenda", "x", "Lower"};
    other_case.mark = "sticky_note";
    const qint64 lower = db.add_item(other_case);
    Test_item kept_item{"Agenda", "y", "Kept"};
    kept_item.mark = "Done";
    const qint64 kept = db.add_item(kept_item);
    std::vector<qint64> notes = Sticky_note_items(*conn);
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<qint64>{marked, plain, lower}));

    EXPECT_EQ(Clear_sticky_note_mark(*conn, lower), Unmark_result::cleared);
    EXPECT_EQ(Field(lower, "mark"), "");
    EXPECT_EQ(Clear_sticky_note_mark(*conn, kept), Unmark_result::not_a_note);
    EXPECT_EQ(Field(kept, "mark"), "Done");
    EXPECT_TRUE(Delete_edit_item(*conn, kept));
    EXPECT_EQ(Clear_sticky_note_mark(*conn, kept), Unmark_result::gone);
    EXPECT_FALSE(Delete_edit_item(*conn, kept));
}

TEST(Edit_texts, DroppedItemsAndPrintsAreBuiltAsTheUserReadsThem) {
    EXPECT_EQ(Dropped_item_text("Misc", "Title", ""), "Title");
    EXPECT_EQ(Dropped_item_text("misc", "Title", "body"), "Title\r\nbody");
    EXPECT_EQ(Dropped_item_text("Friends", "Bob", ""), "Friends: Bob");
    EXPECT_EQ(Dropped_item_text("Friends", "Bob", "line 1\r\nline 2"), "Friends: Bob\r\nline 1\r\nline 2");
    EXPECT_EQ(Edit_print_text("13/12/2026 08:05:00", "Novels", "Dune", "sand"),
              "13/12/2026 08:05:00  Novels: Dune\r\n\r\nsand");
}

// Find: 1-based hits, ignoring case, from one character after the last hit, wrapping once.
TEST(Edit_find, StepsThroughOverlappingHitsAndWrapsOnce) {
    struct Case {
        QString text;
        QString find;
        std::vector<qsizetype> hits;  // one search each
    };
    const Case cases[] = {
        {"xabxab", "AB", {2, 5, 2, 5}},
        {"xABxab", "ab", {2, 5, 2}},
        {"aaaa", "aa", {1, 2, 3, 1}},
        {"once", "NCE", {2, 2}},
        {"ab ab", "b ", {2, 2}},
        {"abc", "zz", {0, 0}},
        {"abc", "  ", {0}},
        {"", "a", {0}},
    };
    for (const Case& c : cases) {
        Edit_find f;
        f.find_string = c.find;
        for (size_t i = 0; i < c.hits.size(); ++i) EXPECT_EQ(f.next(c.text), c.hits[i]) << c.text.toStdString() << i;
    }
}

TEST(Edit_find, ANotFoundTextStartsTheNextSearchAtTheBeginning) {
    Edit_find f;
    f.find_string = "b";
    EXPECT_EQ(f.next("abcb"), 2);
    EXPECT_EQ(f.next("abcb"), 4);
    f.find_string = "z";
    EXPECT_EQ(f.next("abcb"), 0);
    EXPECT_EQ(f.find_position, 1);
    // Blanks only: nothing searched, the place kept.
    f.find_position = 3;
    f.find_string = "   ";
    EXPECT_EQ(f.next("abcb"), 0);
    EXPECT_EQ(f.find_position, 3);
}

}  // namespace
