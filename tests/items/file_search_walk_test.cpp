/*
 * Tests a folder search from the walk over a real directory tree to the sorted list of its finds,
 * then a few small rules around it. The walk tests build a temporary tree, call start, call step
 * until it returns false and take the hits; counters on the same walk tell what was listed or
 * could not be read. The list tests feed hits through add_some, which puts rows in order without
 * showing them, and show_added then makes them visible. Paths travel as bytes, because a file name
 * need not be valid UTF-8, and become text for display and comparison.
 */
#include "items/file_search_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <random>

#include "items/file_search_results.h"

namespace {

// root/ b.txt  odd%[*].txt  docs/{a.txt, Report.DOC, sub/deep.txt}  .hidden/secret.txt  .dotfile
class File_walk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Kept as bytes so that paths built from it can be compared with the hits byte for byte.
        root = QFile::encodeName(dir.path()) + "/root";
        for (const char* d : {"", "/docs", "/docs/sub", "/.hidden"})
            ASSERT_TRUE(QDir().mkpath(QFile::decodeName(root + d)));
        for (const char* f : {"/b.txt", "/odd%[*].txt", "/docs/a.txt", "/docs/Report.DOC", "/docs/sub/deep.txt",
                              "/.hidden/secret.txt", "/.dotfile"})
            Touch(root + f);
    }
    // Made by its bytes: a name that is not valid UTF-8 has no text form.
    static void Touch(const QByteArray& path) {
        // The mode leaves the owner read and write rights; O_CREAT makes the empty file, whose
        // name is all that matters to the walk.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
        // ASSERT macros need a function that returns void, and a failure leaves Touch alone, not
        // the test that called it.
        ASSERT_GE(fd, 0) << path.constData();
        ::close(fd);
    }
    // The hits as paths relative to the root, folders with "/".
    std::vector<QByteArray> Walk(const QString& text, bool include_dir_names, File_search_walk* walk = nullptr) {
        // Used when the caller passes no walk. A test that wants the counters afterwards passes
        // its own, which outlives this call.
        File_search_walk own;
        File_search_walk& w = walk ? *walk : own;
        w.start(root, {text, include_dir_names});
        // Counts the calls so that a walk needing 1000 steps or more for these tiny trees is
        // reported as a failure.
        int steps = 0;
        while (w.step(50)) EXPECT_LT(++steps, 1000);
        std::vector<QByteArray> out;
        // Cutting the root off leaves nothing for the root itself, so its hit becomes "/"; the
        // docs folder becomes "/docs/" and a file keeps no slash at the end.
        for (const File_search_hit& h : w.take_hits()) out.push_back(h.path.mid(root.size()) + (h.folder ? "/" : ""));
        return out;
    }
    // For tests that care which hits come back and not in which order, as a directory lists its
    // entries in no set order.
    static std::vector<QByteArray> Sorted(std::vector<QByteArray> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    // Removes the tree when the fixture is destroyed. Each test gets a fresh fixture, so links and
    // files added by one are not seen by another.
    QTemporaryDir dir;
    QByteArray root;
};

TEST_F(File_walk, MatchesFoldersOnTheirPathAndFilesOnNameOrPathSkippingHiddenEntries) {
    struct Case {
        const char* text;
        bool include_dir_names;
        std::vector<QByteArray> expected;
    };
    const Case cases[] = {
        {"",
         false,
         {"/", "/b.txt", "/docs/", "/docs/Report.DOC", "/docs/a.txt", "/docs/sub/", "/docs/sub/deep.txt",
          "/odd%[*].txt"}},
        // The folders match on their whole path, the files on their name only.
        {"DOC", false, {"/docs/", "/docs/Report.DOC", "/docs/sub/"}},
        {"doc", true, {"/docs/", "/docs/Report.DOC", "/docs/a.txt", "/docs/sub/", "/docs/sub/deep.txt"}},
        // Characters with a meaning elsewhere are plain characters here.
        {"%", false, {"/odd%[*].txt"}},
        {"[", false, {"/odd%[*].txt"}},
        {"*", false, {"/odd%[*].txt"}},
        {"secret", true, {}},
        {"nothing like it", false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sorted(Walk(c.text, c.include_dir_names)), Sorted(c.expected))
            << c.text << " " << c.include_dir_names;
    }
}

