#pragma once

#include <QString>
#include <functional>
#include <optional>

// The settings of random maps: the picture size, and where each map's window stands.

constexpr int kMin_picture_size = 60;
constexpr int kMax_picture_size = 600;

// The stored picture size: 150 when the text is empty or no number, else its whole part within 60..600.
int Picture_size_from(const QString& stored);
// An answer to the picture-size question: nothing for a text that is no number, else its whole part within
// 60..600.
std::optional<int> Picture_size_answer(const QString& answer);
QString Picture_size_caption(int size);

// What a random map's program-wide switches hold for the whole run.
struct Random_map_run_state {
    bool GLB_arrange_hint_shown = false;        // the arrangement hint was shown once
    bool GLB_random_map_sound_playing = false;  // a sound chosen with "Sound on/off" plays
};
extern Random_map_run_state g_random_map_run;
void Reset_random_map_run_state();
inline auto& GLB_arrange_hint_shown = g_random_map_run.GLB_arrange_hint_shown;
inline auto& GLB_random_map_sound_playing = g_random_map_run.GLB_random_map_sound_playing;

// The window's place and size in twips.
struct Storm_geometry {
    double left = 0, top = 0, width = 0, height = 0;
};

// The prefix of a map's geometry keys: "storm_", the collection, ": " and the title.
QString Storm_position_key(const QString& collection_name, const QString& map_caption);
// The stored geometry under key (read through get): a missing left or top is 0, a negative one too; a missing width
// is the screen's, a missing height the screen's less 400; neither more than the random-map area of the main window
// (a limit of 0: no main window to fit into).
Storm_geometry Stored_storm_geometry(const std::function<QString(const QString&)>& get, const QString& key,
                                     double screen_width, double screen_height, double max_width, double max_height);
// The four values as stored: whole twips without a leading blank.
void Store_storm_geometry(const std::function<void(const QString&, const QString&)>& set, const QString& key,
                          const Storm_geometry& g);
