#include "core/item_rules.h"

#include <gtest/gtest.h>

namespace {

Item_values Valid() {
    Item_values v;
    v.collection = "Books";
    v.cat = "novels";
    v.item_title = "Dune";
    return v;
}

// The bounds themselves: 255 characters and the years 1900 and 9999 are taken, one more or one less is not.
TEST(Item_rules, ShortTextsAndDatesAreTakenUpToTheirBoundsAndNoFurther) {
    const struct {
        int chars;
        bool taken;
    } lengths[] = {{254, true}, {255, true}, {256, false}};
    for (const auto& l : lengths) {
        for (QString Item_values::*field : {&Item_values::collection, &Item_values::cat, &Item_values::mark,
                                            &Item_values::item_id, &Item_values::seq, &Item_values::item_title}) {
            Item_values v = Valid();
            v.*field = QString(l.chars, u'x');
            EXPECT_EQ(Item_values_refusal(v).isEmpty(), l.taken)
                << l.chars << " " << Item_values_refusal(v).toStdString();
        }
    }
    Item_values long_title = Valid();
    long_title.item_title = QString(256, u'x');
    EXPECT_EQ(Item_values_refusal(long_title), "its title has 256 characters, more than 255");

    const struct {
        int year;
        bool taken;
    } years[] = {{1899, false}, {1900, true}, {9999, true}, {10000, false}};
    for (const auto& y : years) {
        // The first and the last day of the year: the bound is the year, not a day within it.
        for (const QDate day : {QDate(y.year, 1, 1), QDate(y.year, 12, 31)}) {
            const QDateTime d(day, QTime(0, 0));
            EXPECT_EQ(Item_date_in_range(d), y.taken) << y.year;
            for (QVariant Item_values::*field :
                 {&Item_values::date_expiry, &Item_values::date_remind, &Item_values::date_ref}) {
                Item_values v = Valid();
                v.*field = d;
                EXPECT_EQ(Item_values_refusal(v).isEmpty(), y.taken) << y.year;
            }
        }
    }
}

}  // namespace
