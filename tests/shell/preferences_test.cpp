/*
 * Checks how stored text turns into the general preferences and the per-collection flags, and when
 * a default wins over the text. Tests put rows in an in-memory store and pass it as a bare getter
 * to the reader that returns a struct, or as a getter and setter to the loaders, which fill the
 * GLB_ globals and can write a value back. One test goes through a real database file instead. The
 * globals outlive a test, so the fixture resets them.
 */
#include "shell/preferences.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include "core/collections.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/params.h"
#include "support/edition_for_test.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Both lambdas lower the key and capture this, so the object must stay alive and in place while an
// accessor is in use. Tests that write to rows directly skip the lowering and must use lower-case
// keys, or the getter will not find them. A missing key reads as a null string.
struct Fake_params {
    QMap<QString, QString> rows;
    Gen_param_access access() {
        return {[this](const QString& k) { return rows.value(k.toLower()); },
                [this](const QString& k, const QString& v) { rows[k.toLower()] = v; }};
    }
    Gen_param_getter getter() { return access().get; }
};

class Preferences : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_edition_state(true);
        Reset_collections_state();
    }
    void TearDown() override {
        Reset_edition_state();
        Reset_general_prefs_state();
        Reset_collections_state();
    }
    Fake_params params_;
    Temp_program_env env_;  // no names file anywhere unless a test writes one
    Scripted_answerer answers_;
};

TEST_F(Preferences, EmptyParametersGiveEveryDefault) {
    // These three start away from their defaults, so the checks below fail if the load merely
    // leaves a global alone when its parameter is missing.
    Set_sounds_on(false);
    Set_lock_interval(1);
    Set_mind_management(true);
    Load_general_preferences(env_.file("home.mdb"), params_.access());
    EXPECT_FALSE(GLB_start_maps_at_startup);
    EXPECT_TRUE(GLB_sounds_on);
    EXPECT_EQ(GLB_auto_dial_prefix, "");
    EXPECT_EQ(GLB_lock_interval, 180);
    EXPECT_EQ(GLB_font_size, 10.0f);
    EXPECT_EQ(GLB_random_item_colcat_visible, 0);
    EXPECT_EQ(GLB_back_color, 0.0);
    EXPECT_EQ(GLB_random_item_color_effect, 0);
    EXPECT_EQ(GLB_random_item_fading_effect, 0);
    EXPECT_EQ(GLB_random_map_back_color, 0.0);
    EXPECT_EQ(GLB_random_map_transparent, 0);
    EXPECT_EQ(GLB_change_interval, 3.0f);
    EXPECT_EQ(GLB_modulation_interval, 160.0f);
    EXPECT_FALSE(GLB_mind_management);
    // The loader's defaults and the reset's are one set.
    EXPECT_TRUE(g_general_prefs == General_prefs_state{});
    for (int n = 1; n <= kCollection_count; ++n) {
        EXPECT_EQ(GLB_collection_visible[n], GLB_collection_enabled[n]) << n;
        EXPECT_FALSE(GLB_coll_open_as_table[n]) << n;
        EXPECT_FALSE(GLB_cat_open_as_table[n]) << n;
    }
    EXPECT_FALSE(GLB_collection_visible[19]);
    // Falling back to defaults writes nothing, so the store stays empty.
    EXPECT_TRUE(params_.rows.isEmpty());
    EXPECT_TRUE(answers_.messages.isEmpty());
}

TEST_F(Preferences, LockInterval) {
    // Zero stays 0, and other values below 30, negative ones included, are raised to 30. Halves
    // round to the even number: 44.5 gives 44, 45.5 gives 46. Text that is not wholly a number,
    // such as 12abc, gives 180, and so do the huge values 1e12 and 99999999999.
    const std::pair<const char*, qint32> cases[] = {
        {"15", 30},    {"0", 0},   {"-5", 30},     {"45.6", 46}, {"44.5", 44}, {"45.5", 46},        {"abc", 180},
        {"", 180},     {"30", 30}, {"29.9", 30},   {" 60 ", 60}, {"0.0", 0},   {"1e12", 180},       {"12abc", 180},
        {"1e3", 1000}, {".5", 30}, {"3600", 3600}, {"-0", 0},    {"+90", 90},  {"99999999999", 180}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(Lock_interval_from(value), expected) << value;
    }
}

