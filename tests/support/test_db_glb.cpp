#include "core/database.h"
#include "support/test_db.h"

// Kept apart from test_db.cpp so that tests of the platform alone do not need the core.
void Temp_database::open_as_glb() {
    close_glb();
    Set_database(open());
    Set_db_path(path_);
    Set_db_is_open(true);
    glb_ = GLB_database.get();
    on_destroy_ = [this] { close_glb(); };
}

void Temp_database::close_glb() {
    if (!glb_) return;
    if (GLB_database.get() == glb_) Reset_connection_state();
    glb_ = nullptr;
}
