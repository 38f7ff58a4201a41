/*
 * Checks the thumbnail sheets' supporting logic: how many pictures a sheet takes for a screen
 * width, how path lists are written to and read from numbered .tnf files, how one pages through
 * such a set, how pictures are ordered, and where cells and pictures lie on a sheet. Lists and
 * sets are tried on files in temporary folders, the rest on plain values. The set tests rely on
 * Thumbnail_file_path to build the same numbered names that writing and paging use.
 */
#include "viewer/thumbnail_lists.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "viewer/sheet_layout.h"

namespace {

void Touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array when the file cannot be opened, so a list file that was not written reads
// as no content.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Only the exact widths 9600 and 12000 have grids of their own. One unit more or less, or any
// other width tried here, gives 7 columns. per_file is whole rows: 5 x 2, 6 x 3 and 7 x 4.
TEST(Thumbnail_grid, ByScreenWidthExactly) {
    const struct {
        int width, columns, per_file;
    } cases[] = {{9600, 5, 10}, {12000, 6, 18}, {9601, 7, 28}, {8000, 7, 28}, {11999, 7, 28}, {28800, 7, 28}};
    for (const auto& c : cases) {
        const Thumbnail_grid g = Thumbnail_grid_for(c.width);
        EXPECT_EQ(c.columns, g.columns) << c.width;
        EXPECT_EQ(c.per_file, g.per_file) << c.width;
    }
}

TEST(Thumbnail_lists, FormatKeepsEmptyLinesAndTakesAtMostAThousand) {
    EXPECT_EQ("/a/b.jpg\r\n/c d/é.gif\r\n", Thumbnail_list_bytes({"/a/b.jpg", "/c d/é.gif"}));
    // The empty line in the middle stays as an entry, so the pictures after it keep their places.
    EXPECT_EQ(QStringList({"/a.jpg", "", "/c.jpg"}), Read_thumbnail_list("/a.jpg\r\n\r\n/c.jpg\r\n"));
    QByteArray many;
    // Of 1200 lines the first 1000 are taken, p0 to p999, and the rest is left out without an
    // error.
    for (int i = 0; i < 1200; ++i) many += "/p" + QByteArray::number(i) + ".jpg\r\n";
    const QStringList read = Read_thumbnail_list(many);
    ASSERT_EQ(1000, read.size());
    EXPECT_EQ("/p999.jpg", read.last());
    // Garbage bytes read as text, never as a failure.
    EXPECT_EQ(2, Read_thumbnail_list(QByteArray("\xff\xfe\x00zz\r\n\x80", 8)).size());
}

TEST(Thumbnail_lists, ASetIsSplitPerSheetAndReplacesAnOlderSetOfItsPrefixOnly) {
    QTemporaryDir dir;
    for (int i = 1; i <= 5; ++i) Touch(Thumbnail_file_path(dir.path(), "_thumbnails_", i));
    Touch(dir.filePath("search_or_a$$_01.tnf"));
    QStringList paths;
    for (int i = 1; i <= 25; ++i) paths.append(QString("/p/%1.jpg").arg(i));
    // 25 paths at 18 a file give files of 18 and 7. Five older files with this prefix exist, so
    // numbers 03 to 05 must disappear, or paging would run on into stale lists.
    const QStringList files = Write_thumbnail_set(dir.path(), "_thumbnails_", paths, 18);
    ASSERT_EQ(2, files.size());
    EXPECT_EQ(dir.filePath("_thumbnails_01.tnf"), files[0]);
    EXPECT_EQ(18, Read_thumbnail_list(Read(files[0])).size());
    EXPECT_EQ(paths.mid(18), Read_thumbnail_list(Read(files[1])));
    EXPECT_EQ(QStringList({"_thumbnails_01.tnf", "_thumbnails_02.tnf", "search_or_a$$_01.tnf"}),
              QDir(dir.path()).entryList(QDir::Files, QDir::Name));

    // Exactly one sheet's worth: one file, no empty second one.
    EXPECT_EQ(1, Write_thumbnail_set(dir.path(), "_thumbnails_", paths.mid(0, 10), 10).size());
    // A prefix that is a pattern deletes only what begins with it literally.
    Touch(dir.filePath("x01.tnf"));
    Write_thumbnail_set(dir.path(), "*", paths.mid(0, 1), 10);
    EXPECT_TRUE(QFile::exists(dir.filePath("x01.tnf")));
    EXPECT_TRUE(QFile::exists(dir.filePath("*01.tnf")));
}

TEST(Thumbnail_lists, PlaceAndPagingInASet) {
    QTemporaryDir dir;
    const QString base = dir.filePath("_thumbnails_");
    for (int i = 1; i <= 3; ++i) Touch(Thumbnail_file_path(dir.path(), "_thumbnails_", i));
    const Thumbnail_set_place place = Thumbnail_place(base + "02.tnf");
    EXPECT_TRUE(place.numbered);
    EXPECT_EQ("(2 of 3)", Thumbnail_place_text(place));
    EXPECT_EQ("", Thumbnail_place_text(Thumbnail_place(dir.filePath("notes.tnf"))));

    // Paging is circular: from the last file, 03, forward to 01, and from 01 back to 03.
    const struct {
        const char* from;
        bool next;
        const char* to;
        const char* message;
    } cases[] = {
        {"03", true, "01", ""},
        {"01", false, "03", ""},
        {"01", true, "02", ""},
        {"02", false, "01", ""},
    };
    for (const auto& c : cases) {
        const Thumbnail_page page = Page_thumbnail_file(base + c.from + ".tnf", c.next);
        EXPECT_EQ(base + c.to + ".tnf", page.path) << c.from;
        EXPECT_EQ(c.message, page.message.toStdString());
    }
    // A .tnf file without a number and a file of another type get different messages; both texts
    // are compared exactly.
    EXPECT_EQ("File cannot be determined", Page_thumbnail_file(dir.filePath("notes.tnf"), true).message);
    EXPECT_EQ("Next file cannot determined", Page_thumbnail_file(dir.filePath("a.txt"), true).message);
    // With 02 gone, going back from 03 reports the end and does not skip to 01. Once 01 is alone,
    // paging gives the message and its path stays 01.
    QFile::remove(base + "02.tnf");
    EXPECT_EQ("No more thumbnail files available", Page_thumbnail_file(base + "03.tnf", false).message);
    QFile::remove(base + "03.tnf");
    EXPECT_EQ("No more thumbnail files available", Page_thumbnail_file(base + "01.tnf", true).message);
    EXPECT_EQ(base + "01.tnf", Page_thumbnail_file(base + "01.tnf", false).path);
}

TEST(Thumbnail_lists, OrderByNameDateOrChance) {
    QStringList names{"/p/B.jpg", "/p/a.jpg", "/p/c.JPG"};
    // The first flag asks for chance and the third reverses the order. Names sort without regard
    // to case, so a comes before B.
    Order_thumbnail_pictures(names, false, false, false, {});
    EXPECT_EQ(QStringList({"/p/a.jpg", "/p/B.jpg", "/p/c.JPG"}), names);
    Order_thumbnail_pictures(names, false, false, true, {});
    EXPECT_EQ(QStringList({"/p/c.JPG", "/p/B.jpg", "/p/a.jpg"}), names);
    QStringList one{"/p/a.jpg"};
    Order_thumbnail_pictures(one, true, false, false, [](int n) { return n - 1; });
    EXPECT_EQ(QStringList({"/p/a.jpg"}), one);
    QStringList two{"/a.jpg", "/b.jpg"};
    // The random source is passed in, so the result is fixed: a source that picks 1 for two
    // pictures swaps them.
    Order_thumbnail_pictures(two, true, false, false, [](int n) { return 1; });
    EXPECT_EQ(QStringList({"/b.jpg", "/a.jpg"}), two);
}

TEST(Sheet_layout, CellsFitAndSizes) {
    const Sheet_layout five = Sheet_layout::For_screen(9600, 5);
    EXPECT_DOUBLE_EQ(1706, five.cell_size);
    EXPECT_NEAR(1796.67, Sheet_layout::For_screen(12000, 6).cell_size, 0.01);
    const QRectF cell = five.cell(7);
    // Cells count from 1, so with five columns cell 7 is second in the second row: 120 + 1706 +
    // 120 = 1946 from the left.
    EXPECT_DOUBLE_EQ(1946, cell.left());
    EXPECT_DOUBLE_EQ(2296, cell.top());
    EXPECT_DOUBLE_EQ(9370, five.client_width() + 120);
    EXPECT_DOUBLE_EQ(4702, five.client_height(five.rows_for(10)));
    // An 800 x 600 picture fills the width and is 1706 x 0.75 = 1279.5 high. The 426.5 left over
    // is split, putting it 213.25 below the cell's top.
    const QRectF landscape = Fit_in_cell(cell, QSize(800, 600));
    EXPECT_DOUBLE_EQ(1706, landscape.width());
    EXPECT_DOUBLE_EQ(1279.5, landscape.height());
    EXPECT_DOUBLE_EQ(2296 + 213.25, landscape.top());
    const QRectF portrait = Fit_in_cell(cell, QSize(300, 600));
    EXPECT_DOUBLE_EQ(853, portrait.width());
    EXPECT_DOUBLE_EQ(1946 + 426.5, portrait.left());
    EXPECT_TRUE(Fit_in_cell(cell, QSize()).isEmpty());
}

}  // namespace
