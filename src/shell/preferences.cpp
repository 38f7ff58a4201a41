/*
 * Turns the stored texts of the preferences into typed values and puts them into the program's
 * globals. Is_numeric_text judges a whole text strictly, while Lenient_number takes the number a
 * text begins with; the Read_ helpers use both and leave their target alone when a value does not
 * fit, so the defaults of General_preferences survive bad input. Loading applies the general
 * values first, then the collection names, the collection flags and the mind-management switch.
 */
#include "shell/preferences.h"

#include <cmath>
#include <limits>

#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"

namespace {
// Moves i past the digits and tells whether there was at least one. isDigit also accepts digits of
// other scripts, hence the limit to ASCII.
bool Skip_digits(const QString& t, qsizetype& i) {
    const qsizetype start = i;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) ++i;
    return i > start;
}

// Whole numbers outside the target type fail their rule instead of overflowing.
template <typename Int>
bool Whole_in_range(double v, Int& out) {
    // Rounded before the range test: for qint16, 32767.4 becomes 32767 and fits, while 32767.5
    // becomes 32768 and fails. On failure out is not written.
    const double r = Round_whole(v);
    if (!std::isfinite(r) || r < double(std::numeric_limits<Int>::min()) ||
        r > double(std::numeric_limits<Int>::max())) {
        return false;
    }
    out = static_cast<Int>(r);
    return true;
}

void Read_whole(const QString& value, qint16& target) {
    qint16 v;
    // "40000" is numeric but too large for qint16, so the target keeps its default.
    if (Is_numeric_text(value) && Whole_in_range(Lenient_number(value), v)) target = v;
}

void Read_double(const QString& value, double& target) {
    if (Is_numeric_text(value)) target = Lenient_number(value);
}

void Read_positive(const QString& value, float& target) {
    if (!Is_numeric_text(value)) return;
    const double v = Lenient_number(value);
    // Zero, negative numbers and numbers beyond the range of float keep the default.
    if (v > 0 && v <= std::numeric_limits<float>::max()) target = float(v);
}
}  // namespace

bool Is_numeric_text(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == '+' || t.at(i) == '-')) ++i;
    const bool int_digits = Skip_digits(t, i);
    bool frac_digits = false;
    if (i < t.size() && t.at(i) == '.') {
        ++i;
        frac_digits = Skip_digits(t, i);
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
    if (!int_digits && !frac_digits) return false;
    if (i < t.size() && (t.at(i) == 'e' || t.at(i) == 'E')) {
        ++i;
        if (i < t.size() && (t.at(i) == '+' || t.at(i) == '-')) ++i;
        if (!Skip_digits(t, i)) return false;
    }
    // Anything left over fails the text, so "12 km" and "1,5" are not numeric.
    return i == t.size();
}

double Lenient_number(const QString& text) {
    QString t = text;
    // Blanks inside the number go too: "1 200 km" is read as 1200.
    t.remove(' ').remove('\t');
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == '+' || t.at(i) == '-')) ++i;
    const qsizetype mantissa_start = i;
    Skip_digits(t, i);
    if (i < t.size() && t.at(i) == '.') {
        ++i;
        Skip_digits(t, i);
    }
    // No digit before or after the point, as in "abc" or "-.", counts as 0.
    if (i == mantissa_start || (i == mantissa_start + 1 && t.at(mantissa_start) == '.')) return 0;
    // The exponent counts only when digits follow it: "3e" and "3e+" are read as 3, "3e2" as 300.
    qsizetype end = i;
    if (i < t.size() && (t.at(i) == 'e' || t.at(i) == 'E')) {
        qsizetype j = i + 1;
        if (j < t.size() && (t.at(j) == '+' || t.at(j) == '-')) ++j;
        if (Skip_digits(t, j)) end = j;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    // A number too large for a double gives 0, never infinity.
    return ok && std::isfinite(v) ? v : 0;
}

double Round_whole(double value) {
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(value);
}

bool Flag_yes(const QString& value) {
    return value.compare("Y", Qt::CaseInsensitive) == 0;
}

bool Flag_not_no(const QString& value) {
    // Differs from Flag_yes for an empty or unknown text, which counts as yes here and as no
    // there.
    return value.compare("N", Qt::CaseInsensitive) != 0;
}

bool Flag_number(const QString& value) {
    return Lenient_number(value) != 0;
}

qint32 Lock_interval_from(const QString& value) {
    // Text that is no number gives 180, and 0 stays 0. Other values below 30, negative ones
    // included, become 30: "10" gives 30, "45" stays 45, and "3000000000", too large for qint32,
    // gives 180.
    if (value.isEmpty() || !Is_numeric_text(value)) return 180;
    const double v = Lenient_number(value);
    if (v == 0) return 0;
    if (v >= 30) {
        qint32 whole;
        return Whole_in_range(v, whole) ? whole : 180;
    }
    return 30;
}

General_preferences Read_general_preferences(const Gen_param_getter& get) {
    General_preferences p;
    p.start_maps_at_startup = Flag_yes(get("global_search_auto_start"));
    p.sounds_on = Flag_not_no(get("sounds"));
    p.auto_dial_prefix = get("auto_dial_prefix");
    p.lock_interval = Lock_interval_from(get("lock_interval"));
    Read_positive(get("font_size"), p.font_size);
    Read_whole(get("random_item_colcat_visible"), p.random_item_colcat_visible);
    Read_double(get("back_color"), p.back_color);
    Read_whole(get("random_item_special_color_effect"), p.random_item_color_effect);
    Read_whole(get("random_item_special_fading_effect"), p.random_item_fading_effect);
    Read_double(get("random_map_back_color"), p.random_map_back_color);
    Read_whole(get("random_map_transparent"), p.random_map_transparent);
    Read_positive(get("change_interval"), p.change_interval);
    Read_positive(get("modulation_interval"), p.modulation_interval);
    return p;
}

void Load_collection_flags(const Gen_param_access& params) {
    bool any_visible = false;
    for (int n = 1; n <= kCollection_count; ++n) {
        const QString nn = Collection_number_text(n);
        if (GLB_collection_enabled[n]) {
            const QString v = params.get(Collection_visible_key(n));
            // A collection with nothing stored is visible. The value is rounded first, so "-1"
            // shows it and "0.4" hides it.
            Set_collection_visible(n, v.isEmpty() || Round_whole(Lenient_number(v)) != 0);
            if (GLB_collection_visible[n]) any_visible = true;
        } else {
            // Hidden for this run only; the stored choice is not overwritten.
            Set_collection_visible(n, false);
        }
        Set_coll_open_as_table(n, Flag_number(params.get("coll" + nn + "_open_as_table")));
        Set_cat_open_as_table(n, Flag_number(params.get("cat" + nn + "_open_as_table")));
    }
    // At least one collection has to show: when every enabled one is stored as "0", the first is
    // made visible and that is stored as well.
    if (!any_visible) {
        Set_collection_visible(1, true);
        params.set(Collection_visible_key(1), "-1");
    }
}

bool Read_mind_management(const Gen_param_getter& get) {
    // A stored "Y" has no effect without the full edition.
    return GLB_full_edition && Flag_yes(get("mind_mgt"));
}

void Load_general_preferences(const QString& db_path, const Gen_param_access& params) {
    Apply_general_preferences(Read_general_preferences(params.get));
    Load_collection_names_file(db_path, params);
    // Reads GLB_collection_enabled, which must be set before this call.
    Load_collection_flags(params);
    Set_mind_management(Read_mind_management(params.get));
}

void Load_general_preferences() {
    Load_general_preferences(GLB_db_path, Gen_params_read_once());
}
