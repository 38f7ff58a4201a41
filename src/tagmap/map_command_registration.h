#pragma once

#include <QStringList>

// Registers the commands of a map window for automatic selection, navigation, editing tags, their order and
// columns, and renaming and deleting maps.
void Register_map_commands();
// Their names.
const QStringList& Map_command_names();
// Removes them again (tests).
void Unregister_map_commands();
