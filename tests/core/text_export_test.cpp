/*
 * Checks how item, category and top map lists become text, and where that text goes. The pure
 * functions, Export_list_of, Wordpad_report and Clipboard_text, are compared with literal strings.
 * The exporting functions run against a temporary database or a given text, and their results are
 * read back from the export file and the clipboard. The fixture fixes the locale and replaces the
 * desktop launcher, so a test records what would be opened instead of starting a program.
 */
#include "core/text_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include "core/collections.h"
#include "core/desktop_open.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/program_folder.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Day, month, hour and minute are all single digits, so the expected "08/01/05 09:05" also shows
// the zero padding.
const QDateTime kNow(QDate(2005, 1, 8), QTime(9, 5));

// Shared set-up for the export tests. The launcher and the regional locale are global, so whatever
// SetUp installs TearDown has to take back, or it would leak into later tests.
class Text_exports : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_collections_state();
        Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Keeps the URL and reports success at once, so an export finishes within the call and a
        // test can look at opened right after it.
        Set_desktop_launcher([this](const QUrl& url, std::function<void(bool)> done) {
            opened << url;
            done(true);
        });
    }
    void TearDown() override {
        // The installed lambda holds a pointer to this fixture, so it must be gone before the
        // fixture is destroyed.
        Set_desktop_launcher(nullptr);
        Reset_regional_locale();
    }
    static QString Date_line() { return QString(25, ' ') + "08/01/05 09:05\r\n"; }
    Temp_program_env env;
    Scripted_answerer answers;
    QList<QUrl> opened;
};

// Both trailing variants stay null, which makes a row without dates; a test that needs one sets
// date_ref or date_expiry afterwards.
Export_row Row(const QString& collection, const QString& cat, const QString& title, const QString& content = {}) {
    return {collection, cat, title, content, QVariant(), QVariant()};
}

TEST_F(Text_exports, TheListKindComesFromTheQuery) {
    EXPECT_EQ(Export_list_of(""), Export_list::top_map);
    EXPECT_EQ(Export_list_of("SELECT DISTINCT cat from repos"), Export_list::categories);
    EXPECT_EQ(Export_list_of("select * from repos"), Export_list::items);
    // Only the start of the query says what it lists: a table's filter may hold any words.
    EXPECT_EQ(Export_list_of(" Select  Distinct cat_seq.seq,repos.cat from repos"), Export_list::categories);
    EXPECT_EQ(Export_list_of("Select item_nr,repos.cat from repos where repos.collection = 'Books' and ( "
                             "(repos.item_title like '*select distinct*') ) order by item_title"),
              Export_list::items);
    // The word after select must be "distinct" as a whole; matching only its first letters would
    // turn this query into a category list.
    EXPECT_EQ(Export_list_of("select distinctive from repos"), Export_list::items);
}

TEST_F(Text_exports, ReportHeadingsRepeatWhenAnotherCategoryComesBetween) {
    Export_row dated = Row("Journal", "days", "Trip \r\n ", "line 1\r\nline 2\r\n\r\n");
    dated.date_ref = QDateTime(QDate(2004, 3, 7), QTime(18, 30));
    Export_row undated = Row("Journal", "days", "Home");
    Export_row agenda = Row("Agenda", "work", "Call");
    // A row with only an expiry date shows that date in the same place and form as a reference
    // date: "01/Feb/05 08:00".
    agenda.date_expiry = QDateTime(QDate(2005, 2, 1), QTime(8, 0));
    const std::vector<Export_row> rows = {dated, undated, agenda, Row("Journal", "days", "Back")};
    // Headings are taken from the rows, not from the collection argument: "Agenda: work" appears
    // although "Journal" is passed. A heading is written whenever the pair changes from the row
    // before, so "Journal: days" comes twice. Its underline has the heading's length, 13 dashes
    // for 13 characters.
    EXPECT_EQ(Wordpad_report(Export_list::items, "Journal", rows, kNow),
              Date_line() +
                  "\r\nJournal: days\r\n-------------\r\n"
                  "-- 07/Mar/04 18:30 Trip\r\n   line 1\r\nline 2\r\n"
                  "-- Home\r\n"
                  "\r\nAgenda: work\r\n------------\r\n-- 01/Feb/05 08:00 Call\r\n"
                  "\r\nJournal: days\r\n-------------\r\n-- Back\r\n");
}

TEST_F(Text_exports, EmptyListsAndTheTopMap) {
    // An item list without rows has nothing to take a heading from, so only the date line remains;
    // a category list still prints the collection's name.
    EXPECT_EQ(Wordpad_report(Export_list::items, "Books", {}, kNow), Date_line());
    EXPECT_EQ(Wordpad_report(Export_list::categories, "Books", {}, kNow), Date_line() + "\r\nBooks\r\n-----\r\n");
    EXPECT_EQ(Wordpad_report(Export_list::categories, "Books", {Row("", "Art", ""), Row("", "Sea", "")}, kNow),
              Date_line() + "\r\nBooks\r\n-----\r\n-- Art\r\n-- Sea\r\n");
    const QString top = Wordpad_report(Export_list::top_map, "", {}, kNow);
    EXPECT_TRUE(top.startsWith(Date_line() + "\r\nTOP MAP\r\n-------\r\n-- Agenda\r\n-- Contacts\r\n"));
    // The space in the pattern keeps the heading's underline out of the count, so only the entries
    // match, one for each collection.
    EXPECT_EQ(top.count("\r\n-- "), kCollection_count);
}

