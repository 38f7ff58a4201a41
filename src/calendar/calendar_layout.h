#pragma once

#include <QRectF>
#include <QSet>
#include <QString>
#include <map>

// The calendar window's geometry by screen class, in twips, as a pure function of the window's size. Every control
// is placed inside its frame: the lists and labels of the top frame, the month view, the day list and the strip
// frame of the middle frame, the day cells and count labels inside the strip frame, the edit panel's fields and
// buttons inside the edit frame.
constexpr int kStrip_days = 40;

// What the controls need at the window's font, in twips; 0 keeps the design size. A need beyond the design size
// makes the control bigger and, where it must, the window's minimum size.
struct Calendar_control_needs {
    double label_height = 0;
    double box_height = 0;  // text boxes and date pickers
    double month_width = 0;
    double month_height = 0;
    double title_label_width = 0;
    double content_label_width = 0;
    double mark_label_width = 0;  // the wider of the mark and mark filter captions
    double mark_box_width = 0;    // the mark boxes: the longest mark filter offered ("NOT urgent") whole
    double cat_label_width = 0;
    double button_width = 0;
    double button_height = 0;
};

struct Calendar_layout_input {
    int screen_class = 3;
    double width = 0;  // outer size of the window before the layout
    double height = 0;
    double extra_width = 0;  // GLB_extra_width, GLB_extra_height
    double extra_height = 0;
    double picker_width = 1900;  // the date pickers' width (Part of the load)
    bool mark_cat_shown = true;
    Calendar_control_needs needs;
};

struct Calendar_geometry {
    double width = 0;  // the window's outer size after the layout
    double height = 0;
    double cell_width = 0;            // W0, the strip's cell width
    double frame_width = 0;           // FW
    double extra_edit_height = 0;     // L
    double min_width = 0;             // the window's minimum outer size without border extras: the class minimum,
    double min_height = 0;            // or more when the controls need it
    std::map<QString, QRectF> rects;  // by control name, relative to the control's frame
    QSet<QString> hidden;

    QRectF at(const QString& name) const;
};

// Minimum window size of a screen class (class 1: its fixed size).
double Calendar_min_height(int screen_class);
double Calendar_min_width(int screen_class);
double Calendar_list_base_height(int screen_class);
// The month view's height: chosen so that the layout of classes 2 and 3 keeps the height the user gives the window
// (with border extras of 0) and class 1 ends at its fixed 5650.
double Calendar_month_height(int screen_class);

Calendar_geometry Calendar_layout(const Calendar_layout_input& in);

// Names of the strip's cells and count labels (1..40).
QString Day_cell_name(int i);
QString Histo_cell_name(int i);

// The frame each control lies in ("" for the frames themselves, which lie in the window).
QString Calendar_frame_of(const QString& control);
