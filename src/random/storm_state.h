#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// A random map holds at most this many tags (24 when they are pictures of a folder).
constexpr int kMax_storm_tags = 100;
constexpr int kMax_picture_tags = 24;

// A tag's label: its caption, what it stands for, where it is and how it looks. Geometry in twips, relative to the
// window's client area; colours as 24-bit numbers red + 256 x green + 65536 x blue.
struct Storm_label {
    QString caption;
    QString tag_text;  // the item number in decimal; "0" for categories and collections; the path of a picture
    QString tool_tip;
    double left = 0, top = 0, width = 0, height = 0;
    int fore_color = 0;
    int back_color = 0xFFFFFF;
    bool bold = false;
    double font_size = 10;
    bool visible = false;
    bool auto_size = true;  // sizes itself to its caption
    quint64 z = 0;          // higher is in front
};

// The picture box over a tag's label; it shows a picture exactly when its tag text is not empty.
struct Storm_picture {
    QString tag_text;  // the item number, or the picture's path
    QString tool_tip;
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = false;
    QImage image;  // decoded at the size it is shown
    quint64 z = 0;
};

// The coloured frame behind a focused picture.
struct Storm_frame {
    double left = 0, top = 0, width = 0, height = 0;
    int back_color = 0;
    bool visible = false;
    quint64 z = 0;
};

// The state of one random map window. Tag i (1..tag_count) is lab[i] with picx[i]; element 0 of both is the hidden
// template. Times are seconds on the monotonic clock (they survive midnight).
struct Storm_state {
    int slot = 0;
    QString sql;
    QString map_caption;
    int collection_idx = 0;
    QString collection_name;
    int picture_size = 0;
    bool picture_tags = false;
    int tag_count = 0;
    std::array<bool, kMax_storm_tags + 1> tag_loaded{};
    std::array<bool, kMax_storm_tags + 1> tag_used{};
    std::array<bool, kMax_storm_tags + 1> tag_focused{};
    std::array<bool, kMax_storm_tags + 1> tag_frozen{};
    std::array<int, kMax_storm_tags + 1> step_x{};
    std::array<int, kMax_storm_tags + 1> step_y{};
    int step = 0;
    int base_interval = 0;
    qint64 current_item_nr = 0;
    qint64 last_item_nr = 0;
    qint64 popup_item_nr = 0;
    int pressed_tag = 0;
    int focused_tag = 0;
    double focus_saved_left = 0, focus_saved_top = 0;
    int drag_tag = 0;
    bool drag_is_picture = false;
    double drag_x = 0, drag_y = 0;
    int anchor_tag = 0;
    qint32 anchor_left = 0, anchor_top = 0;
    bool arranging = false;
    std::optional<double> arrange_hint_time;
    int find_last = 0;
    double last_user_action = 0;
    bool loading = false;
    bool unloading = false;
    bool popup_open = false;
    bool paused = false;
    bool position_change = false;
    bool color_change = false;
    bool focus_mode = false;
    bool show_content = false;
    bool sound_on = false;

    // The check marks that are switches of their own: "Use pictures if available on/off", and "Transparent tags
    // on/off" (which follows the program-wide setting only when this window changes it).
    bool m_use_pictures_checked = false;
    bool m_transparent_tags_checked = false;
    QString caption;     // the window's caption
    int back_color = 0;  // the window's back colour

    std::array<Storm_label, kMax_storm_tags + 1> lab;
    std::array<Storm_picture, kMax_storm_tags + 1> picx;
    Storm_frame sfondo;
};
