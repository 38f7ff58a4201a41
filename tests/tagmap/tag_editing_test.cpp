#include "tagmap/tag_editing.h"

#include <QAction>

#include "core/params.h"
#include "map_commands_fixture.h"
#include "tagmap/tag_positions.h"

namespace {

TEST(Tag_editing_rules, PositionsStampsAndTitles) {
    EXPECT_EQ(Seq_text(1), "001");
    EXPECT_EQ(Seq_text(500), "500");
    EXPECT_EQ(Insert_target(1, 8), 2);
    EXPECT_EQ(Insert_target(7, 8), 8);
    EXPECT_EQ(Insert_target(0, 8), 1);
    EXPECT_EQ(Journal_time_stamp(QDateTime(QDate(2024, 3, 5), QTime(17, 9, 41))), "05/03/24 17:09:41");
    EXPECT_FALSE(Title_problem(QString(255, 'x')));
    EXPECT_TRUE(Title_problem(QString(256, 'x')));
    EXPECT_FALSE(Title_problem("O'Brien * ? [x] #1 %_"));
}

TEST(Tag_editing_rules, MovingATagShiftsTheOnesBetween) {
    Map_model m;
    m.VL_nr_items = 6;
    for (int i = 1; i <= 6; ++i) m.tag(i).title = QString::number(i);
    auto titles = [&m] {
        QString s;
        for (int i = 1; i <= m.VL_nr_items; ++i) s += m.tag(i).title;
        return s;
    };
    Move_tag_in_vectors(m, 5, 2);
    EXPECT_EQ(titles(), "152346");
    Move_tag_in_vectors(m, 2, 6);
    EXPECT_EQ(titles(), "123465");
    Move_tag_in_vectors(m, 3, 3);
    EXPECT_EQ(titles(), "123465");
}

class Tag_editing : public Map_command_test {
protected:
    // Items t1..tn of Books: Art in one column, their positions stored.
    f_tagmap* Art(int n) {
        for (int i = 1; i <= n; ++i) {
            Test_item it("Books", "Art", "t" + QString::number(i));
            it.seq = Seq_text(i);
            nrs.push_back(db.add_item(it));
        }
        return Open_window("Books: Art");
    }
    QStringList Titles(f_tagmap* map) {
        QStringList out;
        for (int i = 1; i <= map->model.VL_nr_items; ++i) out << map->model.tag(i).title;
        return out;
    }
    void Select_title(f_tagmap* map, const QString& title) {
        for (int i = 1; i <= map->model.VL_nr_items; ++i) {
            if (map->model.tag(i).title == title) {
                if (map->idx() != i) map->Select_tag(i);
                return;
            }
        }
        ADD_FAILURE() << "no tag " << title.toStdString();
    }
    std::vector<qint64> nrs;
};

TEST_F(Tag_editing, SavingAMoveWritesOnlyTheRowsWhosePositionChanged) {
    f_tagmap* map = Art(7);
    ASSERT_NE(map, nullptr);
    // Another window marked tag 3 meanwhile: a reorder must not write it back.
    db.execute("update repos set mark = 'X' where item_nr = ?", {nrs[2]});
    Move_tag_in_vectors(map->model, 5, 2);
    const Save_result saved = Save_map_items(*map);
    EXPECT_EQ(saved.written, 4);
    EXPECT_EQ(saved.missing, 0);
    const char* expected[] = {"001", "003", "004", "005", "002", "006", "007"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Text("select seq from repos where item_nr = " + QString::number(nrs[size_t(i)])), expected[i]);
    }
    EXPECT_EQ(Text("select mark from repos where item_nr = " + QString::number(nrs[2])), "X");
    EXPECT_EQ(Save_map_items(*map).written, 0) << "nothing changed since";
}

TEST_F(Tag_editing, SavingPassesOverARowAnotherWindowDeleted) {
    f_tagmap* map = Art(3);
    ASSERT_NE(map, nullptr);
    db.execute("delete from repos where item_nr = ?", {nrs[0]});
    Move_tag_in_vectors(map->model, 3, 1);
    const Save_result saved = Save_map_items(*map);
    EXPECT_EQ(saved.missing, 1);
    EXPECT_EQ(saved.written, 2);
}

