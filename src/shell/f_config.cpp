/*
 * Builds a dialog in which the user picks which collections and toolbar groups show and how
 * collections open. The constructor reads the stored group values and makes their boxes, then
 * Build_collection_grid measures the texts, has Config_grid_layout compute the positions in twips
 * and places the widgets. Clicks store nothing; Save_preferences writes the parameters and, for
 * collections, the values in memory, and refreshes the toolbar and menus if a change was marked.
 * Cancel and Escape leave the settings alone, yet closing still stores the window position.
 */
#include "shell/f_config.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/program_state.h"
#include "core/window_frame.h"
#include "platform/twips.h"
#include "shell/f_ghost.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/preference_commands.h"
#include "shell/preferences.h"
#include "shell/view_registry.h"
#include "shell/window_positions.h"

namespace {

constexpr double kHeader_top = 100;
constexpr double kIcon_left = 200;
constexpr double kIcon_width = 345;
constexpr double kTagmap_header_width = 1200;
constexpr double kTagmap_header_height = 390;
constexpr double kBox_size = 255;
constexpr double kButton_width = 1935;
constexpr double kButton_height = 375;
constexpr double kRow_gap = 45;
// Pictures of the groups, in the order of Group_names.
constexpr int kGroup_pictures[7] = {59, 50, 64, 61, 62, 69, 58};
constexpr int kPreferences_picture = 58;
// The order in which the group keys are written on saving: viewer, print, lock, calendar, find, help, preferences.
constexpr int kSave_order[7] = {0, 4, 3, 2, 1, 5, 6};

// The word "find" gives "icona_find_visible". The stored values hang on these words, so renaming
// one would lose the user's choice.
QString Group_key(const QString& name) {
    return "icona_" + name + "_visible";
}

void Place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(Twips_to_px(left), Twips_to_px(top), Twips_to_px(width), Twips_to_px(height));
}

int Text_width_px(const QWidget* w, const QString& text) {
    return w->fontMetrics().horizontalAdvance(text) + 2;
}

// The narrowest width at which a word-wrapped label's text takes at most two lines.
int Two_line_width_px(const QLabel* label) {
    // Tries widths from half the one-line width upwards, since two lines can hardly hold the text
    // in less. The height test asks for at most two lines, the width test rejects a width from
    // which a long word sticks out; if none passes, the text gets its one-line width.
    const QFontMetrics fm = label->fontMetrics();
    const int whole = fm.horizontalAdvance(label->text()) + 2;
    for (int w = whole / 2; w < whole; ++w) {
        const QRect r = fm.boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, label->text());
        if (r.height() <= 2 * fm.lineSpacing() && r.width() <= w) return w + 2;
    }
    return whole;
}

}  // namespace

// Each value builds on the ones computed before it, so the order of the lines matters. With no
// room given, a visible_width of 500 and a label_height of 195, the tag-map columns start at 1700
// + 500 + 480 = 2680 and 2680 + 1200 + 90 = 3970, the groups at 5530.
Config_layout Config_grid_layout(const Collection_array<bool>& shown, bool viewer_hidden, double label_height,
                                 double visible_width, double extra_width, double extra_height,
                                 const Config_text_room& room) {
    Config_layout l;
    // Long names and wide headers widen their columns rather than being cut.
    l.visible_left = std::max(l.visible_left, kIcon_left + kIcon_width + room.name_width + 120);
    l.tagmap_header_width = std::max(kTagmap_header_width, room.tagmap_header_width);
    l.tagmap_header_height = std::max(kTagmap_header_height, room.tagmap_header_height);
    l.col_tagmap_left = l.visible_left + visible_width + 240 + 240;
    l.cat_tagmap_left = l.col_tagmap_left + l.tagmap_header_width + 90;
    // Row 0 is only a starting point: at 100 + 390 - 180 = 310 it puts row 1, if shown, at 310 +
    // 195 + 45 = 550. A hidden row takes the top of the row before it.
    l.row_top[0] = kHeader_top + l.tagmap_header_height - 180;
    for (int i = 1; i <= kCollection_count; ++i)
        l.row_top[i] = l.row_top[i - 1] + (shown[i] ? label_height + kRow_gap : 0);
    l.group_left = l.cat_tagmap_left + l.tagmap_header_width + 360;
    const double pitch = label_height + kRow_gap;
    double top = l.row_top[0] + label_height + kRow_gap;
    // The viewer group keeps its slot in group_top but starts one pitch higher, at 310 instead of
    // 550, so that the next group lands on the first visible line.
    if (viewer_hidden) top -= pitch;
    for (size_t g = 0; g < l.group_top.size(); ++g) {
        l.group_top[g] = top;
        top += pitch;
    }
    l.buttons_top = l.row_top[kCollection_count] + label_height + 300;
    l.width = std::max(l.col_tagmap_left + l.tagmap_header_width + 120 + 2000 + 2000,
                       l.group_left + room.groups_width + 120) +
              extra_width;
    l.height = l.buttons_top + kButton_height + kButton_height + 120 + extra_height;
    // Three equal gaps around two buttons: a width of 8000 leaves (8000 - 3870) / 3, about 1377,
    // so the buttons start at about 1377 and 4688.
    const double gap = (l.width - 2 * kButton_width) / 3;
    l.save_left = gap;
    l.cancel_left = gap + kButton_width + gap;
    return l;
}

