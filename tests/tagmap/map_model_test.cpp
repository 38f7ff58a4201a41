/*
 * Checks the model behind a tag map without opening a window: how a key is read, which rows become
 * tags and in what order, and when a reload counts as a change. Identify_map splits the key,
 * Load_items fills the tags, and its result tells whether the map must be shown anew. That answer
 * depends on the captions last shown, so a test calls Show_all after a load, in place of the
 * layout, before it loads again. Tags are numbered from 1 to VL_nr_items, and a count of -1 marks
 * an opening that was refused.
 */
#include "tagmap/map_model.h"

#include "core/maps.h"
#include "core/utils.h"
#include "tagmap_fixture.h"

namespace {

class Tagmap_model : public Tagmap_db_test {
protected:
    // A model of the map, loaded once as an opening does.
    Map_model Loaded(const QString& key, bool opening = false) {
        // The order matters: the identity tells Load_items what to read and VL_loading whether too
        // many rows refuse the map, so both are set before it. Show_all comes last, so that a
        // second Load_items by the caller has captions to compare with.
        Map_model m;
        m.map = Identify_map(key);
        m.VL_loading = opening;
        m.Load_items();
        Show_all(m);
        return m;
    }
    // What a layout leaves behind: every tag has its button with its caption.
    static void Show_all(Map_model& m) {
        // Slot 0 stays unused because tags count from 1, hence one slot more than there are tags.
        // After a refused opening the count is -1, and max() turns it into 0.
        m.VL_button_captions.assign(size_t(std::max(0, m.VL_nr_items)) + 1, QString());
        for (int i = 1; i <= m.VL_nr_items; ++i) m.VL_button_captions[size_t(i)] = m.Shown_caption(i);
    }
    // Gives the titles in the model's own order, so comparing the list also checks the sorting.
    // Tests that care only about the set sort it first.
    static QStringList Titles(const Map_model& m) {
        QStringList out;
        for (int i = 1; i <= m.VL_nr_items; ++i) out << m.tag(i).title;
        return out;
    }
    Scripted_answerer answers;
};

TEST_F(Tagmap_model, KindAndCaptionFollowTheKey) {
    struct Case {
        const char* key;
        bool top;
        bool collection;
        const char* collection_name;
        int idx;
        const char* cat;
    };
    // Names are matched without regard to case, but VL_collection keeps the spelling of the key:
    // "books:" gives "books" with index 7. A colon with nothing after it still means the whole
    // collection, the blank after the colon is optional, and an unknown collection gets index 0.
    const Case cases[] = {{"Top map", true, false, "", 45, ""},
                          {"top MAP", true, false, "", 45, ""},
                          {"Books", false, true, "Books", 7, ""},
                          {"books:", false, true, "books", 7, ""},
                          {"Books: novels", false, false, "Books", 7, "novels"},
                          {"Journal:2005", false, false, "Journal", 6, "2005"},
                          {"Nowhere: x", false, false, "Nowhere", 0, "x"}};
    for (const Case& c : cases) {
        const Map_identity m = Identify_map(c.key);
        EXPECT_EQ(m.VL_is_top_map, c.top) << c.key;
        EXPECT_EQ(m.VL_is_collection_map, c.collection) << c.key;
        EXPECT_EQ(m.VL_collection, c.collection_name) << c.key;
        EXPECT_EQ(m.VL_collection_idx, c.idx) << c.key;
        EXPECT_EQ(m.VL_cat, c.cat) << c.key;
    }
    // The number adds marks to the caption of a category map: none for 0, one "<" for 1, two for
    // 3. A collection map shows its plain name even with 3.
    EXPECT_EQ(Map_caption(Identify_map("top map"), 0), "TOP MAP");
    EXPECT_EQ(Map_caption(Identify_map("Books"), 3), "Books");
    EXPECT_EQ(Map_caption(Identify_map("Books: novels"), 0), "novels");
    EXPECT_EQ(Map_caption(Identify_map("Books: novels"), 1), "novels<");
    EXPECT_EQ(Map_caption(Identify_map("Books: novels"), 3), "novels<<");
}

TEST_F(Tagmap_model, TopMapListsEnabledVisibleCollectionsInOrder) {
    // Three separate reasons to leave a collection out: it is hidden, disabled, or belongs to mind
    // management while that is off. They are set before the load, which reads them.
    Set_collection_visible(3, false);
    GLB_collection_enabled[5] = false;
    Set_mind_management(false);
    const Map_model m = Loaded("Top map");
    QStringList expected;
    for (int i = 1; i <= 44; ++i) {
        // Number 3 is named because the other conditions do not look at visibility.
        if (i == 3 || i == 5 || GLB_collection_mind_mgt[i] || !GLB_collection_enabled[i]) continue;
        expected << GLB_collection_name[i];
    }
    EXPECT_EQ(Titles(m), expected);
    // The top map is built from the collection tables in memory. It therefore has no query, and
    // its tags carry item number 0.
    EXPECT_TRUE(m.VL_sql.isEmpty());
    for (int i = 1; i <= m.VL_nr_items; ++i) EXPECT_EQ(m.tag(i).item_nr, 0);
}

// Each step changes the collections behind a loaded map and asks whether the reload notices.
// Fillers are cells titled "-" that pad the grid after the real tags.
TEST_F(Tagmap_model, TopMapSeesAddedRemovedAndRenamedCollections) {
    Map_model m = Loaded("Top map");
    const int shown = m.VL_nr_items;
    // Two fillers after the collections, as a layout leaves them.
    for (int i = shown + 1; i <= shown + 2; ++i) {
        m.clear_item_vector(i);
        m.tag(i).title = "-";
    }
    m.VL_nr_items = shown + 2;
    Show_all(m);
    EXPECT_FALSE(m.Load_items()) << "the same collections: only fillers went away";

    // With two fillers counted, the added collection fits within the cells already there. A
    // comparison of the counts alone could miss it; the captions have to be compared.
    m.VL_nr_items = shown + 2;
    GLB_collection_enabled[19] = true;
    Set_collection_visible(19, true);
    EXPECT_TRUE(m.Load_items()) << "a collection took the place of a filler";

    Show_all(m);
    // The number of tags and the place of this one stay the same, so the new name is the only sign
    // of a change.
    GLB_collection_name[7] = "Novels and more";
    EXPECT_TRUE(m.Load_items()) << "a renamed collection must be shown anew";
    Show_all(m);
    GLB_collection_enabled[7] = false;
    EXPECT_TRUE(m.Load_items());
}

// "Smart" contains "art" but is another name and must stay out. "Art, Music" belongs to both of
// its categories, and "art" is the same category as "Art".
TEST_F(Tagmap_model, CategoryMapShowsItsOwnAndCommaCategoriesOnly) {
    add("Books", "Art", "Monet");
    add("Books", "Smart", "Clever");
    add("Books", "Art, Music", "Opera");
    add("Books", "art", "Lower case category");
    // The separator row is stored under the category like an item, but it must not become a tag.
    add("Books", "Art", Separator_title("Art"));
    add("Media", "Art", "Elsewhere");
    const Map_model m = Loaded("Books: Art");
    QStringList titles = Titles(m);
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Lower case category", "Monet", "Opera"}));
}

TEST_F(Tagmap_model, TooManyRowsRefuseOnlyTheOpening) {
    std::vector<Test_item> rows;
    // The map's items: those filed under "Art" alone or among other names; "Smart" holds none of them.
    for (int i = 0; i < 150; ++i) rows.emplace_back("Books", "Art, Home", "h" + QString::number(i));
    for (int i = 0; i < 60; ++i) rows.emplace_back("Books", "Art", "a" + QString::number(i));
    for (int i = 0; i < 100; ++i) rows.emplace_back("Books", "Smart", "s" + QString::number(i));
    db.add_items(rows);

    // The 150 and 60 items make the 210 of the message. Matching "Smart" by mistake would give
    // 310.
    Map_model opening = Loaded("Books: Art", true);
    EXPECT_EQ(opening.VL_nr_items, -1);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0],
              "This map has too many tags (210) and will not be open. You can still open it in table view.");

    // The limit applies to an opening only. A map that is already open loads the same 210 rows and
    // adds no message.
    const Map_model open = Loaded("Books: Art", false);
    EXPECT_EQ(open.VL_nr_items, 210);
    EXPECT_EQ(answers.messages.size(), 1);
}

