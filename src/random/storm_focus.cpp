/*
 * Moves the focus from tag to tag, by timer or on request, and finds tags by their text. A focused
 * picture gets a coloured frame; a focused label gets a font size chosen for its text and is
 * shifted into the window if it would stick out. Focus_tag and Set_current_tag save the label's
 * old position in the state, and Clear_focus puts it back, so the focus must be cleared before it
 * passes to another tag.
 */
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/links.h"
#include "core/program_state.h"
#include "random/storm.h"
#include "shell/inactivity_lock.h"
#include "shell/shell_state.h"

void Storm::Timer_focus_Timer() {
    if (!state.popup_open && GLB_automatic_changes && !GLB_input_box_open) Focus_tag(0);
}

int Storm::next_focus_index(int start) {
    // The no-repetition draw over tag_focused; a tag that is hidden (its item was deleted) counts as focused, so the
    // focus never lands where nothing can be seen.
    Storm_state& s = state;
    const int n = s.tag_count;
    const auto taken = [&](int j) { return s.tag_focused[static_cast<size_t>(j)] || !tag_shown(j); };
    // Searches upwards from r and wraps round: r = 4 with 5 tags tries 4, 5, 1, 2, 3. A result of
    // 0 means that no tag qualifies.
    const auto first_from = [&](int r, const auto& free) {
        for (int k = 0; k < n; ++k) {
            const int j = (r - 1 + k) % n + 1;
            if (free(j)) return j;
        }
        return 0;
    };
    int r = first_from(start, [&](int j) { return !taken(j); });
    if (r == 0) {
        // The cycle is over.
        for (int j = 1; j <= n; ++j) s.tag_focused[static_cast<size_t>(j)] = false;
        r = first_from(start, [&](int j) { return tag_shown(j); });
    }
    return r;
}

// With n = 0 the timer asks for a random tag, which a pause, a drag or focus mode being off
// prevents. Another n is a direct request and also restarts the timer.
void Storm::Focus_tag(int n) {
    Storm_state& s = state;
    if (s.popup_open || s.loading || s.unloading || s.tag_count == 0 || host_->minimised()) return;
    if (n == 0 && (s.paused || !s.focus_mode || s.drag_tag != 0)) return;
    if (n != 0) host_->restart_focus_timer();
    Record_user_activity();
    // Read before Clear_focus sets it to 0, as the draw below must avoid this tag.
    const int focused_before = s.focused_tag;
    if (s.focused_tag) Clear_focus();

    int i = n;
    if (n == 0) {
        // With 8 tags and rnd() at 0.5 this gives 5. The draw is just a starting point;
        // next_focus_index moves on from there to a tag still due.
        i = static_cast<int>(s.tag_count * rnd()) + 1;
        while (s.tag_count >= 2 && i == focused_before) i = static_cast<int>(s.tag_count * rnd()) + 1;
    }
    if (i < 1 || i > s.tag_count) i = 1;
    i = next_focus_index(i);
    if (i == 0) return;

    s.focused_tag = i;
    s.tag_focused[static_cast<size_t>(i)] = true;
    s.current_item_nr = item_nr_of(i);
    const double w = window_width(), h = window_height();

    if (shows_picture(i)) {
        const Storm_picture& p = picx(i);
        Storm_frame& f = s.sfondo;
        // Leaves a border of 120 on each side: a picture 1500 wide at left 1000 gets a frame 1740
        // wide at left 880.
        f.width = p.width + 240;
        f.height = p.height + 240;
        f.left = p.left - 120;
        f.top = p.top - 120;
        f.back_color = Random_light_color();
        f.visible = true;
        // The frame goes first and the picture second, or the frame would cover the picture.
        bring_frame_to_front();
        bring_picture_to_front(i);
        return;
    }

    Storm_label& l = lab(i);
    // 0 means that the label was not shifted, so Clear_focus leaves that coordinate alone.
    s.focus_saved_left = 0;
    s.focus_saved_top = 0;
    set_font_size(i, Font_size_for_text(static_cast<int>(l.caption.size()), w, 24));
    bring_tag_to_front(i);
    // In a window 12000 wide, a label at 9000 with width 4000 ends beyond 11880 and moves to 7880.
    // One too wide to fit starts at 0.
    if (l.left + l.width > w - 120 && l.left > 100) {
        s.focus_saved_left = l.left;
        l.left = w - 120 - l.width > 0 ? w - 120 - l.width : 0;
    }
    if (l.top + l.height > h - 620) {
        s.focus_saved_top = l.top;
        l.top = h - 620 - l.height;
    }
    play_focus_sound(i);
}

void Storm::play_focus_sound(int i) {
    // A tag whose text names a sound plays it when it takes the focus. Only a sound: whatever else the text links to
    // waits for the user to run it.
    const QString text = lab(i).tool_tip;
    if (!text.contains(QLatin1String(".wav"), Qt::CaseInsensitive)) return;
    if (Decide_link(text).kind != Link_kind::sound) return;
    Execute_link(text, false);
}

void Storm::Clear_focus() {
    Storm_state& s = state;
    if (s.focused_tag == 0) return;
    s.sfondo.visible = false;
    const int i = s.focused_tag;
    if (valid_tag(i) && !shows_picture(i)) {
        set_font_size(i, GLB_font_size);
        if (s.focus_saved_left != 0) lab(i).left = s.focus_saved_left;
        if (s.focus_saved_top != 0) lab(i).top = s.focus_saved_top;
    }
    s.focused_tag = 0;
}

bool Storm::Find_next(const QString& text) {
    Storm_state& s = state;
    for (int visit = 1; visit <= s.tag_count; ++visit) {
        // Starts after the last find and wraps, so that repeated searches step through the
        // matches: find_last = 3 with 5 tags visits 4, 5, 1, 2, 3.
        const int k = (s.find_last + visit - 1) % s.tag_count + 1;
        if (!tag_shown(k)) continue;
        const QString caption = lab(k).caption;
        if (caption.trimmed().compare(text, Qt::CaseInsensitive) != 0 && !caption.contains(text, Qt::CaseInsensitive))
            continue;
        // Marked as still due, or next_focus_index would pass over the found tag and focus
        // another.
        s.tag_focused[static_cast<size_t>(k)] = false;
        Focus_tag(k);
        s.last_user_action = Now_seconds();
        s.pressed_tag = k;
        s.find_last = k;
        return true;
    }
    return false;
}

// Focuses the first tag with this caption directly, with no frame, no sound and no mark in
// tag_focused. An unknown caption changes nothing.
void Storm::Set_current_tag(const QString& t) {
    Storm_state& s = state;
    int i = 0;
    for (int j = 1; j <= s.tag_count; ++j) {
        if (lab(j).caption.trimmed().compare(t, Qt::CaseInsensitive) == 0) {
            i = j;
            break;
        }
    }
    if (i == 0) return;
    s.focused_tag = i;
    s.focus_saved_left = 0;
    s.focus_saved_top = 0;
    Storm_label& l = lab(i);
    const double w = window_width(), h = window_height();
    set_font_size(i, Font_size_for_text(static_cast<int>(l.caption.size()), w, 24));
    bring_tag_to_front(i);
    if (l.left + l.width > w - 120) {
        s.focus_saved_left = l.left;
        l.left = w - 120 - l.width;
    }
    if (l.top + l.height > h - 620) {
        s.focus_saved_top = l.top;
        l.top = h - 620 - l.height;
    }
    s.last_user_action = Now_seconds();
}
