/*
 * Exercises the renaming of picture files at two levels. The name functions and the natural
 * ordering are checked on plain strings from tables, while Rename_files is run on real files in
 * temporary folders. The folder tests create files with Touch, run a tool, and then compare the
 * listing from Names, and in places the contents from Bytes, with the outcome's count, passed_over
 * and refused. Each folder test builds its own temporary folder, so the tests share no state and
 * can run in any order.
 */
#include "viewer/renaming_tools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "pictures/picture_folders.h"

namespace {

// A failed ASSERT here returns from Touch only: the failure is recorded, but the calling test goes
// on. Opening with WriteOnly empties a file that already exists, so touching a path twice leaves
// just the last bytes.
void Touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Hidden files are listed too, so a file that was wrongly given a leading dot still shows up.
// Sorting by name keeps the comparisons free of the order the file system returns; folders are
// left out.
QStringList Names(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return names;
}

// One row of the name table. new_name is compared only where qualifies is true, so its value in
// the other rows has no effect.
struct Name_case {
    Rename_tool tool;
    const char* name;
    const char* text;
    int count;
    bool qualifies;
    const char* new_name;
};

TEST(Renaming_tools, NameTable) {
    // Adding looks for the string anywhere in the name and ignores case, so "x_" bars
    // "notes_X_.txt". Removal also ignores case but wants the string in front, so "cab.jpg" stays.
    // A sequence number is padded to four digits and grows beyond that (10000 gives "r10000.gif"),
    // the extension keeps its case, and a name already numbered with the same string does not
    // qualify.
    const Name_case cases[] = {
        {Rename_tool::add_string, "a.jpg", "x_", 1, true, "x_a.jpg"},
        {Rename_tool::add_string, "notes_X_.txt", "x_", 1, false, ""},
        {Rename_tool::remove_string, "ABc.jpg", "ab", 1, true, "c.jpg"},
        {Rename_tool::remove_string, "cab.jpg", "ab", 1, false, ""},
        {Rename_tool::sequence, "b.JPG", "rome_", 1, true, "rome_0001.JPG"},
        {Rename_tool::sequence, "b.jpeg", "rome_", 2, true, "rome_0002.jpeg"},
        {Rename_tool::sequence, "shot.PNG", "rome_", 3, true, "rome_0003.PNG"},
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

// Only a.jpg is renamed. The other files and the folder were never candidates, which is why
// passed_over stays empty: it is kept for files the tool would take but cannot give a new name.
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
    EXPECT_TRUE(out.passed_over.isEmpty());
    EXPECT_EQ(QStringList({".hidden", "notes_x_.txt", "x_a.jpg", "x_b.jpg"}), Names(dir.path()));
    EXPECT_TRUE(QDir(dir.filePath("sub")).exists());
}

// "ababd.jpg" loses "ab" twice and becomes "d.jpg", while "ABc.jpg" loses it once in another case.
TEST(Renaming_tools, RemovalTakesEveryLeadingRepetition) {
    QTemporaryDir dir;
    Touch(dir.filePath("ABc.jpg"));
    Touch(dir.filePath("ababd.jpg"));
    const Rename_outcome out = Rename_files(Rename_tool::remove_string, dir.path(), "ab");
    // Two files renamed, however many times the string stood in front.
    EXPECT_EQ(2, out.count);
    EXPECT_EQ(QStringList({"c.jpg", "d.jpg"}), Names(dir.path()));
}

// A new name that would hide the file (a leading dot) or leave it only its extension is not given: the file keeps
// its name and is named among those passed over; the count is of the files really renamed.
TEST(Renaming_tools, ANameThatWouldBeHiddenOrOnlyAnExtensionIsPassedOver) {
    // names_after must be written in the sorted order that Names returns, and passed_over holds
    // bare file names without the reason.
    struct Case {
        const char* what;
        Rename_tool tool;
        QStringList files;
        const char* text;
        QStringList names_after;
        int count;
        QStringList passed_over;
    };
    // Taking "K" from "K.jpg" leaves ".jpg", a hidden name; taking "K." leaves "jpg", an extension
    // alone. Putting ".x" in front of "a.jpg" would give ".xa.jpg". In the last row b.txt is not
    // among those passed over, since a sequence does not take text files at all.
    const std::vector<Case> cases = {
        {"removal leaving a dot and the extension",
         Rename_tool::remove_string,
         {"K.jpg", "Kb.jpg"},
         "K",
         {"K.jpg", "b.jpg"},
         1,
         {"K.jpg"}},
        {"removal of every repetition down to the extension",
         Rename_tool::remove_string,
         {"abab.jpg", "ababc.jpg"},
         "ab",
         {"abab.jpg", "c.jpg"},
         1,
         {"abab.jpg"}},
        {"removal leaving only the extension",
         Rename_tool::remove_string,
         {"K.jpg", "K.notes.txt"},
         "K.",
         {"K.jpg", "notes.txt"},
         1,
         {"K.jpg"}},
        {"a string with a leading dot put in front", Rename_tool::add_string, {"a.jpg"}, ".x", {"a.jpg"}, 0, {"a.jpg"}},
        {"a sequence named with a leading dot",
         Rename_tool::sequence,
         {"a.jpg", "b.txt"},
         ".s",
         {"a.jpg", "b.txt"},
         0,
         {"a.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        for (const QString& f : c.files) Touch(dir.filePath(f));
        const Rename_outcome out = Rename_files(c.tool, dir.path(), c.text);
        EXPECT_EQ(c.names_after, Names(dir.path()));
        EXPECT_EQ(c.count, out.count);
        // The outcome also lists the renamed files one by one, and that list has to agree with the
        // count.
        EXPECT_EQ(static_cast<size_t>(c.count), out.renamed.size());
        QStringList passed;
        // A passed-over line reads "name: reason", so the part before the first ": " is the file
        // name.
        for (const QString& line : out.passed_over) passed.append(line.section(": ", 0, 0));
        EXPECT_EQ(c.passed_over, passed) << out.passed_over.join('\n').toStdString();
    }
}

// A file that cannot be opened gives an empty array, so a missing file fails any comparison with
// the non-empty contents the tests write.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A second run over a folder with new pictures goes on after the highest number the folder holds, and an
// existing file is never replaced.
TEST(Renaming_tools, ASecondRunNumbersTheNewPicturesAfterTheFirstRunsOnes) {
    QTemporaryDir dir;
    Touch(dir.filePath("rome_0001.jpg"), "first run 1");
    Touch(dir.filePath("ROME_0002.gif"), "first run 2");
    Touch(dir.filePath("IMG_7.jpg"), "new 7");
    Touch(dir.filePath("IMG_10.png"), "new 10");
    // The highest number is 2, found in ROME_0002.gif despite its case and extension, so numbering
    // goes on at 3. IMG_7 comes before IMG_10 by value and they become 0003 and 0004; the contents
    // prove which file went where.
    const Rename_outcome out = Rename_files(Rename_tool::sequence, dir.path(), "rome_");
    EXPECT_EQ(2, out.count);
    EXPECT_TRUE(out.passed_over.isEmpty()) << out.passed_over.join('\n').toStdString();
    EXPECT_EQ("first run 1", Bytes(dir.filePath("rome_0001.jpg")));
    EXPECT_EQ("first run 2", Bytes(dir.filePath("ROME_0002.gif")));
    EXPECT_EQ("new 7", Bytes(dir.filePath("rome_0003.jpg")));
    EXPECT_EQ("new 10", Bytes(dir.filePath("rome_0004.png")));
    EXPECT_EQ(4, Names(dir.path()).size());
}

// Pictures are numbered in the order of their names, numbers by value, whatever order the folder lists them in.
TEST(Renaming_tools, TheSequenceFollowsTheNamesInNaturalOrder) {
    QTemporaryDir dir;
    // The files are created from 12 down to 1 and each holds its own number, so the content shows
    // the original after renaming. Plain text order would put IMG_10 before IMG_2 and fail here.
    for (int i = 12; i >= 1; --i) Touch(dir.filePath(QString("IMG_%1.jpg").arg(i)), QByteArray::number(i));
    const Rename_outcome out = Rename_files(Rename_tool::sequence, dir.path(), "trip_");
    EXPECT_EQ(12, out.count);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(QByteArray::number(i), Bytes(dir.filePath(QString("trip_%1.jpg").arg(i, 4, 10, QChar('0'))))) << i;
}

TEST(Renaming_tools, NaturalOrderTable) {
    // In every pair a comes before b. "img19" and "img105" share "img1", yet the comparison has to
    // be 19 against 105 and not 9 against 05. Case is ignored at first, and only decides between
    // names otherwise equal, as with "/p/A/b.jpg" and "/p/a/b.jpg".
    const struct {
        const char* a;
        const char* b;
    } ordered[] = {
        {"IMG_2.jpg", "IMG_10.jpg"},   {"img_9.jpg", "IMG_10.jpg"}, {"a.jpg", "B.jpg"}, {"x1", "x1a"}, {"x01", "x2"},
        {"IMG_0010.jpg", "IMG_11.jpg"},
        // What both begin with ends inside a number, which still counts whole.
        {"IMG_12.jpg", "IMG_110.jpg"}, {"Day 9/IMG_5.jpg", "Day 10/IMG_1.jpg"}, {"/p/Album 1/x2", "/p/album 1/X10"},
        {"/p/a/IMG_00019.jpg", "/p/a/IMG_00100.jpg"}, {"/p/A/b.jpg", "/p/a/b.jpg"},
        // Numbers that share their first digits: what is the same in both goes back to the number's start.
        {"img19", "img105"}, {"p1-9", "p1-10"}, {"2024-01-9", "2024-01-10"}, {"a1b2", "a1b10"},
        {"IMG_19.jpg", "IMG_105.jpg"}, {"/p/Day 12/x", "/p/Day 105/x"}};
    for (const auto& c : ordered) {
        EXPECT_TRUE(Natural_less(c.a, c.b)) << c.a << " < " << c.b;
        // Asking the other way round catches a comparison that is true both ways, which would
        // break sorting.
        EXPECT_FALSE(Natural_less(c.b, c.a)) << c.b << " < " << c.a;
    }
}

// A name the system's encoding cannot give as text is passed over with a word; the other files are renamed.
TEST(Renaming_tools, ANameThatIsNotValidTextIsPassedOverAndTheRestRenamed) {
    QTemporaryDir dir;
    // The byte e9 followed by a dot is not valid UTF-8. The path is built as raw bytes and the
    // file made with open, because passing the name through QString would not keep that byte.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xe9.jpg";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    Touch(dir.filePath("a.jpg"));
    Touch(dir.filePath("b.jpg"));
    const Rename_outcome out = Rename_files(Rename_tool::sequence, dir.path(), "s_");
    EXPECT_EQ(2, out.count);
    ASSERT_EQ(1, out.passed_over.size());
    EXPECT_TRUE(out.passed_over[0].contains("not valid")) << out.passed_over[0].toStdString();
    // Checked with the raw bytes again, to show the file still stands under its old name.
    EXPECT_EQ(0, ::access(raw.constData(), F_OK));
    EXPECT_TRUE(QFile::exists(dir.filePath("s_0001.jpg")));
    EXPECT_TRUE(QFile::exists(dir.filePath("s_0002.jpg")));
}

// A string that would take the files out of their folder is refused before anything is renamed.
TEST(Renaming_tools, AStringHoldingAPathIsRefusedAndNothingMoves) {
    // Two dots inside a name are harmless, so "a..b" is accepted; a string that is just "." or
    // "..", or that holds a slash, is refused.
    const struct {
        const char* text;
        bool refused;
    } cases[] = {{"x_", false}, {"a..b", false}, {"../", true}, {"..", true},
                 {".", true},   {"sub/", true},  {"/", true},   {"a/b", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.refused, !Name_part_problem(c.text).isEmpty());
        if (!c.refused) continue;
        QTemporaryDir parent;
        QDir(parent.path()).mkdir("pics");
        QDir(parent.path()).mkdir("pics/sub");
        // The pictures lie one level below the temporary folder, so a file moved by "../" would
        // land in the parent, where the listing below would show it.
        const QString folder = parent.filePath("pics");
        Touch(folder + "/a.jpg");
        // This name begins with the characters of "." and "..", so the removal tool has a name in
        // which those strings stand in front.
        Touch(folder + "/.. b.jpg");
        // The three tools run over the same folder without resetting it, since a refused call must
        // leave it as it was.
        for (Rename_tool tool : {Rename_tool::add_string, Rename_tool::remove_string, Rename_tool::sequence}) {
            const Rename_outcome out = Rename_files(tool, folder, c.text);
            EXPECT_FALSE(out.refused.isEmpty());
            EXPECT_EQ(0, out.count);
        }
        EXPECT_EQ(QStringList({".. b.jpg", "a.jpg"}), Names(folder));
        EXPECT_EQ(QStringList({"pics"}), QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
        EXPECT_TRUE(QDir(folder + "/sub").isEmpty());
    }
}

// Taking "ab" from the file "ab" leaves nothing, so it keeps its name, while "abc.jpg" becomes
// "c.jpg" in the same run.
TEST(Renaming_tools, ARemovalThatWouldLeaveNoNameIsPassedOver) {
    QTemporaryDir dir;
    Touch(dir.filePath("ab"));
    Touch(dir.filePath("abc.jpg"));
    const Rename_outcome out = Rename_files(Rename_tool::remove_string, dir.path(), "ab");
    EXPECT_EQ(1, out.count);
    ASSERT_EQ(1, out.passed_over.size());
    EXPECT_TRUE(out.passed_over[0].startsWith("ab: ")) << out.passed_over[0].toStdString();
    EXPECT_EQ(QStringList({"ab", "c.jpg"}), Names(dir.path()));
}

}  // namespace
