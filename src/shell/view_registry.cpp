#include "shell/view_registry.h"

#include <QWidget>
#include <map>

#include "shell/view_commands.h"
#include "shell/view_frame.h"
#include "shell/window_slots.h"

namespace {
struct Single_entry {
    Single_window_factory factory;
    bool mdi_child = true;
};
std::map<QString, Single_entry>& Singles() {
    static std::map<QString, Single_entry> singles;  // by lower-case window name
    return singles;
}
}  // namespace

void Register_single_window(const QString& name, Single_window_factory factory, bool mdi_child) {
    if (!factory) {
        Singles().erase(name.toLower());
        return;
    }
    Singles()[name.toLower()] = {std::move(factory), mdi_child};
}

bool Has_single_window_factory(const QString& name) {
    return Singles().count(name.toLower()) > 0;
}

QWidget* Show_single_window(const QString& name, bool anew, const QString& caption) {
    if (anew) Unload_single_window(name);
    if (QWidget* w = Single_window(name)) {
        // A window that hides itself after its work (the map creation dialog) is shown again.
        Show_view(w);
        return w;
    }
    auto it = Singles().find(name.toLower());
    if (it == Singles().end()) {
        Show_not_available(caption);
        return nullptr;
    }
    const Single_entry entry = it->second;
    return Load_view(entry.factory(), View_place::single(name, entry.mdi_child));
}

void Clear_window_factories() {
    Register_view_factory<Map_request>(nullptr);
    Register_view_factory<Table_request>(nullptr);
    Register_view_factory<Edit_request>(nullptr);
    Register_view_factory<Random_map_request>(nullptr);
    Register_view_factory<Random_item_request>(nullptr);
    Register_view_factory<Calendar_request>(nullptr);
    Register_view_factory<Tree_request>(nullptr);
    Register_view_factory<Map_list_request>(nullptr);
    Singles().clear();
}
