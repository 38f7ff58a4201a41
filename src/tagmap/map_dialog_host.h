#pragma once

#include <QString>
#include <Qt>

// What the map list, map selection and map creation dialogs ask of the window manager. The default opens through
// the shell's openers; tests install a recording host.
class Map_dialog_host {
public:
    virtual ~Map_dialog_host() = default;
    virtual void open_map(const QString& reference);
    virtual void open_top_map();
    // The collection's table filtered on a category ("" for none); a name that is no collection opens all.
    virtual void open_table_of_collection(const QString& collection, const QString& filter_cat);
    virtual void open_table(int collection_idx);
    // The random map of the items of a map key.
    virtual void open_random_map(const QString& key);
    // The program-wide hot keys; true when one acted.
    virtual bool global_hot_keys(Qt::KeyboardModifiers modifiers, int key);
};

// Installs a host (nullptr restores the default); the caller keeps ownership.
void Set_map_dialog_host(Map_dialog_host* host);
Map_dialog_host& Current_map_dialog_host();
