#include "core/edition.h"

bool GLB_full_edition = false;
QString GLB_program_title;
bool GLB_image_viewer_off = false;
