/*
 * Checks how the tags of a map are sorted, and the map commands that sort, set the columns, mark
 * the start map and whiten the tags. The two sort functions are first compared on random input
 * with a slow, literal version of the rule, then on small cases written out by hand. The remaining
 * tests work on an open map window through keys and menu entries, and look at both the window's
 * model and the database rows. Item positions are kept in repos and category positions in cat_seq.
 */
#include "tagmap/tag_order.h"

#include <QAction>
#include <QCollator>
#include <random>

#include "core/params.h"
#include "map_commands_fixture.h"
#include "tagmap/tag_editing.h"

namespace {

// The order rule as it reads: scan from the first position, exchange the first pair that needs it, start again.
template <typename T, typename Swap_needed>
void Literal_exchange_sort(std::vector<T>& items, Swap_needed swap_needed) {
    // Each exchange takes away one pair that stands in the wrong order, so the loop ends.
    // swap_needed must be false for equal items, or they would change places forever.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        // Written as j + 1 < size() because size() - 1 would wrap around to a huge number for an
        // empty vector.
        for (size_t j = 0; j + 1 < items.size(); ++j) {
            if (swap_needed(items[j], items[j + 1])) {
                std::swap(items[j], items[j + 1]);
                exchanged = true;
                // Starting again from the front is part of the rule. An undated tag can keep two
                // others apart that are out of order, so the rule is not an ordering that
                // std::sort could be given.
                break;
            }
        }
    }
}

TEST(Tag_order_rules, SortGivesWhatTheRestartingScanGives) {
    // The pool mixes upper and lower case, an accent, numbers and a doubled "-", so that equal
    // captions and fillers turn up often.
    const QStringList pool = {"b", "B", "a", "-", "c", "A", "beta", "Alpha", "-", "gamma", "10", "9", "é", "e"};
    // The fixed seed gives the same numbers on each run, so a failing round can be repeated.
    std::mt19937 rng(11);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (int round = 0; round < 300; ++round) {
        std::vector<Sort_entry> entries;
        const int n = 1 + int(rng() % 12);
        for (int i = 0; i < n; ++i) {
            Sort_entry e;
            e.caption = pool[int(rng() % pool.size())];
            // About one entry in four stays without a date, and five possible days make equal
            // dates common.
            if (rng() % 4 != 0) e.date = QDateTime(QDate(2005, 5, 1 + int(rng() % 5)), QTime(0, 0));
            // The original position identifies an entry. Comparing tags instead of captions also
            // shows whether equal entries kept their order.
            e.tag = i + 1;
            entries.push_back(e);
        }
        std::vector<Sort_entry> by_caption = entries;
        std::vector<Sort_entry> expected = entries;
        Sort_by_caption(by_caption);
        Literal_exchange_sort(expected, [&collator](const Sort_entry& a, const Sort_entry& b) {
            // Only the right-hand caption is tested for "-": nothing moves left past its neighbour
            // if it is a filler.
            return b.caption != "-" && collator.compare(a.caption, b.caption) > 0;
        });
        std::vector<Sort_entry> by_date = entries;
        std::vector<Sort_entry> expected_date = entries;
        Sort_by_date(by_date);
        Literal_exchange_sort(expected_date, [](const Sort_entry& a, const Sort_entry& b) {
            // Both dates must be valid, so an undated tag is never exchanged and divides the row
            // into parts that are sorted separately.
            return a.date.isValid() && b.date.isValid() && b.caption != "-" && a.date > b.date;
        });
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(by_caption[size_t(i)].tag, expected[size_t(i)].tag) << "round " << round;
            ASSERT_EQ(by_date[size_t(i)].tag, expected_date[size_t(i)].tag) << "round " << round;
        }
    }
}

