/*
 * Checks the commands that lead from one tag map window to other views: parent, child and
 * referring maps, tables, random views and the sticky note. A test stores items, opens real
 * windows with Open_window, and triggers a command by key, menu entry or direct call. The views
 * object records what was asked for, as text in calls or as requests in tables, random_maps and
 * random_items. Tests that also count open windows leave views.opener in place; those that set it
 * to null look at the record alone. Recorded SQL is run again to see which items it really
 * selects.
 */
#include "tagmap/map_navigation.h"

#include <QAction>
#include <QTemporaryDir>

#include "core/collections.h"
#include "map_commands_fixture.h"

namespace {

// Adds nothing to the shared fixture; the class gives these tests a suite name of their own.
class Map_navigation : public Map_command_test {};

TEST_F(Map_navigation, ParentMaps) {
    add("Books", "Art", "a");
    f_tagmap* art = Open_window("Books: Art");
    f_tagmap* books = Open_window("Books");
    f_tagmap* top = Open_window("Top map");
    // Done after the three windows are open, since the commands below are to be recorded without
    // opening further ones.
    views.opener = nullptr;
    Key(art, Qt::Key_Up, Qt::ControlModifier);
    Key(books, Qt::Key_Up, Qt::ControlModifier);
    // The top map has nowhere to go up to, so it answers with a message and adds no call.
    Open_parent_map(*top);
    EXPECT_EQ(views.calls, QStringList({"map Books", "top map"})) << "a category map's parent opens as a map";
    EXPECT_EQ(answers.messages, QStringList({"Top map has no parent map."}));
}

// A tag leads to a child map either by a reference after "> " or by a plain title that names a
// category of the same collection. "Gone" and "Nothing" have no items, so no map is opened for
// them.
TEST_F(Map_navigation, ChildMapsOpenAndCloseByTheirTags) {
    add("Books", "Hub", "> Books: Art");
    add("Books", "Hub", "> Books: Music.Bach");
    add("Books", "Hub", "> Books: Gone");
    add("Books", "Hub", "Poetry");
    add("Books", "Hub", "Nothing");
    add("Books", "Art", "a");
    add("Books", "Music", "Bach");
    add("Books", "Poetry", "p");
    // "Poetry" now occurs in two category fields, but its map must still be opened once.
    add("Books", "Poetry, Prose", "pp");
    f_tagmap* hub = Open_window("Books: Hub");
    ASSERT_NE(hub, nullptr);
    hub->menu_action(Map_entry::open_child_maps)->trigger();
    EXPECT_EQ(views.calls, QStringList({"map Books: Art", "map Books: Music.Bach", "map Books: Poetry"}));
    EXPECT_EQ(Open_count("Books: Art"), 1);
    // The call kept the item part, "Books: Music.Bach", while the window that opened is the map of
    // the category. This difference is why closing the child maps leaves it open below.
    EXPECT_EQ(Open_count("Books: Music"), 1);
    EXPECT_EQ(Open_count("Books: Poetry"), 1);
    EXPECT_TRUE(Is_open(hub));

    hub->menu_action(Map_entry::close_child_maps)->trigger();
    EXPECT_EQ(Open_count("Books: Art"), 0);
    EXPECT_EQ(Open_count("Books: Poetry"), 0);
    EXPECT_EQ(Open_count("Books: Music"), 1) << "a reference with an item part matches no map";
    EXPECT_TRUE(Is_open(hub));
}

// A and B refer to each other, and so do B and C. With automatic opening set on all three, each
// new window opens its own children at once, so the chain would never end unless maps already
// visited were skipped.
TEST_F(Map_navigation, MapsReferringToEachOtherOpenOnceEach) {
    add("Books", "A", "> Books: B");
    add("Books", "A", "A");  // its own category: must not close the map that opens the children
    add("Books", "B", "> Books: A");
    add("Books", "B", "> Books: C");
    add("Books", "C", "> Books: B");
    for (const char* key : {"Books: A", "Books: B", "Books: C"}) db.add_map_param(key, "#open_child_topics", "-1");
    f_tagmap* a = Open_window("Books: A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Is_open(a));
    // A is missing because the test opened it itself. B asks for C but not for A again, and C does
    // not ask for B again.
    EXPECT_EQ(views.calls, QStringList({"map Books: B", "map Books: C"}));
    EXPECT_EQ(Open_count("Books: A"), 1);
    EXPECT_EQ(Open_count("Books: B"), 1);
    EXPECT_EQ(Open_count("Books: C"), 1);
    // At most three window slots may have been used, so no window was opened and closed again on
    // the way.
    EXPECT_LE(next_slot, 3);

    // A later, separate command opens them again.
    views.calls.clear();
    // Without an opener the request for B starts no further chain. That B is asked for although
    // its window is open shows that the guard against repeats ends with the command.
    views.opener = nullptr;
    a->menu_action(Map_entry::open_child_maps)->trigger();
    EXPECT_EQ(views.calls, QStringList({"map Books: B"}));
}

TEST_F(Map_navigation, ReferringMapsOpenWithTheirItemSelected) {
    add("Books", "Target", "t");
    // Here the reference stands in the content of the item, not in its title as in the child map
    // tests.
    add("Books", "One", "r1", "> Books: Target");
    add("Media", "Two", "r2", "> Books: Target");
    f_tagmap* map = Open_window("Books: Target");
    ASSERT_NE(map, nullptr);
    views.opener = nullptr;
    // Stands in for the user opening the menu, so that the entries are brought up to date before
    // one is checked.
    Q_EMIT map->m_popup()->aboutToShow();
    EXPECT_TRUE(map->menu_action(Map_entry::open_referring_maps)->isEnabled());
    map->menu_action(Map_entry::open_referring_maps)->trigger();
    QStringList sorted = views.calls;
    sorted.sort();
    // The keys end in the title of the referring item, which is how the opened map knows what to
    // select. They are sorted first, as the order of opening is not part of the test.
    EXPECT_EQ(sorted, QStringList({"map Books: One.r1", "map Media: Two.r2"}));
}

// Space opens a table for the selected tag and F3 one that starts with a search. The requests are
// stored in the order of the keys, so index 0 to 2 are the top, Books and Art windows with Space,
// and 3 and 4 the top and Books windows with F3.
TEST_F(Map_navigation, TableViewsGetTheirFiltersAndItem) {
    const qint64 a = add("Books", "Art", "a");
    f_tagmap* art = Open_window("Books: Art");
    f_tagmap* books = Open_window("Books");
    f_tagmap* top = Open_window("Top map");
    Key(top, Qt::Key_Space);
    Key(books, Qt::Key_Space);
    Key(art, Qt::Key_Space);
    Key(top, Qt::Key_F3);
    Key(books, Qt::Key_F3);
    // Stops the test before the vector is read beyond its end.
    ASSERT_EQ(views.tables.size(), 5u);
    // From the top map the table covers all collections without a category filter.
    EXPECT_EQ(views.tables[0].collection_idx, kAll_collections);
    EXPECT_EQ(views.tables[0].filter_cat, "");
    EXPECT_FALSE(views.tables[0].request_find);
    EXPECT_EQ(views.tables[1].collection_idx, 7);
    EXPECT_EQ(views.tables[1].filter_cat, "Art");
    EXPECT_EQ(views.tables[2].filter_cat, "Art");
    // From a category map the tag is an item, so its number goes along to be selected in the
    // table.
    EXPECT_EQ(views.tables[2].item_to_select, a);
    EXPECT_EQ(views.tables[3].collection_idx, kAll_collections);
    EXPECT_TRUE(views.tables[3].request_find);
    EXPECT_EQ(views.tables[4].collection_idx, 7);
    EXPECT_TRUE(views.tables[4].request_find);
}

TEST_F(Map_navigation, RandomViewsGetTheirItemSets) {
    // The folder must exist while the test runs; QTemporaryDir removes it at the end of the test.
    QTemporaryDir pictures;
    add("Books", "Art", "> Media: Films");
    add("Books", "Art", "gallery", pictures.path());
    add("Media", "Films", "f");
    f_tagmap* art = Open_window("Books: Art");
    f_tagmap* books = Open_window("Books");
    ASSERT_NE(art, nullptr);
    // On the collection map the selected tag is the category "Art" with its two items. On the
    // category map the selected tag is the reference, so the view shows "Films", with the index of
    // Media and its single item.
    Key(books, Qt::Key_R);
    Key(art, Qt::Key_R);
    ASSERT_EQ(views.random_maps.size(), 2u);
    EXPECT_EQ(views.random_maps[0].caption, "Art");
    EXPECT_EQ(views.random_maps[0].collection_idx, 7);
    EXPECT_EQ(Count(views.random_maps[0].sql), 2);
    EXPECT_EQ(views.random_maps[1].caption, "Films") << "a reference shows the referenced category";
    EXPECT_EQ(views.random_maps[1].collection_idx, 8);
    EXPECT_EQ(Count(views.random_maps[1].sql), 1);

    // The tag is chosen by number, so the next line makes sure that it is the expected one.
    art->Select_tag(2);
    ASSERT_EQ(art->model.tag(2).title, "gallery");
    // On a category map the tags are items: R shows the map's own category.
    Key(art, Qt::Key_R);
    ASSERT_EQ(views.random_maps.size(), 3u);
    EXPECT_EQ(views.random_maps[2].caption, "Art");
    EXPECT_EQ(views.random_maps[2].collection_idx, 7);
    EXPECT_EQ(Count(views.random_maps[2].sql), 2);
    Key(art, Qt::Key_I);
    ASSERT_EQ(views.random_items.size(), 1u);
    // The content of "gallery" is the path of a folder, and it arrives as the picture folder of
    // the request. The query selects this one item alone.
    EXPECT_EQ(views.random_items[0].picture_folder, pictures.path());
    EXPECT_EQ(views.random_items[0].colcat, "Books: Art.gallery");
    EXPECT_EQ(Count(views.random_items[0].sql), 1);

    art->menu_action(Map_entry::random_map_of_this_map)->trigger();
    art->menu_action(Map_entry::random_item_of_this_map)->trigger();
    // The entries for the whole map reuse the model's query unchanged, so the views draw from the
    // same rows as the map.
    EXPECT_EQ(views.random_maps.back().sql, art->model.VL_sql);
    EXPECT_EQ(views.random_items.back().sql, art->model.VL_sql);
}

// An item belongs to a category when the category is one of the comma-separated names of its category field, taken
// whole; the map and both random views of it show that same set ("Smart" is no item of "Art").
TEST_F(Map_navigation, ACategoryMapAndItsRandomViewsHoldTheItemsFiledUnderItsWholeName) {
    // The flags say by hand in which map a category field belongs, so the expected sets do not
    // depend on the code under test.
    struct Filed {
        const char* cat;
        bool in_art;
        bool in_smart;
    };
    const Filed table[] = {{"Art", true, false},       {"art", true, false},         {"Smart", false, true},
                           {"Art, Home", true, false}, {"Smart, Home", false, true}, {"Home,Art", true, false},
                           {"Artwork", false, false}};
    // Titles differ in more than letter case: "Art" and "art" are one category to the index.
    const auto title_of = [&table](const Filed& f) { return QString("item %1 in %2").arg(&f - table).arg(f.cat); };
    // The loop must take the rows by reference: title_of works out the row number from the address
    // of f within the table, which a copy would not have.
    for (const Filed& f : table) add("Books", f.cat, title_of(f));
    // Runs a recorded query and sorts the titles, so that sets can be compared whatever order the
    // query uses.
    const auto titles_of = [](const QString& sql) {
        QStringList titles;
        for (Recordset_ptr rs = GLB_database->OpenRecordset(sql); !rs->Eof(); rs->MoveNext())
            titles << rs->Field("item_title").toString();
        titles.sort();
        return titles;
    };
    for (const QString cat : {"Art", "Smart"}) {
        QStringList expected;
        for (const Filed& f : table)
            if (cat == "Art" ? f.in_art : f.in_smart) expected << title_of(f);
        expected.sort();
        // For "Art" the expected rows are 0, 1, 3 and 5 of the table, for "Smart" 2 and 4.
        // "Artwork" belongs to neither, though it starts with "Art".
        f_tagmap* map = Open_window("Books: " + cat);
        ASSERT_NE(map, nullptr);
        QStringList shown;
        for (int i = 1; i <= map->model.VL_nr_items; ++i) shown << map->model.tag(i).title;
        shown.sort();
        EXPECT_EQ(shown, expected) << "the map of " << cat.toStdString();

        map->menu_action(Map_entry::random_map_of_this_map)->trigger();
        ASSERT_FALSE(views.random_maps.empty());
        EXPECT_EQ(titles_of(views.random_maps.back().sql), expected) << "random map of " << cat.toStdString();
        map->menu_action(Map_entry::random_item_of_this_map)->trigger();
        ASSERT_FALSE(views.random_items.empty());
        EXPECT_EQ(titles_of(views.random_items.back().sql), expected) << "random item of " << cat.toStdString();
    }
}

TEST_F(Map_navigation, ACollectionNameWithAQuoteGivesSoundSql) {
    // Both the collection and the category carry a quote, so each must be escaped when it is put
    // into a query. The name is set before the item is stored and the map opened under it.
    GLB_collection_name[19] = "Tom's";
    GLB_collection_enabled[19] = true;
    Set_collection_visible(19, true);
    add("Tom's", "Bob's", "x");
    f_tagmap* coll = Open_window("Tom's");
    ASSERT_NE(coll, nullptr);
    coll->menu_action(Map_entry::random_map_of_this_map)->trigger();
    Key(coll, Qt::Key_R);
    ASSERT_EQ(views.random_maps.size(), 2u);
    // Count runs the SQL, so a quote that ended the text too early would show up here. The first
    // query covers the collection, the second the category of the selected tag.
    EXPECT_EQ(Count(views.random_maps[0].sql), 1);
    EXPECT_EQ(Count(views.random_maps[1].sql), 1);
}

TEST_F(Map_navigation, StickyNoteAndRefresh) {
    const qint64 a = add("Books", "Art", "a");
    f_tagmap* art = Open_window("Books: Art");
    ASSERT_NE(art, nullptr);
    art->menu_action(Map_entry::sticky_note)->trigger();
    // The note is asked for by the number of the item behind the selected tag, here the only item
    // of the map.
    EXPECT_EQ(views.calls, QStringList({"sticky " + QString::number(a)}));
    // The row goes straight into the database, so the open window learns of it through the
    // refresh.
    add("Books", "Art", "b");
    art->menu_action(Map_entry::refresh_map)->trigger();
    // Just the first two cells are compared, which leaves out whatever stands after the items.
    EXPECT_EQ(Captions(art).mid(0, 2), QStringList({"a", "b"}));
}

// One selected item in a category map is enough for each entry of this list. The signal comes
// first because it updates the entries, as when a user opens the menu.
TEST_F(Map_navigation, TheEntriesOfTheseCommandsAreEnabled) {
    add("Books", "Art", "a");
    f_tagmap* art = Open_window("Books: Art");
    ASSERT_NE(art, nullptr);
    Q_EMIT art->m_popup()->aboutToShow();
    for (const Map_entry entry : {Map_entry::sticky_note,
                                  Map_entry::table_view_of_this_map,
                                  Map_entry::rename_map,
                                  Map_entry::insert_tag,
                                  Map_entry::delete_map,
                                  Map_entry::sort,
                                  Map_entry::sort_by_date,
                                  Map_entry::start_map,
                                  Map_entry::white_back_colour,
                                  Map_entry::open_child_maps,
                                  Map_entry::close_child_maps,
                                  Map_entry::open_parent_map,
                                  Map_entry::random_map_of_this_map,
                                  Map_entry::random_item_of_this_map,
                                  Map_entry::refresh_map,
                                  Map_entry::number_of_columns,
                                  Map_entry::auto_open_child_maps,
                                  Map_entry::auto_selection,
                                  Map_entry::random_selection,
                                  Map_entry::double_random_selection,
                                  Map_entry::selection_frequency,
                                  Map_entry::search_in_collection,
                                  Map_entry::table_view_of_tag,
                                  Map_entry::random_item_view_of_tag,
                                  Map_entry::delete_tag,
                                  Map_entry::rename_tag}) {
        // The number of the entry tells which one failed, and the loop goes on to the others.
        EXPECT_TRUE(art->menu_action(entry)->isEnabled()) << int(entry);
    }
}

}  // namespace
