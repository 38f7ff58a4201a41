#pragma once

#include <QtGlobal>

class QColor;
class QDrag;
class QIcon;
class QPointF;
class QRectF;
class QSizeF;
class QWidget;

// Positions and sizes in twips. A top-level window is measured by its outer frame on the screen, an MDI view by its
// sub-window in the main window's area, a control by its geometry in its parent.
QRectF Form_rect_twips(const QWidget* form);
double Form_left(const QWidget* form);
double Form_top(const QWidget* form);
double Form_width(const QWidget* form);
double Form_height(const QWidget* form);
void Move_form(QWidget* form, double left, double top);
// Outer size; the frame the window system adds is taken off before the client area is resized.
void Resize_form(QWidget* form, double width, double height);

// The frame that layouts are designed for: a title bar and borders of 27 x 8 pixels.
constexpr int kReference_frame_height = 405;
constexpr int kReference_frame_width = 120;
// What the frame around a form adds beyond the reference frame, in twips (width, height): for an MDI view its
// sub-window's title bar and borders, for a window the window system's frame (GLB_extra_width, GLB_extra_height).
// A layout given the outer size less this, that returns its outer size plus this, keeps the size it was given.
QSizeF Frame_extra_twips(const QWidget* form);

// The whole screen the window is on (the primary one when it has none), in twips.
double Screen_width_twips(const QWidget* form = nullptr);
double Screen_height_twips(const QWidget* form = nullptr);

constexpr double kTaskbar_height = 435;
// Where a window of the given size lands when centred on the screen (optionally above the taskbar); may be negative.
QPointF Centered_position(double screen_width, double screen_height, double form_width, double form_height,
                          bool above_taskbar);
void Center_form(QWidget* form);
void Center_form_above_taskbar(QWidget* form);
void Set_default_form_size(QWidget* form);

double Right_of_control(const QWidget* control);
double Right_of_label(const QWidget* control);
double Bottom_of_control(const QWidget* control);
double Right_of_form(const QWidget* form);
double Bottom_of_form(const QWidget* form);
double Round_to_15(double x);

// The client area of a window (an MDI view: the area inside its sub-window frame).
void Client_size_pixels(const QWidget* window, int& width, int& height);
// Pixels x 15, kept to what a 16-bit number holds (32767 for areas wider or taller than 2184 pixels).
qint16 Client_width_twips(const QWidget* form);
qint16 Client_height_twips(const QWidget* form);

// A font size for a text of `length` characters across a window: 32 (or 24), 24, 18 or 14.
int Font_size_for_text(int length, double window_width_twips, int largest);
int Font_size_for_text(int length, const QWidget* window, int largest);

// Colours as 24-bit numbers red + 256 x green + 65536 x blue.
int Random_light_color();
int Random_light_color_rgb(int& red, int& green, int& blue);
void Color_to_rgb(int& red, int& green, int& blue, int color);
QColor Color_from_long(int color);
int Color_to_long(const QColor& color);

// The pictures windows take their icons from: the resource window's picture array and the icons of the
// collections that have an icon of their own. The shell installs it; without one no icon is set.
class Icon_source {
public:
    virtual ~Icon_source() = default;
    // PIC(index); a null icon when the picture is missing or could not be read.
    virtual QIcon picture(int index) const = 0;
    // The own icon of one of the collections of Has_own_icon.
    virtual QIcon own_icon(int collection) const = 0;
};
void Set_icon_source(const Icon_source* source);  // nullptr removes it; the caller keeps ownership
const Icon_source* Current_icon_source();

// Media, Myself, 13, Persons, Wisdom, Improvement and Misc carry their own icon.
bool Has_own_icon(int collection);
void Set_collection_icon(int collection, QWidget* form);

constexpr int kDrag_leave_picture = 71;
constexpr int kDrag_over_picture = 73;
// State 1 (the drag leaves the control) shows picture 71, any other state picture 73: as the control's pointer
// while it is dragged by hand, or as the cursors of a running drag.
void Set_drag_icon(QWidget* control, int state);
void Set_drag_icon(QDrag* drag, int state);
