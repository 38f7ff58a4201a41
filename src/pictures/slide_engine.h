#pragma once

#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

#include "pictures/slide_table.h"

// What each full-screen window keeps of the show for itself.
struct Show_window_flags {
    bool reshow = false;   // the next random-order step shows the history slot again
    bool wrapped = false;  // the show has passed its end once in this window
};

struct Slide_choice {
    int slide = 0;  // 0: no slide of the table can be shown
    bool from_history = false;
    int beeps = 0;  // system beeps the choice sounded (wrapping round, the start of the history)
};

// A picture the windows can show: its name is of a picture type (core/picture_types.h).
bool Is_showable_picture_name(const QString& path);

// Decides which slide a full-screen window shows next and keeps the seen flags, the seen counter and the history
// of a show. Works on the table and the show state it is given; draws its random numbers from `random` ([0, 1)).
class Slide_engine {
public:
    Slide_engine(Slide_table& table, Show_state& show, std::function<double()> random);

    // The choice of the next slide in the order in force and the show's direction. Slides that
    // cannot be shown (removed during the run, deleted in a picture window, of another file type) are passed
    // over; when no slide of the table can be shown the result's slide is 0 and nothing changed.
    Slide_choice choose(Show_window_flags& flags, bool random_order);
    // The slide the next choose() will give in the given direction while nothing changes meanwhile; changes nothing
    // itself. Its random number is drawn now and kept for that choice.
    int peek(const Show_window_flags& flags, bool random_order, bool backward);
    // Takes the chosen slide as the one shown: current slide and seen flag.
    void take(int slide);
    // History and seen counter for a slide not taken from the history; a slide recorded twice in a row counts once.
    void record(int slide);
    // A show that ends leaves the slide shown unseen, so that a list written now resumes with it.
    void leave_current_unseen();

    bool showable(int slide) const;
    bool any_showable() const;

private:
    double draw();
    int random_pick(Show_window_flags& flags, Slide_choice& out);

    Slide_table& table_;
    Show_state& show_;
    std::function<double()> random_;
    std::optional<double> pending_random_;
};

// The size at which a slide step shows a picture, in twips: shrunk to fit the screen (less the two status bands
// while the status line shows), enlarged in fit mode, or the size handed over from another picture window.
struct Slide_fit_input {
    double picture_width = 0;  // natural size, twips
    double picture_height = 0;
    double screen_width = 0;
    double screen_height = 0;
    double status_height = 0;
    bool comments_shown = false;
    bool fit_mode = false;
    bool show_running = false;
    double handed_width = 0;  // the remembered borderless size; width 0 = none
    double handed_height = 0;
};
QSizeF Fit_slide(const Slide_fit_input& in);