TEST_F(Tagmap_model, EmptyCollectionGetsItsFirstCategoryUnlessDisabled) {
    // Loading is not purely reading: for an enabled collection without items it stores a first
    // row, so that the map has a tag to show.
    const Map_model m = Loaded("Agenda");
    EXPECT_EQ(Titles(m), QStringList({"category xyz"}));
    EXPECT_EQ(Count("select * from repos where collection='Agenda' and cat='category xyz' and item_title='item xyz'"),
              1);

    // The second half means something only if this collection is disabled, so the test stops here
    // if it is not. Loading it must then store nothing.
    ASSERT_FALSE(GLB_collection_enabled[20]);
    const Map_model disabled = Loaded(GLB_collection_name[20]);
    EXPECT_EQ(disabled.VL_nr_items, 0);
    EXPECT_EQ(Count("select * from repos where collection='" + GLB_collection_name[20] + "'"), 0);
}

// Categories without a stored position come first, by name, and the others follow by position:
// "zeta" at 1 before "gamma" at 2. " beta " precedes "alpha" because its leading blank takes part
// in the sorting, though the title is shown trimmed.
TEST_F(Tagmap_model, CollectionMapOrdersByPositionThenName) {
    add("Books", "zeta", "z");
    add("Books", "alpha", "a");
    add("Books", " beta ", "b");
    add("Books", "gamma", "g");
    db.add_cat_seq("Books", "zeta", 1);
    db.add_cat_seq("Books", "gamma", 2);
    const Map_model m = Loaded("Books");
    EXPECT_EQ(Titles(m), QStringList({"beta", "alpha", "zeta", "gamma"}));
    EXPECT_EQ(m.VL_sql.left(32), "select distinct cat_seq.seq,repo");
}

