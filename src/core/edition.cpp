/*
 * Derives the caption title and the image viewer switch from one edition flag; a reset overwrites
 * both with the edition's values.
 */
#include "core/edition.h"

QString Edition_short_name(bool full_edition) {
    return full_edition ? QStringLiteral("QVL") : QStringLiteral("B-RDC");
}

Edition_state g_edition;

void Reset_edition_state(bool full_edition) {
    g_edition.GLB_full_edition = full_edition;
    g_edition.GLB_program_title = Edition_short_name(full_edition);
    g_edition.GLB_image_viewer_off = !full_edition;
}
