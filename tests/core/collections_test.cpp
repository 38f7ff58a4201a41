/*
 * Tests the table of numbered collections and the names file that renames, enables or disables
 * them. Lines are applied in order to global arrays, wrong lines are reported through the scripted
 * answerer, and visibility is stored through a pair of access functions, here backed by a map.
 * Since those arrays outlive a test, the fixture resets the edition and then the collections,
 * which depend on it, both before and after.
 */
#include "core/collections.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include "core/edition.h"
#include "platform/app_error.h"
#include "support/edition_for_test.h"
#include "support/test_env.h"

namespace {

// gen_params held in memory.
struct Fake_params {
    // Keys are held in lower case because both access functions lower them; a test that fills rows
    // directly must do the same.
    QMap<QString, QString> rows;
    int writes = 0;
    // The two functions, read and write, point back to this object, so it must outlive them. An
    // unknown key reads as an empty string.
    Gen_param_access access() {
        return {[this](const QString& k) { return rows.value(k.toLower()); },
                [this](const QString& k, const QString& v) {
                    rows[k.toLower()] = v;
                    ++writes;
                }};
    }
};

class Collections : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_edition_state(true);
        Reset_collections_state();
    }
    void TearDown() override {
        Reset_edition_state();
        Reset_collections_state();
    }
    Fake_params params_;
    Scripted_answerer answers_;
};

TEST_F(Collections, BuiltInTableOfTheFullEdition) {
    struct Row {
        int n;
        const char* name;
        const char* hot_key;
        bool mind_mgt;
    };
    // A sample of the table with the ends of its ranges: the user collections run from 19 (x01) to
    // 42 (x24).
    const Row rows[] = {
        {1, "Agenda", "A", false},       {2, "Contacts", "F11", false},  {6, "Journal", "J", false},
        {11, "World chrono", "H", true}, {13, "Life chrono", "O", true}, {17, "Improvement", "T", true},
        {18, "Profession", "N", false},  {19, "x01", "", false},         {42, "x24", "", false},
        {43, "Misc", "S", false},        {44, "Qvx", "U", true},         {45, "All collections", "0", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(GLB_collection_name[r.n], r.name);
        EXPECT_EQ(GLB_collection_hot_key[r.n], r.hot_key);
        EXPECT_EQ(GLB_collection_mind_mgt[r.n], r.mind_mgt);
    }
    for (int n = 1; n <= kCollection_count; ++n) {
        // User collections start disabled, the others enabled.
        EXPECT_EQ(GLB_collection_enabled[n], n < kFirst_user_collection || n > kLast_user_collection) << n;
    }
    // The name's number is the index less 18, so 30 gives x12.
    EXPECT_EQ(GLB_collection_name[30], "x12");
}

TEST_F(Collections, ReducedEditionDisablesTheMindManagementSet) {
    Set_full_edition_for_test(false);
    // Changing the edition alone is not enough; the enabled flags are worked out here.
    Init_collections();
    for (int n = 1; n <= kCollection_count; ++n) {
        // Numbers 11 to 17 and 44 are switched off in the reduced edition, on top of the user
        // collections.
        const bool mm = (n >= 11 && n <= 17) || n == 44;
        const bool user = n >= kFirst_user_collection && n <= kLast_user_collection;
        EXPECT_EQ(GLB_collection_enabled[n], !mm && !user) << n;
    }
}

TEST_F(Collections, InitRestoresNamesAfterARenameButLeavesTheOtherFlags) {
    // Names and enabled flags belong to the built-in table and are restored; visible and
    // open-as-table are the user's choices and must survive.
    GLB_collection_name[2] = "People";
    GLB_collection_enabled[19] = true;
    Set_collection_visible(5, true);
    Set_coll_open_as_table(5, true);
    Init_collections();
    EXPECT_EQ(GLB_collection_name[2], "Contacts");
    EXPECT_FALSE(GLB_collection_enabled[19]);
    EXPECT_TRUE(GLB_collection_visible[5]);
    EXPECT_TRUE(GLB_coll_open_as_table[5]);
}

TEST_F(Collections, ResetGivesTheEditionsTableWithEveryEnabledCollectionShown) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full);
        Reset_edition_state(full);
        GLB_collection_name[2] = "People";
        GLB_collection_hot_key[19] = "K";
        GLB_collection_enabled[20] = true;
        Set_collection_visible(20, true);
        Set_coll_open_as_table(5, true);
        Set_cat_open_as_table(5, true);
        // The plain names and the members of g_collections reach the same storage, so a write
        // through one is seen through the other.
        EXPECT_EQ(g_collections.GLB_collection_name[2], "People");
        EXPECT_EQ(g_collections.GLB_collection_hot_key[19], "K");

        Reset_collections_state();
        EXPECT_EQ(GLB_collection_name[2], "Contacts");
        EXPECT_EQ(GLB_collection_hot_key[19], "");
        EXPECT_FALSE(GLB_coll_open_as_table[5] || GLB_cat_open_as_table[5]);
        EXPECT_FALSE(GLB_collection_enabled[20]);
        EXPECT_EQ(GLB_collection_enabled[11], full);
        // After a reset, visible follows enabled for all the numbers, including 20, which was
        // shown before.
        for (int n = 1; n <= kCollection_count; ++n)
            EXPECT_EQ(GLB_collection_visible[n], GLB_collection_enabled[n]) << n;
    }
}