TEST_F(Tag_editing, InsertPutsTheNewItemAfterTheCurrentTag) {
    f_tagmap* map = Art(3);
    ASSERT_NE(map, nullptr);
    answers.answer_input("  new one ");
    Key(map, Qt::Key_Insert);
    EXPECT_EQ(answers.prompts, QStringList({"Title?"}));
    EXPECT_EQ(Titles(map).mid(0, 4), QStringList({"t1", "new one", "t2", "t3"}));
    EXPECT_EQ(map->idx(), 2);
    EXPECT_EQ(Text("select seq from repos where item_title = 'new one'"), "002");
    EXPECT_EQ(Text("select seq from repos where item_title = 't3'"), "004");
    EXPECT_FALSE(GLB_inserting_tag);
    EXPECT_TRUE(host.calls.filter("refresh all but Books: Art").size() >= 1);
}

TEST_F(Tag_editing, InsertIntoAMapHoldingOnlyItsPlaceholder) {
    add("Books", "Empty", "-");
    f_tagmap* map = Open_window("Books: Empty");
    ASSERT_NE(map, nullptr);
    answers.answer_input("first");
    Key(map, Qt::Key_Insert);
    EXPECT_EQ(Count("select * from repos where cat = 'Empty'"), 1);
    EXPECT_EQ(Titles(map).first(), "first");
}

TEST_F(Tag_editing, InsertRefusesWhatTheMapCannotTake) {
    f_tagmap* map = Art(2);
    ASSERT_NE(map, nullptr);
    add("World chrono", "Wars", "1700");
    f_tagmap* chrono = Open_window("World chrono: Wars");
    ASSERT_NE(chrono, nullptr);
    f_tagmap* top = Open_window("Top map");
    ASSERT_NE(top, nullptr);
    struct Case {
        f_tagmap* map;
        QString answer;
        QString message;
    };
    const Case cases[] = {
        {map, "T1", "Item already exists."},
        {map, QString(256, 'x'), "The title is too long: at most 255 characters are kept."},
        {chrono, "year", "Item title should be numeric"},
        {top, "", "Top map cannot be changed."},
    };
    const qint64 rows = Count("select * from repos");
    for (const Case& c : cases) {
        answers.messages.clear();
        if (!c.answer.isEmpty()) answers.answer_input(c.answer);
        Insert_tag(*c.map);
        EXPECT_EQ(answers.messages, QStringList({c.message})) << c.answer.toStdString();
        EXPECT_EQ(Count("select * from repos"), rows) << c.answer.toStdString();
    }
    answers.answer_input("1848");
    Insert_tag(*chrono);
    EXPECT_EQ(Count("select * from repos where item_title = '1848'"), 1);
    answers.answer_input("");
    Insert_tag(*map);
    EXPECT_EQ(Count("select * from repos"), rows + 1) << "an empty answer adds nothing";
}

TEST_F(Tag_editing, TitlesWithQuotesAndWildcardsAreStoredAsTyped) {
    f_tagmap* map = Art(1);
    ASSERT_NE(map, nullptr);
    const QString title = "O'Brien's *?[x]# 100%_";
    answers.answer_input(title);
    Insert_tag(*map);
    EXPECT_EQ(Count("select * from repos where item_title = '" + QString(title).replace("'", "''") + "'"), 1);
    answers.answer_input(title);
    Insert_tag(*map);
    EXPECT_EQ(answers.messages.last(), "Item already exists.");
    EXPECT_TRUE(Titles(map).contains(title));
}

TEST_F(Tag_editing, JournalEntriesAreTitledWithTheTimeStamp) {
    add("Journal", "Diary", "-");
    f_tagmap* map = Open_window("Journal: Diary");
    ASSERT_NE(map, nullptr);
    clock.set(QDateTime(QDate(2024, 3, 5), QTime(17, 9, 41)));
    answers.answer_input("went out");
    Insert_tag(*map);
    EXPECT_EQ(answers.prompts.last(), "Event description?");
    EXPECT_EQ(Text("select item_content from repos where item_title = '05/03/24 17:09:41'"), "went out");
    EXPECT_EQ(Text("select seq from repos where item_title = '05/03/24 17:09:41'"), "");
    answers.answer_input("again");
    Insert_tag(*map);
    EXPECT_EQ(Count("select * from repos where item_title = '05/03/24 17:09:41'"), 1)
        << "a second entry within the same second is refused, not doubled";
}