bool Config_row_shown(int collection) {
    return GLB_collection_enabled[collection] && !(GLB_collection_mind_mgt[collection] && !GLB_mind_management);
}

const std::array<QString, 7>& f_config::Group_names() {
    static const std::array<QString, 7> names = {"viewer", "find", "calendar", "lock", "print", "help", "preferences"};
    return names;
}

f_config::f_config()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName("f_config");
    loading_ = true;
    if (f_ghost* ghost = Ghost()) setWindowIcon(ghost->PIC.picture(kPreferences_picture));
    setWindowTitle("Tool bar and collections preferences");
    Resize_form(this, 10065, 4395);
    Load_form_position();

    static const char* captions[7] = {"Image viewer", "Global find", "Calendar",   "Lock",
                                      "Print",        "Help",        "Preferences"};
    // A group with no stored value gets "1", so it shows until the user unchecks it; this comes
    // before the loop below reads the values.
    for (size_t g = 0; g < Group_names().size(); ++g) {
        const QString key = Group_key(Group_names()[g]);
        if (Get_gen_param(key).isEmpty()) Set_gen_param(key, "1");
    }
    for (size_t g = 0; g < Group_names().size(); ++g) {
        // Kept as text for Save_preferences, which writes it back unchanged when the viewer box is
        // hidden.
        loaded_group_values_[g] = Get_gen_param(Group_key(Group_names()[g]));
        c_icona[g] = new QCheckBox(captions[g], this);
        c_icona[g]->setObjectName("c_icona_" + Group_names()[g]);
        // Any number but 0 checks the box. setChecked does not emit clicked, so loading marks no
        // change.
        c_icona[g]->setChecked(Lenient_number(loaded_group_values_[g]) != 0);
        connect(c_icona[g], &QCheckBox::clicked, this, &f_config::Mark_changed);
    }
    b_save_and_exit = new QPushButton("Save and exit (F12)", this);
    b_save_and_exit->setObjectName("b_save_and_exit");
    b_cancel = new QPushButton("Cancel", this);
    b_cancel->setObjectName("b_cancel");
    connect(b_save_and_exit, &QPushButton::clicked, this, [this] {
        Save_preferences();
        close();
    });
    connect(b_cancel, &QPushButton::clicked, this, [this] {
        changed_ = false;
        close();
    });
    // Needs the group boxes and both buttons to exist, since it measures the boxes and places them
    // all.
    Build_collection_grid();
    if (Mdiform()) Adapt_mdiform_to_child(this);
    loading_ = false;
}

void f_config::Load_form_position() {
    Restore_position_in_main_window(this, "f_config");
}