TEST_F(Collections, IndexAndNameLookups) {
    EXPECT_EQ(Collection_index("contacts"), 2);
    EXPECT_EQ(Collection_index("INTERNET URLS"), 4);
    // Index 0 means no collection. Letter case is ignored, but the whole name must match, so
    // "Contact" finds nothing.
    EXPECT_EQ(Collection_index(""), 0);
    EXPECT_EQ(Collection_index("Contact"), 0);
    EXPECT_TRUE(Is_collection_name("qvx"));
    EXPECT_FALSE(Is_collection_name(""));
    // Now 19 and 43 share one name, which a user can bring about by renaming.
    GLB_collection_name[19] = "Misc";
    EXPECT_EQ(Collection_index("Misc"), 43);  // the higher number wins
}

TEST_F(Collections, NamesFileLinesFollowEachOther) {
    // A visibility stored earlier, here hidden, must not be overwritten when the names file
    // enables the collection.
    params_.rows["coll20_visible"] = "0";
    // The second line finds collection 19 under the name the first gave it, so it ends as
    // "Cooking". An empty right side disables a collection but leaves its name. Lines starting
    // with a semicolon or an asterisk, and those without an equals sign, are passed over without a
    // message.
    Apply_collection_names("/n.dat",
                           {"x01 = Recipes", "Recipes = Cooking", "Contacts =", "Anything = Books", "; x02 = Diary",
                            "x02=Diary", "*x03 = Hidden", "no equals sign"},
                           params_.access());
    EXPECT_TRUE(answers_.messages.isEmpty()) << answers_.messages.join("|").toStdString();
    EXPECT_TRUE(GLB_collection_enabled[19]);
    EXPECT_EQ(GLB_collection_name[19], "Cooking");
    // Nothing was stored for 19, so enabling it writes "-1", which marks it as visible.
    EXPECT_EQ(params_.rows.value("coll19_visible"), "-1");
    EXPECT_FALSE(GLB_collection_enabled[2]);
    EXPECT_EQ(GLB_collection_name[2], "Contacts");
    EXPECT_TRUE(GLB_collection_enabled[7]);
    EXPECT_EQ(GLB_collection_name[7], "Books");
    // A stored visibility is kept.
    EXPECT_TRUE(GLB_collection_enabled[20]);
    EXPECT_EQ(GLB_collection_name[20], "Diary");
    EXPECT_EQ(params_.rows.value("coll20_visible"), "0");
    EXPECT_FALSE(GLB_collection_enabled[21]);
    EXPECT_EQ(GLB_collection_name[21], "x03");
}

TEST_F(Collections, LineNamingNoCollectionIsReportedAndReadingGoesOn) {
    // Blanks around a line are trimmed before it is read, so the indented x01 still works between
    // two wrong lines.
    Apply_collection_names("/data/my.dat", {"foo = bar", "  x01 = Recipes  ", "para_image_viewer =false"},
                           params_.access());
    // With a blank before "=" the viewer line is an ordinary key and value.
    EXPECT_EQ(answers_.messages,
              QStringList{"Errors in file /data/my.dat: 2 lines name no collection and were skipped:\r\nfoo = "
                          "bar\r\npara_image_viewer =false"});
    EXPECT_FALSE(GLB_image_viewer_off);
    EXPECT_EQ(GLB_collection_name[19], "Recipes");
}

TEST_F(Collections, ManyWrongLinesGiveOneMessageWithTheFirstOnesAndACount) {
    QStringList lines;
    for (int i = 1; i <= 500; ++i) lines << QString("wrong%1 = x").arg(i);
    // A good line after all the wrong ones shows that reading goes on to the end.
    lines << "x01 = Recipes";
    Apply_collection_names("/n.dat", lines, params_.access());
    ASSERT_EQ(answers_.messages.size(), 1);
    const QStringList shown = answers_.messages[0].split("\r\n");
    EXPECT_EQ(shown.first(), "Errors in file /n.dat: 500 lines name no collection and were skipped:");
    EXPECT_EQ(shown.mid(1, 10), lines.mid(0, 10));
    EXPECT_EQ(shown.last(), "... and 490 more.");
    // One heading, the first ten wrong lines and the closing count make 12; 500 less the ten shown
    // gives the 490.
    EXPECT_EQ(shown.size(), 12);
    EXPECT_EQ(GLB_collection_name[19], "Recipes");
}

