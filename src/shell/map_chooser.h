#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "shell/shell_state.h"

// What the map chooser "Select collection/category/item" starts from.
struct Map_choice_request {
    QString preset;                // a map reference whose parts fill the boxes
    bool collection_only = false;  // "collection_only": only a collection may be chosen
};

// The chosen map reference ("" when the boxes were left empty), or nullopt for Cancel. The chooser is modal.
std::optional<QString> Choose_map(const Map_choice_request& request = {});
// Tests install their own chooser; nullptr restores the dialog.
using Map_chooser = std::function<std::optional<QString>(const Map_choice_request&)>;
void Set_map_chooser(Map_chooser chooser);

// What OK makes of the three boxes: the map reference, or "" with the message when the map does not exist.
QString Map_choice(const QString& collection, const QString& cat, const QString& item, bool& exists);