TEST_F(Preferences, ScalarRulesKeepTheDefaultOnAFailingValue) {
    struct Case {
        const char* key;
        const char* value;
        std::function<double(const General_preferences&)> read;
        double expected;
    };
    // The font size and the two intervals must be above zero, so "0" and "-2" keep the defaults,
    // while a colour may be negative. Whole-number fields round halves to even (2.5 gives 2, 3.5
    // gives 4), and 40000 falls back to 0. A decimal comma makes the text non-numeric: "0,5"
    // leaves the interval at 3.
    const Case cases[] = {
        {"font_size", "0", [](auto& p) { return p.font_size; }, 10},
        {"font_size", "12.5", [](auto& p) { return p.font_size; }, 12.5},
        {"font_size", "big", [](auto& p) { return p.font_size; }, 10},
        {"change_interval", "-2", [](auto& p) { return p.change_interval; }, 3},
        {"change_interval", "0.5", [](auto& p) { return p.change_interval; }, 0.5},
        {"change_interval", "0,5", [](auto& p) { return p.change_interval; }, 3},
        {"modulation_interval", "0", [](auto& p) { return p.modulation_interval; }, 160},
        {"modulation_interval", "80", [](auto& p) { return p.modulation_interval; }, 80},
        {"back_color", "16777215", [](auto& p) { return p.back_color; }, 16777215},
        {"back_color", "#fff", [](auto& p) { return p.back_color; }, 0},
        {"random_map_back_color", "-1.5", [](auto& p) { return p.random_map_back_color; }, -1.5},
        {"random_item_colcat_visible", "2.5", [](auto& p) { return p.random_item_colcat_visible; }, 2},
        {"random_item_colcat_visible", "3.5", [](auto& p) { return p.random_item_colcat_visible; }, 4},
        {"random_item_special_color_effect", "40000", [](auto& p) { return p.random_item_color_effect; }, 0},
        {"random_item_special_fading_effect", "-1", [](auto& p) { return p.random_item_fading_effect; }, -1},
        {"random_map_transparent", "x1", [](auto& p) { return p.random_map_transparent; }, 0},
        {"random_map_transparent", "1", [](auto& p) { return p.random_map_transparent; }, 1},
    };
    for (const Case& c : cases) {
        Fake_params params;
        params.rows[c.key] = c.value;
        EXPECT_DOUBLE_EQ(c.read(Read_general_preferences(params.getter())), c.expected) << c.key << "=" << c.value;
    }
}

TEST_F(Preferences, BooleanFormsAreReadPerKey) {
    struct Case {
        const char* sounds;
        const char* start_maps;
        bool sounds_on;
        bool start_maps_on;
    };
    // Each key leaves its default only for one exact letter in either case: n turns sounds off, y
    // turns the start maps on. Whole words, numbers and letters with a space beside them, such as
    // " N", change nothing.
    const Case cases[] = {{"n", "y", false, true},  {"N", "Y", false, true}, {"No", "Yes", true, false},
                          {"0", "-1", true, false}, {"", "", true, false},   {" N", "y ", true, false}};
    for (const Case& c : cases) {
        Fake_params params;
        params.rows["sounds"] = c.sounds;
        params.rows["global_search_auto_start"] = c.start_maps;
        const General_preferences p = Read_general_preferences(params.getter());
        EXPECT_EQ(p.sounds_on, c.sounds_on) << c.sounds;
        EXPECT_EQ(p.start_maps_at_startup, c.start_maps_on) << c.start_maps;
    }
    EXPECT_TRUE(Flag_number("-1"));
    EXPECT_TRUE(Flag_number("1"));
    EXPECT_FALSE(Flag_number("0"));
    EXPECT_FALSE(Flag_number(""));
    EXPECT_FALSE(Flag_number("Y"));
}

TEST_F(Preferences, DialPrefixIsTakenAsItStands) {
    // Spaces around a number are ignored (" 60 " is a lock interval of 60), but here they belong
    // to the value.
    params_.rows["auto_dial_prefix"] = " 0, ";
    EXPECT_EQ(Read_general_preferences(params_.getter()).auto_dial_prefix, " 0, ");
}

// A visibility of 0.4 counts as zero and hides the collection, and "abc" leaves an open-as-table
// flag off. Collection 1 has no row and is visible by default; as something is visible, no row is
// written for it.
TEST_F(Preferences, CollectionFlags) {
    params_.rows["coll02_visible"] = "0";
    params_.rows["coll03_visible"] = "-1";
    params_.rows["coll04_visible"] = "0.4";
    params_.rows["coll19_visible"] = "-1";  // disabled collection: hidden whatever is stored
    params_.rows["coll05_open_as_table"] = "-1";
    params_.rows["coll06_open_as_table"] = "0";
    params_.rows["cat07_open_as_table"] = "1";
    params_.rows["cat08_open_as_table"] = "abc";
    Load_collection_flags(params_.access());
    EXPECT_TRUE(GLB_collection_visible[1]);
    EXPECT_FALSE(GLB_collection_visible[2]);
    EXPECT_TRUE(GLB_collection_visible[3]);
    EXPECT_FALSE(GLB_collection_visible[4]);
    EXPECT_FALSE(GLB_collection_visible[19]);
    EXPECT_TRUE(GLB_coll_open_as_table[5]);
    EXPECT_FALSE(GLB_coll_open_as_table[6]);
    EXPECT_TRUE(GLB_cat_open_as_table[7]);
    EXPECT_FALSE(GLB_cat_open_as_table[8]);
    EXPECT_FALSE(params_.rows.contains("coll01_visible"));
}

