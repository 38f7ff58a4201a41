/*
 * Checks how a map window's size, position and options are worked out from stored text rows and
 * the main window's measures. Main builds the measures and Read runs the reader over an in-memory
 * table of rows, so no database is needed. A test hands in only the rows it cares about, and
 * whatever is left out shows the default. The last two tests call the random interval and the
 * number conversions directly.
 */
#include "tagmap/map_params.h"

#include <gtest/gtest.h>

#include <QHash>

#include "platform/random_source.h"

namespace {

Main_window_metrics Main(double width, double height, double client_width, double client_height, double toolbar) {
    Main_window_metrics m;
    m.width = width;
    m.height = height;
    m.client_width = client_width;
    m.client_height = client_height;
    m.toolbar_height = toolbar;
    return m;
}

Map_settings Read(const QHash<QString, QString>& rows, const Main_window_metrics& main, std::uint64_t seed = 1) {
    Random_source rnd(seed);
    // QHash::value gives a null string for a key that is not there, which is how a test says that
    // a setting has no row.
    return Read_map_settings([&rows](const QString& p) { return rows.value(p); }, main, rnd);
}

const Main_window_metrics kMain = Main(12000, 9000, 11880, 8400, 600);

TEST(Tagmap_params, FirstOpeningDefaults) {
    for (std::uint64_t seed : {1u, 2u, 3u, 99u}) {
        const Map_settings s = Read({}, kMain, seed);
        EXPECT_EQ(s.width, 2000);
        EXPECT_EQ(s.height, 5000);
        EXPECT_EQ(s.nr_columns, 1);
        EXPECT_TRUE(s.auto_size);
        EXPECT_FALSE(s.start_map);
        EXPECT_EQ(s.autom, 0);
        EXPECT_FALSE(s.interval.has_value());
        // Between 1999 twips above (left of) the centred position and the centred position itself.
        const double centred_top = (9000 - 400 - 5000) / 2.0 - 2000 + 1;
        // Worked out, left runs from (12000 - 2000) / 2 - 1999 = 3001 to 5000 and top from -199 to
        // 1800, so top may be negative.
        const double centred_left = (12000 - 2000) / 2.0 - 2000 + 1;
        EXPECT_GE(s.top, centred_top);
        EXPECT_LE(s.top, centred_top + 1999);
        EXPECT_GE(s.left, centred_left);
        EXPECT_LE(s.left, centred_left + 1999);
    }
}

TEST(Tagmap_params, SizeIsLimitedByTheMainWindow) {
    const Map_settings small = Read({}, Main(3000, 4000, 2880, 3500, 400));
    // Height is capped at the client height less the toolbar, 3500 - 400 = 3100; the default width
    // of 2000 already fits in 2880.
    EXPECT_EQ(small.height, 3100);
    EXPECT_EQ(small.width, 2000);
    const Map_settings stored =
        Read({{"#height", "9000"}, {"#width", "15000"}, {"#top", "15"}, {"#left", "-30"}}, kMain);
    EXPECT_EQ(stored.height, 7800);
    EXPECT_EQ(stored.width, 11880);
    EXPECT_EQ(stored.top, 15);
    EXPECT_EQ(stored.left, -30);
}

TEST(Tagmap_params, ColumnsOutsideOneToTenGiveOne) {
    // The number is rounded before its range is tested, so 10.4 counts as 10 and is accepted.
    // Halves go to the even neighbour (2.5 gives 2, 3.5 gives 4), and digits before other text
    // count, as in 7abc.
    const std::pair<const char*, int> cases[] = {{"3", 3},   {"10", 10}, {"12", 1},   {"0", 1},   {"-3", 1},
                                                 {"2.5", 2}, {"3.5", 4}, {"7abc", 7}, {"abc", 1}, {"10.4", 10}};
    for (const auto& [text, columns] : cases) {
        EXPECT_EQ(Read({{"#nr_columns", text}}, kMain).nr_columns, columns) << text;
    }
}

TEST(Tagmap_params, AutoSizeIsOnOnlyForMinusOneOrNoRow) {
    const std::pair<const char*, bool> cases[] = {{"-1", true}, {"0", false}, {"1", false}, {"yes", false}};
    for (const auto& [text, on] : cases) EXPECT_EQ(Read({{"#auto_size", text}}, kMain).auto_size, on) << text;
    EXPECT_TRUE(Read({}, kMain).auto_size);
    EXPECT_TRUE(Read({{"#start_map", "-1"}}, kMain).start_map);
    EXPECT_FALSE(Read({{"#start_map", "1"}}, kMain).start_map);
}

TEST(Tagmap_params, OptionalSettingsAreRoundedHalfToEven) {
    const Map_settings s = Read({{"#randomico", "-1"},
                                 {"#double_random", "0.5"},
                                 {"#open_child_topics", "1.5"},
                                 {"#intervallo", "2500.5"},
                                 {"#autom", "-1"}},
                                kMain);
    EXPECT_EQ(s.random, -1);
    EXPECT_EQ(s.double_random, 0);
    EXPECT_EQ(s.open_child_topics, 2);
    EXPECT_EQ(s.interval, 2500);
    EXPECT_EQ(s.autom, -1);
}

TEST(Tagmap_params, RandomIntervalStaysWithinItsRange) {
    Random_source rnd(5);
    for (int i = 0; i < 200; ++i) {
        const int v = Random_interval(rnd);
        EXPECT_GE(v, 1000);
        EXPECT_LE(v, 1500);
    }
}

TEST(Tagmap_params, MeasuresAreStoredAsPlainNumbers) {
    EXPECT_EQ(Twips_text(4500), "4500");
    EXPECT_EQ(Twips_text(-15), "-15");
    EXPECT_EQ(Twips_text(7.5), "7.5");
    EXPECT_EQ(Nearest_int(" 12 "), 12);
    EXPECT_EQ(Nearest_int(""), 0);
}

}  // namespace