TEST_F(Tagmap_model, ChangesThatCountAndThoseThatDoNot) {
    const qint64 nr = add("Books", "Art", "Monet", "painter");
    add("Books", "Art", "Manet");
    struct Case {
        const char* what;
        QString sql;
        bool changed;
    };
    const QString where = " where item_nr=" + QString::number(nr);
    // The cases build on each other, so their order matters: "reminder moved" needs the date set
    // two cases before. A first reminder is no change but a first expiry is; a difference in
    // letter case counts in the title but not in the content.
    const Case cases[] = {
        {"nothing", "update repos set mark=mark" + where, false},
        {"reminder set alone", "update repos set date_remind=cvdate('2005/01/09')" + where, false},
        {"notification set alone", "update repos set date_notified=cvdate('2005/01/09')" + where, false},
        {"reminder moved", "update repos set date_remind=cvdate('2005/01/10')" + where, true},
        {"expiry set", "update repos set date_expiry=cvdate('2005/02/01')" + where, true},
        {"expiry moved", "update repos set date_expiry=cvdate('2005/02/02')" + where, true},
        {"content in other case", "update repos set item_content='PAINTER'" + where, false},
        {"content", "update repos set item_content='painter of light'" + where, true},
        {"title in other case", "update repos set item_title='MONET'" + where, true},
        {"id", "update repos set item_id='+7'" + where, true},
        {"mark", "update repos set mark='x'" + where, true},
    };
    Map_model m = Loaded("Books: Art");
    for (const Case& c : cases) {
        db.execute(c.sql);
        EXPECT_EQ(m.Load_items(), c.changed) << c.what;
        // Brings the captions up to what was just loaded, so that the next case is judged by its
        // own update alone.
        Show_all(m);
    }
}

