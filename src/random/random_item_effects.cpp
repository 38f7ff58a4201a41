/*
 * Computes the fading and the font size of a random item window's text one tick at a time, without
 * touching the window. Fade_tick advances a Fade_state that the caller keeps between ticks, and
 * Fade_color rounds it for display. For the size, the caller asks Size_effect_request for a new
 * size, then passes the size it really got to Size_effect_rising to learn the next direction.
 */
#include "random/random_item_effects.h"

#include <cmath>

namespace {
// A component moved towards the target by one fading-in step, never past it.
double Fade_in_step(double value, int target) {
    // The step is proportional to the target, so all components arrive together: from 1, both 255
    // (10 a tick) and 200 (about 7.84 a tick) take 26 ticks.
    const double next = value + (target * 10) / 255.0;
    return next > target ? target : next;
}

// Here the step is a fixed 10, so components may reach the floor at different ticks; one already
// below it jumps up to it.
double Fade_out_step(double value, int floor) {
    const double next = value - 10;
    return next < floor ? floor : next;
}

void Start_fading_from_dark(Fade_state& s, const std::function<Rgb()>& draw_target) {
    s.target = draw_target();
    s.has_target = true;
    s.red = s.green = s.blue = 1;
}
}  // namespace

// When rising is still false, as at opening, the first tick drops from 1 straight to the back
// colour, draws a second target and turns to rising.
void Fade_tick(Fade_state& s, const Rgb& back, const std::function<Rgb()>& draw_target) {
    if (!s.has_target) Start_fading_from_dark(s, draw_target);
    if (s.rising) {
        s.red = Fade_in_step(s.red, s.target.red);
        s.green = Fade_in_step(s.green, s.target.green);
        s.blue = Fade_in_step(s.blue, s.target.blue);
        // Exact comparison of doubles works because the step functions return the whole-number
        // limit itself once it is passed.
        if (s.red == s.target.red && s.green == s.target.green && s.blue == s.target.blue) s.rising = false;
    } else {
        s.red = Fade_out_step(s.red, back.red);
        s.green = Fade_out_step(s.green, back.green);
        s.blue = Fade_out_step(s.blue, back.blue);
        if (s.red == back.red && s.green == back.green && s.blue == back.blue) {
            s.rising = true;
            Start_fading_from_dark(s, draw_target);
        }
    }
}

Rgb Fade_color(const Fade_state& s) {
    return {static_cast<int>(std::lround(s.red)), static_cast<int>(std::lround(s.green)),
            static_cast<int>(std::lround(s.blue))};
}

double Size_effect_request(double size, bool rising) {
    return rising ? size + size * 0.07 : size - size * 0.07;
}

bool Size_effect_rising(double actual_size, bool rising) {
    // Between 7 and 30 the direction is kept, so the size swings from one limit to the other.
    if (rising && actual_size >= 30) return false;
    if (!rising && actual_size <= 7) return true;
    return rising;
}

double Fade_restart_component(int change_interval_ms, int effect_interval_ms) {
    // With a change every 10000 ms the limit is 500: an effect interval of 400 ms starts at 0, one
    // of 600 ms at 255.
    return change_interval_ms / 20.0 >= effect_interval_ms ? 0 : 255;
}
