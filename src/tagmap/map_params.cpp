/*
 * Converts stored map parameters between text and numbers and builds the settings of a map window
 * from them. Read_map_settings fetches each value through the callback and replaces missing ones
 * by defaults, some of them random. Size is settled before position, because the default position
 * depends on it.
 */
#include "tagmap/map_params.h"

#include <cmath>
#include <limits>

#include "platform/db_dialect.h"
#include "platform/random_source.h"

namespace {
// Casting a double outside the int range is undefined, so 3e9 becomes the largest int; NaN and the
// infinities give 0. The cast cuts off decimals, hence callers round first.
int Clamp_int(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
}  // namespace

double Leading_number(const QString& text) {
    return Db_val(text);
}

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int Nearest_int(const QString& text) {
    return Clamp_int(std::nearbyint(Leading_number(text)));
}

QString Twips_text(double twips) {
    if (twips == std::floor(twips) && std::abs(twips) < 1e15) return QString::number(static_cast<qint64>(twips));
    return QString::number(twips, 'g', 15);
}

// A draw of 0 gives 1000, a draw of 0.5 gives 1250.
int Random_interval(Random_source& rnd) {
    return Clamp_int(std::nearbyint(rnd.next() * 500 + 1000));
}

Map_settings Read_map_settings(const std::function<QString(const QString&)>& get, const Main_window_metrics& main,
                               Random_source& rnd) {
    Map_settings s;
    s.start_map = get(Map_param::start_map) == "-1";
    const QString auto_size = get(Map_param::auto_size);
    // A missing value counts as on here, whereas a missing start_map counts as off.
    s.auto_size = auto_size.isEmpty() || auto_size == "-1";

    const QString height = get(Map_param::height);
    s.height = height.isEmpty() ? 5000 : Leading_number(height);
    const double room_height = main.client_height - main.toolbar_height;
    if (s.height > room_height) s.height = room_height;

    const QString width = get(Map_param::width);
    s.width = width.isEmpty() ? 2000 : Leading_number(width);
    if (s.width > main.client_width) s.width = main.client_width;

    const QString top = get(Map_param::top);
    // Centres the window, then shifts it up by a random amount: with main.height 10400, height
    // 5000 and a draw of 0.5, 2500 - 2000 + 1 + 1000 = 1501. A stored value uses no draw.
    s.top = top.isEmpty() ? (main.height - 400 - s.height) / 2 - 2000 + 1 + std::floor(rnd.next() * 2000)
                          : Leading_number(top);
    const QString left = get(Map_param::left);
    s.left =
        left.isEmpty() ? (main.width - s.width) / 2 - 2000 + 1 + std::floor(rnd.next() * 2000) : Leading_number(left);

    const QString columns = get(Map_param::nr_columns);
    if (!columns.isEmpty()) {
        s.nr_columns = Nearest_int(columns);
        // A count out of range falls back to 1 and is not cut to kMax_columns.
        if (s.nr_columns < 1 || s.nr_columns > kMax_columns) s.nr_columns = 1;
    }

    // For these five values a missing text leaves the default of Map_settings in place.
    if (const QString v = get(Map_param::randomico); !v.isEmpty()) s.random = Nearest_int(v);
    if (const QString v = get(Map_param::double_random); !v.isEmpty()) s.double_random = Nearest_int(v);
    if (const QString v = get(Map_param::open_child_topics); !v.isEmpty()) s.open_child_topics = Nearest_int(v);
    if (const QString v = get(Map_param::intervallo); !v.isEmpty()) s.interval = Nearest_int(v);
    if (const QString v = get(Map_param::autom); !v.isEmpty()) s.autom = Nearest_int(v);
    return s;
}
