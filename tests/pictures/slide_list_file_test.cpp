/*
 * Checks how slide list files are read and written. Bytes are split and decoded into lines, lines
 * are parsed into pictures with seen marks and a start index, and the writer produces bytes that
 * must survive the same path back. Writing to disk is tested for what it leaves behind, both on
 * success and on refusal. Tests that use the global slide table reset it before and after, since
 * it outlives a single test.
 */
#include "pictures/slide_list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "pictures/slide_table.h"
#include "platform/app_error.h"

namespace {

// One character after the last bar is cut off as the mark, and 1 alone means seen; the x is
// dropped too, whereas the longer "b.jpg" stays part of the name. A leading asterisk stands for
// the list's folder, and backslashes after it become slashes.
TEST(Slide_list_lines, MarksAndRelativeEntries) {
    const QString list = "/shows/x.ssf";
    struct Case {
        QString line;
        QString path;
        bool seen;
    } cases[] = {
        {"/p/a.jpg|1", "/p/a.jpg", true},
        {"/p/a.jpg|0", "/p/a.jpg", false},
        {"/p/a.jpg|x", "/p/a.jpg", false},
        {"/p/a.jpg", "/p/a.jpg", false},
        {"/p/a|b.jpg", "/p/a|b.jpg", false},
        {"*\\sub\\a.jpg|1", "/shows/sub/a.jpg", true},
        {"*/sub/a.jpg|0", "/shows/sub/a.jpg", false},
        {"*\\a.jpg", "/shows/a.jpg", false},
        // Any relative line lies beside the list, never in the folder the program runs in.
        {"a.jpg|1", "/shows/a.jpg", true},
        {"sub/b.jpg", "/shows/sub/b.jpg", false},
        {"", "", false},
        {"|1", "", true},
    };
    for (const Case& c : cases) {
        const Slide_list_entry e = Parse_slide_list_line(c.line, list);
        EXPECT_EQ(c.path, e.path) << c.line.toStdString();
        EXPECT_EQ(c.seen, e.seen) << c.line.toStdString();
    }
}

// The number at the start of the line counts, after any spaces. Everything outside 1 to 10000,
// including digits too many for an int, gives 0, which means no start index.
TEST(Slide_list_lines, IndexLines) {
    struct Case {
        QString line;
        int index;
    } cases[] = {{"7", 7}, {"  12", 12}, {"12 and more", 12}, {"0", 0},     {"text", 0},
                 {"", 0},  {"-3", 0},    {"10000", 10000},    {"10001", 0}, {"99999999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(c.index, Slide_list_index(c.line)) << c.line.toStdString();
}

TEST(Slide_list, ParsesPicturesMarkerAndTheLastIndex) {
    // The marker is in another letter case than the writer uses and must still be recognised.
    // After it no line is a picture: "/p/late.jpg" and "x" are read as index lines and give 0. A 0
    // does not replace an earlier index, so 7 gives way to 12 and the final 0 changes nothing.
    const QString text =
        "/p/a.jpg|1\r\n/p/b.jpg\r\n\r\n*\\c.jpg|0\r\n*INDEX_of_last_slide_viewed*\r\n7\r\n/p/"
        "late.jpg\r\nx\r\n12\r\n0\r\n";
    const Slide_list list = Parse_slide_list(Text_lines(text), "/s/l.ssf");
    ASSERT_EQ(4u, list.pictures.size());
    EXPECT_EQ("/p/a.jpg", list.pictures[0].path);
    EXPECT_TRUE(list.pictures[0].seen);
    EXPECT_EQ("", list.pictures[2].path);  // an empty line is an entry
    EXPECT_EQ("/s/c.jpg", list.pictures[3].path);
    EXPECT_EQ(12, list.start_index);
}

TEST(Slide_list, LineEndsOfEveryKind) {
    for (const QString& text : {QString("a.jpg\r\nb.jpg\r\n"), QString("a.jpg\nb.jpg\n"), QString("a.jpg\rb.jpg"),
                                QString("a.jpg\r\nb.jpg")}) {
        // A line end closes a line and does not open another, so a trailing one adds no empty
        // entry. That matters because an empty line in the middle counts as a picture entry and
        // shifts the numbering.
        EXPECT_EQ((QStringList{"a.jpg", "b.jpg"}), Text_lines(text)) << text.toStdString();
    }
    EXPECT_EQ((QStringList{"a", "", "b"}), Text_lines("a\n\nb\n"));
    EXPECT_TRUE(Text_lines("").isEmpty());
}

TEST(Slide_list, Utf8OrWindows1252LineByLine) {
    // The second line is not UTF-8: read as Windows-1252 (0xE9 e acute, 0x80 euro sign); the others stay UTF-8.
    const QStringList lines = List_file_lines("/p/caf\xc3\xa9.jpg\r\n/p/caf\xe9 \x80.jpg\n/p/\xc3\xa9.gif");
    EXPECT_EQ((QStringList{QString::fromUtf8("/p/caf\xc3\xa9.jpg"),
                           QString::fromUtf8("/p/caf\xc3\xa9 \xe2\x82\xac.jpg"), QString::fromUtf8("/p/\xc3\xa9.gif")}),
              lines);
    // CR LF is one line end and the lone CR after it a second, which leaves one empty line between
    // a and b.
    EXPECT_EQ((QStringList{"a", "", "b"}), List_file_lines("a\r\n\rb\n"));
}

TEST(Slide_list, WrittenAndReadBackTheSame) {
    const QStringList paths = {"/p/a.jpg", QString::fromUtf8("/p/\xc3\xa9t\xc3\xa9.gif"), "/p/c.bmp"};
    const QList<bool> seen = {true, false, true};
    // Passing the seen flags is what adds the marks and the index block; the call at the end of
    // this test omits them and gets bare paths.
    const QByteArray bytes = Slide_list_bytes(paths, &seen, 2);
    EXPECT_EQ(QByteArray("/p/a.jpg|1\r\n") + QString::fromUtf8("/p/\xc3\xa9t\xc3\xa9.gif").toUtf8() +
                  "|0\r\n/p/c.bmp|1\r\n*index_of_last_slide_viewed*\r\n2\r\n",
              bytes);
    const Slide_list back = Parse_slide_list(List_file_lines(bytes), "/x.ssf");
    ASSERT_EQ(3u, back.pictures.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(paths[i], back.pictures[i].path);
        EXPECT_EQ(seen[i], back.pictures[i].seen);
    }
    EXPECT_EQ(2, back.start_index);
    EXPECT_EQ(QByteArray("/p/a.jpg\r\n/p/c.bmp\r\n"), Slide_list_bytes({"/p/a.jpg", "/p/c.bmp"}));
}

TEST(Slide_list, TheEndOfAShowCountsTheSlideShownAmongTheSlidesWritten) {
    Reset_slide_state();
    for (const char* p : {"/p/1.jpg", "/p/2.jpg", "/p/3.jpg", "/p/4.jpg"}) g_slides.add(p, true);
    // An empty path marks the slide as removed. The table still has four slides, but the list gets
    // three: 1, 3 and 4.
    g_slides.set_path(2, "");
    g_slides.set_seen(4, false);
    struct Case {
        int current;
        int index;
    } cases[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {2, 2}};
    // The index counts written slides, not table rows: current 3 becomes 2 and current 4 becomes
    // 3. For the removed slide 2 the index is also 2, so the show resumes at slide 3, which
    // followed it. With no current slide it stays 0.
    for (const Case& c : cases) {
        g_slides.set_current(c.current);
        const Slide_list list = Parse_slide_list(List_file_lines(Slide_table_list_bytes()), "/x.ssf");
        ASSERT_EQ(3u, list.pictures.size());
        EXPECT_EQ("/p/3.jpg", list.pictures[1].path);
        EXPECT_FALSE(list.pictures[2].seen);
        EXPECT_EQ(c.index, list.start_index) << c.current;
    }
    Reset_slide_state();
}

// A list is never written without a picture: not empty, not only the marker and its index (the end of a show whose
// every slide was deleted); the file keeps what it names.
TEST(Slide_list, AListIsNeverWrittenWithoutAPicture) {
    QTemporaryDir dir;
    const QString list = dir.filePath("holiday.ssf");
    const QByteArray before = "/media/usbdrive/a.jpg|1\r\n*index_of_last_slide_viewed*\r\n1\r\n";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    Reset_slide_state();
    g_slides.add("/media/usbdrive/a.jpg", true);
    // With its single slide removed, the table yields the marker and an index but no picture,
    // which is the last of the cases below.
    g_slides.set_path(1, "");
    g_slides.set_current(1);
    const QList<bool> seen;
    const QByteArray cases[] = {"", "\r\n\r\n", "*index_of_last_slide_viewed*\r\n3\r\n", Slide_list_bytes({}, &seen, 0),
                                Slide_table_list_bytes()};
    for (const QByteArray& bytes : cases) {
        // The refusal must come before the file is touched, so the old content is read back after
        // each attempt.
        EXPECT_THROW(Write_list_file(list, bytes), App_error) << bytes.toStdString();
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(before, f.readAll());
    }
    // Hidden files are listed as well, so that a leftover temporary file would be noticed under a
    // dotted name too.
    EXPECT_EQ(QStringList{"holiday.ssf"}, QDir(dir.path()).entryList(QDir::Files | QDir::Hidden));
    Reset_slide_state();
}

TEST(Slide_list, WritingReplacesInOneStepKeepsOwnerAndModeAndRefusesALink) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.ssf"), link = dir.filePath("link.ssf");
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QFile::setPermissions(real, mode);
    // Giving a file to another owner needs root, so the ownership checks are skipped for an
    // ordinary user. The ids need no matching account.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, ::chown(QFile::encodeName(real).constData(), 12345, 12346));
    }
    ASSERT_TRUE(QFile::link(real, link));

    // A link at the name is not written through.
    EXPECT_THROW(Write_list_file(link, "through the link\r\n"), App_error);
    Write_list_file(real, "new\r\n");
    // The refused write must leave the link a link, neither followed nor replaced by a regular
    // file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("new\r\n"), f.readAll());
    // Qt also reports what the current user may do, as separate flags. The mask removes those,
    // leaving the owner, group and other bits that were set above.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(mode, QFile::permissions(real) & everyone);
    if (root) {
        struct stat st {};
        ASSERT_EQ(0, ::stat(QFile::encodeName(real).constData(), &st));
        EXPECT_EQ(12345u, st.st_uid);
        EXPECT_EQ(12346u, st.st_gid);
    }
    // Nothing is left beside the file.
    EXPECT_EQ((QStringList{"link.ssf", "real.ssf"}), QDir(dir.path()).entryList(QDir::Files | QDir::Hidden));

    // A name that cannot take a file (a folder stands there): an error, the folder as it was, nothing left over.
    const QString folder = dir.filePath("taken.ssf");
    ASSERT_TRUE(QDir().mkdir(folder));
    // The new content cannot take the place of a folder, so the failure may come late, when a
    // temporary file already exists; the listing below shows that it is cleaned up.
    EXPECT_THROW(Write_list_file(folder, "new\r\n"), App_error);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ((QStringList{"link.ssf", "real.ssf"}), QDir(dir.path()).entryList(QDir::Files | QDir::Hidden));
}

}  // namespace