TEST_F(File_walk, ExaminesAFoldersOwnEntriesBeforeThoseOfItsSubfoldersAndCountsThem) {
    File_search_walk w;
    const std::vector<QByteArray> hits = Walk("", false, &w);
    // A path that was not found gives hits.size(), which is less than no other position, so a
    // missing left side fails the comparisons below.
    const auto at = [&](const char* p) { return std::find(hits.begin(), hits.end(), QByteArray(p)) - hits.begin(); };
    EXPECT_EQ(at("/"), 0);
    EXPECT_LT(at("/b.txt"), at("/docs/"));
    EXPECT_LT(at("/odd%[*].txt"), at("/docs/a.txt"));
    EXPECT_LT(at("/docs/a.txt"), at("/docs/sub/"));
    EXPECT_LT(at("/docs/Report.DOC"), at("/docs/sub/deep.txt"));
    // The root, docs and docs/sub; .hidden is not entered.
    EXPECT_EQ(w.folders_listed(), 3);
    // b, odd, docs | a, Report, sub | deep
    EXPECT_EQ(w.entries_examined(), 7);
    EXPECT_FALSE(w.running());
}

TEST_F(File_walk, LinksToFoldersAreFollowedOnceAndNeverIntoALoop) {
    QTemporaryDir outside;
    Touch(QFile::encodeName(outside.path()) + "/far.txt");
    ASSERT_EQ(symlink(root.constData(), (root + "/docs/sub/back_to_root").constData()), 0);
    // The target is relative to the folder holding the link, so docs/up leads back to the root, as
    // back_to_root does by an absolute path.
    ASSERT_EQ(symlink("..", (root + "/docs/up").constData()), 0);
    ASSERT_EQ(symlink(QFile::encodeName(outside.path()).constData(), (root + "/elsewhere").constData()), 0);
    ASSERT_EQ(symlink("/no/such/target", (root + "/broken").constData()), 0);
    const std::vector<QByteArray> hits = Walk("", false);
    const auto count = [&](const char* p) { return std::count(hits.begin(), hits.end(), QByteArray(p)); };
    EXPECT_EQ(count("/elsewhere/"), 1);
    EXPECT_EQ(count("/elsewhere/far.txt"), 1);
    // A dangling link is a file.
    EXPECT_EQ(count("/broken"), 1);
    // Every real file is found once, whichever way leads to it.
    size_t deep = 0;
    // Matches on the ending, so a second find by another route, such as
    // /docs/up/docs/sub/deep.txt, would be counted too.
    for (const QByteArray& h : hits) deep += h.endsWith("deep.txt");
    EXPECT_EQ(deep, 1u);
}

TEST_F(File_walk, AMissingStartOrAFolderThatVanishesEndsQuietly) {
    for (int i = 0; i < 200; ++i) Touch(root + "/f" + QByteArray::number(i));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(root + "/zz_gone")));
    File_search_walk w;
    w.start(root, {"zz", false});
    // The first step stops within the root's many files; the folder goes before its turn.
    ASSERT_TRUE(w.step(0));
    ASSERT_TRUE(QDir(QFile::decodeName(root + "/zz_gone")).removeRecursively());
    while (w.step(50)) {
    }
    // A folder is reported when its turn comes, not when its name is first read; one that has gone
    // by then gives neither a hit nor an unreadable count.
    for (const File_search_hit& h : w.take_hits()) EXPECT_FALSE(h.path.endsWith("zz_gone"));
    EXPECT_EQ(w.folders_unreadable(), 0);

    // The same walk is started again after it has ended. With nothing to open, the very first step
    // reports the end.
    w.start(root + "/no_such_folder", {"", false});
    EXPECT_FALSE(w.step(50));
    EXPECT_TRUE(w.take_hits().empty());
}

TEST_F(File_walk, AnUnreadableFolderIsSkippedAndCounted) {
    // Root can list a folder whatever its mode, so the count expected below would not come about.
    if (geteuid() == 0) GTEST_SKIP() << "access rights do not bind root";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(root + "/locked")));
    Touch(root + "/locked/inside.txt");
    ASSERT_TRUE(QFile::setPermissions(QFile::decodeName(root + "/locked"), QFileDevice::Permissions()));
    File_search_walk w;
    const std::vector<QByteArray> hits = Walk("", false, &w);
    // Rights are given back before the checks, since the temporary folder can't be removed while
    // this one can't be listed.
    QFile::setPermissions(QFile::decodeName(root + "/locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(w.folders_unreadable(), 1);
    // Shows that the walk went on with the other folders after the refusal.
    EXPECT_EQ(std::count(hits.begin(), hits.end(), QByteArray("/docs/sub/deep.txt")), 1);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), QByteArray("/locked/inside.txt")), 0);
}

