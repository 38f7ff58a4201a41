/*
 * Checks who owns a window slot when an old window leaves after a newer one has taken its place.
 * Four cases are run: the old window is closed or deleted, and its slot was freed beforehand or
 * simply taken over.
 */
#include <QPointer>
#include <functional>

#include "frame_fixture.h"

namespace {

using Window_slots = Frame_test;

// A window that lost its slot to a newer one, then closes or goes away: the newer window keeps the slot.
TEST_F(Window_slots, AnOldWindowLeavingNeverFreesTheSlotOfItsSuccessor) {
    const struct {
        const char* name;
        std::function<void(QWidget*)> leave;
    } ways[] = {
        {"closed", [](QWidget* w) { Close_view(w); }},
        {"destroyed", [](QWidget* w) { delete w; }},
    };
    for (const auto& way : ways) {
        for (const bool freed_first : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (freed_first ? ", slot freed first" : ", slot taken over"));
            // A QPointer turns null when its window is destroyed, so the check further down can
            // tell that the old one is really gone.
            QPointer<QWidget> old_note = new Fake_view("f_edit", "old", &log);
            Place_view(old_note, View_kind::edit, 1);
            if (freed_first) Free_view_slot(View_kind::edit, 1);
            QPointer<QWidget> note = new Fake_view("f_edit", "new", &log);
            Place_view(note, View_kind::edit, 1);

            way.leave(old_note);
            Settle();
            EXPECT_FALSE(old_note);
            EXPECT_EQ(Slot_window(View_kind::edit, 1), note.data());
            // Slot 1 is still held, so the first free one is 2; an answer of 1 would mean that the
            // old window had released it.
            EXPECT_EQ(Free_edit_slot(), 2) << "the slot would be handed to a second window";

            // Its owner's closing frees it.
            Close_view(note);
            Settle();
            EXPECT_EQ(Slot_window(View_kind::edit, 1), nullptr);
            EXPECT_EQ(Free_edit_slot(), 1);
        }
    }
}

}  // namespace
