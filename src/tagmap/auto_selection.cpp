/*
 * Selects the tags of a map one after another on a timer, in order or at random, and handles the
 * menu entries that control this. Each map owns one Auto_selection, which Timer_autom finds or
 * creates. A tick checks that nothing stands in the way, lets pending events run, checks again,
 * and then picks and selects a tag. The menu handlers change the map's flags, which are -1 for on
 * and 0 for off, store them as map parameters and adjust the timer. VL_interval holds the chosen
 * pace, while the timer's own interval may differ from it for a while.
 */
#include "tagmap/auto_selection.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "core/long_work.h"
#include "core/maps.h"
#include "core/params.h"
#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/random_source.h"
#include "shell/inactivity_lock.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/map_params.h"

namespace {
// Not owned: the object must live as long as it is set here. Null, or an empty function in it,
// means the default check.
const Auto_selection_env* g_env = nullptr;

// Prefers the main window's MDI area, then one in the active window, and takes the active window
// itself when it has none. An area without an active subwindow gives null.
QWidget* Active_view_window() {
    QMdiArea* area = nullptr;
    QWidget* active = nullptr;
    if (MDIForm1* main = Mdiform()) {
        area = main->mdi_area();
    } else if (QWidget* window = QApplication::activeWindow()) {
        area = qobject_cast<QMdiArea*>(window);
        if (!area) area = window->findChild<QMdiArea*>();
        if (!area) active = window;
    }
    if (area) {
        if (QMdiSubWindow* sub = area->activeSubWindow()) active = sub->widget();
    }
    return active;
}

bool Default_map_window_active() {
    const QWidget* w = Active_view_window();
    if (!w) return false;
    const auto* map = dynamic_cast<const f_tagmap*>(w);
    return map && map->Loaded_slot() > 0;
}

bool Default_user_is_asked() {
    // The lock's password question may wait without being the active modal widget yet.
    return Timer_work_must_wait() || g_lock.locking;
}

bool Map_window_active() {
    return g_env && g_env->map_window_active ? g_env->map_window_active() : Default_map_window_active();
}

bool User_is_asked() {
    return g_env && g_env->user_is_asked ? g_env->user_is_asked() : Default_user_is_asked();
}

QString Flag_text(bool on) {
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

void Check(f_tagmap& map, Map_entry entry, bool on) {
    // A map may lack the action. setChecked does not emit triggered, so it does not count as
    // another click.
    if (QAction* a = map.menu_action(entry)) a->setChecked(on);
}
}  // namespace

void Set_auto_selection_env(const Auto_selection_env* env) {
    g_env = env;
}

// Indexes run from 1 to nr_items, and 0 means that there is nothing to select. The draw is
// expected from 0 up to 1: with 10 items, 0.5 gives 6. In order, 10 of 10 is followed by 1.
int Auto_next_index(int current, int nr_items, bool random, double draw, const std::function<bool(int)>& is_filler) {
    if (nr_items < 1) return 0;
    int n = 0;
    if (random) {
        n = static_cast<int>(draw * nr_items) + 1;
        // A draw of exactly 1 would give nr_items + 1.
        n = std::clamp(n, 1, nr_items);
    } else {
        n = current + 1;
        if (n > nr_items || n < 1) n = 1;
    }
    // Moves on past fillers, wrapping at the end. The count bounds the search: when all items are
    // fillers it comes round to where it began and that filler is returned.
    for (int k = 0; k < nr_items && is_filler(n); ++k) {
        n = n >= nr_items ? 1 : n + 1;
    }
    return n;
}

// Starts at the previous tag and looks for one that is neither a filler nor the chosen tag. With
// previous and chosen both 3, five items and 4 a filler, the result is 5.
int Double_random_partner(int previous, int chosen, int nr_items, const std::function<bool(int)>& is_filler) {
    if (nr_items < 1) return 0;
    int j = std::clamp(previous, 1, nr_items);
    for (int k = 0; k < nr_items; ++k) {
        if (!is_filler(j) && j != chosen) break;
        j = j >= nr_items ? 1 : j + 1;
    }
    // Matters only when the first search found nothing and came round to its start: now a filler
    // will do, as long as it is not the chosen tag. With a single item the chosen one itself is
    // returned.
    for (int k = 0; k < nr_items; ++k) {
        if (j != chosen) break;
        j = j >= nr_items ? 1 : j + 1;
    }
    return j;
}

std::optional<int> Parse_frequency_ms(const QString& answer) {
    QString text = answer.trimmed();
    // Lets "1,5" be read as 1.5 seconds, or 1500 ms. Only the first comma is changed, so "1,000.5"
    // ends up with two points and is refused.
    const qsizetype comma = text.indexOf(',');
    if (comma >= 0) text[comma] = '.';
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds)) return std::nullopt;
    // Halves go to the even neighbour.
    const double ms = std::nearbyint(seconds * 1000.0);
    // Zero is accepted although it may lie below the minimum; as an interval it stops the timer.
    // The range test after it also keeps the cast within int.
    if (ms == 0) return 0;
    if (ms < kAuto_min_interval_ms || ms > kAuto_max_interval_ms) return std::nullopt;
    return static_cast<int>(ms);
}

