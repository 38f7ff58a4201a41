/*
 * Opens, finds, raises and closes the view windows of the main window, in numbered slots per view
 * kind and in a table of named single windows. An opener picks a slot, puts its parameters into
 * the GLB_ globals, calls the registered factory and hands the result to Place_view, which records
 * the window and frames it. Closing runs the other way: Close_watch sees the window hide, a
 * run-once callback clears the slot or name entry, and View_frame goes with its view. Factories
 * must be registered before an opener is used, otherwise it only reports the window as not
 * available. The globals must be set before the factory call, because that is when a new window
 * can first read them.
 */
#include "shell/window_manager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <map>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/maps.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "shell/active_view.h"
#include "shell/map_chooser.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/preferences.h"
#include "shell/view.h"
#include "shell/viewer_services.h"

// Slots are numbered from 1, so element 0 of these arrays is never handed out. A slot's form
// pointer and open flag belong together and are written through Slots_of, except in Open_map,
// which also writes them directly.
Form_slots<kMap_slots> GLB_map_form;
Open_flags<kMap_slots> GLB_map_open{};
// Holds the map part of the reference without the item part. Open_map compares it without regard
// to case to find a map that is already open.
std::array<QString, kMap_slots + 1> GLB_map_colcat;
// The highest slot number taken since the last reset, not the number of open maps. Loops over the
// open maps stop here, so it must never be below a slot in use.
int GLB_map_count = 0;
Form_slots<kTable_slots> GLB_table_form;
Open_flags<kTable_slots> GLB_table_open{};
Form_slots<kEdit_slots> GLB_edit_form;
Open_flags<kEdit_slots> GLB_edit_open{};
Form_slots<kRandom_map_slots> GLB_random_map_form;
Open_flags<kRandom_map_slots> GLB_random_map_open{};
Form_slots<kRandom_item_slots> GLB_random_item_form;
Open_flags<kRandom_item_slots> GLB_random_item_open{};

bool GLB_calendar_open = false;
bool GLB_tree_open = false;
bool GLB_pad_open = false;
bool GLB_list_open = false;
bool GLB_file_search_open = false;
bool GLB_global_find_open = false;

QString GLB_colcat;
// Set by Open_map before the factory runs, so that the new map can learn its slot while it is
// still being created.
int GLB_map_slot_loading = 0;
int GLB_collection_idx = 0;
QString GLB_sql;
QString GLB_random_view_caption;
// Hand-over to the next table: Open_table_at_item sets the item, Open_table_of_map puts it back to
// 0.
qint64 GLB_item_to_select = 0;
// Used for one map only: Open_map copies it into the request and clears it at once.
qint64 GLB_start_item = 0;
QString GLB_find_text;
QString GLB_filter_cat;
QString GLB_filter_title;
QString GLB_table_mode;
qint64 GLB_edit_item_nr = 0;
bool GLB_sticky_request = false;
bool GLB_deadlines_mode = false;
bool GLB_add_on_open = false;
int GLB_random_map_slot = 0;
int GLB_random_item_slot = 0;
// Checked and cleared by Random_items after each window, which is closed again when this is set.
bool GLB_random_item_none_found = false;

bool GLB_select_map_cancelled = false;
bool GLB_select_map_open = false;
QString GLB_collection_only;

