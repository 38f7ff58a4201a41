#pragma once

#include <QString>

// The edition is fixed at build time; start-up copies it into these globals, which every subsystem reads.
constexpr bool kBuilt_full_edition = ORVANE_FULL_EDITION != 0;

extern bool GLB_full_edition;      // True for the Quenvale edition
extern QString GLB_program_title;  // "QVL" or "B-RDC", used in captions
extern bool GLB_image_viewer_off;  // the collection names file may still set it
