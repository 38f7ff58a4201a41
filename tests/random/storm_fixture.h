#pragma once

#include <gtest/gtest.h>

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <deque>
#include <initializer_list>
#include <ostream>

#include "core/collections.h"
#include "core/general_prefs.h"
#include "core/program_state.h"
#include "platform/random_source.h"
#include "random/storm.h"
#include "random/storm_settings.h"
#include "shell/shell_state.h"
#include "support/test_env.h"

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "[" << l.join(" | ").toStdString() << "]";
}

// A window of fixed size for a map: captions measure 100 twips a character and 240 high at 10 points, growing with
// the font size; bold adds 10 twips a character. Timer calls are recorded.
class Fake_storm_window : public Storm_host {
public:
    double width = 15000, height = 9000;
    bool is_minimised = false;
    bool in_slot = true;
    int motion_restarts = 0;
    int last_interval = 0;
    bool motion_on = false;
    bool focus_on = false;
    int focus_restarts = 0;

    double window_width() const override { return width; }
    double window_height() const override { return height; }
    bool minimised() const override { return is_minimised; }
    bool slot_in_use() const override { return in_slot; }
    QSizeF caption_size(const QString& caption, double font_size, bool bold) const override {
        const double scale = font_size / 10.0;
        return {caption.size() * (bold ? 110.0 : 100.0) * scale, 240.0 * scale};
    }
    void set_motion_timer(bool on) override { motion_on = on; }
    void restart_motion_timer(int interval_ms) override {
        ++motion_restarts;
        last_interval = interval_ms;
        motion_on = true;
    }
    void set_focus_timer(bool on) override { focus_on = on; }
    void restart_focus_timer() override {
        ++focus_restarts;
        focus_on = true;
    }
};

// Draws given in order, then the program's random source.
class Scripted_draws {
public:
    void add(std::initializer_list<double> values) { values_.insert(values_.end(), values); }
    double next() {
        if (values_.empty()) return Rnd();
        const double v = values_.front();
        values_.pop_front();
        return v;
    }
    bool empty() const { return values_.empty(); }

private:
    std::deque<double> values_;
};

// A map of text tags in a fake window, with the program-wide switches as a new run has them.
class Storm_test : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_general_prefs_state();
        Reset_program_state();
        Reset_opening_state();
        Reset_main_window_state();
        Reset_random_map_run_state();
        Reset_collections_state();
        Random().seed(20240611);
        storm.set_random([this] { return draws.next(); });
        storm.state.slot = 1;
        storm.state.position_change = storm.state.color_change = storm.state.focus_mode = true;
        storm.state.step = 50;
        storm.state.base_interval = 1;
        storm.state.picture_size = 150;
        storm.lab(0).font_size = GLB_font_size;
        storm.lab(0).caption = " ";
        storm.fit_label(0);
    }
    void TearDown() override {
        Reset_general_prefs_state();
        Reset_program_state();
        Reset_opening_state();
        Reset_main_window_state();
        Reset_random_map_run_state();
    }

    // A text tag with its caption at a place; item number n.
    int Add_tag(const QString& title, double left, double top, qint64 item_nr = 0) {
        const int i = ++storm.state.tag_count;
        storm.state.tag_loaded[static_cast<size_t>(i)] = true;
        Storm_label& l = storm.lab(i);
        l = storm.lab(0);
        l.font_size = GLB_font_size;
        l.visible = true;
        l.tag_text = QString::number(item_nr);
        storm.set_caption(i, " " + title + " ");
        l.left = left;
        l.top = top;
        storm.bring_tag_to_front(i);
        return i;
    }
    // A picture tag of the given size (twips) at a place; its label carries it.
    int Add_picture(const QString& path, double left, double top, double w = 2250, double h = 2250) {
        const int i = Add_tag(path, left, top);
        Storm_label& l = storm.lab(i);
        l.visible = false;
        l.auto_size = false;
        l.width = w;
        l.height = h;
        l.tag_text = path;
        Storm_picture& p = storm.picx(i);
        p.tag_text = path;
        p.left = left;
        p.top = top;
        p.width = w;
        p.height = h;
        p.visible = true;
        storm.bring_tag_to_front(i);
        return i;
    }

public:
    Temp_program_env env;
    Fake_clock clock;
    Fake_storm_window window;
    Scripted_draws draws;
    Storm storm{&window};
};
