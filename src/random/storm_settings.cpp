/*
 * Turns the stored texts of a random map's settings into usable numbers and back. Picture sizes,
 * stored or typed, pass through one clamp; window geometry is read and written through functions
 * the caller supplies, so nothing here knows where it is kept. Reading and writing must use the
 * same key and the same four suffixes.
 */
#include "random/storm_settings.h"

#include <algorithm>
#include <cmath>

#include "shell/preferences.h"

Random_map_run_state g_random_map_run;

void Reset_random_map_run_state() {
    // Assigns into the existing object, because the header's GLB_ references are bound to its
    // members.
    g_random_map_run = Random_map_run_state{};
}

namespace {
int Clamp_picture_size(double value) {
    // The limits are tested before the cast, so a number too large for an int becomes 600 and
    // never reaches it; 599.9 becomes 599.
    if (value < kMin_picture_size) return kMin_picture_size;
    if (value > kMax_picture_size) return kMax_picture_size;
    return static_cast<int>(std::floor(value));
}
}  // namespace

int Picture_size_from(const QString& stored) {
    if (stored.trimmed().isEmpty() || !Is_numeric_text(stored)) return 150;
    return Clamp_picture_size(Lenient_number(stored));
}

std::optional<int> Picture_size_answer(const QString& answer) {
    if (!Is_numeric_text(answer)) return std::nullopt;
    return Clamp_picture_size(Lenient_number(answer));
}

QString Picture_size_caption(int size) {
    return "Change picture size (now " + QString::number(size) + " pixels)";
}

QString Storm_position_key(const QString& collection_name, const QString& map_caption) {
    return "storm_" + collection_name + ": " + map_caption;
}

Storm_geometry Stored_storm_geometry(const std::function<QString(const QString&)>& get, const QString& key,
                                     double screen_width, double screen_height, double max_width, double max_height) {
    const auto value = [&](const char* suffix, double missing) {
        const QString text = get(key + suffix);
        return text.isEmpty() ? missing : Lenient_number(text);
    };
    Storm_geometry g;
    g.left = std::max(0.0, value("_left", 0));
    g.top = std::max(0.0, value("_top", 0));
    g.width = value("_width", screen_width);
    g.height = value("_height", screen_height - 400);
    // The limits come after the defaults, so they hold for a missing width too: a screen of 15360
    // with a limit of 12000 gives 12000.
    if (max_width > 0 && g.width > max_width) g.width = max_width;
    if (max_height > 0 && g.height > max_height) g.height = max_height;
    return g;
}

void Store_storm_geometry(const std::function<void(const QString&, const QString&)>& set, const QString& key,
                          const Storm_geometry& g) {
    // Rounding to an integer first avoids the six significant digits QString::number keeps of a
    // double: 1234567 would become 1.23457e+06.
    const auto text = [](double v) { return QString::number(std::llround(v)); };
    set(key + "_left", text(g.left));
    set(key + "_top", text(g.top));
    set(key + "_width", text(g.width));
    set(key + "_height", text(g.height));
}
