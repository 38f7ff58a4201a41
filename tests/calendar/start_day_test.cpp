/*
 * Checks how the first day of the calendar week is read, asked for and stored. Days are numbered
 * from 1 for Sunday to 7 for Saturday. Stored text that gives no such day falls back to Monday,
 * while a typed answer of that kind brings the question again. The setting lives twice, as text in
 * the database and as a number in GLB_calendar_start_day, and the tests compare both.
 */
#include "calendar/start_day.h"

#include <gtest/gtest.h>

#include "core/params.h"
#include "core/utils.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

TEST(Start_day, StoredValues) {
    struct Case {
        const char* stored;
        int want;
    };
    // Halves round to the even number: 3.5 gives 4, but 2.5 gives 2.
    const Case cases[] = {{"1", 1}, {"7", 7},    {"3.5", 4}, {"2.5", 2}, {"2.6", 3}, {"0", 2},
                          {"8", 2}, {"word", 2}, {"", 2},    {" 5 ", 5}, {"6x", 2}};
    for (const Case& c : cases) EXPECT_EQ(Start_day_from_text(c.stored), c.want) << c.stored;
    EXPECT_EQ(Qt_start_day(1), Qt::Sunday);
    EXPECT_EQ(Qt_start_day(2), Qt::Monday);
    EXPECT_EQ(Qt_start_day(7), Qt::Saturday);
}

class Start_day_input : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the language, as the tests compare English day names.
        Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Reset_calendar_state();
        db.open_as_glb();
    }
    void TearDown() override { Reset_regional_locale(); }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
};

TEST_F(Start_day_input, NoStoredValueIsMonday) {
    EXPECT_EQ(Load_calendar_start_day(), "Change calendar starting day (now \"Monday\")");
    EXPECT_EQ(GLB_calendar_start_day, 2);
}

TEST_F(Start_day_input, AsksAgainUntilTheAnswerIsADayAndStoresItAsTyped) {
    answers.answer_input("9");
    answers.answer_input("word");
    answers.answer_input("0");
    // Accepted because it rounds to 4, yet the text is kept unrounded.
    answers.answer_input("3.5");
    Set_calendar_start_day();
    EXPECT_EQ(answers.prompts.size(), 4);
    EXPECT_TRUE(answers.prompts[0].startsWith("Start day? (1=Sunday, 2=Monday"));
    EXPECT_EQ(Get_gen_param("calendar_start_day"), "3.5");
    EXPECT_EQ(GLB_calendar_start_day, 4);
    answers.answer_input("1");
    Set_calendar_start_day();
    EXPECT_EQ(Get_gen_param("calendar_start_day"), "1");
    EXPECT_EQ(Load_calendar_start_day(), "Change calendar starting day (now \"Sunday\")");
}

TEST_F(Start_day_input, CancelChangesNothing) {
    db.add_gen_param("calendar_start_day", "5");
    // Brings the number to 5 first, so that a change by the cancelled question would show.
    Load_calendar_start_day();
    answers.answer_input(std::nullopt);
    Set_calendar_start_day();
    EXPECT_EQ(Get_gen_param("calendar_start_day"), "5");
    EXPECT_EQ(GLB_calendar_start_day, 5);
}

}  // namespace
