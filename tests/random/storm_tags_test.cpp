/*
 * Checks how the state of a random map is filled with tags: from a query, from the list of
 * collections, from a title typed at a prompt and from picture files. The tests put their input
 * into the shared storm.state, call a loader and read the outcome back from storm.lab(i),
 * storm.picx(i) and storm.state, with i counting from 1. Queries go in through Load, while
 * Picture_tag_loader is stepped until it returns false. Prompts get their replies from a scripted
 * answerer, which also records the messages, so a reply has to be queued before the call that asks
 * for it.
 */
#include "random/storm_tags.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>

#include "core/database.h"
#include "core/maps.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/app_error.h"
#include "storm_fixture.h"
#include "support/test_db.h"

namespace {

// Set-up and tear-down nest: the base fixture comes up first and goes down last, and the database
// is open in between.
class Storm_tags : public Storm_test {
protected:
    void SetUp() override {
        Storm_test::SetUp();
        db.open_as_glb();
        // The starting state is the map of all collections, which takes no new items. A test that
        // wants ins_item to succeed has to name a collection first.
        storm.state.collection_idx = kAll_collections;
        storm.state.collection_name = "All collections";
    }
    void TearDown() override {
        db.close_glb();
        Storm_test::TearDown();
    }
    // Load_tags_from_sql takes its input from the state, so this sets it in full. The tag count
    // goes back to 0 to let a test load twice without adding to the earlier tags. The collection's
    // name is looked up by its index, which keeps the two in step.
    void Load(const QString& sql, const QString& caption = {}, int collection = kAll_collections) {
        storm.state.tag_count = 0;
        storm.state.sql = sql;
        storm.state.map_caption = caption;
        storm.state.collection_idx = collection;
        storm.state.collection_name = GLB_collection_name[static_cast<size_t>(collection)];
        Load_tags_from_sql(storm);
    }
    // Stops at tag_count, because labels beyond it do not belong to the current map.
    QStringList Captions() const {
        QStringList c;
        for (int i = 1; i <= storm.state.tag_count; ++i) c << storm.lab(i).caption;
        return c;
    }
    QString Picture(const QString& name, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = env.file(name);
        // The format is given outright, so the file is a JPEG whatever the name ends in. EXPECT is
        // used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }

    Temp_database db;
    Scripted_answerer answers;
};

TEST_F(Storm_tags, WithoutSqlOrCaptionTheTagsAreTheCollections) {
    Load({}, {});
    EXPECT_EQ(storm.state.caption, "TOP MAP");
    ASSERT_EQ(storm.state.tag_count, 44);
    EXPECT_EQ(storm.lab(1).caption, " Agenda ");
    EXPECT_EQ(storm.lab(44).caption, " Qvx ");
    // "0" stands where an item's number would be: a tag for a whole collection has no row of its
    // own in repos.
    for (int i = 1; i <= 44; ++i) EXPECT_EQ(storm.lab(i).tag_text, "0") << i;
    EXPECT_EQ(storm.state.last_item_nr, 0);
    // There is no map to add an item to.
    EXPECT_FALSE(ins_item(storm));
    // The refusal has to come before the question, or the title prompt would be recorded here.
    EXPECT_TRUE(answers.prompts.isEmpty());
}

TEST_F(Storm_tags, TheCaptionSaysWhatTheMapShows) {
    // The cases show which source wins. A given caption is used, except in the map of all
    // collections, whose name comes first. Without a caption the collection's name is taken, and a
    // condition on date_expiry adds a suffix: index 1 gives "Agenda", then "Agenda - expired
    // items".
    struct {
        QString sql, caption;
        int collection;
        QString expected;
    } cases[] = {
        {"select * from repos", "Novels", 7, "Novels"},
        {"select * from repos", "Novels", kAll_collections, "All collections"},
        {"select * from repos WHERE (date_expiry < 1)", "", 1, "Agenda - expired items"},
        {"select * from repos", "", 7, "Books"},
    };
    for (const auto& c : cases) {
        Load(c.sql, c.caption, c.collection);
        EXPECT_EQ(storm.state.caption, c.expected) << c.sql.toStdString();
    }
}

TEST_F(Storm_tags, CategoriesSeparatorsFillersAndEmptyValues) {
    const qint64 dune = db.add_item(Test_item("Books", "Novels", "Dune", QString(130, 'c')));
    // Missing from the item map below: the title is the separator line of the item's own category,
    // and "novels" matches "Novels" despite the small letter.
    db.add_item(Test_item("Books", "Novels", " _____ novels _____"));
    // Stays in the map, since the separator names Novels while the item belongs to Essays.
    const qint64 other_separator = db.add_item(Test_item("Books", "Essays", " _____ Novels _____"));
    // Stays too: the blank at the end is enough to make it an ordinary title.
    const qint64 blank_after = db.add_item(Test_item("Books", "Novels", " _____ Novels _____ "));
    // A lone "-" is a filler and is skipped both as a category and as a title.
    db.add_item(Test_item("Books", "-", "-"));
    // Plain SQL puts real NULLs in both columns. They show as an empty text between the two blanks
    // that surround a caption, hence "  " in both lists below.
    db.execute("insert into repos (collection, cat, item_title) values ('Books', NULL, NULL)");

    Load("select distinct cat from repos where collection='Books' order by cat", {}, 7);
    EXPECT_EQ(Captions(), QStringList({"  ", " Essays ", " Novels "}));
    // Category tags carry "0" as collection tags do; the query returns no item number for them.
    for (int i = 1; i <= storm.state.tag_count; ++i) EXPECT_EQ(storm.lab(i).tag_text, "0");

    Load("select * from repos where collection='Books' order by item_nr", "Novels", 7);
    EXPECT_EQ(Captions(), QStringList({" Dune ", " " + QString(" _____ Novels _____") + " ",
                                       " " + QString(" _____ Novels _____ ") + " ", "  "}));
    EXPECT_EQ(storm.lab(1).tag_text, QString::number(dune));
    // The tool tip is the item's text cut at 120 characters: 130 letters become 120 and three
    // dots.
    EXPECT_EQ(storm.lab(1).tool_tip, QString(120, 'c') + "...");
    EXPECT_EQ(storm.item_nr_of(2), other_separator);
    EXPECT_EQ(storm.item_nr_of(3), blank_after);
    EXPECT_GT(storm.state.last_item_nr, 0);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Storm_tags, AHundredTagsAtMostWithOneMessage) {
    // The recursion runs from 0 to 149 and gives 150 rows. Padding to three digits makes the order
    // by title the order by number, so the first hundred are item 000 to item 099.
    db.execute(
        "insert into repos (collection, cat, item_title) with recursive n(i) as (select 0 union all select i + 1 "
        "from n where i < 149) select 'Books', 'Many', printf('item %03d', i) from n");
    Load("select * from repos where cat='Many' order by item_title", "Many", 7);
    EXPECT_EQ(storm.state.tag_count, 100);
    // One message covers the 50 rows left over; it must not come once per row.
    EXPECT_EQ(answers.messages, QStringList{"Max number of tags (100) exceeded. Some tags will not be shown."});
    // The last item loaded is item 099, the hundredth row. Query_count leaves the row it found in
    // GLB_recordset, so it has to run before the field is read; with no single match, -1 is
    // compared instead.
    EXPECT_EQ(storm.state.last_item_nr, Query_count("select * from repos where item_title='item 099'") == 1
                                            ? GLB_recordset->Field("item_nr").toLongLong()
                                            : -1);
    for (int i = 1; i <= 100; ++i) {
        const Storm_label& l = storm.lab(i);
        EXPECT_TRUE(l.visible);
        // A tag may stick out on the left as long as one twip is still inside: at a width of 900
        // the left may go down to -899. On the right and at the bottom it keeps clear of the edge
        // by 140 and 440 twips.
        EXPECT_GE(l.left, 1 - l.width) << i;
        EXPECT_LE(l.left + l.width, window.width - 140) << i;
        EXPECT_LE(l.top + l.height, window.height - 440) << i;
    }
}

TEST_F(Storm_tags, AnSqlTextTheDatabaseRejectsIsRaised) {
    db.add_item(Test_item("Books", "Novels", "Dune"));
    EXPECT_THROW(Load("select * from no_such_table", "x", 7), App_error);
    // This query is valid SQL, but its rows lack the other columns a tag is made from. The item
    // added above gives it a row to fail on.
    EXPECT_THROW(Load("select item_nr from repos", "x", 7), std::exception);
}

TEST_F(Storm_tags, AnItemLinkingToAPictureShowsItScaledDownOnly) {
    const QString large = Picture("large.JPG", 400, 200);
    const QString small = Picture("small.jpg", 100, 50);
    // The path ends at the line break, and the word LINK is accepted in capitals and in small
    // letters, as the next item shows.
    db.add_item(Test_item("Books", "Pics", "large", "LINK=" + large + "\r\nmore text"));
    db.add_item(Test_item("Books", "Pics", "small", "link=" + small));
    db.add_item(Test_item("Books", "Pics", "missing", "LINK=" + env.file("gone.jpg")));
    db.add_item(Test_item("Books", "Pics", "not a picture", "LINK=" + env.file("large.JPG.txt")));
    const QString sql = "select * from repos where cat='Pics' order by item_nr";

    // Has to be set before Load, which decides between picture and label while it makes the tags.
    storm.state.m_use_pictures_checked = true;
    Load(sql, "Pics", 7);
    ASSERT_EQ(storm.state.tag_count, 4);
    const Storm_picture& l = storm.picx(1);
    EXPECT_TRUE(l.visible);
    // The longer side is limited to 150 pixels, or 2250 twips at 15 to the pixel. 400 x 200
    // shrinks by 0.375 to 150 x 75, which is 2250 x 1125 twips.
    EXPECT_DOUBLE_EQ(l.width, 2250);
    EXPECT_DOUBLE_EQ(l.height, 1125);
    EXPECT_EQ(l.image.size(), QSize(150, 75));
    EXPECT_EQ(l.tool_tip, "large");
    EXPECT_EQ(l.tag_text, storm.lab(1).tag_text);
    // The label gives way to the picture but takes over its width, so both report the same size.
    EXPECT_FALSE(storm.lab(1).visible);
    EXPECT_DOUBLE_EQ(storm.lab(1).width, 2250);
    // 100 x 50 pixels is below the limit and keeps its size: 1500 x 750 twips. Linked pictures are
    // not enlarged.
    EXPECT_DOUBLE_EQ(storm.picx(2).width, 1500);
    EXPECT_DOUBLE_EQ(storm.picx(2).height, 750);
    // Where the link leads to no picture, the tag falls back to its label.
    for (int i : {3, 4}) {
        EXPECT_FALSE(storm.picx(i).visible) << i;
        EXPECT_TRUE(storm.lab(i).visible) << i;
    }

    // Loading again over the same tags also checks that the picture of the earlier load is hidden.
    storm.state.m_use_pictures_checked = false;
    Load(sql, "Pics", 7);
    EXPECT_FALSE(storm.picx(1).visible);
    EXPECT_EQ(storm.lab(1).caption, " large ");
}

TEST_F(Storm_tags, CaptionsShowTheContentOrTheTitle) {
    const qint64 n = db.add_item(Test_item("Books", "Novels", "Dune", "Spice must flow\r\nand more"));
    db.add_item(Test_item("Books", "Novels", "Long", QString(70, 'x')));
    Load("select * from repos order by item_nr", "Novels", 7);
    // The third tag is made by hand with number "0", like that of a category. It has no item to
    // take a text from, so its caption must survive the switch to content.
    storm.state.tag_count = 3;
    Create_item_tag(storm, 3, "Novels", {}, "0");
    // The flag alone changes nothing on the tags; Show_tag_content has to be called to rewrite
    // them.
    storm.state.show_content = true;
    Show_tag_content(storm);
    // The content is cut at the line break, and the title moves to the tool tip. Switching back
    // below swaps the two again.
    EXPECT_EQ(storm.lab(1).caption, " Spice must flow");
    EXPECT_EQ(storm.lab(1).tool_tip, " Dune ");
    // Long content is cut at 60 characters, so 70 letters become 60 and three dots.
    EXPECT_EQ(storm.lab(2).caption, " " + QString(60, 'x') + "... ");
    EXPECT_EQ(storm.lab(3).caption, " Novels ");
    // The label has to be measured again after its caption changes, or it would keep the width of
    // the title.
    EXPECT_EQ(storm.lab(1).width, window.caption_size(" Spice must flow", GLB_font_size, false).width());
    storm.state.show_content = false;
    Show_tag_content(storm);
    EXPECT_EQ(storm.lab(1).caption, " Dune ");
    EXPECT_EQ(storm.lab(1).tool_tip, " Spice must flow");
    EXPECT_EQ(storm.item_nr_of(1), n);
}

TEST_F(Storm_tags, InsertingAnItemAddsItsRowAndTag) {
    // A spy counts from its creation on, so it has to exist before the insertion.
    QSignalSpy announced(&View_events::instance(), &View_events::items_changed);
    storm.state.collection_name = "Books";
    storm.state.map_caption = "Novels";
    storm.state.collection_idx = 7;
    answers.answer_input(QString("  What? *  "));
    ASSERT_TRUE(ins_item(storm));
    EXPECT_EQ(answers.prompts, QStringList{"Title?"});
    EXPECT_EQ(storm.state.tag_count, 1);
    // The blanks around the answer are trimmed, then the caption gets one on each side; the row
    // below holds the bare title.
    EXPECT_EQ(storm.lab(1).caption, " What? * ");
    EXPECT_EQ(storm.state.focused_tag, 1);
    EXPECT_EQ(announced.count(), 1);
    EXPECT_FALSE(GLB_input_box_open);
    Recordset_ptr rs;
    ASSERT_EQ(Query_count("select * from repos where item_nr=" + storm.lab(1).tag_text, rs), 1);
    EXPECT_EQ(rs->Field("collection").toString(), "Books");
    EXPECT_EQ(rs->Field("cat").toString(), "Novels");
    EXPECT_EQ(rs->Field("item_title").toString(), "What? *");

    // The same title again is refused; so is an empty answer, without a word.
    answers.answer_input(QString("what? *"));
    // The answer differs from the stored title in the case of one letter, which does not make it a
    // new item.
    EXPECT_FALSE(ins_item(storm));
    // value(0) gives an empty text if there is no message, so a missing one fails the check
    // instead of reading past the end.
    EXPECT_EQ(answers.messages.value(0), "Item already exists.");
    answers.answer_input(QString("   "));
    EXPECT_FALSE(ins_item(storm));
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(storm.state.tag_count, 1);
}

TEST_F(Storm_tags, InsertingRespectsTheLimitTheChronologiesAndAllCollections) {
    // Collection 11 takes numbers as titles: "abc" is turned down and "1999" goes in.
    storm.state.collection_idx = 11;
    storm.state.collection_name = GLB_collection_name[11];
    storm.state.map_caption = "Events";
    answers.answer_input(QString("abc"));
    EXPECT_FALSE(ins_item(storm));
    EXPECT_EQ(answers.messages.value(0), "Item title should be numeric");
    answers.answer_input(QString("1999"));
    EXPECT_TRUE(ins_item(storm));

    // Without a category of its own the map adds to the map of the tag changed last.
    storm.state.map_caption.clear();
    // Item 1 lies in "Events", so the new item takes that category from its row, although the
    // caption is empty.
    storm.state.last_item_nr = storm.item_nr_of(1);
    answers.answer_input(QString("2001"));
    EXPECT_TRUE(ins_item(storm));
    EXPECT_EQ(Map_name_of_item(storm.item_nr_of(2)), GLB_collection_name[11] + ": Events");

    storm.state.collection_idx = kAll_collections;
    storm.state.collection_name = "All collections";
    storm.state.map_caption = "Events";
    EXPECT_FALSE(ins_item(storm));
    EXPECT_TRUE(answers.messages.last().startsWith("Items cannot be added to \"All collections\""));

    storm.state.collection_idx = 11;
    storm.state.collection_name = GLB_collection_name[11];
    // The count is set by hand to come close to the limit without inserting dozens of items. The
    // next insertion becomes tag 100, and the one after it is refused.
    storm.state.tag_count = 99;
    answers.answer_input(QString("2002"));
    EXPECT_TRUE(ins_item(storm));
    EXPECT_EQ(storm.state.tag_count, 100);
    const int prompts = static_cast<int>(answers.prompts.size());
    EXPECT_FALSE(ins_item(storm));
    EXPECT_EQ(answers.messages.last(), "Max number of tags (100) exceeded.");
    // An unchanged number of prompts shows that a full map refuses before asking for a title.
    EXPECT_EQ(answers.prompts.size(), prompts);
}

// Pictures of a folder.

TEST_F(Storm_tags, PicturesOfAFolderAreThoseWithThePictureEndings) {
    // A folder with a picture's ending must not be taken for a file.
    QDir(env.folder()).mkdir("sub.jpg");
    // The files hold just "x", so the choice rests on the name: the ending counts in any case of
    // letters, and the hidden file is left out.
    for (const char* name : {"a.JPG", "b.Gif", "c.bmp", "d.jpeg", "e.png", ".hidden.jpg", "f.txt"}) {
        env.write_file(name, "x");
    }
    QStringList found = Picture_candidates_in_folder(env.folder());
    for (QString& f : found) f = f.mid(env.folder().size() + 1);
    found.sort();
    EXPECT_EQ(found, QStringList({"a.JPG", "b.Gif", "c.bmp", "d.jpeg", "e.png"}));
    // Blank entries drop out of a list, the rest keep their order.
    EXPECT_EQ(Picture_candidates_from_list({"", "/x/y.png", "  ", "/a.jpg"}), QStringList({"/x/y.png", "/a.jpg"}));
}

TEST_F(Storm_tags, PictureSizesScaleToTheLongerSide) {
    // With enlarging, 600 x 1200 grows by 1.875 to 1125 x 2250; without it the size stays. A
    // height of 0 gives the default QSizeF, which is invalid, so there is no division by zero to
    // worry about in the ratio.
    struct {
        double w, h, side;
        bool enlarge;
        QSizeF expected;
    } cases[] = {
        {3000, 1500, 2250, true, {2250, 1125}},  {600, 1200, 2250, true, {1125, 2250}},
        {3000, 1500, 2250, false, {2250, 1125}}, {600, 1200, 2250, false, {600, 1200}},
        {1000, 1000, 2250, true, {2250, 2250}},  {1000, 0, 2250, true, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Scaled_picture_size(c.w, c.h, c.side, c.enlarge), c.expected) << c.w;
}

TEST_F(Storm_tags, FivePicturesGiveFiveTagsEachOnce) {
    QStringList paths;
    // The widths run from 60 to 140 pixels, below the 150 that make 2250 twips. Reaching 2250
    // below therefore means that pictures of a folder are enlarged, unlike linked ones.
    for (int i = 0; i < 5; ++i) paths << Picture(QString("p%1.jpg").arg(i), 60 + 20 * i, 40);
    Picture_tag_loader loader(storm, paths);
    while (loader.step()) {
    }
    ASSERT_EQ(storm.state.tag_count, 5);
    EXPECT_TRUE(storm.state.picture_tags);
    QStringList seen;
    for (int i = 1; i <= 5; ++i) {
        // For these tags the text holds the path of the file instead of an item number.
        seen << storm.picx(i).tag_text;
        EXPECT_EQ(storm.picx(i).tool_tip, File_name_of(storm.picx(i).tag_text));
        EXPECT_DOUBLE_EQ(std::max(storm.picx(i).width, storm.picx(i).height), 2250);
        EXPECT_FALSE(storm.lab(i).visible);
    }
    // The loader may take the files in another order than given, so the paths are compared sorted;
    // p0 to p4 are in order already.
    seen.sort();
    EXPECT_EQ(seen, paths);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Storm_tags, ThirtyPicturesGiveTwentyFourAndOneMessage) {
    QStringList paths;
    const QString one = Picture("one.jpg", 30, 20);
    for (int i = 0; i < 30; ++i) {
        const QString p = env.file(QString("p%1.jpg").arg(i));
        QFile::copy(one, p);
        paths << p;
    }
    Picture_tag_loader loader(storm, paths);
    while (loader.step()) {
    }
    EXPECT_EQ(answers.messages, QStringList{"Max number of tags (24) exceeded. 6 tags will not be shown."});
    ASSERT_EQ(storm.state.tag_count, 24);
    // A set drops repeats, so 24 entries mean that no picture was drawn twice.
    QSet<QString> distinct;
    for (int i = 1; i <= 24; ++i) distinct.insert(storm.picx(i).tag_text);
    EXPECT_EQ(distinct.size(), 24);
}

TEST_F(Storm_tags, DamagedEmptyAndHugePicturesGiveNoCrash) {
    const QString good = Picture("good.jpg", 80, 60);
    const QString empty = env.write_file("empty.jpg", QByteArray());
    const QString text = env.write_file("text.gif", "this is no picture");
    QByteArray truncated;
    {
        QFile f(Picture("whole.jpg", 300, 300));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The first 200 bytes of a real JPEG: it begins properly and then breaks off. The checks
        // at the end do not name damaged.jpg, so it may be shown or left out.
        truncated = f.read(200);
    }
    const QString damaged = env.write_file("damaged.jpg", truncated);
    // A bitmap header that promises 10,000 x 10,000 pixels with nothing behind it.
    QByteArray bmp("BM");
    // The numbers are appended byte for byte as they lie in memory, which is the order a bitmap
    // wants on a little-endian machine.
    const auto put32 = [&bmp](qint32 v) { bmp.append(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&bmp](qint16 v) { bmp.append(reinterpret_cast<const char*>(&v), 2); };
    // 54 is where the pixels start, after 14 bytes of file header and 40 of picture header.
    // 300,000,000 is 10,000 x 10,000 pixels at 3 bytes each. The order of the calls is the layout
    // of the file.
    put32(54 + 300000000), put32(0), put32(54), put32(40), put32(10000), put32(10000);
    put16(1), put16(24), put32(0), put32(300000000), put32(2835), put32(2835), put32(0), put32(0);
    const QString huge_header = env.write_file("huge.bmp", bmp);
    // A real picture of 100 megapixels, decoded at the size it is shown.
    const QString huge = env.file("huge.jpg");
    {
        // One grey byte per pixel keeps the picture at about 100 MB in memory, where a 32-bit
        // format would take four times that.
        QImage big(10000, 10000, QImage::Format_Grayscale8);
        big.fill(128);
        ASSERT_TRUE(big.save(huge, "JPG", 50));
    }
    // A file that cannot be read as a picture gives the default, invalid QSize.
    EXPECT_EQ(Picture_file_size(empty), QSize());
    EXPECT_EQ(Picture_file_size(text), QSize());
    EXPECT_EQ(Picture_file_size(huge), QSize(10000, 10000));

    Picture_tag_loader loader(storm, {good, empty, text, damaged, huge_header, huge});
    while (loader.step()) {
    }
    QStringList shown;
    for (int i = 1; i <= storm.state.tag_count; ++i) {
        shown << File_name_of(storm.picx(i).tag_text);
        EXPECT_FALSE(storm.picx(i).image.isNull());
        // 150 pixels is the 2250 twips of a shown picture, so the huge one must not be kept at its
        // full 10,000.
        EXPECT_LE(storm.picx(i).image.width(), 150);
    }
    shown.sort();
    EXPECT_TRUE(shown.contains("good.jpg"));
    EXPECT_TRUE(shown.contains("huge.jpg"));
    for (const char* bad : {"empty.jpg", "text.gif", "huge.bmp"}) EXPECT_FALSE(shown.contains(bad)) << bad;
}

}  // namespace
