#include "pictures/picture_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class Picture_folders : public ::testing::Test {
protected:
    QString Touch(const QString& rel, qint64 mtime = 0) {
        const QString path = dir.filePath(rel);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        if (mtime) {
            struct utimbuf t {
                mtime, mtime
            };
            ::utime(QFile::encodeName(path).constData(), &t);
        }
        return path;
    }
    QString Root() const { return dir.path(); }
    QTemporaryDir dir;
};

TEST_F(Picture_folders, TreeIsWalkedBreadthFirstWithoutFollowingFolderLinks) {
    Touch("a.jpg");
    Touch("e.tif");
    Touch("f.Gif");
    Touch("sub1/b.jpg");
    Touch("sub1/deep/c.bmp");
    Touch("sub2/IMG_1.JPG");
    Touch("sub2/x.psd");
    // A link back to the top would make the walk endless if it were followed; a link to a picture is a picture.
    ASSERT_TRUE(QFile::link(Root(), dir.filePath("sub1/loop")));
    ASSERT_TRUE(QFile::link(dir.filePath("a.jpg"), dir.filePath("sub2/alias.jpg")));

    const Picture_listing l = Scan_picture_tree(Root() + "/", QString());
    QStringList rel;
    for (const QString& p : l.paths) rel << QDir(Root()).relativeFilePath(p);
    EXPECT_EQ(6, rel.size()) << rel.join(", ").toStdString();
    auto level = [](const QString& r) { return r.count('/'); };
    for (int i = 1; i < rel.size(); ++i) EXPECT_LE(level(rel[i - 1]), level(rel[i])) << rel.join(", ").toStdString();
    for (const char* want : {"a.jpg", "f.Gif", "sub1/b.jpg", "sub1/deep/c.bmp", "sub2/IMG_1.JPG", "sub2/alias.jpg"})
        EXPECT_TRUE(rel.contains(want)) << want;
    EXPECT_FALSE(l.stopped);
    EXPECT_EQ(0, l.unlisted_names);
    // Full paths without a doubled separator.
    EXPECT_TRUE(l.paths.contains(Root() + "/sub2/IMG_1.JPG"));
}

TEST_F(Picture_folders, FilterMatchesThePathIgnoringCase) {
    Touch("Holiday 2004/x.gif");
    Touch("misc/y.gif");
    EXPECT_EQ(QStringList{Root() + "/Holiday 2004/x.gif"}, Scan_picture_tree(Root(), "holiday").paths);
    EXPECT_EQ(2, Scan_picture_tree(Root(), "   ").paths.size());
}

TEST_F(Picture_folders, NamesAListCannotHoldAreCountedNotListed) {
    Touch("good.jpg");
    const QByteArray raw = QFile::encodeName(Root()) + "/caf\xe9.jpg";
    {
        // The name is made through its bytes, as another system would have written it.
        FILE* f = std::fopen(raw.constData(), "w");
        ASSERT_NE(nullptr, f);
        std::fclose(f);
    }
    Touch("two\nlines.jpg");
    const Picture_listing l = List_folder_pictures(Root());
    EXPECT_EQ(QStringList{Root() + "/good.jpg"}, l.paths);
    EXPECT_EQ(2, l.unlisted_names);
}

TEST_F(Picture_folders, LimitAndStop) {
    for (int i = 0; i < 5; ++i) Touch(QString("p%1.jpg").arg(i));
    Picture_listing l = List_folder_pictures(Root(), {}, 3);
    EXPECT_EQ(3, l.paths.size());
    EXPECT_TRUE(l.limit_reached);
    l = List_folder_pictures(Root(), {}, 5);
    EXPECT_EQ(5, l.paths.size());
    EXPECT_FALSE(l.limit_reached);

    for (int i = 0; i < 200; ++i) Touch(QString("d%1/q.jpg").arg(i));
    int polls = 0;
    const Picture_listing stopped = Scan_picture_tree(Root(), QString(), [&] {
        ++polls;
        return false;
    });
    // Polls are spaced in time; a fast walk may finish before the first one.
    EXPECT_EQ(polls > 0, stopped.stopped);
}

