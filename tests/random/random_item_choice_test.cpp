/*
 * Checks a bounded history of shown entries, a picture draw without early repeats, and a set of
 * free functions for positions, intervals, typed numbers, SQL and picture folders. Random values
 * are passed in as fixed fractions, so every expected result can be worked out by hand. The
 * history and the cycle keep state between calls, so the order of calls within their tests
 * matters. The free functions are compared with small tables or single values.
 */
#include "random/random_item_choice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>
#include <set>

#include "core/collections.h"

namespace {

// An entry that holds another alternative gives -1, so a wrong kind of entry fails the comparison
// with a positive number instead of throwing as std::get would.
qint64 Nr(const Random_item_entry& e) {
    const qint64* nr = std::get_if<qint64>(&e);
    return nr ? *nr : -1;
}

TEST(Random_item_history, ASetOfThreeKeepsThreeEntriesAndTheFourthDropsTheOldest) {
    Random_item_history h;
    h.limit_size(3);
    for (qint64 nr : {11, 12, 13}) h.record(nr);
    EXPECT_EQ(h.size(), 3);
    EXPECT_EQ(h.pos(), 3);
    h.record(14);
    // The position stays at the limit: 11 is dropped and the others move down one, so 12 is now
    // found at position 1. Positions count from 1.
    EXPECT_EQ(h.pos(), 3);
    EXPECT_EQ(Nr(h.at(1)), 12);
    EXPECT_EQ(Nr(h.at(2)), 13);
    EXPECT_EQ(Nr(h.at(3)), 14);
}

TEST(Random_item_history, BackAndForthWalkTheRecordedEntriesBeforeANewOne) {
    Random_item_history h;
    for (qint64 nr = 1; nr <= 5; ++nr) h.record(nr);
    // Two steps back lead from 5 over 4 to 3; the two steps forward below replay 4 and 5 without
    // recording anything.
    EXPECT_TRUE(h.step_back());
    EXPECT_TRUE(h.step_back());
    EXPECT_EQ(Nr(h.current()), 3);
    EXPECT_TRUE(h.step_forward());
    EXPECT_TRUE(h.step_forward());
    EXPECT_EQ(Nr(h.current()), 5);
    // Past the last recorded entry the caller draws a new one.
    EXPECT_FALSE(h.step_forward());
    // The loop ends because step_back returns false at the first entry and leaves the position at
    // 1, not 0.
    while (h.step_back()) {
    }
    EXPECT_EQ(h.pos(), 1);
    EXPECT_EQ(Nr(h.current()), 1);
}

TEST(Random_item_history, AFullHistoryOfTenDropsItsOldestAndAShortenedOneStaysInBounds) {
    Random_item_history h;
    // No limit is set here, so the default of ten applies: of twelve records, 1 and 2 are dropped
    // and 3 becomes the oldest.
    for (qint64 nr = 1; nr <= 12; ++nr) h.record(nr);
    EXPECT_EQ(h.pos(), 10);
    EXPECT_EQ(Nr(h.at(1)), 3);
    EXPECT_EQ(Nr(h.at(10)), 12);
    // A new selection with two records: the history shrinks, entries stay readable and in bounds.
    h.limit_size(2);
    h.record(99);
    EXPECT_EQ(Nr(h.current()), 99);
    // Positions outside the history, on either side, read as an empty entry, so a caller needs no
    // range check of its own.
    EXPECT_TRUE(Entry_empty(h.at(0)));
    EXPECT_TRUE(Entry_empty(h.at(11)));
    h.clear();
    EXPECT_EQ(h.pos(), 0);
    // After clear the position is 0, which current() must also accept and answer with an empty
    // entry.
    EXPECT_TRUE(Entry_empty(h.current()));
    EXPECT_FALSE(h.step_back());
}

TEST(Picture_cycle, FivePicturesAllComeBeforeAnyRepeatsAndTheSixthStartsANewCycle) {
    // Draws that land on used pictures again and again still give every picture once.
    for (const double r : {0.0, 0.5, 0.99}) {
        Picture_cycle cycle(5);
        std::set<int> seen;
        // With r = 0.5 the first draw is picture 2 (5 * 0.5 = 2.5, cut off). The same r then meets
        // used pictures and moves on to 3, 4, 0 and 1.
        for (int i = 0; i < 5; ++i) seen.insert(cycle.draw(r));
        EXPECT_EQ(seen.size(), 5u) << r;
        const int sixth = cycle.draw(r);
        // With all five used, the marks are cleared and r decides directly again: 0.99 gives 4.95,
        // so picture 4. The min keeps the expected index within the last picture.
        EXPECT_EQ(sixth, std::min(4, static_cast<int>(5 * r)));
        int used = 0;
        for (int i = 0; i < 5; ++i) used += cycle.used(i) ? 1 : 0;
        EXPECT_EQ(used, 1) << "a new cycle keeps only the picture just drawn";
    }
    // Without pictures there is no valid index, and -1 says so.
    EXPECT_EQ(Picture_cycle(0).draw(0.3), -1);
}

TEST(Picture_cycle, AUsedDrawTakesTheNextFreePictureWrappingToTheFirst) {
    Picture_cycle cycle(4);
    // 4 * 0.8 = 3.2 gives index 3. The same draw then finds 3 used and wraps to 0, then finds 3
    // and 0 used and takes 1.
    EXPECT_EQ(cycle.draw(0.8), 3);
    EXPECT_EQ(cycle.draw(0.8), 0);
    EXPECT_EQ(cycle.draw(0.8), 1);
}

TEST(Random_item_choice, RecordPositionsAndTheRecordAfterASeparator) {
    struct Case {
        double r;
        qint64 count;
        qint64 position;
    };
    // The position is zero-based, r * count with the fraction cut off: 0.34 * 3 = 1.02 gives 1,
    // and 0.999999 * 3 stays at 2, the last record. A count of 0 gives 0.
    for (const Case& c :
         {Case{0, 3, 0}, Case{0.34, 3, 1}, Case{0.999999, 3, 2}, Case{0.5, 100000, 50000}, Case{0.5, 0, 0}}) {
        EXPECT_EQ(Random_record_position(c.r, c.count), c.position) << c.r << " " << c.count;
    }
    EXPECT_EQ(Position_after_separator(0, 3), 1);
    // After the last record the search wraps to the first; with a single record that is the same
    // record again.
    EXPECT_EQ(Position_after_separator(2, 3), 0);
    EXPECT_EQ(Position_after_separator(0, 1), 0);
}

TEST(Random_item_choice, IntervalsThatAreNotUsableGiveTheDefaultOrTheTimersLimits) {
    struct Case {
        double seconds;
        int ms;
    };
    // Zero, negative, NaN and infinite seconds fall back to the default, while usable but extreme
    // values are clamped: 0.001 s is raised to the minimum, and 1e9 s would be 1e12 ms, more than
    // an int holds.
    for (const Case& c : {Case{3, 3000}, Case{2.5, 2500}, Case{0, kDefault_change_ms}, Case{-5, kDefault_change_ms},
                          Case{std::numeric_limits<double>::quiet_NaN(), kDefault_change_ms},
                          Case{0.001, kMin_change_ms}, Case{1e9, std::numeric_limits<int>::max()},
                          Case{std::numeric_limits<double>::infinity(), kDefault_change_ms}}) {
        EXPECT_EQ(Change_interval_ms(c.seconds), c.ms) << c.seconds;
    }
    EXPECT_EQ(Effect_interval_ms(160), 160);
    // A half rounds up; rounding to the even neighbour would give 80.
    EXPECT_EQ(Effect_interval_ms(80.5), 81);
    EXPECT_EQ(Effect_interval_ms(1), kMin_effect_ms);
}

TEST(Random_item_choice, ModulationAnswersAreHeldWithinOneToThreeHundred) {
    struct Case {
        const char* answer;
        Modulation_answer::Kind kind;
        double value;
    };
    using K = Modulation_answer::Kind;
    // Numbers out of range are moved to the nearer limit, 1 or 300, and still count as values. A
    // single comma is read as the decimal point, a second one makes the answer invalid, and blanks
    // around the number are ignored.
    const Case cases[] = {
        {"", K::cancel, 0},       {"0", K::value, 1},       {"-5", K::value, 1},      {"0.5", K::value, 1},
        {"450", K::value, 300},   {"80,5", K::value, 80.5}, {"80", K::value, 80},     {"abc", K::invalid, 0},
        {"1,2,3", K::invalid, 0}, {"1e9", K::value, 300},   {" 120 ", K::value, 120},
    };
    for (const Case& c : cases) {
        const Modulation_answer a = Read_modulation_interval(c.answer);
        EXPECT_EQ(a.kind, c.kind) << c.answer;
        if (c.kind == K::value) {
            EXPECT_DOUBLE_EQ(a.value, c.value) << c.answer;
        }
    }
}

TEST(Random_item_choice, NumbersInCaptionsAndPreferencesHaveALeadingBlank) {
    // The blank stands in the sign's place, so a negative number has its minus there instead.
    EXPECT_EQ(Str_number(3), " 3");
    EXPECT_EQ(Str_number(80.5), " 80.5");
    EXPECT_EQ(Str_number(-2), "-2");
}

TEST(Random_item_choice, TheChosenMapGivesItsItemSet) {
    // The collections state outlives a single test, so it is reset before the selections are
    // translated.
    Reset_collections_state();
    EXPECT_EQ(Selection_sql(""), "Select * from repos");
    EXPECT_EQ(Selection_sql("Books"), "Select * from repos where collection='Books'");
    EXPECT_EQ(Selection_sql("Books: Novels"), "Select * from repos where collection='Books' and cat='Novels'");
    // The colon ends the collection and the dot ends the category. The quote in Bob's is doubled
    // so that it does not close the SQL string.
    EXPECT_EQ(Selection_sql("Books: Bob's.Dune"),
              "Select * from repos where collection='Books' and cat='Bob''s' and item_title='Dune'");
}

TEST(Random_item_choice, PicturesOfAFolderAreItsPlainPictureFilesUpToTheLimit) {
    QTemporaryDir dir;
    for (const char* name : {"a.jpg", "B.GIF", "c.Bmp", "d.png", "e.jpg.txt", ".hidden.jpg"}) {
        QFile f(dir.filePath(name));
        // The files stay empty, so they can be recognised by name but not by content. The suffix
        // counts in either case, and only the last one: e.jpg.txt is left out.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder with a picture's name must not be listed as a picture.
    QDir(dir.path()).mkdir("sub.jpg");
    QStringList found = Pictures_in_folder(dir.path());
    // Sorting makes the comparison independent of the listing order. It is case-sensitive, which
    // puts B.GIF before a.jpg.
    found.sort();
    EXPECT_EQ(found, QStringList(
                         {dir.filePath("B.GIF"), dir.filePath("a.jpg"), dir.filePath("c.Bmp"), dir.filePath("d.png")}));
    EXPECT_EQ(Pictures_in_folder(dir.path(), 2).size(), 2);
    EXPECT_TRUE(Pictures_in_folder(dir.filePath("missing")).isEmpty());
    EXPECT_TRUE(Pictures_in_folder("").isEmpty());
}

}  // namespace
