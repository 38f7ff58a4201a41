/*
 * Checks the pad, one row of repos whose collection, category and title are all "pad", and the
 * helpers that export its text, write it to a file and place its window. The database tests share
 * a fixture in which Open_pad_record finds or makes the row and Save_pad_text receives the new
 * text, the text last read and a callback to ask when the stored text is a different one. The file
 * tests write into temporary folders and compare the raw bytes, while the layout tests need no
 * window and compare computed rectangles.
 */
#include "items/pad_saving.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/utils.h"
#include "items/pad_layout.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "support/test_db.h"

namespace {

class Pad_saving : public ::testing::Test {
protected:
    // Counts without making a row, unlike Open_pad_record, so that a missing or doubled row shows.
    qint64 Pad_rows() {
        return conn->OpenRecordset("select * from repos where collection='pad' and cat='pad' and item_title='pad'")
            ->RecordCount();
    }
    // Makes the row when it is missing, so a test that cares whether the row exists has to call
    // Pad_rows first.
    QString Pad_text() { return Open_pad_record(*conn).content; }

    Temp_database db;
    // Declared after db because it is opened from it; members are destroyed in reverse order, so
    // the connection goes before its database.
    std::unique_ptr<Database> conn = db.open();
};

TEST_F(Pad_saving, ThePadRowIsMadeWhenMissingAndFoundAfterwards) {
    // Shares the category and title but not the collection, so it must not be taken for the pad.
    db.add_item({"Books", "pad", "pad", "not the pad"});
    EXPECT_EQ(Pad_rows(), 0);
    const Pad_row made = Open_pad_record(*conn);
    EXPECT_NE(made.item_nr, 0);
    EXPECT_EQ(made.content, "");
    EXPECT_EQ(Pad_rows(), 1);
    // The same number again shows that the second call found the row and did not make another.
    EXPECT_EQ(Open_pad_record(*conn).item_nr, made.item_nr);
    // Names compare ignoring case, as everywhere.
    Temp_database other;
    const qint64 nr = other.add_item({"PAD", "Pad", "pad", "kept"});
    auto c = other.open();
    EXPECT_EQ(Open_pad_record(*c).item_nr, nr);
    EXPECT_EQ(Open_pad_record(*c).content, "kept");
}

TEST_F(Pad_saving, ASaveWritesTheTextOrMakesTheRowAnew) {
    Open_pad_record(*conn);
    // The third argument is the text last read. It matches the new row's empty content, so nothing
    // has to be asked and a null callback will do.
    EXPECT_EQ(Save_pad_text(*conn, "one\r\nTwo", "", nullptr).kind, Pad_save_outcome::Kind::written);
    EXPECT_EQ(Pad_text(), "one\r\nTwo");
    // A change of letter case is a change.
    EXPECT_EQ(Save_pad_text(*conn, "one\r\ntwo", "one\r\nTwo", nullptr).kind, Pad_save_outcome::Kind::written);
    EXPECT_EQ(Pad_text(), "one\r\ntwo");
    // With the row gone there is no other text to lose, so the save makes a new row without
    // asking, although the text last read was not empty.
    conn->Execute("delete from repos where collection='pad'");
    EXPECT_EQ(Save_pad_text(*conn, "again", "one\r\ntwo", nullptr).kind, Pad_save_outcome::Kind::written);
    EXPECT_EQ(Pad_rows(), 1);
    EXPECT_EQ(Pad_text(), "again");
}

TEST_F(Pad_saving, ATextWrittenByAnotherInstanceIsAskedAbout) {
    Open_pad_record(*conn);
    // Goes through db and not conn, as a write from elsewhere would. The saves below still give ""
    // as the text last read, so they disagree with the stored "theirs".
    db.execute("update repos set item_content = 'theirs' where collection = 'pad'");
    QStringList shown;
    // Builds a callback that notes the text it is shown and gives a fixed choice. The choice is
    // copied into the inner lambda, because the parameter is gone once the outer one returns.
    const auto answer = [&shown](Conflict_choice c) {
        return [&shown, c](const QString& theirs) {
            shown << theirs;
            return c;
        };
    };
    EXPECT_EQ(Save_pad_text(*conn, "mine", "", answer(Conflict_choice::cancel)).kind,
              Pad_save_outcome::Kind::cancelled);
    EXPECT_EQ(Pad_text(), "theirs");
    const Pad_save_outcome took = Save_pad_text(*conn, "mine", "", answer(Conflict_choice::take_theirs));
    EXPECT_EQ(took.kind, Pad_save_outcome::Kind::took_theirs);
    EXPECT_EQ(took.theirs, "theirs");
    EXPECT_EQ(Save_pad_text(*conn, "mine", "", answer(Conflict_choice::keep_mine)).kind,
              Pad_save_outcome::Kind::written);
    EXPECT_EQ(Pad_text(), "mine");
    // One question for each save. The third still shows "theirs", so neither cancelling nor taking
    // the other text had written to the row.
    EXPECT_EQ(shown, (QStringList{"theirs", "theirs", "theirs"}));
}

// A pad row written by another tool as bytes that are no text (a blob, Latin-1) reads as text but never compares
// equal to it: the save writes over what the pad read, asks about anything else, and never goes on looking.
TEST_F(Pad_saving, ARowStoredAsBytesIsWrittenOverAsItReads) {
    const qint64 nr = Open_pad_record(*conn).item_nr;
    const struct {
        const char* what;
        QString sql;
    } cases[] = {{"blob", "update repos set item_content = x'6e6f746573' where item_nr = ?"},
                 {"latin-1", "update repos set item_content = cast(x'636166e9' as text) where item_nr = ?"}};
    for (const auto& c : cases) {
        conn->Execute(c.sql, {nr});
        const QString read = Pad_text();
        int asked = 0;
        // Cancels, so that an unexpected question would fail the check of the outcome as well as
        // the count.
        const auto ask = [&asked](const QString&) {
            ++asked;
            return Conflict_choice::cancel;
        };
        EXPECT_EQ(Save_pad_text(*conn, "mine", read, ask).kind, Pad_save_outcome::Kind::written) << c.what;
        EXPECT_EQ(Pad_text(), "mine") << c.what;
        EXPECT_EQ(asked, 0) << c.what;
        // Bytes that read otherwise than the pad last read are another's text: asked about, not written over.
        conn->Execute(c.sql, {nr});
        // The row holds the bytes again while the pad last knew "mine", so the count goes from 0
        // to 1 and the cancelled save leaves the row as it was.
        EXPECT_EQ(Save_pad_text(*conn, "again", "mine", ask).kind, Pad_save_outcome::Kind::cancelled) << c.what;
        EXPECT_EQ(asked, 1) << c.what;
        EXPECT_EQ(Pad_text(), read) << c.what;
    }
    EXPECT_EQ(Pad_rows(), 1);
}

TEST(Pad_export, TwentyFiveBlanksTheDateAndTimeAndTheText) {
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The seconds are dropped, not rounded: 8:05:59 gives 08:05. The order and separators of the
    // date come from the regional locale.
    EXPECT_EQ(Pad_export_text("abc", QDateTime(QDate(2026, 12, 13), QTime(8, 5, 59))),
              QString(25, ' ') + "13/12/26 08:05\r\nabc");
    Set_regional_locale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Pad_export_text("", QDateTime(QDate(2026, 1, 2), QTime(23, 0))), QString(25, ' ') + "02.01.26 23:00\r\n");
    // The locale outlives this test, so it is put back for those that run after it.
    Reset_regional_locale();
}