// Measures with the font in use, so a larger font or a longer collection name makes the dialog
// grow. It must run once per window, since it creates widgets without deleting earlier ones.
void f_config::Build_collection_grid() {
    auto* header_collection = new QLabel("Collection", this);
    auto* header_visible = new QLabel("visible", this);
    auto* header_col = new QLabel("show collection as tag map", this);
    auto* header_cat = new QLabel("show category as tag map", this);
    auto* header_groups = new QLabel("Other toolbar icons visible", this);
    for (QLabel* l : {header_col, header_cat, header_groups}) l->setWordWrap(true);
    QFont bold = header_groups->font();
    bold.setBold(true);
    header_groups->setFont(bold);
    const double label_height = std::max(195, Px_to_twips(fontMetrics().height()));
    const double visible_width = Px_to_twips(header_visible->sizeHint().width());

    Collection_array<bool> shown{};
    for (int i = 1; i <= kCollection_count; ++i) shown[i] = Config_row_shown(i);
    Config_text_room room;
    // Only shown rows count, so a long name in a hidden row does not widen the dialog.
    for (int i = 1; i <= kCollection_count; ++i)
        if (shown[i])
            room.name_width =
                std::max<double>(room.name_width, Px_to_twips(Text_width_px(this, GLB_collection_name[i])));
    room.tagmap_header_width = Px_to_twips(std::max(Two_line_width_px(header_col), Two_line_width_px(header_cat)));
    room.tagmap_header_height = Px_to_twips(2 * fontMetrics().lineSpacing());
    const double groups_header = Two_line_width_px(header_groups);
    double group_boxes = 0;
    for (QCheckBox* box : c_icona) group_boxes = std::max<double>(group_boxes, box->sizeHint().width());
    // 270 twips are the icon's 240 plus the gap of 30 used when the boxes are placed below.
    room.groups_width = Px_to_twips(static_cast<int>(std::max(groups_header, Twips_to_px(270) + group_boxes)));
    const Config_layout l = Config_grid_layout(shown, GLB_image_viewer_off, label_height, visible_width,
                                               GLB_extra_width, GLB_extra_height, room);

    const double header_height = std::max(195.0, label_height);
    Place(header_collection, kIcon_left + kIcon_width, kHeader_top, l.visible_left - kIcon_left - kIcon_width,
          header_height);
    Place(header_visible, l.visible_left, kHeader_top, visible_width, header_height);
    Place(header_col, l.col_tagmap_left, kHeader_top, l.tagmap_header_width, l.tagmap_header_height);
    Place(header_cat, l.cat_tagmap_left, kHeader_top, l.tagmap_header_width, l.tagmap_header_height);
    Place(header_groups, l.group_left, kHeader_top, std::max(2400.0, l.width - GLB_extra_width - l.group_left - 120),
          l.tagmap_header_height);

    f_ghost* ghost = Ghost();
    // Hidden rows get their widgets too, so the arrays hold no null for indexes 1 to
    // kCollection_count; they are only made invisible.
    for (int i = 1; i <= kCollection_count; ++i) {
        const double top = l.row_top[i];
        icona[i] = new QLabel(this);
        lab_collection[i] = new QLabel(GLB_collection_name[i], this);
        lab_collection[i]->setObjectName("lab_collection_" + QString::number(i));
        check_visible[i] = new QCheckBox(this);
        check_col_open_as_tagmap[i] = new QCheckBox(this);
        check_cat_open_as_tagmap[i] = new QCheckBox(this);
        check_visible[i]->setObjectName("check_visible_" + QString::number(i));
        check_col_open_as_tagmap[i]->setObjectName("check_col_open_as_tagmap_" + QString::number(i));
        check_cat_open_as_tagmap[i]->setObjectName("check_cat_open_as_tagmap_" + QString::number(i));
        Place(icona[i], kIcon_left, top, 240, 240);
        if (ghost) icona[i]->setPixmap(ghost->PIC.picture(i).pixmap(Twips_to_px(240), Twips_to_px(240)));
        Place(lab_collection[i], kIcon_left + kIcon_width, top, l.visible_left - kIcon_left - kIcon_width,
              label_height);
        Place(check_visible[i], l.visible_left + 180, top, kBox_size, kBox_size);
        Place(check_col_open_as_tagmap[i], l.col_tagmap_left + 180, top, kBox_size, kBox_size);
        Place(check_cat_open_as_tagmap[i], l.cat_tagmap_left + 180, top, kBox_size, kBox_size);
        // The box of a hidden row stays unchecked whatever is stored, which is why
        // Save_preferences must skip such rows.
        check_visible[i]->setChecked(shown[i] && GLB_collection_visible[i]);
        check_col_open_as_tagmap[i]->setChecked(GLB_coll_open_as_table[i]);
        check_cat_open_as_tagmap[i]->setChecked(GLB_cat_open_as_table[i]);
        for (QWidget* w : {static_cast<QWidget*>(icona[i]), static_cast<QWidget*>(lab_collection[i]),
                           static_cast<QWidget*>(check_visible[i]), static_cast<QWidget*>(check_col_open_as_tagmap[i]),
                           static_cast<QWidget*>(check_cat_open_as_tagmap[i])}) {
            w->setVisible(shown[i]);
        }
        connect(check_visible[i], &QCheckBox::clicked, this, &f_config::Mark_changed);
        connect(check_col_open_as_tagmap[i], &QCheckBox::clicked, this, &f_config::Mark_changed);
    }
    for (size_t g = 0; g < c_icona.size(); ++g) {
        auto* icon = new QLabel(this);
        if (ghost) icon->setPixmap(ghost->PIC.picture(kGroup_pictures[g]).pixmap(Twips_to_px(240), Twips_to_px(240)));
        Place(icon, l.group_left, l.group_top[g], 240, 240);
        Place(c_icona[g], l.group_left + 240 + 30, l.group_top[g],
              std::max<double>(2000, Px_to_twips(c_icona[g]->sizeHint().width())), std::max(240.0, label_height));
        const bool hidden = g == 0 && GLB_image_viewer_off;
        icon->setVisible(!hidden);
        c_icona[g]->setVisible(!hidden);
    }
    Place(b_save_and_exit, l.save_left, l.buttons_top, kButton_width, kButton_height);
    Place(b_cancel, l.cancel_left, l.buttons_top, kButton_width, kButton_height);
    // The layout added the extras to its size; a widget's size in Qt leaves out the window frame,
    // so they are taken off again.
    setFixedSize(Twips_to_px(l.width - GLB_extra_width), Twips_to_px(l.height - GLB_extra_height));
}

