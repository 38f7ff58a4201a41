/*
 * Exercises the CSV exchange of the repos table from both ends: what an export writes, how the
 * record reader splits or rebuilds records, and what an import stores. The usual path puts rows
 * into a temporary database, exports them, lets Plan_csv_import read the bytes for a record count
 * and the questions to ask, and hands that count to Import_csv_records on a second, empty
 * database. The regional locale is shared state that date texts depend on, so a test that changes
 * it must set it before the step that writes or reads dates, and the fixture resets it afterwards.
 * Small helpers turn tables and files into strings so that one comparison covers every column.
 */
#include "exchange/csv_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/collections.h"
#include "core/utils.h"
#include "exchange/sync_engine.h"
#include "platform/app_error.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "support/killed_writes.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a test that expects
// bytes fails on a missing file without a check of its own.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncating keeps an existing file's mode and only replaces its bytes. The data is flushed when f
// goes out of scope, so it is on disk before the caller's next step. A failed ASSERT returns from
// this helper only; the calling test goes on.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives the permission bits alone, without the file type, so that they compare directly with octal
// values such as 0600. A failed stat gives -1, which equals no mode.
int Mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Every row of repos, item number included, as one line of its values.
QStringList Rows(const Temp_database& db) {
    QStringList rows;
    // The select relies on the table's column order being that of kHeader: texts in columns 0 to
    // 7, dates in 8 to 11. Ordering by item_nr makes the lines of two databases comparable
    // whatever order their rows were added in.
    db.open()->ReadRows("select * from repos order by item_nr", {}, [&](const Row_view& r) {
        QStringList values;
        for (int i = 0; i < 12; ++i) {
            // A null is spelled out so that it differs from an empty text. Dates come out in the
            // regional setting, so 10 March 2027 reads 10/03/2027 under the fixture's locale; two
            // calls compare only if the same locale was set for both.
            values << (r.IsNull(i) ? QStringLiteral("<null>") : i >= 8 ? Sync_value_text(r.Date(i)) : r.Text(i));
        }
        rows << values.join('|');
    });
    return rows;
}

// Even the last name is followed by a comma, as each value in the exported records is, and lines
// end in CR LF.
const QByteArray kHeader =
    "\"item_nr\",\"collection\",\"cat\",\"mark\",\"item_id\",\"seq\",\"item_title\",\"item_content\",\"date_expiry\","
    "\"date_remind\",\"date_notified\",\"date_ref\",\r\n";

class Csv : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes day-first dates for each test whatever the machine's own setting is: 08/01/2005 in
        // a test file means 8 January.
        Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Reset_collections_state();
    }
    void TearDown() override { Reset_regional_locale(); }

    QString Csv_path(const QString& name = "items.csv") const { return env.file(name); }

    // The records of a file as the reader rebuilds them: the item number and the values, joined. The file is read
    // whole and again a byte at a time, as a read that the system cuts short anywhere gives it; both read the same.
    static QStringList Records(const QByteArray& bytes, bool* incomplete = nullptr) {
        // Drains one reader. Its Incomplete() is asked only after Next() has returned false,
        // because the end of the input has to be reached before a cut-off record shows.
        const auto read = [](Csv_record_reader& reader, bool* incomplete) {
            Csv_record r;
            QStringList out;
            while (reader.Next(r)) {
                QStringList values{reader.Text(r.item_nr)};
                for (const QByteArray& v : r.values) values << reader.Text(v);
                // The leading ! stands for after_format_error, so the expected lists can state the
                // flag and the values in one string.
                out << (r.after_format_error ? "!" : "") + values.join('|');
            }
            if (incomplete) *incomplete = reader.Incomplete();
            return out;
        };
        Csv_record_reader whole(bytes);
        const QStringList records = read(whole, incomplete);
        // One byte per read puts a boundary inside every quote pair, line end and multi-byte
        // character, which is where a reader that keeps too little state between reads would
        // differ.
        Csv_record_reader trickled(Trickle(bytes));
        bool trickled_incomplete = false;
        EXPECT_EQ(read(trickled, &trickled_incomplete), records);
        EXPECT_EQ(trickled_incomplete, whole.Incomplete());
        return records;
    }
    // A source that gives one byte at a time.
    static Csv_source Trickle(const QByteArray& bytes) {
        // The closure holds its own copy of the bytes and its position, so a source outlives the
        // caller's array but can be read through only once; each pass needs a new one. A return of
        // 0 means the end. The size offered is ignored, so the buffer must have room for at least
        // one byte.
        return [bytes, at = qsizetype(0)](char* into, qsizetype) mutable {
            if (at == bytes.size()) return qsizetype(0);
            *into = bytes[at++];
            return qsizetype(1);
        };
    }

    // Members are built in this order and destroyed in reverse, so the environment exists for the
    // whole life of the database.
    Temp_program_env env;
    Temp_database db;
};

// Covers the escapes in one row: an inner quote is doubled, while a comma or a line break stays as
// it is inside the quotes. The item number is quoted too, and midnight is written out as 00:00:00.
TEST_F(Csv, TheExportWritesEveryValueQuotedAndFollowedByAComma) {
    Test_item item("Books", "novels", "Say \"hi\"", "line 1\r\nline 2, with a comma");
    item.item_id = "+7";
    item.date_expiry = QDateTime(QDate(2005, 1, 8), QTime(9, 30, 5));
    item.date_ref = QDateTime(QDate(1905, 3, 1), QTime(0, 0));
    const qint64 nr = db.add_item(item);
    // Makes mark a real null. The expected line shows it as \"\", the same as the empty seq, so
    // the file does not tell the two apart.
    db.execute("update repos set mark = null");

    EXPECT_EQ(Export_recordset_csv(*db.open(), "select * from repos", Csv_path()), 1);

    EXPECT_EQ(Read(Csv_path()), kHeader + "\"" + QByteArray::number(nr) +
                                    "\",\"Books\",\"novels\",\"\",\"+7\",\"\",\"Say \"\"hi\"\"\",\"line 1\r\nline 2, "
                                    "with a comma\",\"2005-01-08 09:30:05\",\"\",\"\",\"1905-03-01 00:00:00\",\r\n");
}

