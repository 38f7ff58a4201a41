/*
 * Keeps the factories of the windows that exist once in a map by kind, and answers whether a kind
 * can be created at all. Factories of windows that take a request live in the header's templates,
 * one per request type, so the two stores have to be asked and cleared together.
 */
#include "shell/view_registry.h"

#include <QWidget>
#include <map>
#include <stdexcept>

namespace {
std::map<Single_kind, Single_window_factory>& Singles() {
    // A local static is built on first use, so registering works even during static
    // initialisation.
    static std::map<Single_kind, Single_window_factory> singles;
    return singles;
}
}  // namespace

void Register_single_window(Single_kind kind, Single_window_factory factory) {
    // A window that takes a request is made by its request's factory; a second way in would bypass the request.
    if (Single_declaration(kind).takes_request) {
        throw std::logic_error("Register_single_window: " + Single_window_name(kind).toStdString() +
                               " takes a request; register Register_view_factory<Request> instead");
    }
    // Erasing keeps empty factories out of the map, so a pointer from
    // Registered_single_window_factory can be called without a further test.
    if (!factory) {
        Singles().erase(kind);
        return;
    }
    Singles()[kind] = std::move(factory);
}

bool Has_single_window_factory(Single_kind kind) {
    if (kind == Single_window_of<Calendar_request>::kind) return bool(Registered_view_factory<Calendar_request>());
    if (kind == Single_window_of<Tree_request>::kind) return bool(Registered_view_factory<Tree_request>());
    if (kind == Single_window_of<Map_list_request>::kind) return bool(Registered_view_factory<Map_list_request>());
    return Registered_single_window_factory(kind) != nullptr;
}

const Single_window_factory* Registered_single_window_factory(Single_kind kind) {
    // The pointer leads into the map and dies when the entry is erased.
    auto it = Singles().find(kind);
    return it == Singles().end() ? nullptr : &it->second;
}

void Clear_window_factories() {
    // A new request type needs its own line here, or its factory survives the clearing.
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
