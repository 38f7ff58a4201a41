/*
 * Carries out the commands of a random map's menus by changing the state of the Storm passed in
 * and calling its methods. Settings that outlast the window also go to the stored parameters.
 * Commands on a tag take an item number, mostly the popup_item_nr left by a right press, and read
 * the item afresh from the database, since it may be gone by then. Whatever opens in another
 * window goes through the installed Storm_views, so it can be replaced as a whole.
 */
#include "random/storm_commands.h"

#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/items.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "random/storm.h"
#include "random/storm_settings.h"
#include "random/storm_tags.h"
#include "shell/preferences.h"
#include "shell/view_openers.h"
#include "shell/viewer_services.h"

void Storm_views::open_table(const QString& collection, const Table_request& request) {
    Open_table_of_collection(collection, request);
}

void Storm_views::open_map(const QString& reference) {
    Open_map(reference);
}

void Storm_views::open_sticky_note(qint64 item_nr) {
    Open_item_editor(item_nr, true);
}

void Storm_views::open_picture(const QString& path) {
    Viewer().Open_picture_in_window(path, false);
}

namespace {
Storm_views g_default_views;
// Not null at any time: Set_storm_views turns nullptr into the default, so Current_storm_views can
// dereference it unchecked.
Storm_views* g_views = &g_default_views;

// The row of an item, or nullptr when it no longer exists (another window may have deleted it).
Recordset_ptr Item_row(qint64 item_nr) {
    Recordset_ptr rs;
    if (Query_count("Select * from repos where item_nr=" + QString::number(item_nr), rs) == 0) return nullptr;
    return rs;
}
}  // namespace

// Just the pointer is kept, so installed views must live until others, or nullptr, are installed.
void Set_storm_views(Storm_views* views) {
    g_views = views ? views : &g_default_views;
}

Storm_views& Current_storm_views() {
    return *g_views;
}

// In a text map the first call shows the hint and returns, leaving the user time to place the
// corner label; the next call arranges. Maps of pictures skip the hint, because their grid has a
// fixed corner.
void m_arrange_Click(Storm& storm, bool sorted) {
    Storm_state& s = storm.state;
    const double now = Storm::Now_seconds();
    const bool recent_hint = s.arrange_hint_time && now - *s.arrange_hint_time < 120;
    if (!s.picture_tags && !GLB_arrange_hint_shown && !recent_hint) {
        Msg_box("move any label to the leftmost and topmost position wished for the array, then try again",
                Mb::ok_only);
        GLB_arrange_hint_shown = true;
        s.arrange_hint_time = now;
        return;
    }
    s.arrange_hint_time = now;
    // The tags move whole: a tag keeps its caption, its item and its picture in the sorted order.
    if (sorted) {
        storm.Arrange_tags_in_order(storm.Caption_order());
    } else {
        storm.Arrange_tags(true);
    }
}

void m_auto_mode_Click(Storm& storm) {
    storm.state.paused = !storm.state.paused;
}

void m_position_change_Click(Storm& storm) {
    storm.state.position_change = !storm.state.position_change;
}

void m_color_change_Click(Storm& storm) {
    storm.state.color_change = !storm.state.color_change;
}

void m_focus_mode_Click(Storm& storm) {
    Storm_state& s = storm.state;
    s.focus_mode = !s.focus_mode;
    // The timer follows the new mode before any tag is focused, as Focus_tag(1) restarts it.
    storm.host().set_focus_timer(s.focus_mode);
    storm.Clear_focus();
    // A number other than 0 gets past the pause check in Focus_tag. The search starts at tag 1 and
    // moves on if that tag is hidden or has had its turn in this cycle.
    if (s.focus_mode) storm.Focus_tag(1);
}

void m_show_content_Click(Storm& storm) {
    storm.state.show_content = !storm.state.show_content;
    Show_tag_content(storm);
}

void m_transparent_tags_Click(Storm& storm) {
    // Any value other than 0 counts as on, so 1 and -1 both turn to 0, while 0 turns to -1.
    GLB_random_map_transparent = GLB_random_map_transparent != 0 ? 0 : -1;
    storm.state.m_transparent_tags_checked = GLB_random_map_transparent != 0;
    Set_gen_param(QStringLiteral("random_map_transparent"), GLB_random_map_transparent != 0 ? "-1" : "0");
    Show_tag_content(storm);
}

void m_use_pictures_Click(Storm& storm) {
    Storm_state& s = storm.state;
    s.m_use_pictures_checked = !s.m_use_pictures_checked;
    Set_gen_param(QStringLiteral("use_pictures"), s.m_use_pictures_checked ? "Y" : "N");
    Msg_box("To see the effect of this command you should close and re-open this random map window.", Mb::ok_only);
}