TEST_F(File_walk, OddNamesAreFoundByTheirOwnBytesAndShownReadably) {
    // The byte 0xff never occurs in valid UTF-8, so this name can't be turned into text and back
    // without loss.
    const QByteArray bad = root +
                           "/bad\xff"
                           "name.txt";
    const QByteArray two = root + "/two\nlines.txt";
    Touch(bad);
    Touch(two);
    File_search_walk w;
    w.start(root, {"name", false});
    while (w.step(50)) {
    }
    std::vector<File_search_hit> hits = w.take_hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path, bad);
    // For display the bad byte becomes the replacement character and the line feed its visible
    // symbol, so a name stays on one line. The hit itself keeps the real bytes, which are needed
    // to open the file.
    EXPECT_EQ(Shown_path(bad, false), QFile::decodeName(root) + "/bad\uFFFDname.txt");
    EXPECT_EQ(Shown_path(two, false), QFile::decodeName(root) + "/two\u240Alines.txt");
    EXPECT_EQ(Shown_path(root, true), QFile::decodeName(root) + "/");
    // Path_as_text gives no value for these three names, while the plain one below comes back
    // unchanged.
    EXPECT_FALSE(Path_as_text(bad));
    EXPECT_FALSE(Path_as_text(two));
    EXPECT_FALSE(Path_as_text(root + "/odd%[*].txt"));
    EXPECT_EQ(Path_as_text(root + "/b.txt"), QFile::decodeName(root) + "/b.txt");
}

// The list takes a walk's finds a few at a time; however they come, it shows them in one order that ignores letter
// case, and rows already shown keep theirs.
TEST(File_search_results_order, BatchesOfAnySizeEndInOneCaseBlindOrder) {
    std::vector<File_search_hit> all;
    for (int i = 0; i < 3000; ++i) {
        // 7919 and 3000 share no factor, so the numbers 0 to 2999 come up once each in mixed
        // order: i = 1 gives 1919, i = 2 gives 838. No two names are therefore alike when case is
        // ignored.
        const QByteArray n = QByteArray::number((i * 7919) % 3000);
        all.push_back({"/r/" + (i % 3 == 0 ? "Name" + n : i % 3 == 1 ? "name" + n : "NAME_" + n), i % 5 == 0});
    }
    // The fixed seed makes a failing order repeatable.
    std::shuffle(all.begin(), all.end(), std::mt19937(7));
    QStringList expected;
    for (const File_search_hit& h : all) expected << Shown_path(h.path, h.folder);
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names equal but for case fall back to the exact comparison, so the order never depends
        // on the sort.
        return c != 0 ? c < 0 : a < b;
    });
    File_search_results batched;
    std::vector<File_search_hit> pending = all;
    // A budget of nothing still takes a few each time, so the list fills in many small batches.
    int batches = 0;
    while (!pending.empty()) {
        // Takes what it handles out of pending, which is what ends the loop.
        batched.add_some(pending, 0);
        // Showing after every other batch makes new rows meet both rows already shown and rows
        // still waiting.
        if (batches % 2 == 0) batched.show_added();
        ++batches;
    }
    EXPECT_GT(batches, 2);
    // The last batch may have been one that was not shown.
    batched.show_added();
    File_search_results whole;
    // Unlike add_some, add needs no show_added before its rows can be read.
    whole.add(all);
    for (File_search_results* r : {&batched, &whole}) {
        QStringList shown;
        for (int i = 0; i < r->rowCount(); ++i) shown << r->shown(i);
        EXPECT_EQ(shown, expected);
    }
    // Each row keeps its own path and kind.
    for (int i = 0; i < batched.rowCount(); ++i)
        EXPECT_EQ(Shown_path(batched.path(i), batched.folder(i)), batched.shown(i));
}

// Names shown alike (bytes that are not UTF-8) are listed in the order they were found, whatever the batches.
TEST(File_search_results_order, NamesShownAlikeKeepTheOrderFound) {
    // Different bytes, but both are shown as an x followed by the replacement character.
    const QByteArray odd[] = {"/r/x\xff", "/r/x\xfe"};
    for (const bool swapped : {false, true}) {
        // A budget of -1 takes all hits in one call, 0 a few per call, so the order found is
        // checked within one batch and across batches.
        for (const qint64 budget : {qint64(-1), qint64(0)}) {
            SCOPED_TRACE(testing::Message() << "swapped " << swapped << ", budget " << budget);
            std::vector<File_search_hit> hits;
            // The flag serves as index 0 or 1: odd[swapped] is found first, the other one after
            // 600 names that small batches can split.
            hits.push_back({odd[swapped], false});
            for (int i = 0; i < 600; ++i) hits.push_back({"/r/f" + QByteArray::number(i), false});
            hits.push_back({odd[!swapped], false});
            File_search_results r;
            while (!hits.empty()) r.add_some(hits, budget);
            r.show_added();
            // Looks up by shown text, which fits both rows; the next check needs it to give the
            // first of them.
            const int row = r.row_of(QString::fromUtf8(odd[0]));
            ASSERT_GE(row, 0);
            ASSERT_EQ(r.shown(row + 1), r.shown(row));
            EXPECT_EQ(r.path(row), odd[swapped]);
            EXPECT_EQ(r.path(row + 1), odd[!swapped]);
        }
    }
}