TEST_F(Text_exports, ClipboardTextJoinsTitlesAndBlocksItemsWithContent) {
    EXPECT_EQ(Clipboard_text(Export_list::items, {Row("B", "c", "a"), Row("B", "c", "b"), Row("B", "c", "c")}),
              "a, b, c");
    // Line ends after the content are cut before the block's own blank line is added, so
    // "body\r\n" here and "body" in the next check end alike.
    EXPECT_EQ(Clipboard_text(Export_list::items, {Row("B", "c", "t", "body\r\n")}), "t\r\nbody\r\n\r\n");
    // A block that follows another item is set off by a blank line after the ", " separator; a
    // block that comes first, as above, has none.
    EXPECT_EQ(Clipboard_text(Export_list::items, {Row("B", "c", "a"), Row("B", "c", "t", "body"), Row("B", "c", "z")}),
              "a, \r\n\r\nt\r\nbody\r\n\r\n, z");
    EXPECT_EQ(Clipboard_text(Export_list::categories, {Row("", "x", ""), Row("", "y", "")}), "x, y");
    EXPECT_EQ(Clipboard_text(Export_list::items, {}), "");
}

TEST_F(Text_exports, TheFileIsPrivateUtf8AndReplacedWhole) {
    const QString path = Export_file_path();
    EXPECT_TRUE(path.startsWith(Private_temp_folder() + "/"));
    // Two exports in a row use the same path, so the second must take the first one's place. Line
    // ends go out as a bare line feed and one more is added at the end.
    Show_text_in_wordpad("first\r\nexport é");
    Show_text_in_wordpad("second\r\nexport ü €");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "second\nexport ü €\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits from st_mode; what is left must give read and write to the
    // owner and nothing to others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The folder also holds the notes of the run's own temporary files; only the export's name counts here.
    EXPECT_EQ(QFileInfo(path)
                  .dir()
                  .entryList({QFileInfo(path).fileName() + "*", "." + QFileInfo(path).fileName() + "*"},
                             QDir::Files | QDir::Hidden)
                  .size(),
              1)
        << "no temporary file is left";
    // Stops here if the count is wrong, because the next line indexes the second entry.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(path));
}

TEST_F(Text_exports, AFolderThatCannotBeWrittenGivesAnErrorAndNoFile) {
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Some accounts, such as root, can write despite the permission bits, and then no error could
    // be expected.
    if (QFileInfo(dir.path()).isWritable()) GTEST_SKIP() << "running with rights that ignore permissions";
    EXPECT_THROW(Write_private_text_file(dir.path() + "/TMP.txt", "x"), App_error);
    EXPECT_FALSE(QFile::exists(dir.path() + "/TMP.txt"));
    // Gives the write permission back before dir's destructor removes the folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(Text_exports, MapExportsReadTheirQueryAndTheClipboardCopyGoesToBoth) {
    Temp_database db;
    db.add_items({{"Books", "novels", "Dune", "Spice"}, {"Books", "novels", "Emma"}});
    db.open_as_glb();
    Export_to_wordpad("select * from repos where cat='novels' order by item_title", "Books");
    QFile f(Export_file_path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Only the end is compared, because the report opens with the current time. The last two line
    // feeds are the report's own and the one added by the writer.
    EXPECT_TRUE(f.readAll().endsWith("\nBooks: novels\n-------------\n-- Dune\n   Spice\n-- Emma\n\n"));
    f.close();

    // No item matches, so the clipboard text is empty and the file holds just the added line feed.
    // It has no date line: the copy writes the clipboard's text, not a report.
    Copy_items_to_clipboard("select * from repos where item_nr=-1", "Books");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\n");
    f.close();
    // Two items share one category, so the distinct query gives a single name with no separator.
    Copy_items_to_clipboard("select distinct cat from repos", "Books");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "novels");
}

// A report of more than a megabyte goes to the file in pieces; it must read exactly as the report made whole, line
// ends that fall on a piece's edge included.
TEST_F(Text_exports, ALargeItemExportIsTheWholeReportWrittenInPieces) {
    Temp_database db;
    std::vector<Test_item> items;
    std::vector<Export_row> rows;
    // Nine categories of 100 items each. The number is padded to four digits so that sorting
    // titles as text follows the loop, which keeps the query's order equal to that of rows.
    for (int i = 0; i < 900; ++i) {
        const QString cat = QString("cat %1").arg(i / 100);
        const QString title = QString("  Title %1 \u00e9  ").arg(i, 4, 10, QChar('0'));
        // Line counts from 1 to 7 and runs of 0 to 2990 characters shift where a piece ends from
        // item to item. Even items use a letter that takes two bytes in UTF-8, so byte and
        // character counts differ.
        QString content = QString("line\r\n").repeated(1 + i % 7) + QString(i % 300 * 10, QChar(i % 2 ? 'x' : 0x00fc));
        // Two items in three end in blank lines and spaces; every third has a carriage return
        // without a line feed, which must not be taken for a full line end.
        content += i % 3 ? "\r\n\r\n  " : "\rlone";
        items.push_back({"Books", cat, title, content});
        rows.push_back({"Books", cat, title, content, QVariant(), QVariant()});
    }
    db.add_items(items);
    db.open_as_glb();
    Export_to_wordpad("select * from repos order by cat, item_title", "Books");
    QFile f(Export_file_path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // The runs alone come to about two million bytes; below 1,048,576 the test would no longer
    // show that a report is written in pieces.
    ASSERT_GT(written.size(), 1 << 20);
    // Built in one go as the reference, with the writer's extra line end and its change of line
    // ends applied by hand.
    QByteArray whole = (Wordpad_report(Export_list::items, "Books", rows, kNow) + "\r\n").toUtf8();
    whole.replace("\r\n", "\n");
    // The first line holds the time of the export.
    EXPECT_EQ(written.mid(written.indexOf('\n')), whole.mid(whole.indexOf('\n')));
}

}  // namespace
