#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <utility>

// The slide table: the pictures of the slide show being built or played, shared by the full-screen windows, the
// list files and the folder builder. Slides are numbered from 1.
constexpr int kMax_slides = 10000;

struct Slide_table {
    QStringList GLB_slide_paths;  // slide i at index i - 1; "" for a slide removed during the run
    QList<bool> GLB_slide_seen;
    // The files' last-modified times, taken only where an order by date needs them.
    QList<QDateTime> GLB_slide_datetimes;

    int count() const { return static_cast<int>(GLB_slide_paths.size()); }
    const QString& path(int slide) const { return GLB_slide_paths[slide - 1]; }
    bool seen(int slide) const { return GLB_slide_seen[slide - 1]; }
    void set_seen(int slide, bool seen) { GLB_slide_seen[slide - 1] = seen; }
    void set_path(int slide, const QString& path) { GLB_slide_paths[slide - 1] = path; }
    bool valid(int slide) const { return slide >= 1 && slide <= count(); }

    void clear();
    void add(const QString& path, bool seen, const QDateTime& datetime = QDateTime());
    void clear_seen();

    // The slide shown; 0 before the first. A step goes on from here.
    int current() const { return current_; }
    void set_current(int slide) { current_ = slide; }
    // The slide the next step shows whatever the order; 0 = none. The step takes it.
    int start_index() const { return start_index_; }
    void start_at(int slide) { start_index_ = slide; }
    int take_start() { return std::exchange(start_index_, 0); }
    // Slides counted as seen, never above the number of slides.
    int seen_count() const { return seen_count_; }
    void set_seen_count(int n) { seen_count_ = std::min(n, count()); }
    void count_one_seen() { set_seen_count(seen_count_ + 1); }

private:
    int current_ = 0;
    int start_index_ = 0;
    int seen_count_ = 0;
};

// The state of the slide show, shared by every full-screen window.
constexpr int kHistory_slots = 20;

struct Show_state {
    // Slots 1..20 hold the slides shown, oldest first; 0 = empty. Index 0 is not used.
    std::array<int, kHistory_slots + 1> GLB_slide_history{};
    int GLB_history_pos = 0;  // the slot of the slide shown; 0 = empty history
    // Every picture deleted in a picture window during this run, whole paths.
    QStringList GLB_deleted_paths;
    bool GLB_comments_shown = false;  // the full-screen status line is shown

    void clear_history();

    // A slide show runs; false = one picture alone.
    bool running() const { return running_; }
    void set_running(bool on) { running_ = on; }
    // The next step goes towards earlier slides.
    bool backward() const { return backward_; }
    void set_backward(bool on) { backward_ = on; }
    // Milliseconds between the slides of an automatic show (setting "interval").
    int interval() const { return interval_ms_; }
    void set_interval(int ms) { interval_ms_ = ms; }

private:
    bool running_ = false;
    bool backward_ = false;
    int interval_ms_ = 0;
};

extern Slide_table g_slides;
extern Show_state g_show;
void Reset_slide_state();

// Whether the slide show of the full-screen windows runs; starting and ending a show says so here.
inline bool Show_running() {
    return g_show.running();
}
inline void Set_show_running(bool on) {
    g_show.set_running(on);
}
inline int Slide_interval() {
    return g_show.interval();
}
inline void Set_slide_interval(int ms) {
    g_show.set_interval(ms);
}
// The next forward step shows the slide shown now again: a fresh window or a refresh resumes the show with it.
void Repeat_current_slide();

// The path was deleted in a picture window during this run (paths compared exactly).
bool Is_deleted_path(const QString& path);
void Add_deleted_path(const QString& path);

inline auto& GLB_slide_paths = g_slides.GLB_slide_paths;
inline auto& GLB_slide_seen = g_slides.GLB_slide_seen;
inline auto& GLB_slide_datetimes = g_slides.GLB_slide_datetimes;
inline auto& GLB_slide_history = g_show.GLB_slide_history;
inline auto& GLB_history_pos = g_show.GLB_history_pos;
inline auto& GLB_deleted_paths = g_show.GLB_deleted_paths;
inline auto& GLB_comments_shown = g_show.GLB_comments_shown;