// Rows put in order wait to be shown until asked, so that a list filled from a long walk is laid out again only now
// and then: many at once (the view lays them out once), a few one by one (the view keeps its place and selection).
// Meanwhile the count found includes them.
TEST(File_search_results_order, RowsAddedAreShownWhenAsked) {
    File_search_results r;
    // The spies must exist before rows are added, since they count only signals sent after they
    // are connected.
    QSignalSpy resets(&r, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&r, &QAbstractItemModel::rowsInserted);
    std::vector<File_search_hit> hits;
    for (int i = 0; i < 100; ++i) hits.push_back({"/r/f" + QByteArray::number(i), false});
    r.add_some(hits, -1);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(r.rowCount(), 0);
    EXPECT_EQ(r.found(), 100);
    EXPECT_EQ(resets.count(), 0);
    r.show_added();
    EXPECT_EQ(r.rowCount(), 100);
    // A hundred rows at once come as a single reset, with no insert signals.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);

    std::vector<File_search_hit> few{{"/r/F5x", false}, {"/r/a", true}};
    r.add_some(few, -1);
    EXPECT_EQ(r.rowCount(), 100);
    EXPECT_EQ(r.found(), 102);
    r.show_added();
    EXPECT_EQ(resets.count(), 1);
    // Two rows come as one insert signal each, and the reset count stays at 1.
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(r.rowCount(), 102);
    EXPECT_EQ(r.shown(0), "/r/a/");
    // With case ignored, F5x follows f59 because x sorts after 9, and comes before f6.
    EXPECT_EQ(r.row_of("/r/F5x"), r.row_of("/r/f59") + 1);
    // Nothing is waiting now, so this must send no signal.
    r.show_added();
    EXPECT_EQ(inserted.count(), 2);
}

// A question is made only for the start folder "/"; other folders give no value. A text of blanks
// alone is treated as no text.
TEST(File_search_rules, TheQuestionBeforeAWalkFromTheRoot) {
    EXPECT_EQ(File_search_question("/", ""),
              "All files  in directory \"/\" and all subdirectories will be searched. Proceed?");
    EXPECT_EQ(File_search_question("/", "  "),
              "All files  in directory \"/\" and all subdirectories will be searched. Proceed?");
    EXPECT_EQ(File_search_question("/", "abc"),
              "All files whose names contain the string \"abc\" which are  in directory \"/\" and all subdirectories "
              "will be searched. Proceed?");
    EXPECT_FALSE(File_search_question("/home", ""));
    EXPECT_FALSE(File_search_question("/a", "x"));
}

TEST(File_search_rules, SavedPagesAndShortcutsGoToTheInternetCollection) {
    // The ending is compared without regard to case but as a whole, so .HTM gives 4 while .html
    // gives 3.
    const std::pair<const char*, int> cases[] = {
        {"/x/page.HTM", 4}, {"/x/site.url", 4}, {"/x/page.html", 3}, {"/x/a.txt", 3}, {"/x/folder/", 3}};
    for (const auto& [path, collection] : cases) EXPECT_EQ(File_link_collection(path), collection) << path;
}

TEST(File_search_rules, WindowPlaceFromStoredValues) {
    struct Case {
        std::optional<double> stored;
        double expected;
    };
    // 45000 is the last value kept; one more gives 0 and is not cut back to the limit, and
    // negative values give 0 too. Without a stored value the result agrees with half the
    // difference, (3000 - 1000) / 2 = 1000.
    const Case cases[] = {{45000, 45000}, {45001, 0}, {std::nullopt, 1000}, {-300, 0}, {700, 700}};
    for (const Case& c : cases) EXPECT_EQ(Search_window_coordinate(c.stored, 3000, 1000), c.expected);
    // Here half the difference would be -100, and the result is 0.
    EXPECT_EQ(Search_window_coordinate(std::nullopt, 800, 1000), 0);
    EXPECT_FALSE(Stored_coordinate(""));
    // Leading blanks are passed over and reading stops at the first character that is no digit.
    // Text without a number still gives a value, 0.
    EXPECT_EQ(Stored_coordinate(" 120x"), 120);
    EXPECT_EQ(Stored_coordinate("abc"), 0);
}

}  // namespace
