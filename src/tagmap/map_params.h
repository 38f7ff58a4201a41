#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "tagmap/tagmap_host.h"
#include "tagmap/tagmap_state.h"

class Random_source;

// The per-map settings kept in map_params under the map key.
namespace Map_param {
inline const QString start_map = QStringLiteral("#start_map");
inline const QString auto_size = QStringLiteral("#auto_size");
inline const QString height = QStringLiteral("#height");
inline const QString width = QStringLiteral("#width");
inline const QString top = QStringLiteral("#top");
inline const QString left = QStringLiteral("#left");
inline const QString nr_columns = QStringLiteral("#nr_columns");
inline const QString randomico = QStringLiteral("#randomico");
inline const QString double_random = QStringLiteral("#double_random");
inline const QString open_child_topics = QStringLiteral("#open_child_topics");
inline const QString intervallo = QStringLiteral("#intervallo");
inline const QString autom = QStringLiteral("#autom");
}  // namespace Map_param

constexpr double kTop_not_stored = 45000;  // a window at this top keeps the geometry stored before
constexpr int kMax_columns = 10;

// The settings of one map as its opening applies them. Values not stored leave the window's own as they were.
struct Map_settings {
    bool start_map = false;
    bool auto_size = true;
    double height = 5000;
    double width = 2000;
    double top = 0;
    double left = 0;
    int nr_columns = 1;
    std::optional<int> random;
    std::optional<int> double_random;
    std::optional<int> open_child_topics;
    std::optional<int> interval;
    int autom = 0;
};

// The whole number nearest to a stored value, halves to the even neighbour; 0 for a text without a number.
int Nearest_int(const QString& text);
// The leading number of a text (0 when there is none).
double Leading_number(const QString& text);
// A measure in twips as stored: plain decimal digits, a fraction only when there is one.
QString Twips_text(double twips);

// Reads the settings of a map. get returns the stored text ("" when there is no row); the main window limits the
// size and places a new map near its centre, with the random offset drawn from rnd.
Map_settings Read_map_settings(const std::function<QString(const QString&)>& get, const Main_window_metrics& main,
                               Random_source& rnd);

// The interval of the automatic selection when none is set: 1000 to 1500 ms.
int Random_interval(Random_source& rnd);
