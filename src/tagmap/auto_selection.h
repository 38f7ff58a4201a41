#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class f_tagmap;

// The automatic selection of a map: at each tick of the map's own timer the next tag, or one drawn at random,
// becomes current.

// Pause after a selection by the user.
constexpr int kAuto_pause_seconds = 8;
// Below this interval a tick that could not select waits this long before it tries again.
constexpr int kAuto_idle_interval_ms = 500;
// What the frequency question accepts: 0 (the ticks stop) or 0.1 s to one hour.
constexpr int kAuto_min_interval_ms = 100;
constexpr int kAuto_max_interval_ms = 3600 * 1000;

// The tag a tick selects after tag `current`: the next one (wrapping), or the draw in [0, 1) scaled to the tags;
// fillers are passed over unless every tag is one. 0 when the map has no tag.
int Auto_next_index(int current, int nr_items, bool random, double draw, const std::function<bool(int)>& is_filler);
// The second tag that double random mode highlights: the first real tag from `previous` on that is not `chosen`,
// else the first tag that is not `chosen`.
int Double_random_partner(int previous, int chosen, int nr_items, const std::function<bool(int)>& is_filler);
// The answer to the frequency question as milliseconds: a first comma reads as a decimal point; nullopt for a text
// that is no number or lies outside what the timer takes.
std::optional<int> Parse_frequency_ms(const QString& answer);
// "&Frequency of auto-selection (now 1.5)"
QString Frequency_caption(int interval_ms);

// What the tick asks of the program around it; tests install their own.
struct Auto_selection_env {
    // Whether the active window of the main window's area is a tag map (any map, not only the ticking one).
    std::function<bool()> map_window_active;
    // Whether the program waits for the user elsewhere: a modal dialog or the lock.
    std::function<bool()> user_is_asked;
};
// nullptr restores the default: the main window's area (or the active window without one) and Qt's modal widget.
void Set_auto_selection_env(const Auto_selection_env* env);

// The timer `timer_autom` of one map window. It ticks only while enabled with an interval above 0, as the timers
// of the original forms did: an interval of 0 stops it instead of firing at every pass of the event loop.
class Auto_selection : public QObject {
    Q_OBJECT
public:
    explicit Auto_selection(f_tagmap& map);

    bool enabled() const { return enabled_; }
    int interval() const { return interval_; }
    // Whether a tick is due at all.
    bool ticking() const { return timer_.isActive(); }
    void set_enabled(bool on);
    void set_interval(int ms);

    // One tick (`timer_autom_Timer`); the handlers call it to act at once. True when it selected a tag.
    bool timer_autom_Timer();

private:
    void apply();
    bool guards_pass() const;
    void idle();

    f_tagmap& map_;
    QTimer timer_;
    bool enabled_ = true;
    int interval_ = 500;
    bool in_tick_ = false;
};

// The map's timer, made on first use.
Auto_selection& Timer_autom(f_tagmap& map);
// Sets the caption of the frequency entry from the map's interval.
void Set_caption_sec(f_tagmap& map);
// At the opening of a map: the caption, and a timer that starts after a short random delay when the map selects
// by itself.
void Start_auto_selection(f_tagmap& map);

// The menu handlers, also registered as the map's commands.
void m_auto_Click(f_tagmap& map);
void m_random_Click(f_tagmap& map);
void m_double_random_selection_Click(f_tagmap& map);
void m_change_frequency_Click(f_tagmap& map);
void m_auto_open_child_topics_Click(f_tagmap& map);
