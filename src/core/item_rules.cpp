/*
 * Checks an item's values before they are stored and words the reason for a refusal as the end of
 * a sentence. Blank texts are looked for first, then lengths, then dates, and the first failure
 * found is the one returned. Nothing is changed.
 */
#include "core/item_rules.h"

#include <algorithm>
#include <utility>

namespace {

// An empty text is blank too, as all_of holds for an empty range. Only spaces count: a lone tab is
// not blank.
bool Blank(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c == u' '; });
}

}  // namespace

bool Item_date_in_range(const QDateTime& d) {
    return d.isValid() && d.date().year() >= 1900 && d.date().year() <= 9999;
}

QString Item_values_refusal(const Item_values& v) {
    const std::pair<const QString*, const char*> needed[] = {
        {&v.collection, "collection"}, {&v.cat, "category"}, {&v.item_title, "title"}};
    for (const auto& [text, name] : needed) {
        if (Blank(*text)) return QStringLiteral("its %1 is empty").arg(QLatin1String(name));
    }
    const std::pair<const QString*, const char*> short_texts[] = {
        {&v.collection, "collection"}, {&v.cat, "category"}, {&v.mark, "mark"}, {&v.item_id, "Id"}, {&v.seq, "seq"},
        {&v.item_title, "title"}};
    for (const auto& [text, name] : short_texts) {
        // size() counts UTF-16 units: 255 pass, 256 are refused.
        if (text->size() > kShort_field_chars) {
            return QStringLiteral("its %1 has %2 characters, more than %3")
                .arg(QLatin1String(name))
                .arg(text->size())
                .arg(kShort_field_chars);
        }
    }
    const std::pair<const QVariant*, const char*> dates[] = {
        {&v.date_expiry, "expiry date"}, {&v.date_remind, "reminder date"}, {&v.date_ref, "reference date"}};
    for (const auto& [date, name] : dates) {
        // An empty text is no date, as Null is.
        if (!date->isValid() || date->isNull() || (date->typeId() == QMetaType::QString && date->toString().isEmpty()))
            continue;
        // A text that is not empty is refused even when it reads as a date, since only a QDateTime
        // passes.
        if (date->typeId() != QMetaType::QDateTime || !Item_date_in_range(date->toDateTime()))
            return QStringLiteral("its %1 is not a date from the year 1900 to 9999").arg(QLatin1String(name));
    }
    return {};
}