void f_config::Mark_changed() {
    if (!loading_) changed_ = true;
}

void f_config::Save_preferences() {
    // Collection choices are stored as "-1" or "0", group choices further down as "1" or "0".
    auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
    for (int i = 1; i <= kCollection_count; ++i) {
        // Writing a skipped row would store its unchecked box as "not visible" and hide the
        // collection once its row came back. Its stored values stay as they are.
        if (!Config_row_shown(i)) continue;
        const QString nn = Collection_number_text(i);
        Set_gen_param(Collection_visible_key(i), flag(check_visible[i]->isChecked()));
        // Each choice goes both to the stored parameter and to the value in memory; leaving out
        // one would make the two disagree.
        Set_collection_visible(i, check_visible[i]->isChecked());
        Set_gen_param("coll" + nn + "_open_as_table", flag(check_col_open_as_tagmap[i]->isChecked()));
        Set_coll_open_as_table(i, check_col_open_as_tagmap[i]->isChecked());
        Set_gen_param("cat" + nn + "_open_as_table", flag(check_cat_open_as_tagmap[i]->isChecked()));
        Set_cat_open_as_table(i, check_cat_open_as_tagmap[i]->isChecked());
    }
    // isHidden is true only for a box hidden by itself, so a viewer box that is merely inside a
    // dialog not yet on screen still saves its check mark.
    for (int g : kSave_order) {
        // A hidden box keeps the value it was loaded with.
        const QString value =
            c_icona[g]->isHidden() && g == 0 ? loaded_group_values_[g] : QString(c_icona[g]->isChecked() ? "1" : "0");
        Set_gen_param(Group_key(Group_names()[g]), value);
    }
    if (changed_) {
        changed_ = false;
        // The toolbar and the collection menus follow the new choices; the views stay open.
        if (Mdiform()) Refresh_toolbar_and_menus();
    }
}

// The cast to qint64 drops the fraction, so 1234.6 is stored as "1234".
void f_config::Salva_posizione_non_tagmap_window() {
    Set_gen_param("f_config_top", QString::number(qint64(Form_top(this))));
    Set_gen_param("f_config_left", QString::number(qint64(Form_left(this))));
}

void f_config::closeEvent(QCloseEvent* event) {
    // A widget can get more than one close event; only the first stores the position.
    if (!closed_) {
        closed_ = true;
        Salva_posizione_non_tagmap_window();
    }
    event->accept();
}

// Escape and F12 are taken before the program-wide keys, so these cannot claim them while the
// dialog handles the key.
void f_config::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_F12) {
        // Goes through the button, so the key and the mouse share one save path.
        b_save_and_exit->click();
        return;
    }
    if (Global_hot_keys(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Register_config_window() {
    Register_single_window(Single_kind::toolbar_preferences, [] { return new f_config; });
}