TEST_F(Tagmap_model, OnlyDroppedFillersAreNoChange) {
    for (int i = 1; i <= 8; ++i) add("Books", "Art", "t" + QString::number(i));
    Map_model m = Loaded("Books: Art");
    // Eight stored items and four fillers make 12 cells. The reload finds the same eight items,
    // and dropping fillers is nothing the user would have to see.
    for (int i = 9; i <= 12; ++i) {
        m.clear_item_vector(i);
        m.tag(i).title = "-";
    }
    m.VL_nr_items = 12;
    Show_all(m);
    EXPECT_FALSE(m.Load_items());
    // The filler cells stay counted, so they answer the same after the refresh.
    EXPECT_EQ(m.VL_nr_items, 12);

    // Now cell 10 looks like a real tag that is not in the database, so its loss on reload is a
    // change.
    m.tag(10).title = "real";
    m.VL_nr_items = 12;
    Show_all(m);
    EXPECT_TRUE(m.Load_items());
}

// The argument is the key of a map being renamed. It forces a change when it names this very map,
// in any letter case, even though no row has changed.
TEST_F(Tagmap_model, ARenameInProgressIsAChange) {
    add("Books", "Art", "Monet");
    Map_model m = Loaded("Books: Art");
    EXPECT_FALSE(m.Load_items("Books: Painting"));
    EXPECT_TRUE(m.Load_items("books: art"));
}

TEST_F(Tagmap_model, JournalOrderFollowsTheRegionalDateForm) {
    Fake_clock clock(QDateTime(QDate(2005, 12, 15), QTime(12, 0, 0)));
    // The month without a leading zero makes the two orders differ: by date March comes before
    // December, but as text "2005/3" is greater than "2005/12".
    add("Journal", "2005", "2005/3/1 10:00:00");
    add("Journal", "2005", "2005/12/24 10:00:00");
    add("Journal", "2005", "2004/12/31 09:00:00");

    // Where the system writes dates as the program does, entries come newest first by date.
    Set_regional_locale(QLocale("en_ZA"));
    ASSERT_TRUE(Journal_date_order_available());
    const Map_model by_date = Loaded("Journal: 2005");
    EXPECT_TRUE(by_date.VL_sql.endsWith("order by cvdate(item_title) desc"));
    EXPECT_EQ(Titles(by_date), QStringList({"2005/12/24 10:00:00", "2005/3/1 10:00:00", "2004/12/31 09:00:00"}));

    // Elsewhere the titles are ordered as texts.
    Set_regional_locale(QLocale(QLocale::German, QLocale::Germany));
    // The test stops here if the locale would still allow date order, as the checks below would
    // then test the wrong branch.
    ASSERT_FALSE(Journal_date_order_available());
    const Map_model by_title = Loaded("Journal: 2005");
    EXPECT_TRUE(by_title.VL_sql.endsWith("order by item_title desc"));
    EXPECT_EQ(Titles(by_title), QStringList({"2005/3/1 10:00:00", "2005/12/24 10:00:00", "2004/12/31 09:00:00"}));
    // The regional locale outlives the model, so it is put back for whatever runs next.
    Reset_regional_locale();
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Tagmap_model, JournalTitleThatIsNoDateFallsBackToTitleOrder) {
    Fake_clock clock(QDateTime(QDate(2005, 12, 15), QTime(12, 0, 0)));
    add("Journal", "2005", "2005/03/01 10:00:00");
    // A single title that is no date makes the date order unusable for the whole map. The model
    // then orders by title, ascending and not newest first, and tells the user once.
    add("Journal", "2005", "not a date");
    add("Journal", "2005", "2004/12/31 09:00:00");
    Set_regional_locale(QLocale("en_ZA"));
    const Map_model m = Loaded("Journal: 2005");
    Reset_regional_locale();
    EXPECT_EQ(Titles(m), QStringList({"2004/12/31 09:00:00", "2005/03/01 10:00:00", "not a date"}));
    EXPECT_TRUE(m.VL_sql.endsWith("order by item_title"));
    EXPECT_EQ(answers.messages, QStringList({"The items order may be wrong because an item is not a valid date."}));
}

