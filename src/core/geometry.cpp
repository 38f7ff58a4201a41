/*
 * Converts between Qt's pixel geometry and twips for windows, MDI views and controls, and chooses
 * their text sizes, colours, icons and drag cursors. Form positions and sizes first pass through
 * Placed_widget, so a view is read and moved by its sub-window; the pixel rectangle is converted
 * to twips last. Reading and resizing share Frame_extra_px, so a size read from a window can be
 * given back to it without the frame being counted twice. Icons and drag pictures come from one
 * shared source, which must be installed before they are asked for; until then those calls change
 * nothing.
 */
#include "core/geometry.h"

#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QSizeF>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "core/collections.h"
#include "core/common.h"
#include "core/window_frame.h"
#include "platform/dialogs.h"
#include "platform/random_source.h"
#include "platform/twips.h"

namespace {
// Borrowed, not owned: the source must outlive its use here or be removed with
// Set_icon_source(nullptr).
const Icon_source* g_icon_source = nullptr;

// An MDI view is placed through the sub-window that frames it.
const QWidget* Placed_widget(const QWidget* w) {
    if (!w) return nullptr;
    // The parent alone is not enough: other children of a sub-window are not its view and must
    // keep their own geometry.
    if (auto* sub = qobject_cast<const QMdiSubWindow*>(w->parentWidget()); sub && sub->widget() == w) return sub;
    return w;
}

QWidget* Placed_widget(QWidget* w) {
    return const_cast<QWidget*>(Placed_widget(static_cast<const QWidget*>(w)));
}

// What a top-level window's frame adds to its client size. A window not shown yet has no frame to measure: the
// frame measured at start-up stands in, or a window would grow by its frame at every save and restore.
QSize Frame_extra_px(const QWidget* w) {
    if (!w->isWindow()) return QSize(0, 0);
    const QSize extra(w->frameGeometry().width() - w->width(), w->frameGeometry().height() - w->height());
    // A zero difference is believed for a visible window or a frameless one; only a hidden window
    // that will get a frame takes the start-up measure.
    if (extra.isNull() && !w->isVisible() && !(w->windowFlags() & Qt::FramelessWindowHint))
        return QSize(Twips_to_px(GLB_nonclient_width), Twips_to_px(GLB_nonclient_height));
    return extra;
}

QRect Outer_rect_px(const QWidget* w) {
    if (!w->isWindow()) return w->geometry();
    const QSize extra = Frame_extra_px(w);
    QRect r = w->frameGeometry();
    // The size is put together again from client size and frame, because frameGeometry() of a
    // window not shown yet lacks the frame that Frame_extra_px supplies.
    r.setSize(w->size() + extra);
    return r;
}

const QScreen* Screen_of(const QWidget* form) {
    const QWidget* w = Placed_widget(form);
    if (w && w->screen()) return w->screen();
    return QGuiApplication::primaryScreen();
}

qint16 Clamp_16(qint64 v) {
    // Saturates where a plain cast would wrap: 32775 becomes 32767, not a negative number.
    return static_cast<qint16>(std::clamp<qint64>(v, -32768, 32767));
}

QPixmap Drag_picture(int state) {
    if (!g_icon_source) return QPixmap();
    const QIcon icon = g_icon_source->picture(state == 1 ? kDrag_leave_picture : kDrag_over_picture);
    return icon.isNull() ? QPixmap() : icon.pixmap(32, 32);
}
}  // namespace

QRectF Form_rect_twips(const QWidget* form) {
    const QWidget* w = Placed_widget(form);
    // No form gives an empty rectangle, so Form_left, Form_width and the others answer 0 for null.
    if (!w) return QRectF();
    const QRect r = Outer_rect_px(w);
    return QRectF(Px_to_twips(r.x()), Px_to_twips(r.y()), Px_to_twips(r.width()), Px_to_twips(r.height()));
}

QSizeF Frame_extra_twips(const QWidget* form) {
    if (auto* sub = form ? qobject_cast<const QMdiSubWindow*>(form->parentWidget()) : nullptr;
        sub && sub->widget() == form) {
        // The sub-window keeps its title bar and borders as its contents margins, also before it is first shown.
        const QMargins m = sub->contentsMargins();
        // Only the difference from the reference frame is returned: side margins of 10 pixels
        // together are 150 twips, less 120 leaves 30. A thinner frame gives a negative value.
        return QSizeF(Px_to_twips(m.left() + m.right()) - kReference_frame_width,
                      Px_to_twips(m.top() + m.bottom()) - kReference_frame_height);
    }
    return QSizeF(GLB_extra_width, GLB_extra_height);
}

