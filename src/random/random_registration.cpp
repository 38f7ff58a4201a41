/*
 * Ties each request type to the window built for it: f_storm for a random map, f_random_item for a
 * random item.
 */
#include "random/random_registration.h"

#include "random/f_random_item.h"
#include "random/f_storm.h"
#include "shell/view_registry.h"

void Register_random_windows() {
    Register_view_factory<Random_map_request>([](const Random_map_request& r) -> QWidget* { return new f_storm(r); });
    Register_view_factory<Random_item_request>(
        [](const Random_item_request& r) -> QWidget* { return new f_random_item(r); });
}
