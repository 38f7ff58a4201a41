#include "shell/window_slots.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/app_error.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/view.h"
#include "shell/view_frame.h"

Window_tables g_windows;

void Set_map_colcat(int slot, const QString& colcat) {
    if (slot < 1 || slot > kMap_slots) return;
    g_windows.GLB_map_colcat[size_t(slot)] = colcat;
}

void Reset_window_tables() {
    g_windows = Window_tables{};
}

namespace {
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
    return {nullptr, nullptr, 0};
}

Slots Checked_slots(View_kind kind, int slot) {
    Slots s = Slots_of(kind);
    if (slot < 1 || slot > s.size) throw App_error(Err::subscript_out_of_range, "Subscript out of range");
    return s;
}

std::map<Single_kind, QPointer<QWidget>> g_singles;

void Set_loaded_flag(Single_kind kind, bool loaded) {
    if (bool Window_tables::*flag = Single_declaration(kind).loaded_flag) g_windows.*flag = loaded;
}

void After_view_closed(View_kind kind) {
    if (kind == View_kind::tag_map || kind == View_kind::table || kind == View_kind::random_map) Auto_fit_mdiform();
    if (kind == View_kind::tag_map) Update_tile_menu();
}

void Free_slot(View_kind kind, int slot, const QWidget* view) {
    Slots s = Slots_of(kind);
    if (slot < 1 || slot > s.size) return;
    // A newer window may already hold the slot; only the window's own entry is cleared.
    if (s.form[slot] && s.form[slot].data() != view) return;
    s.form[slot] = nullptr;
    s.open[slot] = false;
    if (GLB_mdiform_open) After_view_closed(kind);
}

void Free_single(Single_kind kind, const QWidget* window) {
    auto it = g_singles.find(kind);
    if (it != g_singles.end() && it->second && it->second.data() != window) return;
    if (it != g_singles.end()) it->second = nullptr;
    Set_loaded_flag(kind, false);
    if (kind == Single_kind::calendar) Update_tile_menu();
    if (kind == Single_kind::map_list || kind == Single_kind::file_search) Auto_fit_mdiform();
}

// The view the user works in: the active window inside the main window, or a window of its own.
QWidget* Current_view() {
    QWidget* active = QApplication::activeWindow();
    if (MDIForm1* main = Mdiform(); main && active == main) {
        QMdiSubWindow* frame = main->mdi_area() ? main->mdi_area()->activeSubWindow() : nullptr;
        return frame ? frame->widget() : nullptr;
    }
    return active && dynamic_cast<View*>(active) ? active : nullptr;
}

bool Inside(const QWidget* view, const QWidget* w) {
    return w && (w == view || view->isAncestorOf(w));
}

// The control of a view that had the keys when they last left the view: the keys go back to it, not to the view
// as a whole, when the user comes back.
class Focus_memory : public QObject {
public:
    Focus_memory(QWidget* view, QWidget* came_from) : QObject(view), view_(view), came_from_(came_from) {
        setObjectName(kName);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (view_ && Inside(view_, old) && !Inside(view_, now)) last_ = old;
        });
    }
    QWidget* last() const { return last_; }
    // The view in use when this one opened: the keys go back there when it closes.
    QWidget* came_from() const { return came_from_; }
    static Focus_memory* of(const QWidget* view) {
        return dynamic_cast<Focus_memory*>(view->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }

private:
    static constexpr const char* kName = "focus_memory";
    QPointer<QWidget> view_;
    QPointer<QWidget> came_from_;
    QPointer<QWidget> last_;
};

// The views the user worked in, the latest last: the one place that knows where the user came from when no view is
// in use as another opens (a question of a view stands in front, or the view in use has just gone: a thumbnail
// sheet loaded anew on another page), and where the keys go back rather than to whichever window the main window
// puts in front.
std::vector<QPointer<QWidget>> g_views_used;

// The recorded view that holds w; nullptr when w is in none (a message box, the main window).
QWidget* View_holding(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (Focus_memory::of(w)) return w;
    }
    return nullptr;
}

void Note_view_used(QWidget* view) {
    std::erase_if(g_views_used, [view](const QPointer<QWidget>& v) { return !v || v.data() == view; });
    g_views_used.emplace_back(view);
}

void Watch_views_used() {
    static bool watching = false;
    if (std::exchange(watching, true)) return;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (QWidget* view = View_holding(now)) Note_view_used(view);
    });
}