namespace {
// A view onto one kind's global arrays. It holds pointers, so writing through a copy changes the
// globals themselves; valid indexes are 1 to size.
struct Slots {
    QPointer<QWidget>* form;
    bool* open;
    int size;
};

Slots Slots_of(View_kind kind) {
    switch (kind) {
        case View_kind::tag_map:
            return {GLB_map_form.data(), GLB_map_open.data(), kMap_slots};
        case View_kind::table:
            return {GLB_table_form.data(), GLB_table_open.data(), kTable_slots};
        case View_kind::edit:
            return {GLB_edit_form.data(), GLB_edit_open.data(), kEdit_slots};
        case View_kind::random_map:
            return {GLB_random_map_form.data(), GLB_random_map_open.data(), kRandom_map_slots};
        case View_kind::random_item:
            return {GLB_random_item_form.data(), GLB_random_item_open.data(), kRandom_item_slots};
    }
    // Size 0 makes range checks fail and loops do nothing, so the null pointers are not followed.
    return {nullptr, nullptr, 0};
}

Map_window_factory g_map_factory;
Map_window_loader g_map_loader;
std::map<View_kind, Slot_window_factory> g_slot_factories;

// An entry outlives both its window and its factory: it may hold a factory with no window open, or
// a window whose factory has been cleared. Callers therefore test each part separately.
struct Single_entry {
    Single_window_factory factory;
    bool mdi_child = true;
    QPointer<QWidget> window;
};
std::map<QString, Single_entry> g_singles;  // by lower-case window name

std::map<QString, std::function<void()>> g_commands;  // by lower-case name
Map_chooser g_map_chooser;

// Expects the name already in lower case. Returns nullptr for a window without an open flag, such
// as "f_config", so callers must test the result.
bool* Single_flag(const QString& lower_name) {
    if (lower_name == "f_calendar") return &GLB_calendar_open;
    if (lower_name == "f_tree") return &GLB_tree_open;
    if (lower_name == "f_pad") return &GLB_pad_open;
    if (lower_name == "f_list") return &GLB_list_open;
    if (lower_name == "f_file_search") return &GLB_file_search_open;
    if (lower_name == "f_global_find") return &GLB_global_find_open;
    if (lower_name == "f_start") return &GLB_viewer_panel_open;
    return nullptr;
}

// Tells when a window has really closed: a close event that was accepted is followed at once by the window's
// hiding; one that was refused is not, and the mark is dropped on the next turn of the event loop.
class Close_watch : public QObject {
public:
    // The watched window owns the watcher, so nobody has to delete it and it cannot outlive the
    // window it filters.
    Close_watch(QWidget* watched, std::function<void()> on_closed)
        : QObject(watched), on_closed_(std::move(on_closed)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            close_seen_ = true;
            // The watcher is the timer's context object, so the call is dropped when the window is
            // deleted before the next turn.
            QTimer::singleShot(0, this, [this] { close_seen_ = false; });
        } else if (event->type() == QEvent::Hide && close_seen_ && !fired_) {
            // Set before the callback, which may close or hide windows itself and so come back
            // here.
            fired_ = true;
            on_closed_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> on_closed_;
    bool close_seen_ = false;
    bool fired_ = false;
};

// The frame of a view inside the main window. A view may close itself: its frame then goes with it.
class View_frame : public QMdiSubWindow {
public:
    View_frame() { setAttribute(Qt::WA_DeleteOnClose); }
    ~View_frame() override {
        // The view dies with its frame; handlers of the view that use the frame must not run on a half-gone frame.
        if (QWidget* view = widget()) QObject::disconnect(view, nullptr, this, nullptr);
    }

    // True from the start of a close until it is refused. Slot_window and Single_window treat a
    // view in such a frame as already gone.
    bool closing() const { return closing_; }

