#pragma once

#include <QSizeF>
#include <QString>
#include <Qt>
#include <functional>
#include <vector>

#include "platform/random_source.h"
#include "random/storm_state.h"

// What a random map asks of its window. The window answers with its real frame and timers; tests answer with
// numbers. A window that has gone is replaced by an answer under which nothing moves any more.
class Storm_host {
public:
    virtual ~Storm_host() = default;
    // The window's outer size, borders and title bar included, in twips.
    virtual double window_width() const = 0;
    virtual double window_height() const = 0;
    virtual bool minimised() const = 0;
    // True while the window holds its random-map slot; closing frees it and ends any step under way.
    virtual bool slot_in_use() const = 0;
    // The size, in twips, of a label that sizes itself to caption in that font.
    virtual QSizeF caption_size(const QString& caption, double font_size, bool bold) const = 0;
    // The motion timer: on or off, or started anew with an interval.
    virtual void set_motion_timer(bool on) = 0;
    virtual void restart_motion_timer(int interval_ms) = 0;
    // The focus timer (2 seconds): on or off, or started anew.
    virtual void set_focus_timer(bool on) = 0;
    virtual void restart_focus_timer() = 0;
};

// Where the mouse went down or came up: on a tag's label, on its picture, on the focus frame or on the background.
struct Storm_hit {
    enum Kind { background, label, picture, frame } kind = background;
    int tag = 0;
    double x = 0, y = 0;  // inside what was hit, twips
};

// A random map without its window: the tags, their motion, the focus, the search, the arrangement and what the
// mouse does to them. Every step runs to its end without yielding to the event loop, so no timer tick can run
// inside another. Random numbers come from the program's random source, times from its clock.
class Storm {
public:
    explicit Storm(Storm_host* host);
    // The window has gone: from now on the map behaves as a closed one.
    void detach_host();
    Storm_host& host() const { return *host_; }

    Storm_state state;

    // Seconds on the monotonic clock.
    static double Now_seconds();
    // A uniform draw in [0, 1): the program's random source unless a test scripts the draws.
    double rnd() { return rnd_ ? rnd_() : Rnd(); }
    void set_random(std::function<double()> draw) { rnd_ = std::move(draw); }

    // Tags.
    Storm_label& lab(int i) { return state.lab[static_cast<size_t>(i)]; }
    const Storm_label& lab(int i) const { return state.lab[static_cast<size_t>(i)]; }
    Storm_picture& picx(int i) { return state.picx[static_cast<size_t>(i)]; }
    const Storm_picture& picx(int i) const { return state.picx[static_cast<size_t>(i)]; }
    bool valid_tag(int i) const { return i >= 1 && i <= state.tag_count; }
    // The picture box of the tag holds a picture.
    bool shows_picture(int i) const { return !picx(i).tag_text.isEmpty(); }
    // Something of the tag is to be seen (a deleted item's tag is hidden).
    bool tag_shown(int i) const { return lab(i).visible || picx(i).visible; }
    // The item number of the tag: the leading number of its label's tag text, 0 when there is none.
    qint64 item_nr_of(int i) const;
    static qint64 Leading_number(const QString& text);

    // Label looks; a label that sizes itself takes its caption's size again.
    void set_caption(int i, const QString& caption);
    void set_font_size(int i, double size);
    void set_bold(int i, bool bold);
    void fit_label(int i);
    // The colour rule of new and relabelled tags: light text on the window's colour in bold with transparent tags,
    // else black text on a light colour.
    void Color_tag(int i);

    // Front order.
    void bring_label_to_front(int i);
    void bring_picture_to_front(int i);
    void bring_frame_to_front();
    // The label, then its picture over it.
    void bring_tag_to_front(int i);
    // What lies at a point of the window (twips), the front-most first.
    Storm_hit Hit_test(double x, double y) const;

    // The draw without repetition over tag_used; every tag once per cycle.
    int RANDOM_TAG();
    // A random place for tag i inside the window.
    void Set_lab_position(int i);

    // Motion.
    // The motion timer's interval: the longer the fewer tags there are.
    static int Motion_interval(int base_interval, int tag_count);
    void Timer1_Timer();
    void Move_tags_step();

    // Focus and search.
    void Timer_focus_Timer();
    void Focus_tag(int n);
    void Clear_focus();
    // Focuses the next tag after the last hit whose caption holds text; false when none does.
    bool Find_next(const QString& text);
    // Brings the first tag captioned t into view without focusing it for the view interface.
    void Set_current_tag(const QString& t);

    // Arrangement.
    void Arrange_tags(bool random_order);
    // Lays the tags out in the given order (each index once).
    void Arrange_tags_in_order(const std::vector<int>& order);
    // The tags in the alphabetical order of their captions, letter case ignored.
    std::vector<int> Caption_order() const;
    // The row height of the arrangement: that of a label in the normal font.
    double Template_height() const;

    // The mouse. A press on a tag starts its drag at once; every release ends it, dropping the tag where the mouse is
    // (or, released outside the window, leaving it where it was).
    void Press_background(Qt::MouseButton button);
    void Press_label(int i, Qt::MouseButton button, double x, double y);
    void Press_picture(int i, Qt::MouseButton button, double x, double y);
    // A press and release in place on a label: its click.
    void Click_label(int i);
    // A double click on a label: the click's steps; the caller then shows the table of the tag's item.
    void Double_click_label(int i);
    // The tag menu stops the map while it is shown over a label; the result is what paused was before.
    bool Begin_tag_popup(bool on_picture);
    void End_tag_popup(bool on_picture, bool paused_before);
    // Drops of the tag being dragged.
    void Form_DragDrop(double x, double y);
    void lab_DragDrop(int target, double x, double y);
    void picx_DragDrop(int target, double x, double y);
    void Drop_tag_at(int target, double x, double y);
    // The drop of a release at hit; outside the window (nullptr) nothing moves. The drag ends in every case.
    void Release(const Storm_hit* hit);
    // Marks what moves with the mouse as activity; over the window the lock's idle count starts again.
    void Drag_over();

    // The Enter key: the last user action lies far back and one tick runs at once.
    void Enter_key();

private:
    double window_width() const { return host_->window_width(); }
    double window_height() const { return host_->window_height(); }
    void follow_label(int i);
    void drop_end_label(int d);
    void set_anchor(int d);
    int draw_without_repetition(std::array<bool, kMax_storm_tags + 1>& flags, int r, bool draw_anew);
    int next_focus_index(int start);
    void play_focus_sound(int i);

    Storm_host* host_;
    std::function<double()> rnd_;
    quint64 z_counter_ = 0;
};