double Form_left(const QWidget* form) {
    return Form_rect_twips(form).x();
}
double Form_top(const QWidget* form) {
    return Form_rect_twips(form).y();
}
double Form_width(const QWidget* form) {
    return Form_rect_twips(form).width();
}
double Form_height(const QWidget* form) {
    return Form_rect_twips(form).height();
}

void Move_form(QWidget* form, double left, double top) {
    QWidget* w = Placed_widget(form);
    // For a top-level window, move() places the frame's corner, the same point Form_rect_twips
    // reports, so a position read there can be handed back here.
    if (w) w->move(Twips_to_px(left), Twips_to_px(top));
}

void Resize_form(QWidget* form, double width, double height) {
    QWidget* w = Placed_widget(form);
    if (!w) return;
    const QSize extra = Frame_extra_px(w);
    const int frame_w = extra.width(), frame_h = extra.height();
    // resize() takes the client size, so the frame comes off first: 9600 twips are 640 pixels, and
    // a frame 8 pixels wide leaves 632. A request smaller than the frame stops at 0. For a
    // sub-window the extra is 0, as its geometry already includes its borders.
    w->resize(std::max(0, Twips_to_px(width) - frame_w), std::max(0, Twips_to_px(height) - frame_h));
}

double Screen_width_twips(const QWidget* form) {
    const QScreen* s = Screen_of(form);
    return s ? Px_to_twips(s->geometry().width()) : 0;
}

double Screen_height_twips(const QWidget* form) {
    const QScreen* s = Screen_of(form);
    return s ? Px_to_twips(s->geometry().height()) : 0;
}

QPointF Centered_position(double screen_width, double screen_height, double form_width, double form_height,
                          bool above_taskbar) {
    // The taskbar's height is taken off before halving: a screen 16200 high and a form 7200 high
    // give 4500, or 4282.5 above the taskbar. A form larger than the screen gets a negative
    // position.
    const double top = ((above_taskbar ? screen_height - kTaskbar_height : screen_height) - form_height) / 2;
    return QPointF((screen_width - form_width) / 2, top);
}

namespace {
void Center(QWidget* form, bool above_taskbar) {
    QWidget* w = Placed_widget(form);
    const QScreen* s = Screen_of(form);
    if (!w || !s) return;
    // Passing the placed widget on is harmless, since Placed_widget returns a sub-window
    // unchanged. The rectangle includes the expected frame, so a window can be centred before it
    // is shown.
    const QRectF r = Form_rect_twips(w);
    QPointF p = Centered_position(Screen_width_twips(w), Screen_height_twips(w), r.width(), r.height(), above_taskbar);
    // Top-level windows are placed on their own screen; views inside the main window use the numbers as they are.
    if (w->isWindow()) p += QPointF(Px_to_twips(s->geometry().x()), Px_to_twips(s->geometry().y()));
    Move_form(w, p.x(), p.y());
}
}  // namespace

void Center_form(QWidget* form) {
    Center(form, false);
}

void Center_form_above_taskbar(QWidget* form) {
    Center(form, true);
}

void Set_default_form_size(QWidget* form) {
    Resize_form(form, 9600, 7200);
}

double Right_of_control(const QWidget* control) {
    if (!control) return 0;
    // Left edge plus width gives the first pixel beyond the control; QRect::right() would be one
    // less. The result is relative to the control's parent.
    return Px_to_twips(control->x() + control->width());
}

double Right_of_label(const QWidget* control) {
    return Right_of_control(control);
}

double Bottom_of_control(const QWidget* control) {
    if (!control) return 0;
    return Px_to_twips(control->y() + control->height());
}

double Right_of_form(const QWidget* form) {
    const QRectF r = Form_rect_twips(form);
    return r.width() + r.x();
}

double Bottom_of_form(const QWidget* form) {
    const QRectF r = Form_rect_twips(form);
    return r.height() + r.y();
}

double Round_to_15(double x) {
    // Rounds down to a multiple of 15 twips, not to the nearest: 44 gives 30, and -1 gives -15.
    return std::floor(x / 15) * 15;
}

void Client_size_pixels(const QWidget* window, int& width, int& height) {
    // Both results are set before the null test, so a caller without a window reads 0 and not an
    // old value.
    width = height = 0;
    if (!window) return;
    const QWidget* w = window;
    // Given the sub-window itself, this steps inward to its view, the opposite direction to
    // Placed_widget. An empty sub-window is measured as it is.
    if (auto* sub = qobject_cast<const QMdiSubWindow*>(window); sub && sub->widget()) w = sub->widget();
    width = w->width();
    height = w->height();
}