// Collection 1 is forced on even against its own stored "0", and that row is overwritten with
// "-1", so the next load finds it visible.
TEST_F(Preferences, WhenNothingIsVisibleCollectionOneIsShownAndStored) {
    for (int n = 1; n <= kCollection_count; ++n) params_.rows[Collection_visible_key(n)] = "0";
    Load_collection_flags(params_.access());
    EXPECT_TRUE(GLB_collection_visible[1]);
    EXPECT_EQ(params_.rows.value("coll01_visible"), "-1");
    for (int n = 2; n <= kCollection_count; ++n) EXPECT_FALSE(GLB_collection_visible[n]) << n;
}

TEST_F(Preferences, UserCollectionNamedInTheNamesFileIsShown) {
    const QString db = env_.file("home.mdb");
    // The number after x is offset by 18: x05 names collection 23, as x02 names 20 in the database
    // test. With no visibility row of its own, the newly named collection is shown and "-1" is
    // stored for it.
    env_.write_file("home.dat", "x05 = Garden\n");
    Load_general_preferences(db, params_.access());
    EXPECT_EQ(GLB_collection_name[23], "Garden");
    EXPECT_TRUE(GLB_collection_visible[23]);
    EXPECT_EQ(params_.rows.value("coll23_visible"), "-1");
}

TEST_F(Preferences, MindManagementNeedsTheFullEdition) {
    params_.rows["mind_mgt"] = "y";
    Load_general_preferences(env_.file("home.mdb"), params_.access());
    EXPECT_TRUE(GLB_mind_management);
    // The stored "y" stays as it is; the second load has to switch off a flag that the first one
    // switched on.
    Set_full_edition_for_test(false);
    Init_collections();
    Load_general_preferences(env_.file("home.mdb"), params_.access());
    EXPECT_FALSE(GLB_mind_management);
    EXPECT_FALSE(GLB_collection_visible[11]);
}

TEST_F(Preferences, LoadsFromTheOpenDatabase) {
    Temp_database db;
    db.add_gen_param("lock_interval", "15");
    db.add_gen_param("SOUNDS", "n");
    for (int n = 1; n <= kCollection_count; ++n) db.add_gen_param(Collection_visible_key(n), "0");
    {
        // The inner scope closes the file, which flushes the name to disk before the load reads
        // it.
        QFile names(db.folder() + "/items.dat");
        ASSERT_TRUE(names.open(QIODevice::WriteOnly));
        names.write("x02 = Garden\r\n");
    }
    db.open_as_glb();
    Load_general_preferences();
    EXPECT_EQ(GLB_lock_interval, 30);
    EXPECT_FALSE(GLB_sounds_on);
    EXPECT_EQ(GLB_collection_name[20], "Garden");
    EXPECT_FALSE(GLB_collection_visible[20]);  // its stored "0" is kept
    EXPECT_TRUE(GLB_collection_visible[1]);
    EXPECT_EQ(Get_gen_param("coll01_visible"), "-1");
}

TEST(Numbers, NumericTestAndLenientReading) {
    // The two functions differ on purpose for "12abc": it is not numeric, yet the lenient reading
    // takes its leading 12. That reading also skips inner spaces ("1 2" gives 12), stops at a
    // comma and drops an unfinished exponent, so "1e" gives 1.
    const std::tuple<const char*, bool, double> cases[] = {
        {"42", true, 42},  {" -3.5 ", true, -3.5}, {"1e3", true, 1000}, {".5", true, 0.5},    {"5.", true, 5},
        {"", false, 0},    {".", false, 0},        {"abc", false, 0},   {"12abc", false, 12}, {"1 2", false, 12},
        {"1,5", false, 1}, {"1e", false, 1},       {"+", false, 0},     {"nan", false, 0},    {"inf", false, 0}};
    for (const auto& [text, numeric, value] : cases) {
        EXPECT_EQ(Is_numeric_text(text), numeric) << text;
        EXPECT_DOUBLE_EQ(Lenient_number(text), value) << text;
    }
}

}  // namespace
