#pragma once

#include <QString>

#include "core/edition.h"

// The start sets the edition once and for all; a test changes one part of it to exercise the other edition.
inline void Set_full_edition_for_test(bool full) {
    g_edition.GLB_full_edition = full;
}
inline void Set_program_title_for_test(const QString& title) {
    g_edition.GLB_program_title = title;
}
inline void Set_image_viewer_off_for_test(bool off) {
    g_edition.GLB_image_viewer_off = off;
}
