#pragma once

#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>

#include "items/edit_layout.h"

// The pad's geometry in twips, as plain functions of its size and of the main window's.

struct Pad_layout_input {
    double client_width = 0;  // the window's inside, below its caption
    double client_height = 0;
    double extra_width = 0;  // GLB_extra_width, GLB_extra_height, GLB_nonclient_width, GLB_nonclient_height
    double extra_height = 0;
    double nonclient_width = 120;
    double nonclient_height = 405;
    double button_height = 375;  // at least the design height
    QSizeF pic_adjust{180, 180};
};

// The five buttons from left to right.
enum class Pad_button { save_and_exit, save, save_as, clear, cancel };
constexpr int kPad_buttons = 5;

struct Pad_layout {
    // Empty when the window is too small for the box: the box keeps its former size.
    std::optional<QRectF> t_testo;
    double testo_bottom = 0;  // where the buttons go below: the box's bottom as laid out or as it was
    std::array<QRectF, kPad_buttons> buttons;
    QRectF pic_adjust;
    const QRectF& button(Pad_button b) const { return buttons[static_cast<size_t>(b)]; }
};
// former_testo: the box as it stands, kept when the window is too small for it.
Pad_layout Pad_layout_of(const Pad_layout_input& in, const QRectF& former_testo);
// The least outer width at which the buttons show their captions whole.
double Pad_minimum_width(double button_width);

// Where the pad opens inside the main window of that outer size: the stored height and width when they fit into it
// (less 500 twips of height), else its whole size; the stored top and left (45000 or more: 0), else centred.
QRectF Pad_opening_place(const Stored_place& stored, double main_width, double main_height);
