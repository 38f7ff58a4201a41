#pragma once

#include <QString>

// The edition is fixed at build time; start-up copies it into this state, which every subsystem reads.
constexpr bool kBuilt_full_edition = ORVANE_FULL_EDITION != 0;

// "QVL" for the Quenvale edition, "B-RDC" for the Brindlecot one.
QString Edition_short_name(bool full_edition);

struct Edition_state {
    bool GLB_full_edition = kBuilt_full_edition;                          // True for the Quenvale edition
    QString GLB_program_title = Edition_short_name(kBuilt_full_edition);  // used in captions
    bool GLB_image_viewer_off = !kBuilt_full_edition;                     // the collection names file may still set it
};
extern Edition_state g_edition;
// The state as start-up leaves it for the given edition (the start passes the built one); tests pass the edition
// they exercise.
void Reset_edition_state(bool full_edition = kBuilt_full_edition);

inline const auto& GLB_full_edition = g_edition.GLB_full_edition;
inline const auto& GLB_program_title = g_edition.GLB_program_title;
inline const auto& GLB_image_viewer_off = g_edition.GLB_image_viewer_off;
