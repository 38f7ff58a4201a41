#include "shell/date_picker.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QSignalSpy>
#include <functional>

#include "platform/db_engine.h"
#include "support/test_env.h"

namespace {

QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return Wall_clock(QDate(y, m, d), QTime(h, min));
}

// What a picker holds and announces as the program and the user change it.
TEST(Date_picker_test, ChangedIsAnnouncedExactlyWhenTheValueChanges) {
    Date_picker p;
    p.set_value(At(2005, 1, 18, 9));
    QSignalSpy changed(&p, &Date_picker::changed);
    struct Step {
        const char* what;
        std::function<void()> act;
        QDateTime value;
        int announced;
    };
    const Step steps[] = {
        {"same value", [&] { p.set_value(At(2005, 1, 18, 9)); }, At(2005, 1, 18, 9), 0},
        {"other value", [&] { p.set_value(At(2005, 2, 1)); }, At(2005, 2, 1), 1},
        {"cleared", [&] { p.set_value({}); }, QDateTime(), 1},
        {"cleared again", [&] { p.set_value({}); }, QDateTime(), 0},
        // A hidden date changing under a cleared box is no change of the value.
        {"date under a cleared box", [&] { p.edit()->setDateTime(At(2006, 3, 3)); }, QDateTime(), 0},
        {"box ticked by the user", [&] { p.check_box()->setChecked(true); }, At(2006, 3, 3), 1},
        {"date typed", [&] { p.edit()->setDateTime(At(2006, 3, 4)); }, At(2006, 3, 4), 1},
    };
    for (const Step& s : steps) {
        changed.clear();
        s.act();
        EXPECT_EQ(p.value(), s.value) << s.what;
        EXPECT_EQ(changed.count(), s.announced) << s.what;
    }
    EXPECT_EQ(p.shown_value(), At(2006, 3, 4));
}

// A picker that offers no empty state always holds a date: an empty value shows the current one.
TEST(Date_picker_test, APickerWithoutEmptyStateShowsNowForNoDate) {
    Fake_clock clock{QDateTime(QDate(2010, 5, 6), QTime(7, 8))};
    Date_picker p;
    p.set_value({});
    EXPECT_FALSE(p.value().isValid());
    p.set_offers_empty(false);
    EXPECT_TRUE(p.check_box()->isHidden());
    p.set_value(At(2005, 1, 1));
    p.set_value({});
    EXPECT_EQ(p.value(), At(2010, 5, 6, 7, 8));
    p.set_offers_empty(true);
    p.set_value({});
    EXPECT_FALSE(p.value().isValid());
    EXPECT_EQ(p.shown_value(), At(2010, 5, 6, 7, 8));
}

}  // namespace