    // Closes the frame after its view has closed by itself. The mark is set first so that a second
    // notice during the closing returns at once.
    void child_closed() {
        if (closing_) return;
        closing_ = true;
        // The view has had its close handling; take it out so that the frame does not ask it again.
        QWidget* view = widget();
        if (view) {
            // Taking the view out also ends the frame's ownership, hence the explicit deletion. It
            // has to be deferred, because this runs from the event filter while the view is still
            // handling its own hide event.
            setWidget(nullptr);
            view->deleteLater();
        }
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The base handler closes the inner view, and that view's close watch asks closing() at
        // once. With the mark set beforehand, the watch leaves the frame alone instead of calling
        // child_closed in the middle of this close.
        const bool was_closing = closing_;
        closing_ = true;
        QMdiSubWindow::closeEvent(event);
        // A refused close must make the view findable again. The earlier value is restored rather
        // than false, because child_closed may have set the mark before calling close().
        if (!event->isAccepted()) closing_ = was_closing;
    }

private:
    bool closing_ = false;
};

// Called only while the main window is open. Item editors and random items trigger neither step.
void After_view_closed(View_kind kind) {
    if (kind == View_kind::tag_map || kind == View_kind::table || kind == View_kind::random_map) Auto_fit_mdiform();
    if (kind == View_kind::tag_map) Update_tile_menu();
}

// The view pointer may belong to a window already destroyed; it is only compared, never followed.
// When the slot's own pointer has become null because the window is gone, the entry is cleared
// whatever view is.
void Free_slot(View_kind kind, int slot, const QWidget* view) {
    Slots s = Slots_of(kind);
    if (slot < 1 || slot > s.size) return;
    // A newer window may already hold the slot; only the window's own entry is cleared.
    if (s.form[slot] && s.form[slot].data() != view) return;
    s.form[slot] = nullptr;
    s.open[slot] = false;
    if (GLB_mdiform_open) After_view_closed(kind);
}

// Same ownership test as Free_slot: a late notice from an old window leaves a newer one of the
// same name untouched. The flag is cleared even when the name has no entry.
void Free_single(const QString& lower_name, const QWidget* window) {
    auto it = g_singles.find(lower_name);
    if (it != g_singles.end() && it->second.window && it->second.window.data() != window) return;
    if (it != g_singles.end()) it->second.window = nullptr;
    if (bool* flag = Single_flag(lower_name)) *flag = false;
    if (lower_name == "f_calendar") Update_tile_menu();
    if (lower_name == "f_list" || lower_name == "f_file_search") Auto_fit_mdiform();
}

// Frames a window inside the main window's area; on_closed runs once when the window has closed or gone.
QMdiSubWindow* Frame_in_area(QWidget* view, std::function<void()> on_closed) {
    QMdiArea* area = View_area();
    auto* frame = new View_frame;
    frame->setWidget(view);
    frame->setWindowTitle(view->windowTitle());
    frame->setWindowIcon(view->windowIcon());
    QObject::connect(view, &QWidget::windowTitleChanged, frame, &QWidget::setWindowTitle);
    QObject::connect(view, &QWidget::windowIconChanged, frame, &QWidget::setWindowIcon);
    area->addSubWindow(frame);
    // Closing and destruction can both report the end of the same window. The handlers hold copies
    // of finish, so the flag is shared between the copies and on_closed runs for the first report
    // only.
    auto done = std::make_shared<bool>(false);
    auto finish = [done, on_closed] {
        if (*done) return;
        *done = true;
        on_closed();
    };
    // The frame can be deleted before the view's last signal arrives, so the handlers test this
    // guard before touching it.
    QPointer<View_frame> guarded(frame);
    // The slot is freed first, then the frame is told. When the close began at the frame,
    // closing() is already true and the frame finishes by itself.
    new Close_watch(view, [guarded, finish] {
        finish();
        if (guarded && !guarded->closing()) guarded->child_closed();
    });
    // The frame is the receiver here, which lets its destructor cut this connection. The view is
    // already gone, so the frame is deleted without being asked to close.
    QObject::connect(view, &QObject::destroyed, frame, [guarded, finish] {
        finish();
        if (guarded && !guarded->closing()) guarded->deleteLater();
    });
    // A view destroyed together with the frame (the main window went) frees its slot as well.
    QObject::connect(view, &QObject::destroyed, [finish] { finish(); });
    return frame;
}

// The counterpart of Frame_in_area for windows outside the main window's area, with the same
// run-once rule but no frame to take down.
void Track_window(QWidget* window, std::function<void()> on_closed) {
    auto done = std::make_shared<bool>(false);
    auto finish = [done, on_closed] {
        if (*done) return;
        *done = true;
        on_closed();
    };
    QPointer<QWidget> guarded(window);
    new Close_watch(window, [guarded, finish] {
        finish();
        // A window without the delete-on-close attribute would only be hidden, so it is deleted
        // here. The deletion is deferred because the window is still handling its hide event.
        if (guarded && !guarded->testAttribute(Qt::WA_DeleteOnClose)) guarded->deleteLater();
    });
    QObject::connect(window, &QObject::destroyed, [finish] { finish(); });
}

// A framed view is activated through its area, since it is the frame that the area knows; other
// windows are raised and activated directly.
void Bring_to_front(QWidget* view) {
    if (!view) return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(view->parentWidget())) {
        if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
        frame->raise();
    } else {
        view->raise();
        view->activateWindow();
    }
}

// The index is not checked here; Random_map_of_collection tests it before calling.
QString Collection_sql_condition(int n) {
    return "Select * from repos where collection='" + Sql_quote(GLB_collection_name[n]) + "'";
}

// Returns the lowest free slot, or 0 after showing the message when all are taken. Callers must
// stop on 0, which is not a valid slot.
int First_free_slot(View_kind kind, const QString& message) {
    const Slots s = Slots_of(kind);
    for (int i = 1; i <= s.size; ++i) {
        if (!Slot_in_use(kind, i)) return i;
    }
    // The old program ended here; refusing the new window keeps everything the user has open.
    Msg_box(message);
    return 0;
}

// A window that refuses to close simply stays open and the loop goes on. Slots without a window,
// or whose frame is already closing, are skipped.
void Unload_all(View_kind kind, int last) {
    for (int i = 1; i <= last; ++i) {
        if (QWidget* w = Slot_window(kind, i)) Close_view(w);
    }
}

// Counts by Slot_in_use, so a tag map that is still being created is included.
int Count_open(View_kind kind, int last) {
    int n = 0;
    for (int i = 1; i <= last; ++i) {
        if (Slot_in_use(kind, i)) ++n;
    }
    return n;
}
}  // namespace

// Without a factory Open_map reports that maps are not available; without a loader each created
// map counts as loaded.
void Set_map_window_factory(Map_window_factory factory, Map_window_loader loader) {
    g_map_factory = std::move(factory);
    g_map_loader = std::move(loader);
}

void Set_slot_window_factory(View_kind kind, Slot_window_factory factory) {
    if (factory) {
        g_slot_factories[kind] = std::move(factory);
    } else {
        // Empty factories are never stored, so finding an entry is enough to know that it can be
        // called.
        g_slot_factories.erase(kind);
    }
}

bool Has_slot_window_factory(View_kind kind) {
    return g_slot_factories.count(kind) > 0;
}

void Set_single_window_factory(const QString& name, Single_window_factory factory, bool mdi_child) {
    // An existing entry is updated in place, which keeps track of a window of that name that is
    // already open.
    Single_entry& e = g_singles[name.toLower()];
    e.factory = std::move(factory);
    e.mdi_child = mdi_child;
}

bool Has_single_window_factory(const QString& name) {
    auto it = g_singles.find(name.toLower());
    // The entry alone proves nothing: Place_single_window creates one without a factory, and
    // Clear_window_factories leaves entries behind.
    return it != g_singles.end() && it->second.factory;
}