TEST_F(Csv, AnEmptyTableGivesTheHeaderAlone) {
    // The return value counts records, not lines, so the header does not enter it.
    EXPECT_EQ(Export_recordset_csv(*db.open(), "select * from repos", Csv_path()), 0);
    EXPECT_EQ(Read(Csv_path()), kHeader);
}

TEST_F(Csv, AnExportedFileImportsBackAsItWas) {
    std::vector<Test_item> items;
    // The content holds the sequence quote, comma, quote and line breaks, which would look like
    // the end of a field and of a record if the doubling of quotes were not undone in the right
    // order.
    Test_item quoted("Books", "novels", "A \"quoted\" title", "\"\"\r\n\",\"\r\nend \"");
    quoted.date_expiry = QDateTime(QDate(2005, 1, 8), QTime(23, 59, 59));
    // 30 December 1899 is day 0 of the stored date numbers, so 07:15 on it is a bare fraction,
    // about 0.302. It must not be taken for an empty date; the year 150 below gives a negative
    // number.
    quoted.date_remind = QDateTime(QDate(1899, 12, 30), QTime(7, 15));
    quoted.date_notified = QDateTime(QDate(150, 6, 1), QTime(0, 0));
    items.push_back(quoted);
    items.push_back(Test_item("Books", "2004", "A numeric category", "12:30"));
    items.push_back(Test_item("Books", "novels", "", "an item without title"));
    items.push_back(Test_item("Books", "novels", "   ", "  blanks kept  "));
    items.push_back(Test_item("Media", "ünïcödé", "カタカナ", QString(100000, 'x')));
    db.add_items(items);
    // Taken before the export, under the same locale as the comparison at the end of the round
    // trip.
    const QStringList exported = Rows(db);
    ASSERT_EQ(Export_recordset_csv(*db.open(), "select * from repos", Csv_path()), 5);

    // A second database starts empty, so the rows compared later can only come from the file.
    Temp_database target(Temp_database::Named("target.mdb"));
    const QByteArray file = Read(Csv_path());
    // Planning works on the bytes alone and is given no database. Its record count then tells the
    // import how many records to read.
    const Csv_import_plan plan = Plan_csv_import(file);
    EXPECT_EQ(plan.records, 5);
    EXPECT_TRUE(plan.questions.empty());
    EXPECT_FALSE(plan.incomplete);
    const Csv_import_counts counts = Import_csv_records(*target.open(), file, plan.records);
    EXPECT_EQ(counts.added, 5);

    // Rows includes the item number, so this also holds the import to the numbers in the file
    // instead of newly assigned ones.
    EXPECT_EQ(Rows(target), exported);

    // The same file again adds nothing.
    const Csv_import_counts again = Import_csv_records(*target.open(), file, plan.records);
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.duplicates, 5);
}

// Each date is written by General_date_text under the locale set here and parsed with that same
// locale passed explicitly. 2005 and 1905 share their last two digits, so a form that dropped the
// century could not bring both back.
TEST_F(Csv, DatesReadBackInOtherRegionalSettings) {
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German), QLocale(QLocale::Japanese),
          QLocale(QLocale::French), QLocale(QLocale::Korean), QLocale(QLocale::Finnish)}) {
        SCOPED_TRACE(locale.name().toStdString());
        Set_regional_locale(locale);
        for (const QDateTime& d :
             {QDateTime(QDate(2005, 1, 8), QTime(13, 5, 9)), QDateTime(QDate(1905, 12, 31), QTime(0, 0)),
              QDateTime(QDate(2071, 2, 3), QTime(0, 0, 1)), QDateTime(QDate(1899, 12, 30), QTime(18, 0))}) {
            const QString text = General_date_text(Wall_clock(d));
            const auto back = Db_parse_date(text, locale);
            // The fatal check must come first, since an empty optional is dereferenced on the next
            // line.
            ASSERT_TRUE(back.has_value()) << text.toStdString();
            EXPECT_EQ(*back, Wall_clock(d)) << text.toStdString();
        }
    }
}

// A file exported under one language setting and imported under another gives back every date, whose day is 12 or
// less so that day and month could change places.
TEST_F(Csv, DatesTravelBetweenLanguageSettings) {
    const auto locale = [](QLocale::Language l, QLocale::Territory t) { return QLocale(l, t); };
    const std::vector<std::pair<QLocale, QLocale>> pairs = {
        {locale(QLocale::English, QLocale::UnitedStates), locale(QLocale::German, QLocale::Germany)},
        {locale(QLocale::German, QLocale::Germany), locale(QLocale::English, QLocale::UnitedStates)},
        {locale(QLocale::English, QLocale::UnitedStates), locale(QLocale::Japanese, QLocale::Japan)},
        {locale(QLocale::German, QLocale::Germany), locale(QLocale::Japanese, QLocale::Japan)},
        {locale(QLocale::Korean, QLocale::SouthKorea), locale(QLocale::English, QLocale::UnitedStates)},
        {locale(QLocale::Arabic, QLocale::Egypt), locale(QLocale::Arabic, QLocale::Egypt)},
        {locale(QLocale::Persian, QLocale::Iran), locale(QLocale::Persian, QLocale::Iran)},
        {locale(QLocale::Arabic, QLocale::Egypt), locale(QLocale::French, QLocale::France)},
        {locale(QLocale::Japanese, QLocale::Japan), locale(QLocale::Persian, QLocale::Iran)},
        {QLocale::c(), locale(QLocale::Korean, QLocale::SouthKorea)},
    };
    std::vector<Test_item> items;
    for (const QDateTime& d :
         {QDateTime(QDate(2027, 3, 10), QTime(9, 0)), QDateTime(QDate(2027, 1, 2), QTime(0, 0)),
          QDateTime(QDate(2027, 12, 11), QTime(21, 30, 15)), QDateTime(QDate(1899, 12, 30), QTime(7, 5))}) {
        Test_item item("Books", "c", "on " + d.toString(Qt::ISODate));
        item.date_expiry = d;
        item.date_ref = QDateTime(d.date(), QTime(0, 0));
        items.push_back(item);
    }
    db.add_items(items);
    // The reference is taken under the fixture's British locale; the loop returns to that locale
    // before it compares.
    const QStringList exported = Rows(db);
    for (const auto& [out, in] : pairs) {
        SCOPED_TRACE(out.name().toStdString() + " -> " + in.name().toStdString());
        Set_regional_locale(out);
        ASSERT_EQ(Export_recordset_csv(*db.open(), "select * from repos", Csv_path()), 4);
        // The exported form is year first under each of the exporting settings, which is why the
        // importing setting needs no guess about day and month.
        EXPECT_TRUE(Read(Csv_path()).contains("\"2027-03-10 09:00:00\""));
        Set_regional_locale(in);
        // Built anew in each round and removed at its end. Were rows left from the pair before,
        // the import would pass them over as duplicates and added would not be 4.
        Temp_database target(Temp_database::Named("target.mdb"));
        const QByteArray file = Read(Csv_path());
        const Csv_import_plan plan = Plan_csv_import(file);
        EXPECT_TRUE(plan.questions.empty());
        const Csv_import_counts counts = Import_csv_records(*target.open(), file, plan.records);
        EXPECT_EQ(counts.added, 4);
        EXPECT_EQ(counts.dates_guessed, 0);
        // Rows writes dates in the current setting, so without this step equal dates would give
        // different texts.
        Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        EXPECT_EQ(Rows(target), exported);
    }
}