TEST_F(Collections, ImageViewerLine) {
    struct Case {
        const char* line;
        bool off;
    };
    // Only the word false, in any letter case and with blanks around it, turns the viewer off; an
    // empty value or "false2" does not.
    const Case cases[] = {{"para_image_viewer=false", true},
                          {"PARA_IMAGE_VIEWER=  FALSE ", true},
                          {"para_image_viewer=true", false},
                          {"para_image_viewer=", false},
                          {"para_image_viewer=false2", false}};
    for (const Case& c : cases) {
        // The flag would otherwise carry over from the case before and hide a line that has no
        // effect.
        Set_image_viewer_off_for_test(false);
        Apply_collection_names("/n.dat", {c.line}, params_.access());
        EXPECT_EQ(GLB_image_viewer_off, c.off) << c.line;
    }
    EXPECT_TRUE(answers_.messages.isEmpty());
}

TEST_F(Collections, FixtureWithCrLfLinesAndErrors) {
    const QString path = Fixture_path("names/mixed_crlf.dat");
    Apply_collection_names_file(path, params_.access());
    // A single wrong line gets this short form on one line, not the heading with a count.
    EXPECT_EQ(answers_.messages, QStringList{"Error in file " + path + ": foo = bar"});
    EXPECT_EQ(GLB_collection_name[19], "Cooking");
    EXPECT_FALSE(GLB_collection_enabled[2]);
    EXPECT_EQ(GLB_collection_name[21], "Garden");
    EXPECT_TRUE(GLB_collection_enabled[21]);
    EXPECT_FALSE(GLB_collection_enabled[20]);
    EXPECT_TRUE(GLB_image_viewer_off);
}

TEST_F(Collections, EncodingsOfTheNamesFile) {
    for (const char* name : {"names/latin1.dat", "names/utf8_bom.dat"}) {
        // Puts the built-in names back, so the second file cannot pass on what the first one set.
        Init_collections();
        Apply_collection_names_file(Fixture_path(name), params_.access());
        // The literal is split because the c of "cher" is a hex digit and would be read as part of
        // the escape before it.
        EXPECT_EQ(GLB_collection_name[22], QString::fromUtf8("B\xc3\xbc"
                                                             "cher"))
            << name;
        EXPECT_EQ(GLB_collection_name[23], QString::fromUtf8("Caf\xc3\xa9")) << name;
    }
    EXPECT_TRUE(answers_.messages.isEmpty());
}

TEST_F(Collections, EmptyAndBinaryFilesChangeNothing) {
    Apply_collection_names_file(Fixture_path("names/empty.dat"), params_.access());
    EXPECT_TRUE(answers_.messages.isEmpty());
    const QString binary = Fixture_path("names/binary.dat");
    Apply_collection_names_file(binary, params_.access());
    // A binary file is reported once as a whole instead of line by line, and neither names nor
    // stored settings change.
    EXPECT_EQ(answers_.messages, QStringList{"Error in file " + binary + ": not a text file"});
    EXPECT_FALSE(GLB_collection_enabled[19]);
    EXPECT_EQ(GLB_collection_name[19], "x01");
    EXPECT_EQ(params_.writes, 0);
}

TEST_F(Collections, MissingFileRaisesAnError) {
    try {
        Apply_collection_names_file("/nonexistent/dir/x.dat", params_.access());
        // Reached only if nothing was thrown. A path named directly must exist, whereas the search
        // for a names file may end with none.
        FAIL() << "no error raised";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_TRUE(e.description().contains("/nonexistent/dir/x.dat"));
    }
}

TEST_F(Collections, NamesFileIsFoundBesideTheDatabaseFirst) {
    Temp_program_env env;
    // Only the last extension is replaced, so "home.v2.mdb" leads to "home.v2.dat". The database
    // itself need not exist for the search.
    const QString db = env.file("dbs/home.v2.mdb");
    const QString beside = env.write_file("dbs/home.v2.dat", "x01 = Beside\n");
    const QString in_program = env.write_file("home.v2.dat", "x01 = Program\n");
    const QString general = env.write_file("general.dat", "x01 = General\n");
    EXPECT_EQ(Find_collection_names_file(db), beside);
    // Removing the file found uncovers the next place: beside the database, then the program's
    // folder, then general.dat.
    QFile::remove(beside);
    EXPECT_EQ(Find_collection_names_file(db), in_program);
    QFile::remove(in_program);
    EXPECT_EQ(Find_collection_names_file(db), general);
    Load_collection_names_file(db, params_.access());
    EXPECT_EQ(GLB_collection_name[19], "General");
    QFile::remove(general);
    EXPECT_EQ(Find_collection_names_file(db), QString());
    // Clears the name loaded from general.dat, so the checks below show that loading without any
    // file changes nothing and raises no error.
    Init_collections();
    Load_collection_names_file(db, params_.access());
    EXPECT_EQ(GLB_collection_name[19], "x01");
    EXPECT_FALSE(GLB_collection_enabled[19]);
}

TEST(Text_file_lines, LineEndings) {
    // A carriage return with a line feed counts as one line end, and so does either alone.
    EXPECT_EQ(Text_file_lines("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    // An empty line in the middle is kept, but a line end at the close of the text adds no further
    // line.
    EXPECT_EQ(Text_file_lines("a\n\nb\n"), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(Text_file_lines("").isEmpty());
}

}  // namespace