TEST(Tag_order_rules, TheCasesOfTheRule) {
    auto sorted = [](const QStringList& captions) {
        std::vector<Sort_entry> e;
        for (int i = 0; i < captions.size(); ++i) e.push_back({captions[i], {}, i + 1});
        Sort_by_caption(e);
        QStringList out;
        for (const Sort_entry& x : e) out << x.caption;
        return out;
    };
    EXPECT_EQ(sorted({"beta", "Alpha", "gamma"}), QStringList({"Alpha", "beta", "gamma"}));
    // The steps are b A a, A b a, A a b. The two equal captions are not exchanged when they meet.
    EXPECT_EQ(sorted({"b", "A", "a"}), QStringList({"A", "a", "b"})) << "equal captions keep their order";
    EXPECT_EQ(sorted({"b", "a", "-", "-"}), QStringList({"a", "b", "-", "-"}));
    EXPECT_EQ(sorted({"c", "-", "a"}), QStringList({"c", "-", "a"}))
        << "no tag is exchanged with a filler on its right";

    auto by_date = [](const std::vector<QDateTime>& dates) {
        std::vector<Sort_entry> e;
        // The same ordinary caption for all entries keeps the filler rule out of the date cases.
        for (size_t i = 0; i < dates.size(); ++i) e.push_back({"x", dates[i], int(i) + 1});
        Sort_by_date(e);
        std::vector<int> out;
        for (const Sort_entry& x : e) out.push_back(x.tag);
        return out;
    };
    const QDateTime may5(QDate(2005, 5, 5), QTime(0, 0)), may1(QDate(2005, 5, 1), QTime(0, 0));
    // Both neighbouring pairs contain the undated tag, so 5 May stays before 1 May. In the next
    // case the two dates are neighbours and change places.
    EXPECT_EQ(by_date({may5, QDateTime(), may1}), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(by_date({may5, may1, QDateTime()}), std::vector<int>({2, 1, 3}));
}

class Tag_order : public Map_command_test {};

TEST_F(Tag_order, F7SortsTheTagsAndStoresTheirPositions) {
    const qint64 beta = add("Books", "Greek", "beta");
    const qint64 alpha = add("Books", "Greek", "Alpha");
    const qint64 gamma = add("Books", "Greek", "gamma");
    // The positions are set by hand to beta, Alpha, gamma, so the map opens in a known order that
    // is not sorted.
    db.execute("update repos set seq = '001' where item_nr = ?", {beta});
    db.execute("update repos set seq = '002' where item_nr = ?", {alpha});
    db.execute("update repos set seq = '003' where item_nr = ?", {gamma});
    f_tagmap* map = Open_window("Books: Greek");
    ASSERT_NE(map, nullptr);
    Key(map, Qt::Key_F7);
    EXPECT_EQ(Captions(map).mid(0, 3), QStringList({"Alpha", "beta", "gamma"}));
    // The new order must reach the database as well, as three-digit text counted from 001.
    EXPECT_EQ(Text("select seq from repos where item_nr = " + QString::number(alpha)), "001");
    EXPECT_EQ(Text("select seq from repos where item_nr = " + QString::number(beta)), "002");
    EXPECT_EQ(Text("select seq from repos where item_nr = " + QString::number(gamma)), "003");
}

TEST_F(Tag_order, SortByDateLeavesUndatedPairsInPlace) {
    Test_item a("Books", "Due", "a"), b("Books", "Due", "b"), c("Books", "Due", "c");
    a.date_expiry = QDateTime(QDate(2005, 5, 5), QTime(0, 0));
    b.date_expiry = QDateTime(QDate(2005, 5, 1), QTime(0, 0));
    // The undated item comes last, so the two dated ones are neighbours and can be exchanged.
    a.seq = "001";
    b.seq = "002";
    c.seq = "003";
    db.add_items({a, b, c});
    f_tagmap* map = Open_window("Books: Due");
    ASSERT_NE(map, nullptr);
    map->menu_action(Map_entry::sort_by_date)->trigger();
    EXPECT_EQ(map->model.tag(1).title, "b");
    EXPECT_EQ(map->model.tag(2).title, "a");
    EXPECT_EQ(map->model.tag(3).title, "c");
    EXPECT_EQ(Text("select seq from repos where item_title = 'b'"), "001");
}

TEST_F(Tag_order, SortingACollectionMapStoresTheCategoryOrder) {
    add("Books", "zeta", "1");
    add("Books", "Alpha", "1");
    add("Books", "mu", "1");
    // Alpha is left without a position on purpose, to see that sorting adds the row and does not
    // merely update existing ones.
    db.add_cat_seq("Books", "zeta", 1);
    db.add_cat_seq("Books", "mu", 2);
    f_tagmap* map = Open_window("Books");
    ASSERT_NE(map, nullptr);
    map->menu_action(Map_entry::sort)->trigger();
    EXPECT_EQ(Text("select seq from cat_seq where cat = 'Alpha'"), "1") << "a category without a row gets one";
    EXPECT_EQ(Text("select seq from cat_seq where cat = 'mu'"), "2");
    EXPECT_EQ(Text("select seq from cat_seq where cat = 'zeta'"), "3");
    // Fillers in the grid are not categories and must not get a position of their own.
    EXPECT_EQ(Count("select * from cat_seq where cat = '-'"), 0);
}

TEST_F(Tag_order, DigitKeysSetTheColumns) {
    for (const char* t : {"a", "b", "c", "d", "e"}) add("Books", "Cols", t);
    // The two fillers differ in their content, empty in one and null in the other. Setting the
    // columns deletes the first from the database and keeps the second, so the two values must not
    // be treated alike.
    const qint64 empty_filler = add("Books", "Cols", "-", "");
    Test_item with_null_content("Books", "Cols", "-");
    with_null_content.item_id = "n";
    const qint64 null_filler = db.add_item(with_null_content);
    db.execute("update repos set item_content = null where item_nr = ?", {null_filler});
    f_tagmap* map = Open_window("Books: Cols");
    ASSERT_NE(map, nullptr);
    Key(map, Qt::Key_3);
    // The key has to change the stored setting, the columns of the current layout, the map's
    // parameter and the menu text together.
    EXPECT_EQ(map->VL_nr_columns, 3);
    EXPECT_EQ(map->VL_layout_columns, 3);
    EXPECT_EQ(Get_map_param("Books: Cols", "#nr_columns"), "3");
    EXPECT_EQ(map->menu_action(Map_entry::number_of_columns)->text(), "Number of columns (now 3)");
    EXPECT_EQ(Count("select * from repos where item_nr = " + QString::number(empty_filler)), 0);
    EXPECT_EQ(Count("select * from repos where item_nr = " + QString::number(null_filler)), 1);
}

TEST_F(Tag_order, TheColumnsQuestionAsksAgainUntilTheAnswerFits) {
    add("Books", "Cols", "a");
    f_tagmap* map = Open_window("Books: Cols");
    ASSERT_NE(map, nullptr);
    // The first four answers are refused, each with one message, and the question is asked again.
    // The last, "4.4", is accepted as 4.
    for (const char* a : {"12", "0", "-2", "abc", "4.4"}) answers.answer_input(a);
    map->menu_action(Map_entry::number_of_columns)->trigger();
    EXPECT_EQ(answers.messages, QStringList(4, "Wrong value."));
    EXPECT_EQ(map->VL_nr_columns, 4);
    // Cancelling ends the question and leaves the columns as they were.
    answers.answer_input(std::nullopt);
    map->menu_action(Map_entry::number_of_columns)->trigger();
    EXPECT_EQ(map->VL_nr_columns, 4);
}

TEST_F(Tag_order, StartMapFlagAndWhiteTags) {
    add("Books", "Start", "a");
    add("Books", "Start", "b");
    f_tagmap* map = Open_window("Books: Start");
    ASSERT_NE(map, nullptr);
    map->menu_action(Map_entry::start_map)->trigger();
    EXPECT_TRUE(map->menu_action(Map_entry::start_map)->isChecked());
    EXPECT_EQ(Get_map_param("Books: Start", "#start_map"), "-1");
    map->menu_action(Map_entry::start_map)->trigger();
    // Switching the flag off deletes its row; no value for "off" is stored.
    EXPECT_EQ(Count("select * from map_params where colcat = 'Books: Start' and param = '#start_map'"), 0);

    map->menu_action(Map_entry::white_back_colour)->trigger();
    EXPECT_EQ(map->Tag_back_color(1), 0xFFFFFF);
    EXPECT_EQ(map->Tag_back_color(2), 0xFFFFFF);
    // White is not a stored setting: building the panels again gives the tags back the colour of
    // their kind of map.
    map->Build_panels();
    EXPECT_EQ(map->Tag_back_color(2), Tag_color::category_map) << "until the next layout";
}

}  // namespace