QString Frequency_caption(int interval_ms) {
    return "&Frequency of auto-selection (now " + QString::number(interval_ms / 1000.0, 'f', 1) + ")";
}

Auto_selection::Auto_selection(f_tagmap& map) : QObject(&map), map_(map) {
    // Timer_autom finds the object by this name; with another one it would create a new timer at
    // each call. The map is the parent and deletes it.
    setObjectName(QStringLiteral("timer_autom"));
    connect(&timer_, &QTimer::timeout, this, [this] { timer_autom_Timer(); });
    apply();
}

void Auto_selection::set_enabled(bool on) {
    enabled_ = on;
    apply();
}

void Auto_selection::set_interval(int ms) {
    interval_ = std::max(0, ms);
    apply();
}

void Auto_selection::apply() {
    // An interval of 0 must not reach QTimer, which would then fire whenever the event loop is
    // idle. A running timer with the right interval is left alone, since starting it again would
    // put off the next tick.
    if (enabled_ && interval_ > 0) {
        if (!timer_.isActive() || timer_.interval() != interval_) timer_.start(interval_);
    } else {
        timer_.stop();
    }
}

// A tick that cannot select keeps its interval, but never fires faster than the idle interval meanwhile.
void Auto_selection::idle() {
    if (interval_ > 0 && interval_ < kAuto_idle_interval_ms) set_interval(kAuto_idle_interval_ms);
}

bool Auto_selection::guards_pass() const {
    // Long work holds the connection the map's lists are read through.
    return !GLB_input_box_open && GLB_automatic_changes && !User_is_asked() && !Long_work_running();
}

// Gives true only when a tag was selected. Menu handlers call it directly as well, so that a
// change shows without waiting for a timeout.
bool Auto_selection::timer_autom_Timer() {
    // Pending events or a menu click can call this again while a tick is under way; the inner call
    // is turned away.
    if (in_tick_) return false;
    const Reentry_guard ticking(in_tick_, this);
    if (!guards_pass()) {
        idle();
        return false;
    }
    if (map_.VL_autom == 0) {
        // Nothing to do until the automatic selection is switched on again, which restarts the timer.
        set_enabled(false);
        return false;
    }
    if (map_.VL_rebuilding || map_.VL_loading || map_.VL_unloading) return false;
    // The events may close the map, and this object goes with it as its child. So self is tested
    // first, before map_ or another member is touched.
    QPointer<f_tagmap> self(&map_);
    QCoreApplication::processEvents();
    if (!self || map_.VL_unloading || map_.VL_rebuilding) return false;
    // The yield may have opened a dialog or switched the selection off.
    if (!guards_pass() || map_.VL_autom == 0 || !Map_window_active()) {
        idle();
        return false;
    }
    // A recent click holds the selection back for kAuto_pause_seconds; an invalid time means no
    // pause.
    if (map_.VL_last_click_time.isValid() &&
        map_.VL_last_click_time.msecsTo(Now()) < qint64(kAuto_pause_seconds) * 1000) {
        idle();
        return false;
    }
    Map_model& model = map_.model;
    // The index must be valid both as an item and as a panel, so the smaller count is the limit.
    const int nr = std::min(model.VL_nr_items, model.VL_nr_panels());
    if (nr < 1) return false;
    auto is_filler = [&model](int i) {
        return model.VL_button_captions[static_cast<size_t>(i)].compare(kFiller_title, Qt::CaseInsensitive) == 0;
    };
    const bool random = map_.VL_random != 0;
    const int n = Auto_next_index(map_.idx(), nr, random, random ? Rnd() : 0.0, is_filler);
    // Brings back the chosen pace after idle() or a menu handler has set another one. A
    // VL_interval of 0 stops the timer here.
    set_interval(map_.VL_interval);
    Set_caption_sec(map_);
    // Read before the selection moves on, because the partner search starts from the tag being
    // left.
    const int previous = map_.idx();
    map_.Select_tag(n);
    if (nr > 2 && GLB_double_random != 0 && random) {
        const int j = Double_random_partner(previous, n, nr, is_filler);
        map_.Paint_tag(j, Tag_color::highlight);
        map_.VL_double_random_partner = j;
    }
    return true;
}