void Clear_window_factories() {
    g_map_factory = nullptr;
    g_map_loader = nullptr;
    g_slot_factories.clear();
    // The entries stay because they also hold the pointers to windows still open; only the
    // factories go.
    for (auto& [name, e] : g_singles) e.factory = nullptr;
}

QMdiArea* View_area() {
    return Load_mdiform()->mdi_area();
}

// Puts the view into the slot and frames it, throwing for a slot outside 1 to the kind's size.
// With show false the frame stays hidden, which lets Open_map load the map first.
QMdiSubWindow* Place_view(QWidget* view, View_kind kind, int slot, bool show) {
    Slots s = Slots_of(kind);
    if (slot < 1 || slot > s.size) throw App_error(Err::subscript_out_of_range, "Subscript out of range");
    // The slot is filled before framing, so code that runs while the window is framed or shown
    // already finds it there.
    s.form[slot] = view;
    s.open[slot] = true;
    QPointer<QWidget> guarded(view);
    // Once the view is destroyed the guard is null, so the raw address is kept as well. Free_slot
    // needs it to tell this view from a newer one in the same slot.
    QMdiSubWindow* frame = Frame_in_area(view, [kind, slot, guarded, raw = static_cast<const QWidget*>(view)] {
        Free_slot(kind, slot, guarded ? guarded.data() : raw);
    });
    if (show) frame->show();
    return frame;
}

// Gives up the slot without closing the window. Passing the slot's own pointer makes the ownership
// test in Free_slot succeed.
void Free_view_slot(View_kind kind, int slot) {
    Slots s = Slots_of(kind);
    if (slot < 1 || slot > s.size || !s.open[slot]) return;
    Free_slot(kind, slot, s.form[slot].data());
}

// Returns false when the window refused to close; null counts as closed. A framed view is closed
// through its frame, so that the frame marks itself as closing before the view is asked.
bool Close_view(QWidget* view) {
    if (!view) return true;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(view->parentWidget()); frame && frame->widget() == view) {
        return frame->close();
    }
    return view->close();
}

// Returns nullptr for a free slot, a map not yet created or a frame that is closing, but throws
// for a slot number out of range. Slot_in_use answers false for such a number instead.
QWidget* Slot_window(View_kind kind, int slot) {
    Slots s = Slots_of(kind);
    if (slot < 1 || slot > s.size) throw App_error(Err::subscript_out_of_range, "Subscript out of range");
    if (!s.open[slot]) return nullptr;
    if (!s.form[slot]) {
        // Flag set by a window that is no longer there (or not yet created): nothing to touch.
        return nullptr;
    }
    if (auto* frame = dynamic_cast<View_frame*>(s.form[slot]->parentWidget()); frame && frame->closing()) {
        return nullptr;
    }
    return s.form[slot].data();
}

bool Slot_in_use(View_kind kind, int slot) {
    Slots s = Slots_of(kind);
    if (slot < 1 || slot > s.size) return false;
    if (!s.open[slot]) return false;
    // A tag map's flag is set before its window exists; otherwise the window must still be there.
    return !s.form[slot].isNull() || kind == View_kind::tag_map;
}

// Also nullptr when the window exists but does not implement View.
View* Slot_view(View_kind kind, int slot) {
    return dynamic_cast<View*>(Slot_window(kind, slot));
}

int Slot_count(View_kind kind) {
    return Slots_of(kind).size;
}

// On false, kind and slot keep the values the caller gave them. Unlike Slot_window, this still
// finds a view whose frame is closing, until its slot is freed.
bool Slot_of_window(const QWidget* view, View_kind& kind, int& slot) {
    if (!view) return false;
    for (View_kind k :
         {View_kind::tag_map, View_kind::table, View_kind::edit, View_kind::random_map, View_kind::random_item}) {
        const Slots s = Slots_of(k);
        for (int i = 1; i <= s.size; ++i) {
            if (s.open[i] && s.form[i].data() == view) {
                kind = k;
                slot = i;
                return true;
            }
        }
    }
    return false;
}

// Names are matched without regard to case. A window whose frame is closing counts as gone, so a
// new one can be made at once.
QWidget* Single_window(const QString& name) {
    auto it = g_singles.find(name.toLower());
    if (it == g_singles.end() || !it->second.window) return nullptr;
    if (auto* frame = dynamic_cast<View_frame*>(it->second.window->parentWidget()); frame && frame->closing()) {
        return nullptr;
    }
    return it->second.window.data();
}

bool Single_window_loaded(const QString& name) {
    return Single_window(name) != nullptr;
}

View* Single_view(const QString& name) {
    return dynamic_cast<View*>(Single_window(name));
}

