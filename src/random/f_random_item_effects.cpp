/*
 * Animates the text of a random item window: a tick of timer_special fades the label's colour or
 * changes its font size, then fits the window to the label. fade_ carries the colour and the
 * direction of growth from tick to tick. effect_restart sets the starting point, and stop_effect
 * brings the normal look and layout back.
 */
#include <QLabel>
#include <QTimer>

#include "core/general_prefs.h"
#include "core/geometry.h"
#include "random/f_random_item.h"
#include "shell/map_chooser.h"

namespace {
Rgb Main_back_rgb() {
    Rgb c;
    Color_to_rgb(c.red, c.green, c.blue, static_cast<int>(GLB_back_color));
    return c;
}

Rgb Random_light_rgb() {
    Rgb c;
    Random_light_color_rgb(c.red, c.green, c.blue);
    return c;
}

QColor To_color(const Rgb& c) {
    return QColor(c.red, c.green, c.blue);
}

void Set_colors(QLabel* label, const QColor& back, const QColor& fore) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, fore);
    label->setPalette(p);
}
}  // namespace

void f_random_item::timer_special_Timer() {
    // Pictures are never animated.
    if (!picture_shown_.isEmpty()) return;
    if (auto_change_) {
        timer_special->setInterval(Effect_interval_ms(GLB_modulation_interval));
        if (GLB_random_item_fading_effect) {
            fading_tick();
        } else {
            size_tick();
        }
    } else if (!input_pending_) {
        stop_effect();
    }
}

int f_random_item::normal_item_font_size() const {
    return Font_size_for_text(static_cast<int>(lab_item->text().trimmed().size()), main_area().width(), 24);
}

void f_random_item::fading_tick() {
    const Rgb back = Main_back_rgb();
    set_item_font_size(normal_item_font_size());
    Fade_tick(fade_, back, Random_light_rgb);
    Set_colors(lab_item, To_color(back), To_color(Fade_color(fade_)));
    fit_window_to_item_label();
    update();
}

void f_random_item::size_tick() {
    Set_colors(lab_item, To_color(Main_back_rgb()), Color_from_long(Random_light_color()));
    set_item_font_size(Size_effect_request(item_font_size(), fade_.rising));
    // The size the font system gave decides, not the one asked for.
    fade_.rising = Size_effect_rising(item_font_size(), fade_.rising);
    fit_window_to_item_label();
    set_window_visible(!GLB_select_map_open);
    update();
}

void f_random_item::stop_effect() {
    // The timer must stop before lay_out runs, which hides the row of collection and cat while it
    // is active.
    timer_special->stop();
    fade_.has_target = false;
    // The text gets its usual size and look back, readable whatever colour the effect left it in.
    set_item_font_size(normal_item_font_size());
    Set_colors(lab_item, Color_from_long(Random_light_color()), Qt::black);
    if (pictures_.isEmpty()) lay_out(false, QSizeF());
    keep_inside();
    set_window_visible(true);
}

// Does nothing for a picture or while the effect is not running.
void f_random_item::effect_restart() {
    if (!picture_shown_.isEmpty() || !timer_special->isActive()) return;
    set_item_font_size(7);
    const double start = Fade_restart_component(Timer1->interval(), timer_special->interval());
    // Equal components make the fade start from a grey, whose brightness depends on the two timer
    // intervals.
    fade_.red = fade_.green = fade_.blue = start;
    fit_window_to_item_label();
    set_window_visible(true);
    update();
}

void f_random_item::start_effect_timer_if_wanted() {
    if (GLB_random_item_fading_effect || GLB_random_item_color_effect) timer_special->start();
}
