/*
 * Checks and normalises a record before it is stored, and reads numbers out of texts. Check_record
 * trims a copy first, so that the later checks see the trimmed texts, and stops at the first one
 * that fails. Numeric_value is the shared reading of a number: Check_record uses it for years and
 * oversized Ids, Next_numeric_id to find the highest Id. No state is kept between calls.
 */
#include "table/table_validation.h"

#include <cmath>

#include "core/collections.h"
#include "core/items.h"
#include "shell/preferences.h"

namespace {
constexpr double kExact_whole = 9007199254740992.0;  // 2^53: whole numbers up to here are held exactly

QString Quoted(const QString& caption) {
    return '"' + caption + '"';
}

// Only the message and the field are filled in: ok stays false and the fields stay empty, so a
// refusal holds nothing to store.
Record_check Refuse(const QString& message, Record_field field) {
    Record_check r;
    r.message = message;
    r.field = field;
    return r;
}
}  // namespace

QString Trim_blanks(const QString& s) {
    // For "  a b " a stops at 2 and b at 5, which gives "a b". In a text of blanks only, a reaches
    // the end, the second loop does not run and the result is empty.
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.mid(a, b - a);
}

std::optional<double> Numeric_value(const QString& text) {
    if (!Is_numeric_text(text)) return std::nullopt;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

Record_check Check_record(const Record_fields& in, const Record_rules& rules) {
    Record_fields f = in;
    f.collection = Trim_blanks(f.collection);
    f.mark = Trim_blanks(f.mark);
    f.cat = Trim_blanks(f.cat);
    f.item_title = Trim_blanks(f.item_title);
    f.item_content = Trim_blanks(f.item_content);
    const int idx = rules.collection_idx;

    // A reminder starts these checks in any window, an expiry only in one with date columns.
    // Whichever date started them, the first two lines then demand the other.
    if ((rules.date_columns && f.date_expiry.isValid()) || f.date_remind.isValid()) {
        if (!f.date_remind.isValid()) return Refuse("Reminder date must be filled.", Record_field::date_remind);
        if (!f.date_expiry.isValid()) return Refuse("Expiration date must be filled.", Record_field::date_expiry);
        if (!Item_date_in_range(f.date_remind)) return Refuse("Reminder date is not valid.", Record_field::date_remind);
        if (!Item_date_in_range(f.date_expiry))
            return Refuse("Expiration date is not valid.", Record_field::date_expiry);
        // Compared only once both dates are known to be valid; equal dates pass.
        if (f.date_remind > f.date_expiry)
            return Refuse("Reminder date is later than date expiry.", Record_field::date_remind);
    }
    if (f.date_ref.isValid() && !Item_date_in_range(f.date_ref))
        return Refuse("Reference date is not valid.", Record_field::date_ref);
    if (idx == 7 || idx == 8) {
        if (f.item_id.isEmpty()) return Refuse(Quoted("Id") + " should not be empty.", Record_field::item_id);
        if (!Is_numeric_text(f.item_id))
            return Refuse(Quoted(rules.id_caption) + " should be numeric.", Record_field::item_id);
    }
    if (f.item_title.isEmpty())
        return Refuse(Quoted(rules.title_caption) + " should not be empty.", Record_field::item_title);
    if (f.collection.isEmpty()) return Refuse("Collection should not be empty.", Record_field::collection);
    if (f.cat.isEmpty()) return Refuse("Category should not be empty.", Record_field::cat);
    // Numeric_value also refuses a number too large to hold, which a test of the text alone would
    // let through.
    if ((idx == 11 || idx == 13) && !Numeric_value(f.item_title))
        return Refuse(Quoted("Year") + " should be numeric.", Record_field::item_title);
    if (idx == kAll_collections && !Is_collection_name(f.collection))
        return Refuse("Collection is not valid.", Record_field::collection);
    // The collection is stored as the collection is named, so that every view finds the item under its name.
    for (int i = 1; i <= kCollection_count; ++i) {
        // Letter case is ignored in the comparison and then replaced by that of the list. A name
        // that matches nothing stays as typed.
        if (GLB_collection_name[i].compare(f.collection, Qt::CaseInsensitive) == 0) {
            f.collection = GLB_collection_name[i];
            break;
        }
    }
    // The pointers lead into f, so the lengths are those of the normalised texts. Both arrays must
    // keep the same order, since one index serves both; the content is left out and has no limit
    // here.
    const std::pair<const QString*, QString> short_fields[] = {{&f.collection, "Collection"},
                                                               {&f.cat, "Category"},
                                                               {&f.mark, "Mark"},
                                                               {&f.item_id, rules.id_caption},
                                                               {&f.item_title, rules.title_caption}};
    const Record_field which[] = {Record_field::collection, Record_field::cat, Record_field::mark,
                                  Record_field::item_id, Record_field::item_title};
    for (size_t i = 0; i < std::size(short_fields); ++i) {
        if (short_fields[i].first->size() > kShort_field_chars)
            return Refuse(Quoted(short_fields[i].second) + " is longer than " + QString::number(kShort_field_chars) +
                              " characters.",
                          which[i]);
    }
    // A text that looks like a number but has no value is one that overflows, such as "1e999". Ids
    // that are not numbers pass.
    if (Is_numeric_text(f.item_id) && !Numeric_value(f.item_id))
        return Refuse(Quoted(rules.id_caption) + " is too large.", Record_field::item_id);
    Record_check ok;
    ok.ok = true;
    ok.fields = f;
    return ok;
}

QString Next_numeric_id(const QStringList& ids) {
    // Starting at 0 makes an empty list, or one with only negative numbers, give "1". The Ids
    // "2.5", "3.5" and "abc" count as 2, 4 and nothing, so the next is "5".
    qint64 highest = 0;
    for (const QString& id : ids) {
        const std::optional<double> v = Numeric_value(id);
        // Must come before the cast, which is undefined for a double outside the range of qint64.
        if (!v || std::fabs(*v) > kExact_whole) continue;
        // To the nearest whole number, halves to the even one.
        const auto whole = static_cast<qint64>(std::nearbyint(*v));
        if (whole > highest) highest = whole;
    }
    return QString::number(highest + 1);
}

bool Is_old_journal_title(const QString& title) {
    // The length test keeps at(13) inside the text. Ten date characters fill 0 to 9, the blank is
    // at 10 and two hour digits at 11 and 12, which puts the colon at 13.
    return title.size() >= 14 && title.at(13) == ':' && Title_as_date(title.left(10)).isValid();
}