// The marker for a file that cannot be opened keeps a missing file from passing as an empty one.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

TEST(Pad_save_as, WritesUtf8WithThisSystemsLineEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.txt");
    Write_user_text_file(path, QString::fromUtf8("caf\xC3\xA9\r\nline two"));
    // Each CR LF becomes a single LF, and a last line without an end gets one.
    EXPECT_EQ(Bytes(path), QByteArray("caf\xC3\xA9\nline two\n"));
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"notes.txt"});
}

TEST(Pad_save_as, AnExistingFileKeepsItsPermissionsAndALinkIsRefused) {
    QTemporaryDir dir;
    const QString target = dir.filePath("real.txt"), link = dir.filePath("link.txt");
    Write_user_text_file(target, "old");
    // Not the mode a new file gets under the common umask of 022, which would be 0644, so finding
    // it later shows that it was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    Write_user_text_file(target, "new");
    EXPECT_EQ(Bytes(target), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    // st_mode also holds the file type, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_THROW(Write_user_text_file(link, "through the link"), App_error);
    // The link is neither replaced by a file nor followed to its target.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Bytes(target), "new\n");
}

TEST(Pad_save_as, AFileThatCannotBeWrittenIsReportedAndLeftAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.txt");
    Write_user_text_file(path, "kept");
    // Only the folder becomes read-only: no file can be made in it or renamed, though the file
    // itself could still be written in place. The mode is restored before the folder has to be
    // removed.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    EXPECT_THROW(Write_user_text_file(path, "lost"), App_error);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_EQ(Bytes(path), "kept\n");
}

// A full disk is named as such, whatever the system said; every other failure is told as it came.
TEST(Pad_save_as, AFullDiskIsSaidToBeFull) {
    const struct {
        const char* what;
        QString reason;
        // Free room in bytes, with -1 for unknown.
        qint64 available;
        bool full;
    } cases[] = {
        {"unknown error, no room", "Unknown error", 100, true},
        {"no space left", "No space left on device", -1, true},
        {"no space left, room now", "No space left on device", 1 << 30, true},
        {"unknown error, room enough", "Unknown error", 1 << 30, false},
        {"permission, room unknown", "Permission denied", -1, false},
    };
    for (const auto& c : cases) {
        const App_error failure(75, "The file /x/notes.txt cannot be written: " + c.reason);
        // The 5000 is measured against the free room: 100 is too little and means a full disk, 1
        // << 30 is enough. A reason that says no space is left counts as full whatever the room.
        const App_error told = Pad_save_as_error(failure, "/x/notes.txt", 5000, c.available);
        EXPECT_EQ(told.number(), 75) << c.what;
        if (c.full) {
            EXPECT_TRUE(told.description().startsWith("The disk is full: the file /x/notes.txt cannot be written."))
                << c.what;
        } else {
            EXPECT_EQ(told.description(), failure.description()) << c.what;
        }
    }
}

TEST(Pad_save_as, AFolderOrAMissingFolderIsNoFile) {
    QTemporaryDir dir;
    // The first path is an existing folder, the second a file in a folder that does not exist.
    for (const QString& path : {dir.path(), dir.filePath("missing/notes.txt")}) {
        try {
            Write_user_text_file(path, "x");
            ADD_FAILURE() << path.toStdString();
        } catch (const App_error& e) {
            EXPECT_TRUE(e.description().contains(path)) << e.description().toStdString();
        }
    }
}

TEST(Pad_layout, FiveEqualButtonsBelowTheBox) {
    Pad_layout_input in;
    // The frame is taken off so that the whole window measures 9000 by 6000, which gives a box of
    // 8650 by 4800.
    in.client_width = 9000 - in.nonclient_width;
    in.client_height = 6000 - in.nonclient_height;
    const Pad_layout l = Pad_layout_of(in, {});
    ASSERT_TRUE(l.t_testo);
    EXPECT_EQ(*l.t_testo, QRectF(100, 180, 9000 - 350, 6000 - 1200));
    double left = 150;
    for (const QRectF& b : l.buttons) {
        // The buttons start at 150, 1886, 3622 and so on, each 1616 wide with a gap of 120.
        // QRectF::right() is exactly left plus width, so no correction by one is needed.
        EXPECT_EQ(b, QRectF(left, l.t_testo->bottom() + 150, 1616, 375));
        left = b.right() + 120;
    }
    EXPECT_EQ(l.buttons[0].bottom(), in.client_height - 90);
    EXPECT_EQ(l.pic_adjust.topLeft(), QPointF(in.client_width - 180, in.client_height - 180));
}

TEST(Pad_layout, AWindowTooSmallForTheBoxKeepsItsFormerSize) {
    Pad_layout_input in;
    // 300 less the margins of 350 leaves no width, so the former 2000 stays. The height is judged
    // apart and follows the window: 6000 - 1200 = 4800.
    in.client_width = 300 - in.nonclient_width;
    in.client_height = 6000 - in.nonclient_height;
    const Pad_layout l = Pad_layout_of(in, QRectF(100, 180, 2000, 900));
    ASSERT_TRUE(l.t_testo);
    EXPECT_EQ(l.t_testo->width(), 2000);
    EXPECT_EQ(l.t_testo->height(), 4800);
    // Now the height fails too, 1000 - 1200 being negative, and no box is given at all.
    in.client_height = 1000 - in.nonclient_height;
    EXPECT_FALSE(Pad_layout_of(in, QRectF(100, 180, 2000, 900)).t_testo);
}

TEST(Pad_opening_place, RelativeToTheMainWindow) {
    struct Case {
        const char* what;
        // Listed as top, left, width, height, while QRectF takes left first: 600, 300 stored means
        // x 300, y 600.
        Stored_place stored;
        QRectF expected;
    };
    const double mw = 12000, mh = 9000;
    // The usable height is 9000 - 500 = 8500. A larger size is cut to it, a place out of reach
    // falls back to 0, 0, and a size without a place is centred: (12000 - 5000) / 2 = 3500 and
    // (8500 - 4000) / 2 = 2250.
    const Case cases[] = {
        {"nothing stored", {}, QRectF(0, 0, mw, mh - 500)},
        {"stored", {600, 300, 5000, 4000}, QRectF(300, 600, 5000, 4000)},
        {"larger than the main window", {600, 300, 13000, 8600}, QRectF(300, 600, mw, mh - 500)},
        {"far away", {45000, 45000, 5000, 4000}, QRectF(0, 0, 5000, 4000)},
        {"centred", {std::nullopt, std::nullopt, 5000, 4000}, QRectF(3500, 2250, 5000, 4000)},
    };
    for (const Case& c : cases) EXPECT_EQ(Pad_opening_place(c.stored, mw, mh), c.expected) << c.what;
}

}  // namespace