// The view the user worked in last that is still shown and not closing.
QWidget* Last_view_used() {
    for (auto it = g_views_used.rbegin(); it != g_views_used.rend(); ++it) {
        QWidget* v = it->data();
        if (v && v->isVisible() && !Frame_closing(v)) return v;
    }
    return nullptr;
}

// Where the user came from as a view opens: the current view. While a window that is no view is in front (the
// question of a view that opens another on Yes), or none is, or the current one is going, the view used before.
QWidget* View_came_from() {
    if (QWidget* view = Current_view(); view && !Frame_closing(view)) return view;
    QWidget* active = QApplication::activeWindow();
    if (active && active == Mdiform()) return nullptr;
    return Last_view_used();
}

bool Can_take_keys(const QWidget* view, const QWidget* w) {
    return Inside(view, w) && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// Gives the keys back to the control of the view that had them last, or else to the view.
void Restore_focus_in(QWidget* view) {
    QWidget* remembered = nullptr;
    if (Focus_memory* memory = Focus_memory::of(view)) remembered = memory->last();
    QWidget* target = view;
    for (QWidget* w : {remembered, view->focusWidget()}) {
        if (Can_take_keys(view, w)) {
            target = w;
            break;
        }
    }
    // As when a window is activated again: no view takes this for a move of the user's.
    target->setFocus(Qt::ActiveWindowFocusReason);
}

bool Is_current(const QWidget* view) {
    if (!view) return false;
    if (QMdiSubWindow* frame = Frame_of(view)) return frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame;
    return view->isActiveWindow();
}

// With no view to go back to, the keys go to the main window (its hot keys and the resource window's keys), unless
// another window of the program has them.
void Give_keys_to_main_window() {
    MDIForm1* main = Mdiform();
    if (!main || !main->isVisible()) return;
    QWidget* active = QApplication::activeWindow();
    if (active && active != main) return;
    main->activateWindow();
    QMdiArea* area = main->mdi_area();
    // The view used last, not the one the main window put in front as the other closed (an older one, perhaps).
    QMdiSubWindow* frame = nullptr;
    if (QWidget* recent = Last_view_used()) {
        if (QMdiSubWindow* f = Frame_of(recent); f && area && f->mdiArea() == area) frame = f;
    }
    if (!frame && area) frame = area->activeSubWindow();
    if (frame && frame->widget() && frame->isVisible()) {
        if (area->activeSubWindow() != frame) area->setActiveSubWindow(frame);
        Restore_focus_in(frame->widget());
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !focus->isVisible() || focus->window() != main) main->setFocus(Qt::OtherFocusReason);
}

// A view that closed while the user worked in it hands the focus back to the view the user came from, or else to
// the main window; a view shown meanwhile (one that replaced the closing one) keeps the front.
std::function<void()> Return_focus_after(const QPointer<QWidget>& closing, const QPointer<QWidget>& came_from) {
    return [closing, came_from] {
        if (came_from && came_from.data() == closing.data()) return;
        // The frame may already have passed the activation on; then it is known only once the closing is over.
        const bool was_current = Is_current(closing);
        const quint64 shown = Views_shown();
        QTimer::singleShot(0, [came_from, was_current, shown] {
            if (Views_shown() != shown) return;
            if (!was_current && Current_view()) return;
            if (!came_from || !came_from->isVisible() || Frame_closing(came_from)) {
                Give_keys_to_main_window();
                return;
            }
            Bring_to_front(came_from);
            // A window of its own that closed leaves the activation to the window manager; take it back.
            came_from->window()->activateWindow();
            Restore_focus_in(came_from);
        });
    };
}

// Records the window in its place and frames it, hidden; the place is freed when the window goes.
void Record(QWidget* view, const View_place& place) {
    QPointer<QWidget> guarded(view);
    const auto* raw = static_cast<const QWidget*>(view);
    const QPointer<QWidget> came_from(View_came_from());
    new Focus_memory(view, came_from);
    Watch_views_used();
    const auto return_focus = Return_focus_after(guarded, came_from);
    if (place.is_single) {
        const Single_kind kind = place.single_kind;
        g_singles[kind] = view;
        Set_loaded_flag(kind, true);
        auto on_closed = [kind, guarded, raw, return_focus] {
            return_focus();
            Free_single(kind, guarded ? guarded.data() : raw);
        };
        if (Single_declaration(kind).mdi_child) {
            Frame_in_area(view, on_closed);
        } else {
            Track_window(view, on_closed);
        }
        return;
    }
    Slots s = Checked_slots(place.kind, place.slot);
    s.form[place.slot] = view;
    s.open[place.slot] = true;
    Frame_in_area(view, [kind = place.kind, slot = place.slot, guarded, raw, return_focus] {
        return_focus();
        Free_slot(kind, slot, guarded ? guarded.data() : raw);
    });
}

void Forget(const QWidget* view, const View_place& place) {
    if (place.is_single) {
        Free_single(place.single_kind, view);
    } else {
        Free_slot(place.kind, place.slot, view);
    }
}
}  // namespace