TEST_F(Tag_editing, InsertingACategoryCreatesItsPlaceholderAndPosition) {
    add("Books", "Art", "a");
    add("Books", "Zoo", "z");
    f_tagmap* map = Open_window("Books");
    ASSERT_NE(map, nullptr);
    answers.answer_input("Music");
    Key(map, Qt::Key_Insert);
    EXPECT_EQ(answers.prompts, QStringList({"Category title?"}));
    EXPECT_EQ(Titles(map).mid(0, 3), QStringList({"Art", "Music", "Zoo"}));
    EXPECT_EQ(Text("select item_title from repos where cat = 'Music'"), "-");
    EXPECT_EQ(Text("select seq from cat_seq where cat = 'Music'"), "2");
    EXPECT_EQ(Text("select seq from cat_seq where cat = 'Zoo'"), "3");
    EXPECT_EQ(Count("select * from cat_seq where cat = '-'"), 0);
    answers.answer_input("music");
    Insert_tag(*map);
    EXPECT_EQ(answers.messages.last(), "Category already exists.");
}

TEST_F(Tag_editing, RemovingItemsAndStoredFillers) {
    f_tagmap* map = Art(2);
    ASSERT_NE(map, nullptr);
    add("Books", "Art", "-");
    map->Rinfresca();

    answers.answer_msg(Mb::no);
    Select_title(map, "t1");
    Key(map, Qt::Key_Delete);
    EXPECT_EQ(answers.messages.last(), "Do you really want to remove item \"t1\" from map \"Books: Art\"?");
    EXPECT_EQ(Count("select * from repos where item_title = 't1'"), 1);

    answers.answer_msg(Mb::yes);
    Key(map, Qt::Key_Delete);
    EXPECT_EQ(Count("select * from repos where item_title = 't1'"), 0);
    EXPECT_FALSE(Titles(map).contains("t1"));

    answers.messages.clear();
    Select_title(map, "-");
    ASSERT_NE(map->model.tag(map->idx()).item_nr, 0);
    Remove_tag(*map);
    EXPECT_TRUE(answers.messages.isEmpty()) << "a stored filler goes without a question";
    EXPECT_EQ(Count("select * from repos where cat = 'Art' and item_title = '-'"), 0);
}

TEST_F(Tag_editing, AFillerOfTheLayoutIsNotRemoved) {
    db.add_map_param("Books: Art", "#nr_columns", "2");
    f_tagmap* map = Art(3);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->model.VL_nr_items, 4);
    map->Select_tag(4);
    ASSERT_EQ(map->model.tag(4).item_nr, 0);
    const qint64 rows = Count("select * from repos");
    Remove_tag(*map);
    EXPECT_EQ(answers.messages,
              QStringList({"The item is a filler and cannot be removed in the present topic layout"}));
    EXPECT_EQ(Count("select * from repos"), rows);
}

// A refresh that changes nothing leaves the layout's filler cells as they were: DEL on one still says it is a filler,
// and INS on it puts the new tag after it, not first.
TEST_F(Tag_editing, AFillerCellAnswersTheSameAfterARefresh) {
    db.add_map_param("Books: Art", "#nr_columns", "2");
    f_tagmap* map = Art(3);
    ASSERT_NE(map, nullptr);
    for (int refreshes : {0, 1, 2}) {
        SCOPED_TRACE(refreshes);
        for (int i = 0; i < refreshes; ++i) map->Rinfresca();
        ASSERT_EQ(map->model.VL_nr_items, 4);
        map->Select_tag(4);
        answers.messages.clear();
        Remove_tag(*map);
        EXPECT_EQ(answers.messages,
                  QStringList({"The item is a filler and cannot be removed in the present topic layout"}));
    }
    map->Select_tag(4);
    answers.answer_input("new one");
    Key(map, Qt::Key_Insert);
    EXPECT_NE(Titles(map).value(0), "new one");
    EXPECT_EQ(Titles(map).mid(0, 3), QStringList({"t1", "t2", "t3"}));
}

TEST_F(Tag_editing, RemovingACategoryTakesOnlyItsOwnItemsAndClosesItsMap) {
    add("Books", "Art", "a");
    add("Books", "Art", "b");
    add("Books", "Art, Music", "c");
    add("Books", "Solo", "s");
    f_tagmap* solo = Open_window("Books: Solo");
    f_tagmap* books = Open_window("Books");
    ASSERT_NE(books, nullptr);
    Select_title(books, "Art");
    answers.answer_msg(Mb::yes);
    Key(books, Qt::Key_Delete);
    EXPECT_EQ(answers.messages.last(),
              "Do you really want to remove category \"Art\" and all its items from map \"Books\"?");
    EXPECT_EQ(Count("select * from repos where cat = 'Art'"), 0);
    EXPECT_EQ(Count("select * from repos where cat = 'Art, Music'"), 1);

    Select_title(books, "Solo");
    answers.answer_msg(Mb::yes);
    Key(books, Qt::Key_Delete);
    EXPECT_FALSE(Is_open(solo)) << "the map of the deleted category does not bring it back with a filler";
    EXPECT_EQ(Count("select * from repos where cat = 'Solo'"), 0);
    EXPECT_FALSE(Titles(books).contains("Solo"));

    f_tagmap* top = Open_window("Top map");
    answers.messages.clear();
    Remove_tag(*top);
    EXPECT_EQ(answers.messages, QStringList({"Top map cannot be changed."}));
}