// Switching off stops the sound at once. Switching on asks for a file, and the switch is already
// on while the dialog is open.
void m_sound_Click(Storm& storm) {
    Storm_state& s = storm.state;
    s.sound_on = !s.sound_on;
    if (!s.sound_on) {
        Stop_sound();
        GLB_random_map_sound_playing = false;
        return;
    }
    const QString last = Get_gen_param(QStringLiteral("last_sound_path"));
    File_dialog_request request;
    request.kind = File_dialog_kind::open;
    request.title = QStringLiteral("Select a sound file");
    request.filter = QStringLiteral("Sound (*.wav;*.mid)|*.wav;*.mid");
    request.initial_dir = Folder_of(last);
    request.file_name = File_name_of(last);
    // A cancelled dialog plays nothing and stores nothing; the switch stays on.
    const std::optional<QString> chosen = Show_file_dialog(request);
    if (!chosen || chosen->isEmpty()) return;
    const QString path = *chosen;
    if (!path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
        Msg_box("Only wave sounds (.wav) can be played: choose a .wav file.", Mb::ok_only);
        return;
    }
    Play_sound_once(path);
    // Set after playback was started, because Escape_key reads this flag to decide whether the key
    // press is used up by the sound.
    GLB_random_map_sound_playing = true;
    Set_gen_param(QStringLiteral("last_sound_path"), path);
}

// Asks again until Picture_size_answer accepts the answer. An empty answer leaves the state and
// the stored size as they were.
void m_change_picture_size_Click(Storm& storm) {
    Storm_state& s = storm.state;
    int size = 0;
    for (;;) {
        const QString answer = Input_box("Picture size? (pixels)\nMin=60, Max=600", "Changing picture size",
                                         QString::number(s.picture_size));
        if (answer.isEmpty()) return;
        if (const std::optional<int> value = Picture_size_answer(answer)) {
            size = *value;
            break;
        }
        Msg_box("Invalida value", Mb::ok_only);
    }
    s.picture_size = size;
    Set_gen_param(QStringLiteral("random_map_picture_size"), QString::number(size));
    Msg_box("To see the effect of this command you should exit the random map window and open it again", Mb::ok_only);
}

void m_change_back_color_Click(Storm& storm) {
    Storm_state& s = storm.state;
    // Cancel keeps the colour the window has; only a chosen colour is applied and stored.
    const std::optional<QColor> chosen =
        Show_color_dialog(Color_from_long(s.back_color), QStringLiteral("Change background color"));
    if (!chosen) return;
    const int color = Color_to_long(*chosen);
    GLB_random_map_back_color = color;
    // The state is set along with the general preference, because the colour dialog starts from
    // the state's colour the next time.
    s.back_color = color;
    Set_gen_param(QStringLiteral("random_map_back_color"), QString::number(color));
    Show_tag_content(storm);
}

void m_find_item_Click(Storm& storm) {
    const QString text = Input_box("text?", Application_title()).trimmed();
    // An empty text is contained in every caption, so without this test the search would stop at
    // the first visible tag.
    if (text.isEmpty()) return;
    if (!storm.Find_next(text)) Msg_box("text not found", Mb::ok_only);
}

void m_rename_tag_Click(Storm& storm) {
    Storm_state& s = storm.state;
    // Must come before Set_current_tag below, which overwrites the focused tag and its saved
    // position; a label focused until now would otherwise keep its large font and shifted place.
    storm.Clear_focus();
    Recordset_ptr row = Item_row(s.popup_item_nr);
    if (!row) {
        Msg_box("Error", Mb::ok_only);
        return;
    }
    const QString old_title = Text_or_empty(row->Field("item_title"));
    QString new_title;
    Rename_item(old_title, s.popup_item_nr, new_title);
    // With no new title, both the map and the other windows are left alone.
    if (new_title.isEmpty()) return;
    Hourglass_scope busy;
    for (int i = 1; i <= s.tag_count; ++i) {
        if (storm.lab(i).caption.trimmed().compare(old_title, Qt::CaseInsensitive) != 0) continue;
        // Captions carry a space on either side, which is why the searches by title trim them
        // first. The first match ends the loop.
        storm.set_caption(i, " " + new_title + " ");
        break;
    }
    // Finds the tag by its caption, so it works only once the new caption is set.
    storm.Set_current_tag(new_title);
    Announce_items_changed();
}

