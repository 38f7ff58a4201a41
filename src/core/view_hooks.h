#pragma once

#include <QString>
#include <optional>

#include "core/program_state.h"

// What core services ask of the shell. The shell installs its implementation when it starts; without one nothing
// opens and the indicator reads as off, so core works headless and in tests. Changes are announced through
// core/view_events.h, not here.
class Core_shell_services {
public:
    virtual ~Core_shell_services() = default;
    // Opens a map key, optionally with an item part, as a tag map or as the collection's table, as the collection's
    // setting says; alt asks for the other kind of view. False when nothing could open it.
    virtual bool open_map_view(const QString& key, bool alt) { return false; }
    // The check mark of the general menu's similar-item indicator.
    virtual bool similar_item_indicator_on() const { return false; }
    // Opens a picture file in a new framed picture window (a link to a picture).
    virtual void open_picture_window(const QString& path) {}
    // Asks for a map with the map chooser, proposing preset; collection_only offers collections alone. The chosen
    // map reference ("" when nothing was chosen), or nullopt after Cancel.
    virtual std::optional<QString> choose_map(const QString& preset, bool collection_only) { return std::nullopt; }
};

// Installs the shell's services (nullptr restores the empty ones); the caller keeps ownership.
void Set_core_shell_services(Core_shell_services* services);
Core_shell_services& Core_shell();

bool Call_open_map_view(const QString& key, bool alt);
bool Similar_item_indicator_on();
void Call_open_picture_window(const QString& path);
