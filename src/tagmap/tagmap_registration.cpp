/*
 * Connects the tag-map windows to the running program: map requests get a window factory, the maps
 * get a host that passes their wishes on to the window manager and the main window, and dragged
 * tags become readable as drag records. Registration does all of this in one call. Host calls that
 * are not overridden here keep the base class's behaviour.
 */
#include "tagmap/tagmap_registration.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "shell/active_view.h"
#include "shell/drag_record.h"
#include "shell/f_ghost.h"
#include "shell/hot_keys.h"
#include "shell/inactivity_lock.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/window_manager.h"
#include "tagmap/f_map_create.h"
#include "tagmap/f_map_list.h"
#include "tagmap/f_map_select.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/tag_drag.h"
#include "tagmap/tagmap_host.h"

namespace {
// The map's host in the running program: the window manager and the main window.
class Shell_tagmap_host : public Tagmap_host {
public:
    void open_top_map() override { Open_top_map(); }
    void open_map_view(const QString& key, bool alt) override { Open_map_view(key, alt); }
    void open_collection(int collection_idx, bool alt, bool add_request, bool force_table, bool new_item) override {
        Open_collection(collection_idx, alt, add_request, force_table, new_item);
    }
    void open_item_editor(qint64 item_nr) override { Open_item_editor(item_nr, false); }
    bool global_hot_keys(Qt::KeyboardModifiers modifiers, int key) override { return Global_hot_keys(modifiers, key); }
    int map_count() const override { return GLB_map_count; }
    bool map_open(int slot) const override { return Slot_in_use(View_kind::tag_map, slot); }
    void focus_map(int slot) override {
        QWidget* w = Slot_window(View_kind::tag_map, slot);
        if (!w) return;
        // The MDI area activates the frame, not the view inside it, so the frame goes first and
        // the view then takes the keyboard focus. A view outside an MDI area just gets the focus.
        if (QMdiSubWindow* frame = Frame_of(w); frame && frame->mdiArea()) frame->mdiArea()->setActiveSubWindow(frame);
        w->setFocus();
    }
    void map_activated(int slot, const QString& colcat) override {
        // Slots run from 1 to kMap_slots, both included; any other number is dropped before
        // anything is recorded for it.
        if (slot < 1 || slot > kMap_slots) return;
        Set_map_colcat(slot, colcat);
        Record_view_activation(Slot_window(View_kind::tag_map, slot));
    }
    void free_map_slot(int slot) override { Free_view_slot(View_kind::tag_map, slot); }
    void map_window_closed() override {
        Auto_fit_mdiform();
        Update_tile_menu();
    }
    void enable_tile_menu() override {
        if (f_ghost* ghost = Ghost()) ghost->m_tile->setEnabled(true);
    }
    void adapt_mdiform_to_child(QWidget* child) override { Adapt_mdiform_to_child(child); }
    void reset_idle_time() override { Record_user_activity(); }
    bool deleting_category() const override { return GLB_deleting_category; }
};
}  // namespace

void Register_tagmap_views() {
    // Static, because Set_tagmap_host takes no ownership: the host must outlive this call.
    static Shell_tagmap_host host;
    Set_tagmap_host(&host);
    Register_view_factory<Map_request>([](const Map_request& request) -> QWidget* { return new f_tagmap(request); });
    Register_map_list_view();
    Register_create_map_window();
    Set_map_chooser(Show_select_map_dialog);
    // The flag keeps a repeated call from adding the decoder twice; the registrations above run
    // again each time.
    static bool decoder_added = false;
    if (!decoder_added) {
        decoder_added = true;
        Add_drag_decoder([](const QMimeData* mime) -> std::optional<Drag_record> {
            const auto tag = Tag_drag_from_mime(mime);
            if (!tag) return std::nullopt;
            Drag_record r;
            r.drag_title = tag->title;
            r.drag_colcat = tag->colcat;
            r.drag_item_nr = tag->item_nr;
            return r;
        });
    }
}