QWidget* Load_view(QWidget* view, const View_place& place, QString* why) {
    if (why) why->clear();
    if (!view) return nullptr;
    QPointer<QWidget> w(view);
    auto* v = dynamic_cast<View*>(view);
    bool loaded = false;
    QString reason;
    try {
        Record(view, place);
        loaded = !v || v->Form_Load(&reason);
    } catch (...) {
        if (w) {
            Forget(w, place);
            delete w.data();
        }
        throw;
    }
    if (loaded && w && !Frame_closing(w)) {
        Show_view(w);
        if (place.is_single && place.single_kind == Single_kind::calendar) Update_tile_menu();
        return w;
    }
    if (w) {
        // The window's own close handling has nothing to keep: it never opened.
        Forget(w, place);
        if (QMdiSubWindow* frame = Frame_of(w)) {
            delete frame;
        } else {
            delete w.data();
        }
    }
    if (why) *why = reason;
    return nullptr;
}

QMdiSubWindow* Place_view(QWidget* view, View_kind kind, int slot, bool show) {
    Checked_slots(kind, slot);
    Record(view, View_place::slot_of(kind, slot));
    QMdiSubWindow* frame = Frame_of(view);
    if (show && frame) frame->show();
    return frame;
}

void Free_view_slot(View_kind kind, int slot) {
    Slots s = Slots_of(kind);
    if (slot < 1 || slot > s.size || !s.open[slot]) return;
    Free_slot(kind, slot, s.form[slot].data());
}

QWidget* Slot_window(View_kind kind, int slot) {
    Slots s = Checked_slots(kind, slot);
    // A flag set by a window that is no longer there, or a window whose frame is closing: nothing to touch.
    if (!s.open[slot] || !s.form[slot] || Frame_closing(s.form[slot])) return nullptr;
    return s.form[slot].data();
}

bool Slot_in_use(View_kind kind, int slot) {
    Slots s = Slots_of(kind);
    if (slot < 1 || slot > s.size) return false;
    return s.open[slot] && !s.form[slot].isNull();
}

View* Slot_view(View_kind kind, int slot) {
    return dynamic_cast<View*>(Slot_window(kind, slot));
}

int Slot_count(View_kind kind) {
    return Slots_of(kind).size;
}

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

int Lowest_free_slot(View_kind kind) {
    const int size = Slot_count(kind);
    for (int i = 1; i <= size; ++i) {
        if (!Slot_in_use(kind, i)) return i;
    }
    return 0;
}

QWidget* Single_window(Single_kind kind) {
    auto it = g_singles.find(kind);
    if (it == g_singles.end() || !it->second || Frame_closing(it->second)) return nullptr;
    return it->second.data();
}

bool Single_window_loaded(Single_kind kind) {
    return Single_window(kind) != nullptr;
}

View* Single_view(Single_kind kind) {
    return dynamic_cast<View*>(Single_window(kind));
}

bool Unload_single_window(Single_kind kind) {
    QWidget* w = Single_window(kind);
    return !w || Close_view(w);
}

QWidget* Keys_return_of(const QWidget* view) {
    const Focus_memory* memory = view ? Focus_memory::of(view) : nullptr;
    return memory ? memory->came_from() : nullptr;
}

void Reset_window_slots() {
    // Numbers start again from 1; a map that is somehow still open keeps its slot counted.
    int highest = 0;
    for (int i = 1; i <= kMap_slots; ++i) {
        if (Slot_in_use(View_kind::tag_map, i)) highest = i;
    }
    GLB_map_count = highest;
}