Auto_selection& Timer_autom(f_tagmap& map) {
    if (auto* t = map.findChild<Auto_selection*>(QStringLiteral("timer_autom"), Qt::FindDirectChildrenOnly)) return *t;
    return *new Auto_selection(map);
}

void Set_caption_sec(f_tagmap& map) {
    if (QAction* a = map.menu_action(Map_entry::selection_frequency)) a->setText(Frequency_caption(map.VL_interval));
}

void Start_auto_selection(f_tagmap& map) {
    Set_caption_sec(map);
    Auto_selection& timer = Timer_autom(map);
    if (map.VL_autom == 0) {
        timer.set_enabled(false);
        return;
    }
    // Maps opened together do not all tick at the same moment.
    timer.set_enabled(false);
    QPointer<Auto_selection> guarded(&timer);
    // A delay of up to 300 ms spreads the maps. If the selection is switched off in that time, the
    // tick finds VL_autom at 0 and stops the timer again.
    QTimer::singleShot(Random().next_int(0, 300), &timer, [guarded] {
        if (guarded) guarded->set_enabled(true);
    });
}

void m_auto_Click(f_tagmap& map) {
    map.VL_autom = map.VL_autom != 0 ? 0 : -1;
    Set_map_param(map.model.map.VL_colcat, Map_param::autom, Flag_text(map.VL_autom != 0));
    Check(map, Map_entry::auto_selection, map.VL_autom != 0);
    // Without this, a click made just before would hold back the first selection.
    map.VL_last_click_time = QDateTime();
    Auto_selection& timer = Timer_autom(map);
    timer.set_enabled(false);
    // 1 and not 0, because idle() only raises intervals above 0: if the first tick is held back,
    // the timer goes on at the idle pace. A tick that selects sets VL_interval.
    timer.set_interval(1);
    timer.set_enabled(map.VL_autom != 0);
    timer.timer_autom_Timer();
}

void m_random_Click(f_tagmap& map) {
    map.VL_random = map.VL_random != 0 ? 0 : -1;
    Set_map_param(map.model.map.VL_colcat, Map_param::randomico, Flag_text(map.VL_random != 0));
    Check(map, Map_entry::random_selection, map.VL_random != 0);
    Auto_selection& timer = Timer_autom(map);
    // With 0 the timer stands still, so the direct call below makes the selection; on success it
    // sets VL_interval, which starts the timer again.
    timer.set_interval(0);
    timer.set_enabled(true);
    timer.timer_autom_Timer();
}

void m_double_random_selection_Click(f_tagmap& map) {
    // This flag is global, unlike VL_random, so it acts on each open map.
    GLB_double_random = GLB_double_random != 0 ? 0 : -1;
    Set_map_param(map.model.map.VL_colcat, Map_param::double_random, Flag_text(GLB_double_random != 0));
    Check(map, Map_entry::double_random_selection, GLB_double_random != 0);
    map.VL_double_random_partner = 0;
    Auto_selection& timer = Timer_autom(map);
    timer.set_interval(0);
    timer.set_enabled(true);
    timer.timer_autom_Timer();
}

void m_change_frequency_Click(f_tagmap& map) {
    QPointer<f_tagmap> self(&map);
    for (;;) {
        const QString answer =
            Input_box("New frequency in seconds?", QString(), QString::number(map.VL_interval / 1000.0, 'f', 1));
        // The map may be closed while a box is open, hence the test after each one, before map is
        // used again. An empty answer leaves everything as it was.
        if (!self) return;
        if (answer.trimmed().isEmpty()) return;
        const std::optional<int> ms = Parse_frequency_ms(answer);
        if (!ms) {
            Msg_box("Wrong input", Mb::ok_only);
            if (!self) return;
            continue;
        }
        map.VL_interval = *ms;
        Set_map_param(map.model.map.VL_colcat, Map_param::intervallo, QString::number(map.VL_interval));
        Auto_selection& timer = Timer_autom(map);
        timer.set_enabled(false);
        // The short interval brings the next tick at once, and that tick changes to the new
        // VL_interval when it selects.
        timer.set_interval(1);
        // A map that does not select by itself keeps its timer still until the selection is switched on.
        timer.set_enabled(map.VL_autom != 0);
        Set_caption_sec(map);
        return;
    }
}

void m_auto_open_child_topics_Click(f_tagmap& map) {
    map.VL_open_child_maps = map.VL_open_child_maps != 0 ? 0 : -1;
    Check(map, Map_entry::auto_open_child_maps, map.VL_open_child_maps != 0);
    Set_map_param(map.model.map.VL_colcat, Map_param::open_child_topics, Flag_text(map.VL_open_child_maps != 0));
}