// Files that earlier exports wrote in the short date of their language setting are read under another: in its
// script's digits, with its direction marks and AM/PM words; a date of the year first as every setting writes it; a
// day above 12 anywhere in the file tells the order of the others. Where nothing tells it, the date is read in the
// importing setting's order and counted, so that the end message says so.
TEST_F(Csv, DatesInTheFormOfALanguageSettingAreReadAndAGuessIsCounted) {
    const auto date = [](int m, int d) { return QDateTime(QDate(2027, m, d), QTime(9, 0, 5)); };
    // The last member is the number of dates the import has to guess. American 3/10/2027 and
    // 1/2/2027 fit both orders, so a German import guesses 2; adding 3/25/2027 settles the order
    // for all three and the count drops to 0. German 13.01.2027 does the same in the other
    // direction, and the Korean and Japanese forms put the year first, so nothing is left to
    // guess.
    const struct {
        QLocale out, in;
        std::vector<QDateTime> dates;
        qint64 guessed;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German), {date(3, 10), date(1, 2)}, 2},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         QLocale(QLocale::German),
         {date(3, 10), date(1, 2), date(3, 25)},
         0},
        {QLocale(QLocale::German), QLocale(QLocale::English, QLocale::UnitedStates), {date(3, 10), date(1, 13)}, 0},
        {QLocale(QLocale::Korean, QLocale::SouthKorea),
         QLocale(QLocale::English, QLocale::UnitedStates),
         {date(3, 10), date(1, 2), QDateTime(QDate(2027, 11, 3), QTime(21, 15))},
         0},
        {QLocale(QLocale::Japanese), QLocale(QLocale::German), {date(3, 10)}, 0},
        {QLocale(QLocale::Arabic, QLocale::Egypt),
         QLocale(QLocale::Arabic, QLocale::Egypt),
         {date(3, 10), QDateTime(QDate(2027, 1, 20), QTime(21, 15))},
         0},
        {QLocale(QLocale::Persian, QLocale::Iran), QLocale(QLocale::Persian, QLocale::Iran), {date(3, 10)}, 0},
        {QLocale(QLocale::Persian, QLocale::Iran), QLocale(QLocale::English, QLocale::UnitedStates), {date(3, 10)}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out.name().toStdString() + " -> " + c.in.name().toStdString());
        Set_regional_locale(c.out);
        // The records are put together by hand because the export writes dates year first and
        // would not produce these forms.
        QByteArray file = kHeader;
        QStringList written;
        for (size_t i = 0; i < c.dates.size(); ++i) {
            const QString text = General_date_text(Wall_clock(c.dates[i]));
            written << text;
            // Item numbers run from 1 in the order of the dates, so that reading back by item_nr
            // lines up with c.dates.
            file += QByteArray::number(qint64(i) + 1) + ",\"Books\",\"c\",\"\",\"\",\"\",\"t" +
                    QByteArray::number(qint64(i)) + "\",\"x\",\"" + text.toUtf8() + "\",\"\",\"\",\"\",\r\n";
        }
        SCOPED_TRACE(written.join(" ; ").toStdString());
        // Changed only after the whole file is built: General_date_text above needed the writing
        // locale, and the plan and the import below need the reading one.
        Set_regional_locale(c.in);
        Temp_database target(Temp_database::Named("target.mdb"));
        const Csv_import_plan plan = Plan_csv_import(file);
        // The streamed message is evaluated only if the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(plan.questions.empty()) << plan.questions.front().reason.toStdString();
        // This form is not handed plan.day_month, yet a later record may settle the order of
        // earlier ones, as 3/25/2027 does in the third place, so the order has to be known before
        // the first record is stored.
        const Csv_import_counts counts = Import_csv_records(*target.open(), file, plan.records);
        EXPECT_EQ(counts.dates_guessed, c.guessed);
        QList<QDateTime> stored;
        target.open()->ReadRows("select date_expiry from repos order by item_nr", {},
                                [&](const Row_view& r) { stored << r.Date(0).toDateTime(); });
        // Guards the indexing below: a missing row would otherwise lead past the end of stored.
        ASSERT_EQ(stored.size(), qsizetype(c.dates.size()));
        // Guessed in the importing setting's order: day first under de_DE.
        for (size_t i = 0; i < c.dates.size(); ++i) {
            // Day and month are exchanged for a guessed case: 10 March, written 3/10/2027, is
            // expected as 3 October. This works only while every day in such a case is 12 or less,
            // otherwise the QDate would be invalid.
            const QDateTime expected =
                c.guessed > 0
                    ? QDateTime(QDate(2027, c.dates[i].date().day(), c.dates[i].date().month()), c.dates[i].time())
                    : c.dates[i];
            EXPECT_EQ(stored[qsizetype(i)], Wall_clock(expected)) << i;
        }
    }
}

