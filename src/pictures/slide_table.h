#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// The slide table: the pictures of the slide show being built or played, shared by the full-screen windows, the
// list files and the folder builder. Slides are numbered from 1.
constexpr int kMax_slides = 10000;

struct Slide_table {
    QStringList GLB_slide_paths;  // slide i at index i - 1; "" for a slide removed during the run
    QList<bool> GLB_slide_seen;
    // The files' last-modified times, taken only where an order by date needs them.
    QList<QDateTime> GLB_slide_datetimes;
    int GLB_current_slide = 0;    // the slide shown; 0 before the first
    int GLB_ssf_start_index = 0;  // the slide the next step shows; 0 = none
    int GLB_seen_count = 0;       // slides counted as seen, never above the number of slides

    int count() const { return static_cast<int>(GLB_slide_paths.size()); }
    const QString& path(int slide) const { return GLB_slide_paths[slide - 1]; }
    bool seen(int slide) const { return GLB_slide_seen[slide - 1]; }
    void set_seen(int slide, bool seen) { GLB_slide_seen[slide - 1] = seen; }
    void set_path(int slide, const QString& path) { GLB_slide_paths[slide - 1] = path; }
    bool valid(int slide) const { return slide >= 1 && slide <= count(); }

    void clear();
    void add(const QString& path, bool seen, const QDateTime& datetime = QDateTime());
    void clear_seen();
};

// The state of the slide show, shared by every full-screen window.
constexpr int kHistory_slots = 20;

struct Show_state {
    bool GLB_show_backward = false;  // the next step goes towards earlier slides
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

private:
    bool running_ = false;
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

// The path was deleted in a picture window during this run (paths compared exactly).
bool Is_deleted_path(const QString& path);
void Add_deleted_path(const QString& path);

inline auto& GLB_slide_paths = g_slides.GLB_slide_paths;
inline auto& GLB_slide_seen = g_slides.GLB_slide_seen;
inline auto& GLB_slide_datetimes = g_slides.GLB_slide_datetimes;
inline auto& GLB_current_slide = g_slides.GLB_current_slide;
inline auto& GLB_ssf_start_index = g_slides.GLB_ssf_start_index;
inline auto& GLB_seen_count = g_slides.GLB_seen_count;
inline auto& GLB_show_backward = g_show.GLB_show_backward;
inline auto& GLB_slide_history = g_show.GLB_slide_history;
inline auto& GLB_history_pos = g_show.GLB_history_pos;
inline auto& GLB_deleted_paths = g_show.GLB_deleted_paths;
inline auto& GLB_comments_shown = g_show.GLB_comments_shown;
