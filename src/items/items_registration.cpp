/*
 * Connects the item windows to the shell by setting one service object and calling each window's
 * registration.
 */
#include "items/items_registration.h"

#include "items/f_edit.h"
#include "items/f_file_search.h"
#include "items/f_global_find.h"
#include "items/f_pad.h"
#include "items/f_tree.h"
#include "items/sticky_notes.h"
#include "shell/subsystem_services.h"

namespace {
class Item_window_services : public Item_services {
public:
    // Without the leading :: the method would call itself endlessly.
    void Open_all_sticky_notes() override { ::Open_all_sticky_notes(); }
};
}  // namespace

void Register_item_windows() {
    // Static because its address is handed on and must stay valid after this function returns.
    static Item_window_services services;
    Set_item_services(&services);
    Register_edit_window();
    Register_pad_window();
    Register_tree_window();
    Register_file_search_window();
    Register_global_find_window();
}