TEST_F(Csv, IsoDatesAreReadUnderEverySetting) {
    const QDateTime nine = Wall_clock(QDateTime(QDate(2027, 3, 10), QTime(9, 0)));
    const QDateTime seconds = Wall_clock(QDateTime(QDate(2027, 3, 10), QTime(9, 0, 7)));
    const struct {
        QString text;
        QDateTime date;
    } cases[] = {
        {"2027-03-10T09:00:00", nine},
        {"2027-03-10 09:00:00", nine},
        {"2027-03-10T09:00", nine},
        {"2027-03-10 09:00", nine},
        {"2027-03-10T09:00:07", seconds},
        {"2027-03-10T09:00:07.000", seconds},
        {"2027-03-10", Wall_clock(QDateTime(QDate(2027, 3, 10), QTime(0, 0)))},
    };
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                  QLocale(QLocale::Arabic, QLocale::Egypt), QLocale::c()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.text.toStdString());
            // The day and month order is passed as unknown on purpose: a year-first date must be
            // read without it, so either_way stays false even for 2027-03-10, whose day could be a
            // month.
            const Csv_date read = Read_csv_date(c.text, Csv_day_month::unknown, locale);
            ASSERT_TRUE(read.value.has_value());
            EXPECT_EQ(*read.value, c.date);
            EXPECT_FALSE(read.either_way);
        }
    }
    // Hour 25, 30 February and text after the T give no value at all, instead of falling back to
    // the part that could be read.
    for (const char* no_date : {"2027-03-10T25:00:00", "2027-02-30", "2027-03-10Tnine"}) {
        EXPECT_FALSE(Read_csv_date(QString::fromLatin1(no_date), Csv_day_month::unknown, QLocale::c()).value)
            << no_date;
    }
    // Through the import, the way a spreadsheet writes it back.
    const QByteArray file = "1,Books,c,,,,t,x,2027-03-10T09:00:00,,,2027-03-10T09:00,\r\n";
    ASSERT_TRUE(Plan_csv_import(file).questions.empty());
    ASSERT_EQ(Import_csv_records(*db.open(), file, 1).added, 1);
    // The date_ref without seconds keeps its 09:00, and the two blank date fields are stored as
    // null, not as day 0.
    EXPECT_EQ(Rows(db), QStringList({"1|Books|c||||t|x|10/03/2027 09:00:00|<null>|<null>|10/03/2027 09:00:00"}));
}

// Text imported with combining accents is stored composed, as typed text is.
TEST_F(Csv, ImportedTextWithCombiningAccentsIsStoredComposed) {
    // The file holds e followed by a separate accent, such as U+0065 U+0300, and the table is
    // expected to hold the single character U+00E8. Without that, texts that look the same would
    // not compare equal.
    const QByteArray file = QString::fromUtf8("1,Books,Cre\u0300mes,,,,cafe\u0301,the\u0301 au lait,,,,,\r\n").toUtf8();
    ASSERT_EQ(Import_csv_records(*db.open(), file, 1).added, 1);
    EXPECT_EQ(Rows(db), QStringList({QString::fromUtf8(
                            "1|Books|Cr\u00e8mes||||caf\u00e9|th\u00e9 au lait|<null>|<null>|<null>|<null>")}));
}

// A record whose collection no window shows, or whose date field holds text that is no date, is asked about before
// it is added, naming what is wrong; its date text is counted as left out. An empty date field is no question.
TEST_F(Csv, ARecordOfAnUnknownCollectionOrWithTextInADateIsAskedAbout) {
    // A spreadsheet's file of twelve columns without a header, and a record of the program's own layout.
    const QByteArray file =
        "3,2026-02-011,Visa,,,,Hotel,paid,yes,,visa,\r\n"
        "4,Books,c,,,,t,x,,,  ,\r\n"
        "5,Books,c,,,,u,x,soon,,,2027-03-10\r\n";
    // Only the first and third records raise questions. The second has a date field of two blanks,
    // which counts as empty.
    const Csv_import_plan plan = Plan_csv_import(file);
    EXPECT_EQ(plan.records, 3);
    ASSERT_EQ(plan.questions.size(), 2u);
    // before_record is the zero-based position of the record in question, so 0 is the first record
    // and 2 below is the third. All reasons for one record are gathered into one question.
    EXPECT_EQ(plan.questions[0].before_record, 0);
    EXPECT_EQ(plan.questions[0].line, 1);
    EXPECT_EQ(plan.questions[0].reason,
              "Its collection \"2026-02-011\" is none of this program's collections.\r\nIts date_expiry holds "
              "\"yes\", which is no date: the field is left empty.\r\nIts date_notified holds \"visa\", which is no "
              "date: the field is left empty.");
    EXPECT_EQ(plan.questions[1].before_record, 2);
    EXPECT_EQ(plan.questions[1].last_item_id, "4");
    EXPECT_EQ(plan.questions[1].reason, "Its date_expiry holds \"soon\", which is no date: the field is left empty.");

    const Csv_import_counts counts = Import_csv_records(*db.open(), file, plan.records);
    // The questions do not hold the import back: called with the full count, it adds all three
    // records and empties the fields that hold no date.
    EXPECT_EQ(counts.added, 3);
    // Counts records, not fields: \"yes\" and \"visa\" stand in the same record and \"soon\" in
    // another, three texts but a count of 2. The column list names date_expiry once although two
    // records have it.
    EXPECT_EQ(counts.dates_left_out, 2);
    EXPECT_EQ(counts.date_columns_left_out, QStringList({"date_expiry", "date_notified"}));
}