void m_del_tag_Click(Storm& storm) {
    Storm_state& s = storm.state;
    const qint64 item_nr = s.popup_item_nr;
    Recordset_ptr row = Item_row(item_nr);
    if (!row) return;
    const QString title = Text_or_empty(row->Field("item_title"));
    // The title has been copied, so the recordset is released before the question and before the
    // row it holds is deleted.
    row.reset();
    if (Msg_box("Do you want to delete item \"" + title + "\"?", Mb::yes_no + Mb::default_button2, "Deleting item") !=
        Mb::yes)
        return;
    Hourglass_scope busy;
    Open_database().Execute("Delete from repos where item_nr = ?", {item_nr});
    // Tags are hidden and not removed, which keeps the numbers of the others valid. The loop runs
    // to the end because more than one tag can show the same item.
    for (int i = 1; i <= s.tag_count; ++i) {
        if (storm.item_nr_of(i) != item_nr) continue;
        storm.lab(i).visible = false;
        // A hidden tag neither keeps nor takes the focus, and the toolbar no longer acts on its item.
        if (s.focused_tag == i) storm.Clear_focus();
    }
    if (s.current_item_nr == item_nr) s.current_item_nr = 0;
    Announce_items_changed();
}

// Takes the item number from the caller and not from popup_item_nr. 0 stands for a tag without an
// item, and an item deleted meanwhile opens nothing.
void m_table_view_of_tag_Click(Storm& storm, qint64 item_nr) {
    if (item_nr == 0) return;
    Recordset_ptr row = Item_row(item_nr);
    if (!row) return;
    Table_request request;
    request.filter_cat = Text_or_empty(row->Field("cat"));
    request.item_to_select = row->Field("item_nr").toLongLong();
    const QString collection = Text_or_empty(row->Field("collection"));
    row.reset();
    Current_storm_views().open_table(collection, request);
}

void m_map_view_of_tag_Click(Storm& storm) {
    Recordset_ptr row = Item_row(storm.state.popup_item_nr);
    if (!row) return;
    // The reference reads collection, category, title: "Home", "Plants" and "Fern" give "Home:
    // Plants.Fern".
    const QString reference = Text_or_empty(row->Field("collection")) + ": " + Text_or_empty(row->Field("cat")) + "." +
                              Text_or_empty(row->Field("item_title"));
    row.reset();
    Current_storm_views().open_map(reference);
}

void m_sticky_note_of_tag_Click(Storm& storm) {
    // Categories and collection names have no item to show.
    if (storm.state.popup_item_nr == 0) return;
    Current_storm_views().open_sticky_note(storm.state.popup_item_nr);
}

void m_show_image_Click(Storm& storm, int tag) {
    if (!storm.valid_tag(tag)) return;
    const QString tag_text = storm.picx(tag).tag_text;
    if (tag_text.isEmpty()) return;
    QString path;
    // A numeric tag text is an item number, and the picture's path is then the first line of that
    // item's content without its first five characters. Any other text is itself the path and must
    // exist.
    if (Is_numeric_text(tag_text)) {
        Recordset_ptr row = Item_row(Storm::Leading_number(tag_text));
        if (!row) return;
        path = First_line(Text_or_empty(row->Field("item_content"))).mid(5);
    } else {
        path = tag_text;
        if (!Path_exist(path)) return;
    }
    Current_storm_views().open_picture(path);
    // Ends a drag that a press on the picture may have begun, so that the tag does not stay picked
    // up.
    storm.state.drag_tag = 0;
}

// A sound of the map itself uses up the key press; another sound is stopped and the key still goes
// on to pause or close. With the map's sound playing and the map running, the first press
// silences, the second pauses and the third returns true.
bool Escape_key(Storm& storm) {
    Storm_state& s = storm.state;
    if (GLB_sound_playing) Stop_sound();
    if (GLB_random_map_sound_playing) {
        Stop_sound();
        GLB_random_map_sound_playing = false;
        s.sound_on = false;
        return false;
    }
    if (s.paused) return true;
    s.paused = true;
    // Focus mode applied anew as it stands: its timer, the focus dropped, and tag 1 focused in focus mode.
    s.focus_mode = !s.focus_mode;
    m_focus_mode_Click(storm);
    return false;
}

// The sound is stopped whatever started it, but the map's switch is cleared just when the map's
// own sound was marked as playing.
void Stop_sounds_of_closing_map(Storm& storm) {
    Stop_sound();
    if (GLB_random_map_sound_playing) {
        GLB_random_map_sound_playing = false;
        storm.state.sound_on = false;
    }
}