TEST_F(Picture_folders, SubfoldersCountWhateverTheirNameButNotHiddenOnesOrLinks) {
    EXPECT_FALSE(Folder_has_subfolders(Root()));
    QDir().mkdir(dir.filePath(".hidden"));
    QFile::link("/tmp", dir.filePath("link"));
    Touch("a.jpg");
    EXPECT_FALSE(Folder_has_subfolders(Root()));
    QDir().mkdir(dir.filePath("2004.06 Rome"));
    EXPECT_TRUE(Folder_has_subfolders(Root() + "/"));
}

// The question "with subfolders?" and the walk it leads to see the same folders: a folder holding only hidden ones
// has no subfolders, and the walk finds nothing in them.
TEST_F(Picture_folders, TheWalkLeavesOutTheHiddenFoldersTheSubfolderQuestionIgnores) {
    struct Case {
        const char* tree;  // the pictures below the top folder, besides top.jpg
        bool subfolders;
        QStringList listed;
    } cases[] = {
        {".thumbnails/normal/t.jpg", false, {"top.jpg"}},
        {".git/objects/x.jpg", false, {"top.jpg"}},
        {"2004 Rome/.cache/c.jpg", true, {"top.jpg"}},
        {"2004 Rome/r.jpg", true, {"top.jpg", "2004 Rome/r.jpg"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir top;
        for (const QString& rel : {QStringLiteral("top.jpg"), QString::fromUtf8(c.tree)}) {
            const QString path = top.filePath(rel);
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(c.subfolders, Folder_has_subfolders(top.path())) << c.tree;
        QStringList listed;
        for (const QString& p : Scan_picture_tree(top.path(), QString()).paths)
            listed << QDir(top.path()).relativeFilePath(p);
        EXPECT_EQ(c.listed, listed) << c.tree;
    }
}

TEST(Picture_order, ByNameOrDateEitherWayStable) {
    const QDateTime older(QDate(2004, 1, 1), QTime(10, 0)), newer(QDate(2005, 1, 1), QTime(10, 0));
    struct Case {
        bool by_date;
        bool descending;
        QStringList want;
    } cases[] = {
        {false, false, {"/p/a.jpg", "/p/B.jpg", "/p/c.jpg", "/p/d.jpg"}},
        {false, true, {"/p/d.jpg", "/p/c.jpg", "/p/B.jpg", "/p/a.jpg"}},
        // Equal times keep their listing order (c before a) in both directions.
        {true, false, {"/p/c.jpg", "/p/a.jpg", "/p/d.jpg", "/p/B.jpg"}},
        {true, true, {"/p/B.jpg", "/p/d.jpg", "/p/c.jpg", "/p/a.jpg"}},
    };
    for (const Case& c : cases) {
        QStringList paths = {"/p/c.jpg", "/p/B.jpg", "/p/a.jpg", "/p/d.jpg"};
        QList<QDateTime> times = {older, newer.addDays(1), older, newer};
        Sort_pictures(paths, times, c.by_date, c.descending);
        EXPECT_EQ(c.want, paths) << c.by_date << c.descending;
        // The times go with their pictures.
        EXPECT_EQ(paths.indexOf("/p/B.jpg"), times.indexOf(newer.addDays(1)));
    }
}

// By name the pictures take the natural order the sequence renaming numbers them in: A_2 before A_10.
TEST(Picture_order, ByNameNumbersGoByTheirValue) {
    QStringList paths = {"/p/A_10.jpg", "/p/A_2.jpg", "/p/a_11.jpg", "/p/A_1.jpg", "/p/B_1.jpg"};
    QList<QDateTime> times;
    Sort_pictures(paths, times, false, false);
    EXPECT_EQ(paths, QStringList({"/p/A_1.jpg", "/p/A_2.jpg", "/p/A_10.jpg", "/p/a_11.jpg", "/p/B_1.jpg"}));
    Sort_pictures(paths, times, false, true);
    EXPECT_EQ(paths, QStringList({"/p/B_1.jpg", "/p/a_11.jpg", "/p/A_10.jpg", "/p/A_2.jpg", "/p/A_1.jpg"}));
}

TEST_F(Picture_folders, FileTimesAreTheModificationTimes) {
    const QString a = Touch("a.jpg", 1100000000);
    const QList<QDateTime> t = File_datetimes({a, dir.filePath("gone.jpg")});
    EXPECT_EQ(1100000000, t[0].toSecsSinceEpoch());
    EXPECT_FALSE(t[1].isValid());
}

}  // namespace
