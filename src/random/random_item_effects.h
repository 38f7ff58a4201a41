#pragma once

#include <functional>

// The two effects of a random item window's text, apart from the window: the fading effect (the text colour fades
// in to a light colour and out again to the main window's back colour) and the colour-and-size effect (the font
// grows to 30 points and shrinks to 7 in turn, seven per cent a tick).

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct Fade_state {
    double red = 0;  // the text colour now
    double green = 0;
    double blue = 0;
    Rgb target;               // the light colour faded to
    bool has_target = false;  // false until a target is drawn, and again after the effect stopped
    bool rising = false;      // fading in; false at opening
};

// One tick of the fading effect on a label whose background is back; draw_target gives a new light colour.
void Fade_tick(Fade_state& state, const Rgb& back, const std::function<Rgb()>& draw_target);
// The text colour of the state, each component to the nearest whole number.
Rgb Fade_color(const Fade_state& state);

// The font size a colour-and-size tick asks for: seven per cent more while growing, seven per cent less while
// shrinking.
double Size_effect_request(double size, bool rising);
// Whether the next tick grows, judged on the size the font system actually gave: growing stops from 30 points,
// shrinking from 7.
bool Size_effect_rising(double actual_size, bool rising);

// Where the fading of a new entry starts in each component: black when at least twenty effect ticks fit into one
// change interval, else full brightness.
double Fade_restart_component(int change_interval_ms, int effect_interval_ms);