TEST_F(Tag_editing, RenamingAnItem) {
    f_tagmap* map = Art(2);
    add("Books", "Other", "x");
    ASSERT_NE(map, nullptr);
    Select_title(map, "t1");
    struct Case {
        QString answer;
        QString message;
    };
    const Case refused[] = {
        {"t1", "The new title is equal to the present one."},
        {"T2", "Item already exists."},
        {"> Books: Nowhere", "Invalid reference."},
        {QString(300, 'y'), "The title is too long: at most 255 characters are kept."},
    };
    for (const Case& c : refused) {
        answers.answer_input(c.answer);
        Key(map, Qt::Key_F2);
        EXPECT_EQ(answers.messages.last(), c.message) << c.answer.toStdString();
        EXPECT_EQ(Text("select item_title from repos where item_nr = " + QString::number(nrs[0])), "t1");
    }
    answers.answer_input("T1");
    Key(map, Qt::Key_F2);
    EXPECT_EQ(Text("select item_title from repos where item_nr = " + QString::number(nrs[0])), "T1")
        << "a change of case is a change";
    answers.answer_input("> Books: Other");
    Key(map, Qt::Key_F2);
    EXPECT_EQ(Text("select item_title from repos where item_nr = " + QString::number(nrs[0])), "> Books: Other");
    EXPECT_EQ(map->model.tag(1).title, "> Books: Other");

    // Another window retitled the item meanwhile.
    db.execute("update repos set item_title = 'elsewhere' where item_nr = ?", {nrs[0]});
    answers.answer_input("mine");
    Key(map, Qt::Key_F2);
    EXPECT_EQ(answers.messages.last(), "Error 2000 09 12 12 25");
    EXPECT_EQ(Text("select item_title from repos where item_nr = " + QString::number(nrs[0])), "elsewhere");

    // Another window deleted it.
    Select_title(map, "t2");
    db.execute("delete from repos where item_nr = ?", {nrs[1]});
    answers.answer_input("gone");
    Cambia_item_title(*map);
    EXPECT_EQ(answers.messages.last(), "The item \"t2\" no longer exists.");
    EXPECT_EQ(Count("select * from repos where item_title = 'gone'"), 0);
}

TEST_F(Tag_editing, RenamingACategoryReachesTheOpenMapOfIt) {
    add("Books", "Art", "a");
    add("Books", "Zoo", "z");
    db.add_cat_seq("Books", "Art", 1);
    db.add_map_param("Books: Art", "#nr_columns", "2");
    f_tagmap* art = Open_window("Books: Art");
    f_tagmap* books = Open_window("Books");
    ASSERT_NE(art, nullptr);
    Select_title(books, "Art");
    answers.answer_input("zoo");
    Key(books, Qt::Key_F2);
    EXPECT_EQ(answers.messages.last(), "A map with this name already exists.");
    EXPECT_EQ(Count("select * from repos where cat = 'Art'"), 1);

    answers.answer_input("Paintings");
    Key(books, Qt::Key_F2);
    EXPECT_EQ(Count("select * from repos where cat = 'Paintings'"), 1);
    EXPECT_EQ(Text("select seq from cat_seq where cat = 'Paintings'"), "1");
    EXPECT_EQ(Get_map_param("Books: Paintings", "#nr_columns"), "2");
    EXPECT_EQ(art->model.map.VL_colcat, "Books: Paintings");
    EXPECT_EQ(art->windowTitle(), "Paintings");
    EXPECT_TRUE(Titles(books).contains("Paintings"));
    EXPECT_FALSE(Titles(books).contains("Art"));
    // The map followed the keys that the broadcast carried, and nothing else.
    ASSERT_FALSE(renames.empty());
    EXPECT_EQ(renames.back().old_key, "Books: Art");
    EXPECT_EQ(renames.back().new_key, "Books: Paintings");

    Select_title(books, "Paintings");
    answers.answer_input("PAINTINGS");
    Cambia_item_title(*books);
    EXPECT_EQ(Text("select cat from repos where item_title = 'a'"), "PAINTINGS")
        << "a change of case only is carried out";
}

}  // namespace
