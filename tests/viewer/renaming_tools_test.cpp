#include "viewer/renaming_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void Touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList Names(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return names;
}

struct Name_case {
    Rename_tool tool;
    const char* name;
    const char* text;
    int count;
    bool qualifies;
    const char* new_name;
};

TEST(Renaming_tools, NameTable) {
    const Name_case cases[] = {
        {Rename_tool::add_string, "a.jpg", "x_", 1, true, "x_a.jpg"},
        {Rename_tool::add_string, "notes_X_.txt", "x_", 1, false, ""},
        {Rename_tool::remove_string, "ABc.jpg", "ab", 1, true, "c.jpg"},
        {Rename_tool::remove_string, "cab.jpg", "ab", 1, false, ""},
        {Rename_tool::sequence, "b.JPG", "rome_", 1, true, "rome_0001.JPG"},
        {Rename_tool::sequence, "c.txt", "rome_", 1, false, ""},
        {Rename_tool::sequence, "ROME_0001.jpg", "rome_", 1, false, ""},
        {Rename_tool::sequence, "z.gif", "r", 10000, true, "r10000.gif"},
    };
    for (const Name_case& c : cases) {
        EXPECT_EQ(c.qualifies, Name_qualifies(c.tool, c.name, c.text)) << c.name;
        if (c.qualifies) {
            EXPECT_EQ(c.new_name, New_file_name(c.tool, c.name, c.text, c.count).toStdString());
        }
    }
}

TEST(Renaming_tools, AddingLeavesNamesThatHoldTheStringHiddenFilesAndFolders) {
    QTemporaryDir dir;
    Touch(dir.filePath("a.jpg"));
    Touch(dir.filePath("x_b.jpg"));
    Touch(dir.filePath("notes_x_.txt"));
    Touch(dir.filePath(".hidden"));
    QDir(dir.path()).mkdir("sub");
    const Rename_outcome out = Rename_files(Rename_tool::add_string, dir.path(), "x_");
    EXPECT_EQ(1, out.count);
    EXPECT_EQ("x_a.jpg", out.last_new_name);
    EXPECT_TRUE(out.error.isEmpty());
    EXPECT_EQ(QStringList({".hidden", "notes_x_.txt", "x_a.jpg", "x_b.jpg"}), Names(dir.path()));
    EXPECT_TRUE(QDir(dir.filePath("sub")).exists());
}

TEST(Renaming_tools, RemovalTakesEveryLeadingRepetition) {
    QTemporaryDir dir;
    Touch(dir.filePath("ABc.jpg"));
    Touch(dir.filePath("abab.jpg"));
    const Rename_outcome out = Rename_files(Rename_tool::remove_string, dir.path(), "ab");
    EXPECT_EQ(3, out.count);
    EXPECT_EQ(QStringList({".jpg", "c.jpg"}), Names(dir.path()));
}

TEST(Renaming_tools, AnExistingNameIsNeverReplacedAndStopsTheTool) {
    QTemporaryDir dir;
    Touch(dir.filePath("a.jpg"), "new picture");
    // A second run over a new picture reaches a number the first run gave.
    Touch(dir.filePath("rome_0001.jpg"), "first run");
    const Rename_outcome first = Rename_files(Rename_tool::sequence, dir.path(), "rome_");
    EXPECT_EQ(0, first.count);
    EXPECT_FALSE(first.error.isEmpty());
    EXPECT_TRUE(first.error.startsWith("Error 58")) << first.error.toStdString();
    QFile kept(dir.filePath("rome_0001.jpg"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ("first run", kept.readAll());
}

TEST(Renaming_tools, RemovalThatWouldLeaveNoNameStops) {
    QTemporaryDir dir;
    Touch(dir.filePath("ab"));
    const Rename_outcome out = Rename_files(Rename_tool::remove_string, dir.path(), "ab");
    EXPECT_EQ(0, out.count);
    EXPECT_FALSE(out.error.isEmpty());
    EXPECT_EQ(QStringList({"ab"}), Names(dir.path()));
}

}  // namespace
