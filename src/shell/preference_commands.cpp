/*
 * Carries out the menu commands that change preferences: a switch turns its value over, while a
 * value command asks in a dialog first. The new value goes into a global or a check mark, and
 * whatever shows it in the open window is then brought up to date. The order matters, because the
 * toolbar and the menus are rebuilt from those globals and check marks, which must therefore
 * change before Refresh_toolbar_and_menus runs.
 */
#include "shell/preference_commands.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QToolBar>

#include "core/common.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/picture_types.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/settings_keys.h"
#include "platform/twips.h"
#include "shell/f_ghost.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/preferences.h"
#include "shell/toolbar.h"
#include "shell/viewer_services.h"
#include "shell/window_manager.h"

namespace {

// The texts that Flag_yes and Flag_not_no read back at the next load.
QString Yes_no(bool on) {
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Flips the entry's check mark and stores the new state; nullptr when the resource window is not loaded.
QAction* Flip(QAction* f_ghost::*entry, const char* key) {
    f_ghost* ghost = Load_ghost();
    QAction* a = ghost->*entry;
    // The mark itself holds the state, so what is stored is the value after the click: an
    // unchecked entry becomes checked and "Y" is written.
    a->setChecked(!a->isChecked());
    Set_gen_param(key, Yes_no(a->isChecked()));
    return a;
}

void Set_check(QAction* f_ghost::*entry, bool on) {
    // Callers change the global first, and the mark then follows it. Without a resource window
    // there is no mark to set, and the global still holds the new value.
    if (f_ghost* ghost = Ghost()) (ghost->*entry)->setChecked(on);
}

void Close_random_views() {
    for (View_kind kind : {View_kind::random_map, View_kind::random_item}) {
        const int slots = kind == View_kind::random_map ? kRandom_map_slots : kRandom_item_slots;
        // Slots count from 1 up to and including the limit; a slot without a window is skipped.
        for (int slot = 1; slot <= slots; ++slot)
            if (QWidget* w = Slot_window(kind, slot)) Close_view(w);
    }
}

}  // namespace

void Refresh_toolbar_and_menus() {
    MDIForm1* main = Mdiform();
    f_ghost* ghost = Load_ghost();
    if (main && main->Toolbar1) {
        QToolBar* bar = main->Toolbar1;
        // actions() returns a list of its own, so removing actions from the bar does not disturb
        // the loop.
        for (QAction* a : bar->actions()) {
            bar->removeAction(a);
            // Only actions that the bar owns are deleted; the others are merely taken off it,
            // since they belong to another parent. deleteLater waits for the event loop, so an
            // action whose click led here is not destroyed while its signal is still being
            // handled.
            if (a->parent() == bar) a->deleteLater();
        }
        Build_toolbar(main);
        bar->setVisible(ghost->m_show_toolbar->isChecked());
    }
    // The menus are rebuilt even when there is no main window or toolbar yet.
    Build_collection_menus(ghost);
    ghost->Set_edition_menus();
    // Read from the global, so a caller that switches the mind-management functions must set it
    // before calling.
    ghost->m_random_item_from_pics_in_dir->setVisible(GLB_mind_management);
}

void Apply_background() {
    MDIForm1* main = Mdiform();
    if (!main) return;
    main->mdi_area()->setBackground(Color_from_long(static_cast<int>(Round_whole(GLB_back_color))));
    // Cleared before loading, so that an empty path, a missing file or a picture that fails to
    // load leaves the plain colour and a size of zero.
    main->background_picture = QPixmap();
    main->background_width = main->background_height = 0;
    if (!GLB_background_image.isEmpty()) {
        if (Path_exist(GLB_background_image) &&
            Viewer().Load_picture_into_control(main->picWork, GLB_background_image)) {
            // picWork is only the place where the picture is loaded: the pixmap is taken over
            // here, before the clear below empties it. The size is kept in twips, not pixels.
            main->background_picture = main->picWork->pixmap();
            main->background_width = Px_to_twips(main->background_picture.width());
            main->background_height = Px_to_twips(main->background_picture.height());
        }
        main->picWork->clear();
    }
    // Painted anew now, whatever was painted before.
    main->painted_width = main->painted_height = 0;
    main->painted_state = -1;
    main->Timer1_Timer();
}

void m_allow_automatic_changes_Click() {
    GLB_automatic_changes = !GLB_automatic_changes;
    Set_check(&f_ghost::m_allow_automatic_changes, GLB_automatic_changes);
}

void m_show_toolbar_Click() {
    Flip(&f_ghost::m_show_toolbar, "show_toolbar");
    Show_toolbar_as_chosen(Mdiform());
}

void m_large_toolbar_Click() {
    // Flip stores the new size before the toolbar is built again.
    Flip(&f_ghost::m_large_toolbar, "large_toolbar");
    Refresh_toolbar_and_menus();
}

void m_open_start_map_at_startup_Click() {
    Set_start_maps_at_startup(!GLB_start_maps_at_startup);
    Set_gen_param("global_search_auto_start", Yes_no(GLB_start_maps_at_startup));
    Set_check(&f_ghost::m_open_start_map_at_startup, GLB_start_maps_at_startup);
}

void m_Presence_of_similar_item_indicator_Click() {
    Flip(&f_ghost::m_Presence_of_similar_item_indicator, "presence_of_similar_items_indicator");
}

void m_mind_management_functions_Click() {
    Set_mind_management(!GLB_mind_management);
    // Storage and check mark both take the global as it stands after the setter, so the three
    // agree.
    Set_gen_param("mind_mgt", Yes_no(GLB_mind_management));
    Set_check(&f_ghost::m_mind_management_functions, GLB_mind_management);
    // The random views belong to the mind-management functions.
    if (!GLB_mind_management) Close_random_views();
    Refresh_toolbar_and_menus();
}

void m_skip_login_Click() {
    f_ghost* ghost = Load_ghost();
    ghost->m_skip_login->setChecked(!ghost->m_skip_login->isChecked());
    // Kept under a settings key through Scrivi_parametro_in_registro, not with the general
    // parameters that Flip writes.
    Scrivi_parametro_in_registro(Setting_key::skip_login, Yes_no(ghost->m_skip_login->isChecked()));
}

void m_sounds_Click() {
    Set_sounds_on(!GLB_sounds_on);
    Set_gen_param("sounds", Yes_no(GLB_sounds_on));
    Set_check(&f_ghost::m_sounds, GLB_sounds_on);
}

void m_mdiform_minimum_size_Click() {
    QAction* a = Flip(&f_ghost::m_mdiform_minimum_size, "mdiform_min_size");
    // Switching the option off leaves the window at the size it has.
    if (a->isChecked()) Auto_fit_mdiform();
}

void Change_auto_dial_prefix() {
    // Asks again after an invalid answer, and ends with a stored prefix or with nothing changed.
    for (;;) {
        const QString answer = Input_box("New prefix (may include comma to indicate pause)",
                                         "Changing auto-dial prefix", GLB_auto_dial_prefix);
        // A blank answer keeps the present prefix, so this command cannot empty it.
        if (answer.trimmed().isEmpty()) return;
        // Digits, with commas for pauses; a text the dialler could not send is refused.
        const QString digits = QString(answer).remove(',');
        // Commas are taken out before the second test: "9,,0" becomes "900" and passes, while ","
        // alone leaves no digits and is refused. The text is stored as typed, commas included.
        if (!Is_numeric_text(answer) &&
            !(Is_numeric_text(digits) && !digits.contains('.') && !digits.contains('e', Qt::CaseInsensitive))) {
            Msg_box("Invalid value");
            continue;
        }
        Set_auto_dial_prefix(answer);
        Set_gen_param("auto_dial_prefix", answer);
        if (f_ghost* ghost = Ghost()) {
            ghost->m_change_auto_dial_prefix->setText("Change auto-dial prefix (now = " + Double_ampersands(answer) +
                                                      ")");
        }
        return;
    }
}

void Change_back_color() {
    const double previous = GLB_back_color;
    // Each colour tried is stored and painted at once, so giving up means showing the previous one
    // again, not just leaving.
    auto show = [](double color) {
        Set_back_color(color);
        // Converted to a whole number first because QString::number of a double keeps six digits:
        // 16777215 would be stored as "1.67772e+07".
        Set_gen_param("back_color", QString::number(static_cast<qint64>(Round_whole(color))));
        Apply_background();
    };
    for (;;) {
        const QColor chosen = Show_color_dialog(Color_from_long(static_cast<int>(Round_whole(GLB_back_color))),
                                                QStringLiteral("Change background color"))
                                  .value_or(QColor());
        // Cancel in the colour dialog keeps the colour the window had before the command.
        if (!chosen.isValid()) {
            // On the first round the colours are equal and nothing is written. After NO the tried
            // colour is already stored, so Cancel in the second dialog has to put the old one
            // back.
            if (GLB_back_color != previous) show(previous);
            return;
        }
        show(Color_to_long(chosen));
        const int answer = Msg_box(
            "Press YES to keep the new color, NO to change color again, CANCEL to restore the previous color and exit",
            Mb::yes_no_cancel | Mb::question, "Changing background color");
        // NO matches neither test, and the loop opens the colour dialog again, starting from the
        // colour just tried.
        if (answer == Mb::yes) return;
        if (answer == Mb::cancel) {
            show(previous);
            return;
        }
    }
}

void Set_change_background_image() {
    File_dialog_request request;
    request.kind = File_dialog_kind::open;
    request.filter = Picture_dialog_filter();
    if (!GLB_background_image.isEmpty()) {
        request.file_name = GLB_background_image;
        request.initial_dir = Folder_of(GLB_background_image);
    }
    const QString file = Show_file_dialog(request).value_or(QString());
    // No file from the dialog may mean Cancel or a wish to remove the image, so the user is asked.
    // After Yes, file stays empty and is stored below as "no image".
    if (file.isEmpty() &&
        Msg_box("Do you want to remove the background image?", Mb::yes_no | Mb::exclamation) != Mb::yes) {
        return;
    }
    // Paths differ by case on this system.
    if (file == GLB_background_image) return;
    GLB_background_image = file;
    Set_gen_param("background_image", file);
    Apply_background();
}

void Set_special_sound(const QString& sound_id, const QString& purpose) {
    // The setting has three states: empty when nothing was ever stored, "none" for no sound, or
    // the path of a sound file.
    const QString current = Get_gen_param(sound_id);
    File_dialog_request request;
    request.kind = File_dialog_kind::open;
    request.title = "Select a sound file for " + purpose + " (press Cancel to remove sound)";
    request.filter = "Soound file (*.wav)|*.wav";
    // "none" is a marker and not a path, so the dialog must not start from it.
    if (current.compare("none", Qt::CaseInsensitive) != 0) {
        request.initial_dir = Folder_of(current);
        request.file_name = current;
    }
    const QString file = Show_file_dialog(request).value_or(QString());
    if (file.isEmpty()) {
        // Cancel on an empty setting records "none" without a question, and on "none" changes
        // nothing. Only a real path is asked about, with No as the default button, so that a stray
        // Enter keeps the sound.
        if (current.isEmpty()) {
            Set_gen_param(sound_id, "none");
        } else if (current.compare("none", Qt::CaseInsensitive) != 0 &&
                   Msg_box("Do you want to remove sound \"" + current + "\"?", Mb::yes_no | Mb::default_button2) ==
                       Mb::yes) {
            Set_gen_param(sound_id, "none");
        }
        return;
    }
    // A folder also exists as a path, hence the second test. A choice that is not an existing file
    // replaces the earlier sound with "none".
    if (Path_exist(file) && QFileInfo(file).isFile()) {
        Set_gen_param(sound_id, file);
        // Plays what was just stored, read back, so the user hears the new choice at once.
        Play_sound(Get_gen_param(sound_id), false);
    } else {
        Set_gen_param(sound_id, "none");
    }
}

void Explain_start_map() {
    // Only tells the user where the start map is set; nothing changes here.
    Msg_box(
        "To assign/reassign a start map, open the desired map and call the function \"set this map as start "
        "map\".");
}
