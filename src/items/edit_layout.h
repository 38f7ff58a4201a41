#pragma once

#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// The item editor's geometry in twips, as plain functions of its size: where its controls stand after every resize
// (both modes), its minimum size, and where it opens.

// What the controls need at the window's font, in twips; the design sizes are the least they get.
struct Edit_control_needs {
    double title_height = 330;
    double button_height = 375;
    double button_width = 0;  // the widest caption's button
    QSizeF lab_do{600, 195};
    QSizeF lab_save{900, 195};
    QSizeF pic_adjust{180, 180};
};

struct Edit_layout_input {
    bool sticky = false;
    double client_width = 0;  // the window's inside, below its caption
    double client_height = 0;
    double extra_width = 0;  // GLB_extra_width, GLB_extra_height, GLB_nonclient_width, GLB_nonclient_height
    double extra_height = 0;
    double nonclient_width = 120;
    double nonclient_height = 405;
    Edit_control_needs needs;
};

// The five buttons from left to right.
enum class Edit_button { save_and_exit, save, find, print, cancel };
constexpr int kEdit_buttons = 5;

struct Edit_layout {
    QRectF lab_do;
    QRectF lab_save;
    QRectF t_title;
    QRectF t_testo;
    std::array<QRectF, kEdit_buttons> buttons;
    QRectF pic_adjust;
    const QRectF& button(Edit_button b) const { return buttons[static_cast<size_t>(b)]; }
};
Edit_layout Edit_layout_of(const Edit_layout_input& in);

// The least outer size: 6000 x 3000 (a note 2000 x 1500), wider when the buttons' captions need it.
QSizeF Edit_minimum_size(bool sticky, const Edit_control_needs& needs, double extra_width);

// The stored geometry of a window (empty values are missing ones), outer, in twips.
struct Stored_place {
    std::optional<double> top, left, width, height;
};
// The stored geometry: text_of gives the text kept for "top", "left", "width" and "height" (empty when there is
// none); a value is read by its leading number.
Stored_place Read_stored_place(const std::function<QString(const char* name)>& text_of);

// A rectangle in twips as whole pixels.
QRect Twips_rect_to_px(const QRectF& twips);
// Where an editor opens: its stored height and width, cut to the screen (less 500 twips of height), else the
// screen's (a note 3000 x 3000); its stored top and left (45000 or more: 0), else centred (a note against the main
// window's right side).
QRectF Edit_opening_place(bool sticky, const Stored_place& stored, double screen_width, double screen_height,
                          double main_width);
