#pragma once

#include <QString>
#include <Qt>

struct Map_list_request;
class QMenu;
class QPoint;
class QWidget;

// The main window as the map layout sees it, in twips.
struct Main_window_metrics {
    double width = 0;  // outer size
    double height = 0;
    double client_width = 0;  // the area inside the frame, toolbar included
    double client_height = 0;
    double toolbar_height = 0;
    bool minimized = false;
    bool maximized = false;
    bool normal() const { return !minimized && !maximized; }
};

// Everything a tag map asks of the window manager and the main window. The shell installs its own host; the
// default one answers from the main window when it is loaded and otherwise does nothing, so maps work in tests.
class Tagmap_host {
public:
    virtual ~Tagmap_host() = default;

    // Openers.
    virtual void open_top_map() {}
    // A map key (optionally with an item part) as a tag map or as a table, as the collection prefers; alt inverts.
    virtual void open_map_view(const QString& key, bool alt);
    virtual void open_collection(int collection_idx, bool alt, bool add_request, bool force_table, bool new_item) {}
    // A map key (optionally with an item part) as a tag map, whatever the collection prefers.
    virtual void open_map(const QString& reference);
    // The map list, opened anew on its request (a find text, or a preset list of item references).
    virtual void open_map_list(const Map_list_request& request);
    // A new item editor for the item (never called for 0); the default opens it through the window manager.
    virtual void open_item_editor(qint64 item_nr);

    // The program-wide hot keys; true when one acted (the key is then taken off).
    virtual bool global_hot_keys(Qt::KeyboardModifiers modifiers, int key) { return false; }

    // The tag-map slot table: slots 1..map_count() have been used since the start, map_open(slot) is in use.
    virtual int map_count() const { return 0; }
    virtual bool map_open(int slot) const { return false; }
    virtual int count_open_maps() const;
    virtual void focus_map(int slot) {}

    // Window bookkeeping: activation record, the slot freed at closing, the main window following its children.
    virtual void map_activated(int slot, const QString& colcat) {}
    virtual void free_map_slot(int slot) {}
    // After a map closed: shrink the main window, disable "Tile maps" when nothing needs it any more.
    virtual void map_window_closed() {}
    virtual void enable_tile_menu() {}
    virtual void adapt_mdiform_to_child(QWidget* child) {}
    virtual void reset_idle_time() {}

    // Shared state set by other windows.
    virtual bool deleting_category() const { return false; }

    // The main window.
    virtual Main_window_metrics main_window() const;
    virtual void set_main_window_size(double width, double height);
    virtual void restore_main_window();

    // Shows a popup menu; the default runs it modally at the position.
    virtual void popup_menu(QMenu* menu, const QPoint& global_pos);
};

// Installs a host (nullptr restores the default); the caller keeps ownership.
void Set_tagmap_host(Tagmap_host* host);
Tagmap_host& Current_tagmap_host();