qint16 Client_width_twips(const QWidget* form) {
    int w = 0, h = 0;
    Client_size_pixels(form, w, h);
    // Widened to 64 bits before multiplying, so that the product cannot overflow before Clamp_16
    // limits it.
    return Clamp_16(static_cast<qint64>(w) * kTwips_per_pixel);
}

qint16 Client_height_twips(const QWidget* form) {
    int w = 0, h = 0;
    Client_size_pixels(form, w, h);
    return Clamp_16(static_cast<qint64>(h) * kTwips_per_pixel);
}

int Font_size_for_text(int length, double window_width_twips, int largest) {
    // A window without width has room for nothing: the smallest size.
    if (!(window_width_twips > 0)) return 14;
    // Characters per 15360 twips of window width: 30 characters across 15360 give 30 and size 24,
    // but across 7680 they give 60 and size 14, since each limit is exclusive.
    const double r = length / (window_width_twips / 15360);
    // The caller's largest size matters only for the shortest texts, and only as a switch: 32 or
    // more allows 32, anything less gives 24.
    if (r < 22) return largest > 31 ? 32 : 24;
    if (r < 40) return 24;
    if (r < 60) return 18;
    return 14;
}

int Font_size_for_text(int length, const QWidget* window, int largest) {
    return Font_size_for_text(length, Form_width(window), largest);
}

int Random_light_color_rgb(int& red, int& green, int& blue) {
    // Draws all three again until they add up to at least 356, so dark mixtures never come out;
    // 100, 100 and 155 make 355 and are drawn again.
    do {
        red = Random().next_int(0, 255);
        green = Random().next_int(0, 255);
        blue = Random().next_int(0, 255);
    } while (red + green + blue < 356);
    return red + 256 * green + 65536 * blue;
}

int Random_light_color() {
    int r, g, b;
    return Random_light_color_rgb(r, g, b);
}

void Color_to_rgb(int& red, int& green, int& blue, int color) {
    // Expects a number from 0 to 16777215: 66051 splits into blue 1, green 2 and red 3. Nothing is
    // masked here, so a larger number would give a blue above 255.
    blue = color / 65536;
    green = (color % 65536) / 256;
    red = color % 256;
}

QColor Color_from_long(int color) {
    // The masks keep each part within 0 to 255 and ignore bits above the lowest 24.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

int Color_to_long(const QColor& color) {
    // Alpha is not carried over, so a translucent colour comes back from Color_from_long opaque.
    return color.red() + 256 * color.green() + 65536 * color.blue();
}

void Set_icon_source(const Icon_source* source) {
    g_icon_source = source;
}

const Icon_source* Current_icon_source() {
    return g_icon_source;
}

bool Has_own_icon(int collection) {
    switch (collection) {
        case 8:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
        case kMisc_collection:
            return true;
        default:
            return false;
    }
}

namespace {
void Apply_icon(QWidget* form, const QIcon& icon) {
    form->setWindowIcon(icon);
    // For an MDI view the frame is a different widget with its own icon, so both are set.
    if (QWidget* frame = Placed_widget(form); frame != form) frame->setWindowIcon(icon);
}
}  // namespace

void Set_collection_icon(int collection, QWidget* form) {
    // A window that went away meanwhile needs no icon.
    if (!form || !g_icon_source) return;
    if (Has_own_icon(collection)) {
        const QIcon icon = g_icon_source->own_icon(collection);
        // A missing own icon leaves the window's present icon in place, without a message and
        // without trying the picture array.
        if (!icon.isNull()) Apply_icon(form, icon);
        return;
    }
    Write_trace("f_tagmap form_load loading me.icon");
    const QIcon icon = g_icon_source->picture(collection);
    if (icon.isNull()) {
        // The range test guards the name table; a number outside 1 to kCollection_count is shown
        // as digits instead.
        const QString name = collection >= 1 && collection <= kCollection_count ? GLB_collection_name[collection]
                                                                                : QString::number(collection);
        Msg_box("Icon for collection " + name + " has probably a bad format. ", Mb::ok_only);
    } else {
        Apply_icon(form, icon);
    }
    Write_trace("f_tagmap form_load loaded me.icon");
}

void Set_drag_icon(QWidget* control, int state) {
    if (!control) return;
    const QPixmap pix = Drag_picture(state);
    // Without a picture the control keeps the cursor it has.
    if (!pix.isNull()) control->setCursor(QCursor(pix));
}

void Set_drag_icon(QDrag* drag, int state) {
    if (!drag) return;
    const QPixmap pix = Drag_picture(state);
    if (pix.isNull()) return;
    // QDrag holds a separate cursor for each drop action, so the picture is set for all three and
    // stays the same when the action changes during the drag.
    for (const Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction, Qt::LinkAction})
        drag->setDragCursor(pix, action);
}