// Records the window and sets its flag before showing it. The mdi_child value given here replaces
// the registered one and so applies to the next Show_single_window too.
void Place_single_window(QWidget* window, const QString& name, bool mdi_child) {
    const QString lower = name.toLower();
    Single_entry& e = g_singles[lower];
    e.window = window;
    e.mdi_child = mdi_child;
    if (bool* flag = Single_flag(lower)) *flag = true;
    QPointer<QWidget> guarded(window);
    auto on_closed = [lower, guarded, raw = static_cast<const QWidget*>(window)] {
        Free_single(lower, guarded ? guarded.data() : raw);
    };
    if (mdi_child) {
        Frame_in_area(window, on_closed)->show();
    } else {
        Track_window(window, on_closed);
        window->show();
    }
    if (lower == "f_calendar") Update_tile_menu();
}

QWidget* Show_single_window(const QString& name, bool anew) {
    // If the old window refuses to close, the lookup below still finds it, and it is brought to
    // the front instead of getting a twin.
    if (anew) Unload_single_window(name);
    if (QWidget* w = Single_window(name)) {
        Bring_to_front(w);
        return w;
    }
    auto it = g_singles.find(name.toLower());
    if (it == g_singles.end() || !it->second.factory) {
        Show_not_available(name);
        return nullptr;
    }
    QWidget* w = it->second.factory();
    // A factory may decline by returning null; nothing is recorded then, and the caller gets
    // nullptr.
    if (!w) return nullptr;
    Place_single_window(w, name, it->second.mdi_child);
    Bring_to_front(w);
    return w;
}

void Unload_single_window(const QString& name) {
    if (QWidget* w = Single_window(name)) Close_view(w);
}

// Opens a map in three stages: close an open copy of the same map, choose a slot, then create,
// frame, load and show the window. Each way out after the hourglass is switched on must switch it
// off again.
void Open_map(const QString& reference) {
    if (reference.isEmpty()) return;
    if (!g_map_factory) {
        Show_not_available("Tag map");
        return;
    }
    QString item_part;
    const QString map_part = Split_map_reference(reference, item_part);
    for (int i = 1; i <= GLB_map_count; ++i) {
        if (!Slot_in_use(View_kind::tag_map, i)) continue;
        if (GLB_map_colcat[i].compare(map_part, Qt::CaseInsensitive) != 0) continue;
        // Only the map part was compared, so asking for another item of an open map replaces that
        // map. If the open one refuses to close, the request is dropped.
        if (QWidget* w = Slot_window(View_kind::tag_map, i); w && !Close_view(w)) return;
    }

    // New maps take new slot numbers; once all have been used, closed slots are taken again, so a long session
    // never runs out while fewer than the whole table are open at once.
    int slot = 0;
    // With a count of 3 and slot 2 closed, the next map takes slot 4, not 2. Slot 2 is reused only
    // when no slot above the count is free.
    for (int i = GLB_map_count + 1; i <= kMap_slots; ++i) {
        if (!Slot_in_use(View_kind::tag_map, i)) {
            slot = i;
            break;
        }
    }
    if (slot == 0) {
        for (int i = 1; i <= kMap_slots; ++i) {
            if (!Slot_in_use(View_kind::tag_map, i)) {
                slot = i;
                break;
            }
        }
    }
    if (slot == 0) {
        Msg_box("No more tag maps can be opened: " + QString::number(kMap_slots) +
                " are open. Close some of them first.");
        return;
    }
    // Must cover the new slot, because Unload_all_maps, Count_open_maps and the search above look
    // no further than the count.
    GLB_map_count = std::max(GLB_map_count, slot);

    Set_hourglass(-1);
    try {
        GLB_map_slot_loading = slot;
        GLB_colcat = reference;
        // Set before the factory runs, so that the slot counts as taken while the window is being
        // created; each failure path below has to deal with it.
        GLB_map_open[slot] = true;
        GLB_map_colcat[slot] = map_part;
        const Map_open_request request{slot, reference, GLB_start_item};
        // Cleared once it is in the request, so that the next map does not start at this item too.
        GLB_start_item = 0;
        // A guarded pointer, because the loader may destroy the window; w is tested again after
        // loading.
        QPointer<QWidget> w = g_map_factory(request);
        if (!w) {
            // The map refused to open (nothing to show, too many tags): the old program's error 364.
            GLB_map_open[slot] = false;
            Set_hourglass(0);
            return;
        }
        // Framed but hidden, so a map that fails to load never appears on the screen.
        QPointer<QMdiSubWindow> frame = Place_view(w, View_kind::tag_map, slot, false);
        const bool loaded = !g_map_loader || g_map_loader(w);
        if (!loaded || !w || !frame) {
            if (w) Close_view(w);
            // Frees the slot at once instead of waiting for the window's end to be reported. A
            // different window that has taken the slot in the meantime is left alone.
            if (GLB_map_form[slot].isNull() || GLB_map_form[slot] == w) {
                GLB_map_form[slot] = nullptr;
                GLB_map_open[slot] = false;
            }
            Set_hourglass(0);
            return;
        }
        frame->show();
        Bring_to_front(w);
        Update_tile_menu();
        if (MDIForm1* main = Mdiform(); main && main->isMinimized()) {
            main->showMaximized();
            QCoreApplication::processEvents();
        }
    } catch (const App_error& e) {
        // No window in the slot means that creation failed before placing, or that the window is
        // gone, so the flag goes too. A window still there keeps its slot and frees it when it
        // closes.
        if (!GLB_map_form[slot]) GLB_map_open[slot] = false;
        Set_hourglass(0);
        // An object_unloaded error ends the opening without a message.
        if (e.number() != Err::object_unloaded) Show_error(e);
        return;
    } catch (const std::exception& e) {
        if (!GLB_map_form[slot]) GLB_map_open[slot] = false;
        Set_hourglass(0);
        Show_error(e);
        return;
    }
    Set_hourglass(0);
}