// The cases separate a file that ends too early from one that merely lacks its last line end.
// Ending after the twelfth field is whole; ending inside a quoted value, or after fewer fields,
// yields no record and sets incomplete. Text without any record start is not incomplete either.
TEST_F(Csv, TheReaderSplitsFieldsAsTheFileWritesThem) {
    struct Case {
        const char* what;
        QByteArray file;
        QStringList records;
        bool incomplete;
    } cases[] = {
        {"lines ending in CR alone",
         "1,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r2,\"C\",\"c\",\"\",\"\",\"\",\"u\",\"y\",\"\","
         "\"\","
         "\"\",\"\",\r",
         {"1|C|c||||t|x||||", "2|C|c||||u|y||||"},
         false},
        {"unquoted values, LF line ends, no comma at the end",
         "item_nr,collection\n7,C,c,m,i,s,t,content,,,,\n",
         {"7|C|c|m|i|s|t|content||||"},
         false},
        {"a quote that was not doubled belongs to the value",
         "1,\"C\",\"c\",\"\",\"\",\"\",\"a \"b\" c\",\"x\",\"\",\"\",\"\",\"\",\r\n",
         {"1|C|c||||a \"b\" c|x||||"},
         false},
        {"a file cut inside a record", "1,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\r\n", {}, true},
        {"a file cut inside a quoted value",
         "1,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"2005",
         {},
         true},
        {"a record without its line end at the end of the file",
         "1,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",",
         {"1|C|c||||t|x||||"},
         false},
        {"no record start", "item_nr,collection\r\nabc,-5,\"x\"\r\n", {}, false},
        {"a negative item number starts no record",
         "-5,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n",
         {},
         false},
        {"an empty file", "", {}, false},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "1,C,c,,,,t,x,,,,\r\n",
         {"1|C|c||||t|x||||"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool incomplete = false;
        EXPECT_EQ(Records(c.file, &incomplete), c.records);
        EXPECT_EQ(incomplete, c.incomplete);
    }
}

// A rebuilt record did not have the file's layout: it is marked (!) to be asked about before it is added.
TEST_F(Csv, DamagedRecordsAreRebuiltOrPassedOver) {
    struct Case {
        const char* what;
        QByteArray file;
        QStringList records;
    } cases[] = {
        {"a content split by a quote that was not doubled is glued back",
         "1,\"C\",\"c\",\"m\",\"i\",\"s\",\"t\",\"part one\",part two\",\"08/01/2005\",\"\",\"\",\"\",\r\n",
         {"!1|C|c|m|i|s|t|part onepart two\"|08/01/2005|||"}},
        {"in a damaged record a blank title gives way to the next field",
         "1,\"C\",\"c\",\"m\",\"i\",\"s\",\"  \",\"title\",\"content\",\"\",\"\",\"\",\"\",\r\n",
         {"!1|C|c|m|i|s|title|content||||"}},
        {"a numeric collection in a damaged record is passed over, and the next record is asked about",
         "1,\"5\",\"c\",\r\n2,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n",
         {"!2|C|c||||t|x||||"}},
        {"a blank category is passed over",
         "1,\"C\",\" "
         "\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n2,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\","
         "\"\",\"\",\"\",\r\n",
         {"!2|C|c||||t|x||||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Records(c.file), c.records);
    }
}

// Only the program's own header and blanks are stepped over unasked: a header of other columns, or a line that does
// not start with the item number, marks the next record (!) to be asked about, and the plan knows of such text after
// the last record.
TEST_F(Csv, TextOfAnotherLayoutIsAFormatError) {
    // An intact record shared by the cases, so a ! in front of it can only come from the text
    // around it.
    const QByteArray record = "5,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n";
    // The spreadsheet example comes from the fixture folder; the fatal check keeps a missing
    // fixture from being compared as an empty file.
    QFile shop(Fixture_path("csv/shop_list.csv"));
    ASSERT_TRUE(shop.open(QIODevice::ReadOnly));
    // The header is accepted in part and in other letter case, as item_nr,COLLECTION shows, but
    // only ahead of the records: the same header after a record is an error.
    const struct {
        const char* what;
        QByteArray file;
        QStringList records;
        bool error_at_end;
    } cases[] = {
        {"the program's header", kHeader + record, {"5|C|c||||t|x||||"}, false},
        {"the beginning of the program's header", "item_nr,COLLECTION\r\n" + record, {"5|C|c||||t|x||||"}, false},
        {"no header", record, {"5|C|c||||t|x||||"}, false},
        {"a spreadsheet's header and columns",
         shop.readAll(),
         {"!7|Coop|Dairy||||Whole milk|fresh||||", "!3|Coop|Bakery||||Rye bread|sliced||||"},
         false},
        {"a line that starts with text", "note," + record, {"!5|C|c||||t|x||||"}, false},
        {"a header after a record", record + kHeader, {"5|C|c||||t|x||||"}, true},
        {"text of another layout at the end", record + "Name,Price\r\nMilk,bread\r\n", {"5|C|c||||t|x||||"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Records(c.file), c.records);
        // An error after the last record has no following record to carry the mark, so the plan
        // holds it in a flag of its own.
        EXPECT_EQ(Plan_csv_import(c.file).format_error_at_end, c.error_at_end);
    }
}

// The progress of an import counts what its end message counts: the records added, not the duplicates passed over.
TEST_F(Csv, TheImportsProgressCountsTheRecordsAdded) {
    // Takes number 1 with another title than the file gives it. The import still counts it as a
    // duplicate, so the item number decides and not the contents.
    db.execute("insert into repos (item_nr, collection, cat, item_title) values (1, 'C', 'c', 'old')");
    const QByteArray file = "1,C,c,,,,t,x,,,,\r\n2,C,c,,,,u,x,,,,\r\n";
    // Starts at a value no count can have, so a callback that never ran would not pass for a count
    // of 0.
    qint64 shown = -1;
    const auto open = db.open();
    const Csv_import_counts counts = Import_csv_records(*open, file, 2, [&](qint64 done) { shown = done; });
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.duplicates, 1);
    EXPECT_EQ(shown, counts.added);
}

TEST_F(Csv, ThePlanNamesTheRecordBeforeEachDamagedOne) {
    const QByteArray file =
        "10,\"Books\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n"
        "11,\"\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n"
        "12,\"Books\",\"c\",\"\",\"\",\"\",\"u\",\"x\",\"\",\"\",\"\",\"\",\r\n"
        "13,\"Books\",\"c\",\"\",\"\",\"\",\"v\",\"x\",\"\",";
    const Csv_import_plan plan = Plan_csv_import(file);
    EXPECT_EQ(plan.records, 2);
    ASSERT_EQ(plan.questions.size(), 1u);
    EXPECT_EQ(plan.questions[0].before_record, 1);
    EXPECT_EQ(plan.questions[0].last_item_id, "10");
    EXPECT_EQ(plan.questions[0].line, 3);
    EXPECT_TRUE(plan.questions[0].reason.isEmpty());
    EXPECT_TRUE(plan.incomplete);
    // -1 means that no record stopped the plan; a cut-off end is reported by incomplete instead.
    EXPECT_EQ(plan.failing_record, -1);
}

TEST_F(Csv, ATextLongerThanItsColumnStopsThePlanAtItsRecord) {
    // The content of 10 << 20, or 10,485,760, characters must pass, so that the failure can only
    // come from the title in the second record.
    QByteArray file =
        "1,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"" + QByteArray(10 << 20, 'x') + "\",\"\",\"\",\"\",\"\",\r\n";
    file += "2,\"C\",\"c\",\"\",\"\",\"\",\"" + QByteArray(256, 't') + "\",\"x\",\"\",\"\",\"\",\"\",\r\n";
    const Csv_import_plan plan = Plan_csv_import(file);
    // Holds just the records ahead of the failing one. Both numbers are 1 because failing_record
    // counts from zero: the second record is at position 1.
    EXPECT_EQ(plan.records, 1);
    EXPECT_EQ(plan.failing_record, 1);
    EXPECT_EQ(plan.failure_number, 3163);
    EXPECT_TRUE(plan.failure.contains("item_title of the item with id 2 has 256 characters"));
}

// Each record is read as UTF-8 where it is valid UTF-8, else as Windows-1252: one record of a spreadsheet's
// code page neither garbles the others nor turns its quotes and dashes into control characters, and it is counted.
TEST_F(Csv, EachRecordIsReadAsUtf8OrAsWindows1252) {
    // The literals are broken after \x9F and \xDF because a hex escape takes in every hex digit
    // that follows, and the e of the word would become part of it.
    const QByteArray file =
        kHeader +
        "1,\"Books\",\"Gr\xC3\xB6\xC3\x9F"
        "e\",\"\",\"\",\"\",\"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\",\"x\",\"\","
        "\"\",\"\",\"\",\r\n"
        "2,\"Books\",\"Gr\xF6\xDF"
        "e\",\"\",\"\",\"\",\"\x80 \x92 \x84\x93 \x96\",\"Caf\xE9\",\"\",\"\",\"\",\"\",\r\n"
        "3,\"Books\",\"c\",\"\",\"\",\"\",\"\xC3\xA9t\xC3\xA9\",\"\xF0\x9F\x98\x80\",\"\",\"\",\"\",\"\",\r\n";
    const Csv_import_plan plan = Plan_csv_import(file);
    EXPECT_EQ(plan.records, 3);
    EXPECT_TRUE(plan.questions.empty());
    const Csv_import_counts counts = Import_csv_records(*db.open(), file, plan.records);
    EXPECT_EQ(counts.added, 3);
    // Only record 2 is counted: its F6 DF is not valid UTF-8. Its byte 80 is stored as the euro
    // sign and 96 as a dash, while record 3 after it is read as UTF-8 again.
    EXPECT_EQ(counts.windows_1252, 1);
    QStringList stored;
    db.open()->ReadRows("select cat, item_title, item_content from repos order by item_nr", {},
                        [&](const Row_view& r) { stored << r.Text(0) + "|" + r.Text(1) + "|" + r.Text(2); });
    EXPECT_EQ(stored, QStringList({QString::fromUtf8("Größe|日本語|x"), QString::fromUtf8("Größe|€ ’ „“ –|Café"),
                                   QString::fromUtf8("c|été|\U0001F600")}));
}

TEST_F(Csv, AFailingImportAddsNothing) {
    const QByteArray file =
        "1,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n"
        "2,\"C\",\"c\",\"\",\"\",\"\",\"u\",\"x\",\"\",\"\",\"\",\"\",\r\n";
    // The trigger lets record 1 in and refuses record 2. Its abort undoes only the statement that
    // failed, so the empty table at the end shows that the import itself takes record 1 back.
    db.execute(
        "create trigger refuse before insert on repos when new.item_nr = 2 begin select raise(abort, 'refused'); end");
    EXPECT_THROW(Import_csv_records(*db.open(), file, 2), App_error);
    EXPECT_TRUE(Rows(db).isEmpty());
}

TEST_F(Csv, TheExportIsPrivateForAnEncryptedDatabaseAndKeepsAReplacedFilesMode) {
    Temp_database::Options encrypted;
    encrypted.password = "secret";
    Temp_database secret(encrypted);
    secret.add_item(Test_item("Books", "c", "t"));
    const QString path = Csv_path("secret.csv");
    ASSERT_EQ(Export_recordset_csv(*secret.open(), "select * from repos", path), 1);
    // The path is new here, so the mode comes from the export and not from a file that was there
    // before.
    EXPECT_EQ(Mode(path), 0600);

    const QString plain = Csv_path("plain.csv");
    Write(plain, "old");
    // Set explicitly, since the mode Write creates depends on the umask. 0640 differs from the
    // 0600 of the private export above, so the check tells keeping the mode from choosing one.
    ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0640), 0);
    ASSERT_EQ(Export_recordset_csv(*db.open(), "select * from repos", plain), 0);
    EXPECT_EQ(Mode(plain), 0640);
    EXPECT_EQ(Read(plain), kHeader);

    // A link at the name is refused: the file it leads to keeps its bytes.
    const QString link = Csv_path("link.csv");
    ASSERT_TRUE(QFile::link(plain, link));
    // Puts known bytes back, because the export just before left the header in this file.
    Write(plain, "old");
    EXPECT_THROW(Export_recordset_csv(*db.open(), "select * from repos", link), App_error);
    // Checks the link and its target apart: an export could spoil either one, by putting a plain
    // file in the link's place or by writing through it.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Read(plain), "old");
}

// Two ways to fail: a query the engine rejects, with a good path, and a folder that does not
// exist, with a good query.
TEST_F(Csv, AFailedExportLeavesTheFileItReplacesAndNothingBeside) {
    const QString path = Csv_path();
    Write(path, "old contents");
    EXPECT_THROW(Export_recordset_csv(*db.open(), "select * from no_such_table", path), App_error);
    EXPECT_THROW(Export_recordset_csv(*db.open(), "select * from repos", env.file("no folder/items.csv")), App_error);
    EXPECT_EQ(Read(path), "old contents");
    // The filter matches any name that contains items.csv, hidden ones included, so a temporary
    // file with such a name would raise the count above the 1 of the old file.
    EXPECT_EQ(QDir(env.folder()).entryList(QDir::Files | QDir::Hidden).filter("items.csv").size(), 1);
}

// The program killed while it imports, played by a child process that ends at its n-th write: the database holds
// all of the file's records or none.
TEST_F(Csv, KilledWhileImportingTheDatabaseHoldsAllOrNothing) {
    // The contents alone come to 150,000 bytes, so that the import needs a good number of writes
    // and can be stopped between them.
    QByteArray file = kHeader;
    for (int i = 1; i <= 300; ++i) {
        file += "\"" + QByteArray::number(i) + "\",\"Books\",\"c\",\"\",\"\",\"\",\"title " + QByteArray::number(i) +
                "\",\"" + QByteArray(500, 'x') + "\",\"\",\"\",\"\",\"\",\r\n";
    }
    // The import is passed as the action to be killed, and the second function checks the database
    // after each run. A run that finished must hold all 300 rows; a killed one may hold 300 or
    // none, depending on whether the end came before or after the commit.
    const int killed = Kill_at_growing_writes(
        {db.path()}, [&] { Import_csv_records(*db.open(), file, 300); },
        [&](int kill_at, bool finished) {
            const qsizetype rows = Rows(db).size();
            EXPECT_TRUE(rows == 0 || rows == 300) << rows << " rows, killed at write " << kill_at;
            if (finished) {
                EXPECT_EQ(rows, 300);
            }
        },
        500);
    // Without this the test would also pass if the import were never cut short.
    EXPECT_GT(killed, 2);
}

// A value or a glued record longer than the reader takes is refused with the line it starts on, before it uses up
// the memory.
TEST_F(Csv, AValueTooLongToReadIsRefusedNamingItsLine) {
    const QByteArray big(3000, 'x');
    const QByteArray cases[] = {
        kHeader +
            "1,\"Books\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n2,\"Books\",\"c\",\"\",\"\",\"\","
            "\"t\",\"" +
            big + "\",\"\",\"\",\"\",\"\",\r\n",
        kHeader + "\r\n" + "2,Books,c,,,,t,a" + big + "\r\n",
        kHeader + "\r\n" + "2,Books,c,,,,t,first\r\n" + QByteArray("more,").repeated(1000),
    };
    for (const QByteArray& file : cases) {
        // Both bounds lie below the 3000 bytes of big, so the refusal and the line number must not
        // depend on the exact bound.
        for (const qsizetype longest : {qsizetype(1000), qsizetype(2000)}) {
            Csv_record_reader reader(Trickle(file), longest);
            Csv_record r;
            try {
                // The body is empty because Next itself is expected to throw. Records ahead of the
                // long one, as in the first case, are still handed out.
                while (reader.Next(r)) {
                }
                // Reached only if the reader came to the end without throwing; the file is
                // shortened to keep the message readable.
                ADD_FAILURE() << "read whole: " << file.left(120).toStdString();
            } catch (const App_error& e) {
                EXPECT_TRUE(e.description().startsWith("Line 3 of the file is too long"))
                    << e.description().toStdString();
            }
        }
    }
    // Below the bound the same value reads.
    Csv_record_reader roomy(Trickle(cases[0]), 4000);
    Csv_record r;
    int read = 0;
    while (roomy.Next(r)) ++read;
    EXPECT_EQ(read, 2);
}

TEST_F(Csv, RecordsWithANegativeItemNumberArePassedOverAndCounted) {
    const QByteArray file = kHeader + "-3,\"Books\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n" +
                            "4,\"Books\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n" +
                            "-5,\"Books\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n";
    const Csv_import_plan plan = Plan_csv_import(file);
    EXPECT_EQ(plan.records, 1);
    // The plan reads to the end and meets both -3 and -5.
    EXPECT_EQ(plan.negative_passed_over, 2);
    const Csv_import_counts counts = Import_csv_records(*db.open(), file, plan.records);
    EXPECT_EQ(counts.added, 1);
    // The import stops once it has the one record the plan counted, number 4, so it passes -3 but
    // does not get as far as -5.
    EXPECT_EQ(counts.negative_passed_over, 1) << "counted as far as the import read";
}

// What an import stores, value by value as the engine holds it: empty texts as empty texts, dates as numbers, texts
// byte for byte as the file's encoding reads them. The file is read whole and a byte at a time alike.
TEST_F(Csv, TheImportStoresEachValueAsTheFileHoldsIt) {
    // quote() shows the stored type: an empty text reads '' and a null reads NULL, which r.Text
    // alone would not tell apart. Dates are printed to five decimals, a little under a second, so
    // that floating-point noise does not matter. Nulls are handled ahead of printf, which would
    // print them as 0.00000.
    const auto stored = [](Temp_database& target) {
        QStringList rows;
        target.open()->ReadRows(
            "select quote(item_nr), quote(collection), quote(cat), quote(mark), quote(item_id), quote(seq), "
            "quote(item_title), quote(item_content), case when date_expiry is null then 'NULL' else printf('%.5f', "
            "date_expiry) end, "
            "case when date_remind is null then 'NULL' else printf('%.5f', date_remind) end, case when date_notified "
            "is null then 'NULL' else printf('%.5f', date_notified) end, "
            "case when date_ref is null then 'NULL' else printf('%.5f', date_ref) end from repos order by item_nr",
            {}, [&](const Row_view& r) {
                QStringList values;
                for (int i = 0; i < 12; ++i) values << r.Text(i);
                rows << values.join('|');
            });
        return rows;
    };
    // Ten bytes repeated 1000 times, with characters of two and three bytes, a comma, a doubled
    // quote and a line end, so that long stretches are checked for lost or repeated bytes.
    const QByteArray long_content = QByteArray("\xC3\xA9\xE2\x82\xAC,\"\"\r\n").repeated(1000);
    // 255 characters but 510 bytes: the title is accepted, so the column's limit counts
    // characters, not bytes.
    const QByteArray title_255 = QByteArray("\xC3\xA9").repeated(255);
    // With day-first dates, 08/01/2005 09:30:05 is 8 January, day 38360, plus 34205 of 86400
    // seconds, giving 38360.39589. The quoted \" i \" keeps both blanks, while the unquoted \" m
    // \" loses the leading one and becomes 'm '. The blanks around the item number 4 are dropped,
    // and so is the byte-order mark in front of a title. The text \"soon\" in a date field becomes
    // NULL.
    const struct {
        const char* what;
        QByteArray file;
        QStringList rows;
    } cases[] = {
        {"UTF-8: empty values, quotes, line breaks, a byte-order mark inside, long and unquoted values, dates",
         kHeader + "1,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n" +
             "2,\"K\xC3\xA4se\",\"c\",\"m\",\" i \",\"s\",\"say \"\"hi\"\"\",\"a\r\nb\nc, d\",\"08/01/2005 "
             "09:30:05\",\"soon\",\"01/03/1905\",\"\",\r\n" +
             "3,\"C\",\"c\",\"\",\"\",\"\",\"\xEF\xBB\xBFtitle\",\"" + long_content + "\",\"\",\"\",\"\",\"\",\r\n" +
             "  4 ,C,c, m ,i,s,t,x,,,,\r\n" + "5,\"C\",\"c\",\"\",\"\",\"\",\"" + title_255 +
             "\",\"\",\"\",\"\",\"\",\"\",\r\n",
         {"1|'C'|'c'|''|''|''|'t'|'x'|NULL|NULL|NULL|NULL",
          "2|'K\u00e4se'|'c'|'m'|' i '|'s'|'say \"hi\"'|'a\r\nb\nc, d'|38360.39589|NULL|1887.00000|NULL",
          "3|'C'|'c'|''|''|''|'title'|'" + QString::fromUtf8(long_content).replace("\"\"", "\"") +
              "'|NULL|NULL|NULL|NULL",
          "4|'C'|'c'|'m '|'i'|'s'|'t'|'x'|NULL|NULL|NULL|NULL",
          "5|'C'|'c'|''|''|''|'" + QString::fromUtf8(title_255) + "'|''|NULL|NULL|NULL|NULL"}},
        {"a damaged record in the middle, rebuilt",
         "1,\"C\",\"c\",\"\",\"\",\"\",\"t\",\"x\",\"\",\"\",\"\",\"\",\r\n"
         "2,\"C\",\"c\",\"m\",\"i\",\"s\",\"t\",\"part one\",part two\",\"08/01/2005\",\"\",\"\",\"\",\r\n"
         "3,\"C\",\"c\",\"\",\"\",\"\",\"u\",\"y\",\"\",\"\",\"\",\"\",\r\n",
         {"1|'C'|'c'|''|''|''|'t'|'x'|NULL|NULL|NULL|NULL",
          "2|'C'|'c'|'m'|'i'|'s'|'t'|'part onepart two\"'|38360.00000|NULL|NULL|NULL",
          "3|'C'|'c'|''|''|''|'u'|'y'|NULL|NULL|NULL|NULL"}},
        {"Latin-1",
         "1,\"Caf\xE9\",\"c\",\"\xA0\",\"\",\"\",\"t\",\"\xFF\xE9t\xE9\",\"\",\"\",\"\",\"\",\r\n",
         {"1|'Caf\u00e9'|'c'|'\u00a0'|''|''|'t'|'\u00ff\u00e9t\u00e9'|NULL|NULL|NULL|NULL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool whole : {true, false}) {
            // Each way of reading gets an empty database of its own; in a shared one the second
            // import would find only duplicates.
            Temp_database target(Temp_database::Named(whole ? "whole.mdb" : "trickled.mdb"));
            const Csv_import_plan plan = whole ? Plan_csv_import(c.file) : Plan_csv_import(Trickle(c.file));
            ASSERT_EQ(plan.failing_record, -1) << plan.failure.toStdString();
            // A trickled source is used up by the plan, so the import gets a new one. It also gets
            // the day and month order the plan found, since it cannot go back over a source to
            // work that out.
            const Csv_import_counts counts =
                whole ? Import_csv_records(*target.open(), c.file, plan.records)
                      : Import_csv_records(*target.open(), Trickle(c.file), plan.day_month, plan.records);
            EXPECT_EQ(counts.added, c.rows.size());
            EXPECT_EQ(stored(target).join('\n').toStdString(), c.rows.join('\n').toStdString());
        }
    }
}

TEST_F(Csv, TheTextCheckFindsNulAcrossPieces) {
    struct Case {
        QByteArray bytes;
        bool nul;
    };
    // The length is given for the last case because a plain literal would end at the NUL. The
    // second case is not valid UTF-8 and still must not be reported as holding a NUL.
    const Case cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", false},
        {"caf\xE9", false},
        {QByteArray("a\0b", 3), true},
    };
    for (const Case& c : cases) {
        // The same bytes are checked one at a time and as a whole, so the NUL stands once in a
        // piece of its own and once between other bytes.
        for (const Csv_source& source : {Trickle(c.bytes), Csv_bytes_source(c.bytes)}) {
            EXPECT_EQ(Check_csv_text(source).nul, c.nul) << c.bytes.toStdString();
        }
    }
}

}  // namespace