// The number at the start of the title decides, and text after it is ignored. As plain text the
// order would be 1848, 1914, 200, 30.
TEST_F(Tagmap_model, ChronoCollectionsOrderByNumber) {
    add("World chrono", "Wars", "1848");
    add("World chrono", "Wars", "200");
    add("World chrono", "Wars", "30 Thirty years");
    add("World chrono", "Wars", "1914");
    const Map_model m = Loaded("World chrono: Wars");
    EXPECT_EQ(Titles(m), QStringList({"30 Thirty years", "200", "1848", "1914"}));
}

TEST_F(Tagmap_model, QuotesAndWildcardsInNamesMatchThemselves) {
    // The extra rows are near misses: "C1" would be found if "#" stood for a digit, and "100%xy"
    // if "*" and "?" were wildcards. The lone "[" and the quote would break a query that does not
    // escape them.
    add("Books", "C#", "sharp");
    add("Books", "C1", "digit");
    add("Books", "a[b", "bracket");
    add("Books", "O'Brien", "quote");
    add("Books", "100%*?", "stars");
    add("Books", "100%xy", "other");
    struct Case {
        const char* key;
        QStringList titles;
    };
    const Case cases[] = {{"Books: C#", {"sharp"}},
                          {"Books: a[b", {"bracket"}},
                          {"Books: O'Brien", {"quote"}},
                          {"Books: 100%*?", {"stars"}}};
    for (const Case& c : cases) {
        const Map_model m = Loaded(c.key);
        EXPECT_EQ(Titles(m), c.titles) << c.key;
        // Runs the model's own query again, so the exact match has to come from the SQL and not
        // from a later selection in the model.
        EXPECT_EQ(Count(m.VL_sql), 1) << "the pattern must not match other categories: " << c.key;
    }
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

TEST_F(Tagmap_model, OddTitlesLoadAndCaption) {
    const QString long_title(5000, 'x');
    add("Books", "Odd", "");
    add("Books", "Odd", long_title);
    add("Books", "Odd", "It's \"*?#[a-z]&", "LINK=/tmp");
    const Map_model m = Loaded("Books: Odd");
    ASSERT_EQ(m.VL_nr_items, 3);
    QStringList captions;
    for (int i = 1; i <= 3; ++i) captions << m.Tag_caption(i);
    // The "&" is doubled because Qt reads a single one in a button text as a shortcut mark. The
    // "^" follows on this item, the one of the three that has content.
    EXPECT_TRUE(captions.contains("It's \"*?#[a-z]&&^"));
    EXPECT_TRUE(captions.contains(long_title));
    EXPECT_TRUE(captions.contains(""));
}

TEST_F(Tagmap_model, ItemListsForThePreview) {
    add("Contacts", "Home", "h1");
    add("Contacts", "Work", "w1");
    add("Books", "Art", "Monet");
    add("Books", "Art, Music", "Opera");
    add("Books", "Art", Separator_title("Art"));
    add("Books", "Empty", Separator_title("Empty"));

    // Get_item_list needs only the identity, so nothing is loaded here. On the top map it lists
    // the categories of a collection, on a collection map the titles in a category.
    Map_model top;
    top.map = Identify_map("Top map");
    EXPECT_EQ(top.Get_item_list("Contacts"), "1) Home\r\n2) Work\r\n");
    EXPECT_EQ(top.Get_item_list("Agenda"), "[void]");

    Map_model books;
    books.map = Identify_map("Books");
    // The positions reverse the alphabetical order, so the result shows that seq decides. "Opera"
    // is listed although its category field also names "Music".
    db.execute("update repos set seq='001' where item_title='Opera'");
    db.execute("update repos set seq='002' where item_title='Monet'");
    EXPECT_EQ(books.Get_item_list("Art"), "1) Opera\r\n2) Monet\r\n");
    // A category that holds nothing but its separator row reads as empty.
    EXPECT_EQ(books.Get_item_list("Empty"), "[void]");
}

}  // namespace