void Open_top_map() {
    Open_map(kTop_map_key);
}

// The colon decides: "A:b" is opened as a map, while "A" is looked up as a collection and opens
// its table.
void Open_map_or_collection(const QString& name, bool) {
    if (name.contains(':')) {
        Open_map(name);
        return;
    }
    if (!Find_collection(name, true)) Msg_box("\"" + name + "\" not found");
}

// The result says whether the name is known, not whether the table opened. With open false this is
// a lookup only.
bool Find_collection(const QString& name, bool open) {
    Set_hourglass(-1);
    for (int i = 1; i <= kCollection_count; ++i) {
        if (GLB_collection_name[i].compare(name, Qt::CaseInsensitive) != 0) continue;
        if (open) Open_table(i);
        Set_hourglass(0);
        return true;
    }
    Set_hourglass(0);
    return false;
}

void Open_map_by_hot_key(const QString& key) {
    // An empty key would otherwise match the first collection that has no hot key.
    if (key.isEmpty()) return;
    for (int i = 1; i <= kCollection_count; ++i) {
        if (GLB_collection_hot_key[i].compare(key, Qt::CaseInsensitive) != 0) continue;
        if (i == kAll_collections) {
            Open_top_map();
        } else {
            Open_map(GLB_collection_name[i]);
        }
        return;
    }
}

void Carica_start_maps(bool show_message) {
    if (!GLB_database) throw App_error(91, "Object variable or With block variable not set");
    QStringList keys;
    {
        // The keys are collected and the recordset released before the first map opens, so no map
        // is opened in the middle of this query.
        Recordset_ptr rs = GLB_database->OpenRecordset("Select * from map_params where param='#start_map'");
        for (; !rs->Eof(); rs->MoveNext()) keys << rs->Field("colcat").toString();
    }
    for (const QString& colcat : keys) {
        if (Map_exists(colcat, true)) {
            Open_map(colcat);
        } else if (colcat.compare("top map", Qt::CaseInsensitive) == 0) {
            Open_top_map();
        }
    }
    // Shown only when no start map is stored at all; a stored key that matches no map is passed
    // over silently.
    if (keys.isEmpty() && show_message) {
        Msg_box(
            "No start map is defined. To define a start map, open a map and call the function \"set this map as "
            "start map\".");
    }
}

// The slot of a table is its collection's number, which is what limits each collection to one
// table. 0 stands for all collections; other values outside the slots throw.
void Open_table(int n) {
    if (n == 0) n = kAll_collections;
    if (n < 1 || n > kTable_slots) throw App_error(Err::subscript_out_of_range, "Subscript out of range");
    if (QWidget* old = Slot_window(View_kind::table, n)) {
        // A collection never has two tables; a table that refuses to close stays as it is.
        if (!Close_view(old)) return;
    }
    // Set only after the old table has closed, so a refused close leaves the current collection
    // unchanged.
    GLB_collection_idx = n;
    auto it = g_slot_factories.find(View_kind::table);
    if (it == g_slot_factories.end()) {
        Show_not_available("Table view");
        return;
    }
    try {
        if (QWidget* w = it->second(n)) {
            Place_view(w, View_kind::table, n);
            Bring_to_front(w);
        }
    } catch (const std::exception& e) {
        // The table reports its own troubles; the opener goes on.
        Write_trace(QString("Open_table - error ignored: ") + e.what());
    }
}

// An index of 0 from Collection_index opens the table of all collections.
void Open_table_of_collection(const QString& collection_name) {
    Open_table(Collection_index(collection_name));
}

// The filters are cleared before the query, so they stay empty when the item does not exist and no
// table is opened.
void Open_table_at_item(qint64 item_nr) {
    GLB_find_text.clear();
    GLB_filter_cat.clear();
    GLB_filter_title.clear();
    Recordset_ptr rs;
    if (Query_count("Select * from repos where item_nr=" + QString::number(item_nr), rs) == 0) return;
    GLB_filter_cat = rs->Field("cat").toString();
    GLB_item_to_select = rs->Field("item_nr").toLongLong();
    Open_table_of_collection(rs->Field("collection").toString());
}

