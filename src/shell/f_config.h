#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "core/collections.h"

class QCheckBox;
class QLabel;
class QPushButton;

// The layout of the toolbar and collections dialog in twips, apart from the window.
struct Config_layout {
    double visible_left = 1700;
    double col_tagmap_left = 0;
    double cat_tagmap_left = 0;
    double group_left = 0;
    Collection_array<double> row_top{};  // 0: the template row
    // Group icons in the order viewer, find, calendar, lock, print, help, preferences.
    std::array<double, 7> group_top{};
    double buttons_top = 0;
    double width = 0;
    double height = 0;
    double save_left = 0;
    double cancel_left = 0;
    double tagmap_header_width = 1200, tagmap_header_height = 390;
};
// What the texts of the dialog need at the font in use, in twips; a measure below the standard one keeps the standard.
struct Config_text_room {
    double name_width = 0;            // the longest collection name
    double tagmap_header_width = 0;   // a tag-map header in two lines
    double tagmap_header_height = 0;  // two lines
    double groups_width = 0;          // the group column: its header, or an icon and the longest group box
};
// shown[i]: row i is shown; a hidden row takes no room. visible_width: the width of the "visible" header's text.
Config_layout Config_grid_layout(const Collection_array<bool>& shown, bool viewer_hidden, double label_height,
                                 double visible_width, double extra_width, double extra_height,
                                 const Config_text_room& room = {});
// A collection has a row when it is enabled and, for the mind-management set, while mind management is on.
bool Config_row_shown(int collection);

// The modeless window "Tool bar and collections preferences": which collections are shown and how they open, and
// which groups of toolbar buttons are shown.
class f_config : public QWidget {
public:
    f_config();

    // The group words in the order of their boxes: viewer, find, calendar, lock, print, help, preferences.
    static const std::array<QString, 7>& Group_names();

    Collection_array<QLabel*> lab_collection{};
    Collection_array<QLabel*> icona{};
    Collection_array<QCheckBox*> check_visible{};
    Collection_array<QCheckBox*> check_col_open_as_tagmap{};
    Collection_array<QCheckBox*> check_cat_open_as_tagmap{};
    std::array<QCheckBox*, 7> c_icona{};  // the group boxes, in the order of Group_names
    QPushButton* b_save_and_exit = nullptr;
    QPushButton* b_cancel = nullptr;

    bool changed() const { return changed_; }
    void Save_preferences();
    void Salva_posizione_non_tagmap_window();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Load_form_position();
    void Build_collection_grid();
    void Mark_changed();

    bool loading_ = true;
    bool changed_ = false;
    bool closed_ = false;
    std::array<QString, 7> loaded_group_values_{};
};

void Register_config_window();
