/*
 * Tests the picture search, from matching terms and building its texts to the walk through
 * folders, and checks that other parts of the program take the same file types as pictures. A
 * search advances by step, which handles a limited share of entries and returns true while work is
 * left, and take_found hands over what was found since the last call. Run_search repeats the two
 * until the end, so a test can compare the whole result. The trees consist of empty files in a
 * temporary directory, as the pictures are told by name.
 */
#include "viewer/picture_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/picture_types.h"
#include "pictures/picture_folders.h"
#include "pictures/slide_engine.h"
#include "shell/start.h"
#include "viewer/file_association.h"
#include "viewer/renaming_tools.h"

namespace {

void Touch(const QString& path) {
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Drives a search to its end in small steps. The guard stops after 100000 steps, so a search that
// does not finish makes the test fail instead of hanging it.
QStringList Run_search(Picture_search& search, int step = 3) {
    QStringList found;
    int guard = 0;
    while (search.step(step) && ++guard < 100000) found += search.take_found();
    // The last step returns false and skips the loop body, yet it may have found pictures, so they
    // are collected here.
    found += search.take_found();
    return found;
}

// One picture path under a searched root, with the three strings to find. With use_and every
// string that is not blank has to occur below the root, otherwise one is enough, and case is
// ignored. For "/pics/2004/y.jpg" with "2004" and "rome" the result is false with use_and and true
// without it.
struct Match_case {
    const char* root;
    const char* path;
    const char* s1;
    const char* s2;
    const char* s3;
    bool use_and;
    bool expected;
};

TEST(Search_terms, MatchTable) {
    // What remains of a path below the root has no leading slash: "/nat/b.jpg" leaves "b.jpg", in
    // which "/" is not found, while "/nat/sub/b.jpg" leaves "sub/b.jpg", in which it is. A slash
    // at the end of the root makes no difference.
    const Match_case cases[] = {
        {"/pics", "/pics/2004/Rome/x.jpg", "2004", "rome", "", true, true},
        {"/pics", "/pics/2004/y.jpg", "2004", "rome", "", true, false},
        {"/pics", "/pics/2004/y.jpg", "2004", "rome", "", false, true},
        {"/pics", "/pics/a.jpg", "", "", "", true, true},
        {"/pics", "/pics/a.jpg", "  ", " ", "", true, true},      // blank strings take no part
        {"/pics", "/pics/a.jpg", "  ", " ", "", false, true},     // ... with "or" too
        {"/pics", "/pics/sea.jpg", "sea ", "", "", true, false},  // typed blanks count
        {"/pics", "/pics/sea x.jpg", "sea ", "", "", true, true},
        {"/pics", "/pics/SUN.jpg", "sea", "nothing", "sun", false, true},
        {"/pics", "/pics/moon.jpg", "sea", "nothing", "sun", false, false},
        // The searched folder's own path is no part of a picture's name.
        {"/home/anna/Pictures", "/home/anna/Pictures/x.jpg", "anna", "", "", true, false},
        {"/home/anna/Pictures/", "/home/anna/Pictures/x.jpg", "anna", "", "", false, false},
        {"/home/anna/Pictures", "/home/anna/Pictures/x.jpg", "pictures", "x", "", false, true},
        {"/home/anna/Pictures", "/home/anna/Pictures/x.jpg", "pictures", "x", "", true, false},
        {"/nat", "/nat/b.jpg", "a", "", "", true, false},
        {"/nat", "/nat/b.jpg", "/", "", "", true, false},
        {"/nat", "/nat/anna.jpg", "a", "", "", true, true},
        // Subfolders below it are.
        {"/home/anna/Pictures", "/home/anna/Pictures/anna/x.jpg", "anna", "", "", true, true},
        {"/nat", "/nat/sub/b.jpg", "/", "", "", true, true},
        {"/", "/home/anna/x.jpg", "anna", "", "", true, true},
    };
    for (const Match_case& c : cases) {
        Search_terms t{{c.s1, c.s2, c.s3}, c.use_and};
        EXPECT_EQ(c.expected, t.matches(c.root, c.path))
            << c.root << " " << c.path << " " << c.s1 << "|" << c.s2 << "|" << c.s3;
    }
}

// Searching "A" in a folder named "nat" finds the pictures whose names hold an "a", not every picture there.
TEST(Picture_search, TermsSkipTheSearchedFoldersOwnPath) {
    QTemporaryDir dir;
    const QString root = dir.path() + "/nat";
    Touch(root + "/b.jpg");
    Touch(root + "/Anna.jpg");
    Touch(root + "/sub/c.jpg");
    Touch(root + "/hat/d.png");
    Picture_search search(root + "/", {{"A", "", ""}, true});
    QStringList found = Run_search(search);
    found.sort();
    // d.png itself has no "a" and is found through its folder "hat", whereas "sub/c.jpg" has none
    // in either part.
    EXPECT_EQ(QStringList({root + "/Anna.jpg", root + "/hat/d.png"}), found);

    // The counter-check: searched from one folder higher, "nat" is part of all four paths and
    // every picture matches.
    Picture_search in_root(dir.path(), {{"nat", "", ""}, true});
    EXPECT_EQ(4, Run_search(in_root).size());
}

TEST(Search_terms, QuestionLabelAndPrefix) {
    EXPECT_EQ("All jpg/jpeg/gif/bmp/png files  in directory \"/p\" and all subdirectories will be searched. Proceed?",
              Search_question({}, "/p"));
    // Only the first string is filled, but the question still names all three places.
    Search_terms t{{"a", "", ""}, false};
    EXPECT_EQ(
        "All jpg/jpeg/gif/bmp/png files  whose names contain string in 'find 1' or string in 'find 2' or string in "
        "'find 3'  in directory \"/p\" and all subdirectories will be searched. Proceed?",
        Search_question(t, "/p"));
    EXPECT_EQ("directories searched: 3  --  files searched: 70000  --  files found: 2 ",
              Search_progress_text(3, 70000, 2));
    // The strings are joined by dollar signs, and an empty one keeps its place: "a b" alone gives
    // "a b$$".
    EXPECT_EQ("search_or_sea$nothing$sun_", Search_thumbnail_prefix({{"sea", "nothing", "sun"}, false}));
    EXPECT_EQ("search_and_a b$$_", Search_thumbnail_prefix({{"a b", "", ""}, true}));
}

TEST(Picture_search, WalksBreadthFirstCountsEntriesAndSkipsOtherTypes) {
    QTemporaryDir dir;
    const QString root = dir.path();
    Touch(root + "/deep/deeper/z.jpg");
    Touch(root + "/deep/b.GIF");
    Touch(root + "/other/c.Jpg");
    Touch(root + "/top.bmp");
    Touch(root + "/x.tif");
    Touch(root + "/y.psd");
    Touch(root + "/notes.txt");
    Picture_search search(root + "/", {});
    const QStringList found = Run_search(search);
    ASSERT_EQ(4, found.size()) << found.join(",").toStdString();
    // One level before the next.
    EXPECT_EQ(root + "/top.bmp", found[0]);
    // The order of b.GIF and c.Jpg is left open because they lie on the same level. Only the first
    // and the last place are fixed.
    EXPECT_EQ(root + "/deep/deeper/z.jpg", found[3]);
    EXPECT_TRUE(found.contains(root + "/deep/b.GIF"));
    EXPECT_TRUE(found.contains(root + "/other/c.Jpg"));
    // The root, deep, deep/deeper and other. The ten entries below are six in the root, two in
    // deep and one each in deeper and other.
    EXPECT_EQ(4, search.folders());
    // Every entry but "." and "..", folders included.
    EXPECT_EQ(10, search.entries());
    EXPECT_EQ(4, search.found());
    EXPECT_TRUE(search.finished());
}

TEST(Picture_search, FolderLinksAreNotFollowedAndUnreadableFoldersAreCounted) {
    QTemporaryDir dir;
    const QString root = dir.path();
    Touch(root + "/a/p.jpg");
    // The link points back to the root, so following it would lead the walk round in circles. The
    // link to a file made next does count as a picture, which gives two finds in two folders.
    ASSERT_EQ(0, ::symlink(QFile::encodeName(root).constData(), QFile::encodeName(root + "/a/loop").constData()));
    ASSERT_EQ(0, ::symlink(QFile::encodeName(root + "/a/p.jpg").constData(),
                           QFile::encodeName(root + "/link.jpg").constData()));
    Picture_search search(root, {});
    const QStringList found = Run_search(search, 1);
    EXPECT_EQ(2, found.size()) << found.join(",").toStdString();
    EXPECT_EQ(2, search.folders());

    // A root that does not exist ends the search without finds and counts as one unreadable
    // folder.
    Picture_search missing(root + "/gone", {});
    EXPECT_TRUE(Run_search(missing).isEmpty());
    EXPECT_EQ(1, missing.unreadable());
}

TEST(Picture_search, StepsHandleAtMostTheirShareAndFilterByPath) {
    QTemporaryDir dir;
    const QString root = dir.path();
    for (int i = 0; i < 10; ++i) Touch(root + QString("/2004/Rome/%1.jpg").arg(i));
    Touch(root + "/2004/y.jpg");
    Picture_search search(root, {{"2004", "ROME", ""}, true});
    // The tree has 13 entries: the folder 2004, Rome and y.jpg in it, and ten pictures in Rome.
    // Four of them cannot finish it, so step has to return true.
    EXPECT_TRUE(search.step(4));
    EXPECT_LE(search.entries(), 4);
    const QStringList rest = Run_search(search, 4);
    // y.jpg lacks "rome" and drops out, leaving the ten in Rome. found() counts over all steps,
    // including the one before Run_search.
    EXPECT_EQ(10, search.found());
    // A finished search can be stepped again and just returns false.
    EXPECT_FALSE(search.step(4));
}

// A file of a picture type is a picture everywhere the program tells pictures by name, and no other file is one:
// the start, slide shows, the folder listing of slide shows and the sheet, the picture search, the renaming tools
// and the desktop association.
TEST(Picture_types, EveryPlaceTakesTheSameTypes) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        // "hjpg" ends in the letters of a picture type but has no dot, so it must not pass.
        bool picture;
    } cases[] = {{"a.jpg", true}, {"b.JPEG", true}, {"c.png", true},  {"d.Gif", true},
                 {"e.bmp", true}, {"f.tif", false}, {"g.txt", false}, {"hjpg", false}};
    for (const auto& c : cases) Touch(dir.filePath(c.name));
    const Picture_listing listing = List_folder_pictures(dir.path());
    Picture_search search(dir.path() + "/", {});
    const QStringList found = Run_search(search);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        EXPECT_EQ(c.picture, Is_picture_file_name(c.name));
        EXPECT_EQ(c.picture, Command_line_branch(path) == Start_branch::picture);
        EXPECT_EQ(c.picture, Is_showable_picture_name(path));
        EXPECT_EQ(c.picture, listing.paths.contains(path));
        EXPECT_EQ(c.picture, found.contains(path));
        EXPECT_EQ(c.picture, Name_qualifies(Rename_tool::sequence, c.name, "s_"));
        const QString extension = QString(c.name).section('.', -1);
        // Picture_mime_type also accepts a bare extension, and section returns the whole name when
        // there is no dot. Without the second condition a file named just "jpg" would pass for a
        // picture.
        EXPECT_EQ(c.picture, !Picture_mime_type(extension).isEmpty() && QString(c.name).contains('.'));
    }
    EXPECT_EQ("Image (*.jpg;*.jpeg;*.gif;*.bmp;*.png)|*.jpg;*.jpeg;*.gif;*.bmp;*.png", Picture_dialog_filter());
}

}  // namespace