void Open_table_of_map(const QString& map_key) {
    GLB_find_text.clear();
    GLB_filter_title.clear();
    GLB_filter_cat = Cat_of_map(map_key);
    // Removes a selection left over from an earlier request, which would otherwise carry over into
    // this table.
    GLB_item_to_select = 0;
    Open_table_of_collection(Collection_of_map(map_key));
}

void Show_deadlines() {
    GLB_find_text.clear();
    // Has to be set before Open_table, which creates the table during the call.
    GLB_deadlines_mode = true;
    Open_table(kAll_collections);
}

void Open_collection(int n, bool alt, bool add_new, bool force_table, bool new_item) {
    if (n < 1 || n > kCollection_count) return;
    // A true entry leads to the map, and alt turns the choice round: true with alt gives the
    // table. add_new and force_table come last and give the table whatever the setting and alt
    // say.
    bool as_map = GLB_coll_open_as_table[n];
    if (alt) as_map = !as_map;
    if (add_new || force_table) as_map = false;
    if (new_item) GLB_find_text = kNew_item;
    if (as_map) {
        if (n == kAll_collections) {
            Open_top_map();
        } else {
            Open_map(GLB_collection_name[n]);
        }
        return;
    }
    // Set only on the way to a table, so opening a map does not leave the request behind.
    if (add_new) GLB_add_on_open = true;
    Open_table(n);
}

void Open_map_view(const QString& map_key, bool alt) {
    const int n = Collection_index(Collection_of_map(map_key));
    if (n == 0) return;
    // Read like the setting in Open_collection, with true leading to the map, but looked up by the
    // map's collection. For the collection of all, the map choice opens the top map whatever key
    // was given.
    bool as_map = GLB_cat_open_as_table[n];
    if (alt) as_map = !as_map;
    if (!as_map) {
        Open_table_of_map(map_key);
    } else if (n == kAll_collections) {
        Open_top_map();
    } else {
        Open_map(map_key);
    }
}

// Expects the query in GLB_sql and the caption in GLB_random_view_caption, as
// Random_map_of_collection sets them. Errors from the factory go on to the caller once the
// hourglass is off.
void New_random_map_window() {
    const int slot = Free_random_map_slot();
    if (slot == 0) return;
    GLB_random_map_slot = slot;
    auto it = g_slot_factories.find(View_kind::random_map);
    if (it == g_slot_factories.end()) {
        Show_not_available("Random map");
        return;
    }
    Set_hourglass(-1);
    QWidget* w = nullptr;
    try {
        w = it->second(slot);
    } catch (...) {
        Set_hourglass(0);
        throw;
    }
    if (w) {
        Place_view(w, View_kind::random_map, slot);
        Bring_to_front(w);
    }
    Set_hourglass(0);
}

void Random_map_of_collection(int n) {
    if (n < 1 || n > kCollection_count) return;
    GLB_collection_idx = n;
    GLB_random_view_caption.clear();
    GLB_sql = Collection_sql_condition(n);
    New_random_map_window();
}

void Random_items() {
    // Kept because GLB_sql may be emptied while a window is created; each round puts the query
    // back before the next one.
    const QString sql_copy = GLB_sql;
    int count = 0;
    for (;;) {
        const QString answer = Input_box("How many items do you want?");
        if (answer.isEmpty()) return;
        if (!Is_numeric_text(answer)) continue;
        const double value = Lenient_number(answer);
        // The limits apply before rounding: 2.6 becomes 3, but 0.9 and 10.4 are refused and asked
        // again.
        if (value < 1 || value > 10) continue;
        count = static_cast<int>(Round_whole(value));
        break;
    }
    auto it = g_slot_factories.find(View_kind::random_item);
    if (it == g_slot_factories.end()) {
        Show_not_available("Random item");
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (GLB_sql.isEmpty()) GLB_sql = sql_copy;
        if (GLB_sql.isEmpty()) {
            Msg_box("GLB_sql empty");
            return;
        }
        const int slot = Free_random_item_slot();
        // When the slots run out the round ends here, and the windows opened so far stay.
        if (slot == 0) return;
        GLB_random_item_slot = slot;
        Set_hourglass(-1);
        QPointer<QWidget> w;
        try {
            w = it->second(slot);
        } catch (...) {
            Set_hourglass(0);
            throw;
        }
        if (w) Place_view(w, View_kind::random_item, slot);
        if (GLB_random_item_none_found) {
            // Cleared at once, so that the next window is not closed on the strength of this
            // result.
            GLB_random_item_none_found = false;
            if (w) Close_view(w);
        }
        Set_hourglass(0);
        // The pause follows each window, the last one included.
        Wait_seconds(2);
    }
}

// Builds no query of its own: the caller must have put one into GLB_sql.
void Random_item_of_collection(int n) {
    GLB_collection_idx = n;
    GLB_random_view_caption.clear();
    Random_items();
}

int Free_edit_slot() {
    return First_free_slot(View_kind::edit, "No more edit forms loadable");
}

int Free_random_map_slot() {
    return First_free_slot(View_kind::random_map, "No more random map forms loadable");
}

int Free_random_item_slot() {
    return First_free_slot(View_kind::random_item, "No more random item forms loadable");
}

void Open_item_editor(qint64 item_nr, bool sticky) {
    auto it = g_slot_factories.find(View_kind::edit);
    if (it == g_slot_factories.end()) {
        Show_not_available("Item editor");
        return;
    }
    // Both values are set before the factory runs, so that the editor can read them while it is
    // created.
    GLB_edit_item_nr = item_nr;
    GLB_sticky_request = sticky;
    const int slot = Free_edit_slot();
    if (slot == 0) {
        // Withdrawn because no editor will open, so that the next one does not take over the
        // request.
        GLB_sticky_request = false;
        return;
    }
    if (QWidget* w = it->second(slot)) {
        Place_view(w, View_kind::edit, slot);
        Bring_to_front(w);
    }
}

void Open_image_viewer_panel() {
    // False reuses an open panel instead of closing it and building a new one.
    Show_single_window("f_start", false);
}

void Close_all_windows() {
    // Random items are closed only when no table, map or tree is open. The test has to come first,
    // because the unloading below would bring those counts down.
    if (Count_open_tables() == 0 && Count_open_maps() == 0 && !GLB_tree_open) Unload_all_random_items();
    Unload_all_maps();
    Unload_all_tables();
    Unload_all_random_maps();
    for (const char* name : {"f_provini", "f_start", "f_config"}) Unload_single_window(name);
    Unload_framed_windows();
    for (const char* name : {"f_pad", "f_tree", "f_calendar", "f_tip", "f_sync"}) Unload_single_window(name);
    Unload_all_edits();
}

void Unload_all_maps() {
    Unload_all(View_kind::tag_map, GLB_map_count);
}

void Unload_all_tables() {
    Unload_all(View_kind::table, kTable_slots);
}

void Unload_all_random_maps() {
    Unload_all(View_kind::random_map, kRandom_map_slots);
}

void Unload_all_random_items() {
    Unload_all(View_kind::random_item, kRandom_item_slots);
}

void Unload_all_edits() {
    Unload_all(View_kind::edit, kEdit_slots);
}

int Count_open_maps() {
    return Count_open(View_kind::tag_map, GLB_map_count);
}

int Count_open_tables() {
    return Count_open(View_kind::table, kTable_slots);
}

// Leaves out item editors, calendar, tree and pad, which only Any_view_open adds.
bool Any_window_open() {
    return Count_open_tables() > 0 || Count_open(View_kind::random_map, kRandom_map_slots) > 0 ||
           Count_open(View_kind::random_item, kRandom_item_slots) > 0 || Count_open_maps() > 0 || GLB_list_open ||
           GLB_file_search_open || GLB_global_find_open;
}

bool Any_view_open() {
    return Any_window_open() || Count_open(View_kind::edit, kEdit_slots) > 0 || GLB_calendar_open || GLB_tree_open ||
           GLB_pad_open;
}

void Reset_window_slots() {
    // Numbers start again from 1; a map that is somehow still open keeps its slot counted.
    int highest = 0;
    for (int i = 1; i <= kMap_slots; ++i) {
        // The loop runs upwards, so the last hit is the highest slot. With only slot 5 open the
        // count becomes 5 and the next map takes 6; with none open it starts at 1.
        if (Slot_in_use(View_kind::tag_map, i)) highest = i;
    }
    GLB_map_count = highest;
}

void Set_map_chooser(Map_chooser chooser) {
    g_map_chooser = std::move(chooser);
}

void Show_map_chooser() {
    if (g_map_chooser) {
        g_map_chooser();
    } else {
        Show_default_map_chooser();
    }
}

// Registering a name again replaces its command, and an empty command removes it. Names are stored
// in lower case, so lookups ignore case.
void Register_shell_command(const QString& name, std::function<void()> command) {
    if (command) {
        g_commands[name.toLower()] = std::move(command);
    } else {
        g_commands.erase(name.toLower());
    }
}

bool Has_shell_command(const QString& name) {
    return g_commands.count(name.toLower()) > 0;
}

// True means that the command was found and run, not that it achieved anything. The caption is
// used only for the message when there is no such command.
bool Run_shell_command(const QString& name, const QString& caption) {
    auto it = g_commands.find(name.toLower());
    if (it == g_commands.end()) {
        Show_not_available(caption.isEmpty() ? name : caption);
        return false;
    }
    // A copy: the command may register or remove commands while it runs.
    const std::function<void()> command = it->second;
    command();
    return true;
}

void Clear_shell_commands() {
    g_commands.clear();
}

void Show_not_available(const QString& what) {
    QString name = what;
    // Menu captions mark their shortcut letter with an ampersand, so "&Open" is shown as "Open".
    name.remove('&');
    Msg_box("\"" + name + "\" is not available yet.");
}
