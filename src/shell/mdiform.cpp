#include "shell/mdiform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>

#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/active_view.h"
#include "shell/f_ghost.h"
#include "shell/hot_keys.h"
#include "shell/icon_caching_style.h"
#include "shell/mdi_geometry.h"
#include "shell/preferences.h"
#include "shell/restart.h"
#include "shell/subsystem_services.h"
#include "shell/toolbar.h"
#include "shell/view_frame.h"
#include "shell/viewer_services.h"
#include "shell/window_drag.h"
#include "shell/window_manager.h"
#include "shell/window_positions.h"

namespace {
// The stored place is applied before the window manager frames the window, so it can only place the inner area: the
// title bar may then stand above the screen, out of reach. Once the window is framed (after each showing), its frame
// is kept on the screen for a moment; the user's own moves afterwards are left alone. The framing is not one event:
// the window may first be reported at the frame's corner and only then where the frame stands, or be framed with no
// move at all, so the frame is also looked at every few milliseconds until the moment has passed.
class Frame_keeper : public QObject {
public:
    explicit Frame_keeper(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
        look_.setInterval(kLook_ms);
        connect(&look_, &QTimer::timeout, this, [this] {
            ++looks_;
            if (framed_at_ >= 0 && looks_ - framed_at_ >= kSettling_looks) looking_ = false;
            if (looks_ >= kMost_looks) looking_ = false;
            if (!looking_) {
                look_.stop();
                return;
            }
            Keep_on_screen();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            switch (event->type()) {
                case QEvent::Show:
                    looking_ = true;
                    looks_ = 0;
                    framed_at_ = -1;
                    look_.start();
                    break;
                case QEvent::Hide:
                    looking_ = false;
                    look_.stop();
                    break;
                case QEvent::Move:
                case QEvent::Resize:
                    Keep_on_screen();
                    break;
                default:
                    break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kLook_ms = 50;
    // Two seconds after the window is first seen framed; ten at most for a window manager that does not frame it.
    static constexpr int kSettling_looks = 40;
    static constexpr int kMost_looks = 200;

    void Keep_on_screen() {
        if (!looking_ || !window_->isVisible() || window_->isMinimized() || window_->isMaximized()) return;
        const QRect frame = window_->frameGeometry();
        // Not framed yet: a frame holds the window and is taller by its title bar.
        const QRect inside = window_->geometry();
        if (frame == inside || !frame.contains(inside) || frame.height() <= inside.height()) return;
        if (framed_at_ < 0) framed_at_ = looks_;
        const QScreen* s = window_->screen();
        if (!s) return;
        const QRect room = s->availableGeometry();
        const QPoint at(std::max(frame.left(), room.left()), std::max(frame.top(), room.top()));
        if (at != frame.topLeft()) window_->move(at);
    }

    QWidget* window_;
    QTimer look_;
    int looks_ = 0;
    int framed_at_ = -1;
    bool looking_ = false;
};

QPointer<MDIForm1> g_mdiform;

constexpr double kTop_reserve = 400;  // the taskbar's share of the screen height
constexpr double kStored_limit = 45000;

double Stored(const QString& value) {
    const double n = Lenient_number(value);
    return n >= kStored_limit ? 0 : n;
}

// Changes the pointer of a running drag of this program (the source owns the drag).
void Show_drag_picture(QDropEvent* event, int picture) {
    QObject* source = event->source();
    QDrag* drag = source ? source->findChild<QDrag*>() : nullptr;
    const Icon_source* icons = Current_icon_source();
    if (!drag || !icons) return;
    const QIcon icon = icons->picture(picture);
    if (icon.isNull()) return;
    const QPixmap pixmap = icon.pixmap(32, 32);
    for (Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction, Qt::LinkAction}) drag->setDragCursor(pixmap, action);
}

void Enable_calendar(bool enabled) {
    if (!GLB_calendar_open) return;
    if (QWidget* calendar = Single_window(Single_kind::calendar)) calendar->setEnabled(enabled);
}

void Item_drop(qint64 item_nr, bool from_calendar) {
    Recordset_ptr rs;
    if (Query_count("select * from repos where item_nr=" + QString::number(item_nr), rs) == 0) {
        // Another window may have deleted the item since the drag began; that only needs saying.
        Msg_box("The dropped item no longer exists.");
        return;
    }
    const QString title = rs->Field("item_title").toString();
    rs.reset();
    Enable_calendar(false);
    const int answer =
        Msg_box("Do you want to delete item \"" + title + "\"?", Mb::yes_no | Mb::default_button2, "Deleting item");
    if (answer != Mb::yes) {
        QCoreApplication::processEvents();
        Enable_calendar(true);
        return;
    }
    const Hourglass_scope busy;
    // The calendar's lists then select the item after the deleted one, not their first row.
    if (from_calendar) Calendar().Get_position_of_nearest_item();
    GLB_database->Execute("Delete from repos where item_nr = " + QString::number(item_nr));
    QCoreApplication::processEvents();
    Enable_calendar(true);
    Announce_items_changed();
    QCoreApplication::processEvents();
}

void Category_drop(const QString& collection, const QString& category) {
    QString question = "Do you want to delete category \"" + collection + ": " + category + "\"";
    question += category.contains("> ") ? " ?" : " with all its items?";
    if (Msg_box(question, Mb::yes_no | Mb::default_button2, "Deleting category") != Mb::yes) return;
    const Hourglass_scope busy;
    GLB_database->Execute("Delete from repos where collection='" + Sql_quote(collection) + "' and cat='" +
                          Sql_quote(category) + "'");
    // Set before anything else runs: a map of the category that refreshes meanwhile must close, not refill itself.
    const Reentry_guard deleting(GLB_deleting_category);
    QCoreApplication::processEvents();
    Announce_items_changed();
}
}  // namespace

Main_window_placement Restore_main_window_geometry(const std::function<QString(const QString&)>& get,
                                                   double screen_width, double screen_height) {
    Main_window_placement p;
    const QString width = get("mdiform_width"), height = get("mdiform_height");
    const QString top = get("mdiform_top"), left = get("mdiform_left");
    p.width = width.isEmpty() ? screen_width : Stored(width);
    p.height = height.isEmpty() ? screen_height - kTop_reserve : Stored(height);
    p.top = top.isEmpty() ? (screen_height - kTop_reserve - p.height) / 2 : Stored(top);
    p.left = left.isEmpty() ? (screen_width - p.width) / 2 : Stored(left);
    if (p.left < 0) p.left = 0;
    if (p.top < 0) p.top = 0;
    if (p.width > screen_width) p.width = screen_width;
    if (p.height > screen_height - kTop_reserve) p.height = screen_height - kTop_reserve;
    if (p.width < 4000) {
        p.width = screen_width;
        p.height = screen_height - kTop_reserve;
    }
    return p;
}

MDIForm1::MDIForm1(QWidget* parent) : QMainWindow(parent), area_(new QMdiArea(this)) {
    setObjectName("MDIForm1");
    setAttribute(Qt::WA_DeleteOnClose);
    g_mdiform = this;
    setCentralWidget(area_);
    area_->setObjectName("mdi_area");
    area_->viewport()->setMouseTracking(true);
    area_->viewport()->setAcceptDrops(true);
    area_->viewport()->installEventFilter(this);
    new Frame_keeper(this);
    area_->setAcceptDrops(true);
    Track_view_activation(area_);
    Keep_keys_in_front(area_);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    setContextMenuPolicy(Qt::NoContextMenu);

    picWork = new QLabel(this);
    picWork->setObjectName("picWork");
    picWork->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &MDIForm1::Timer1_Timer);

    MDIForm_Load();
}

MDIForm1::~MDIForm1() {
    if (g_mdiform == this) GLB_mdiform_open = false;
}

void MDIForm1::MDIForm_Load() {
    GLB_mdiform_open = true;
    painted_width = painted_height = 0;
    painted_state = 0;
    Set_main_caption();
    Restore_main_window_position();
    Fit_main_window_to_screen();
    area_->setBackground(Color_from_long(static_cast<int>(Round_whole(GLB_back_color))));
    Show_toolbar_as_chosen(this);
    if (f_ghost* ghost = Ghost()) setWindowIcon(ghost->PIC.picture(70));

    GLB_background_image = Get_gen_param("background_image");
    if (GLB_background_image.isEmpty()) return;
    if (Path_exist(GLB_background_image)) {
        if (Viewer().Load_picture_into_control(picWork, GLB_background_image)) {
            background_picture = picWork->pixmap();
            background_width = Px_to_twips(background_picture.width());
            background_height = Px_to_twips(background_picture.height());
        }
        picWork->clear();
        MDIForm_Resize();
    } else {
        Msg_box("Background image file not found: " + GLB_background_image);
        GLB_background_image.clear();
        Set_gen_param("background_image", "");
    }
}

void MDIForm1::Restore_main_window_position() {
    const Main_window_placement p =
        Restore_main_window_geometry(Get_gen_param, Screen_width_twips(this), Screen_height_twips(this));
    Move_form(this, p.left, p.top);
    Resize_form(this, p.width, p.height);
}

int MDIForm1::Window_state() const {
    if (isMinimized()) return 1;
    if (isMaximized()) return 2;
    return 0;
}

void MDIForm1::MDIForm_Resize() {
    if (Window_state() == 0) {
        const double sw = Screen_width_twips(this), sh = Screen_height_twips(this);
        double width = Form_width(this), height = Form_height(this);
        if (width > sw) width = sw;
        if (height > sh - kTop_reserve) height = sh - kTop_reserve;
        if (width != Form_width(this) || height != Form_height(this)) Resize_form(this, width, height);
        double left = Form_left(this), top = Form_top(this);
        if (top + height > sh - kTop_reserve) top = sh - kTop_reserve - height;
        if (left + width > sw) left = sw - width;
        if (left != Form_left(this) || top != Form_top(this)) Move_form(this, left, top);
    }
    // Repaints once, a moment after the last of a series of resizes.
    if (!isMinimized() && !GLB_background_image.isEmpty()) Timer1->start(100);
}

void MDIForm1::Timer1_Timer() {
    Timer1->stop();
    if (Form_height(this) <= 2000 || isMinimized()) return;
    const double w = Form_width(this), h = Form_height(this);
    const int state = Window_state();
    if (w == painted_width && h == painted_height && state == painted_state) return;
    const QSize client = area_->viewport()->size();
    QPixmap surface(client.isEmpty() ? QSize(1, 1) : client);
    surface.fill(area_->background().color());
    if (!background_picture.isNull()) {
        const qint64 client_w = Px_to_twips(client.width()), client_h = Px_to_twips(client.height());
        const qint64 x = (client_w - qint64(background_width)) / 2 / kTwips_per_pixel;
        const qint64 y = (client_h - qint64(background_height)) / 2 / kTwips_per_pixel;
        QPainter painter(&surface);
        painter.drawPixmap(int(x), int(y), background_picture);
    }
    const QColor back = area_->background().color();
    QBrush brush(back);
    brush.setTexture(surface);
    area_->setBackground(brush);
    painted_width = w;
    painted_height = h;
    painted_state = state;
}

void MDIForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    MDIForm_Resize();
}

void MDIForm1::keyPressEvent(QKeyEvent* event) {
    // The resource window has the keys while no view is active.
    f_ghost* ghost = Ghost();
    if (!ghost || area_->activeSubWindow()) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    const int code = Hot_key_code(event->key());
    if (code >= 0 && ghost->Form_KeyDown(code, Hot_key_shift(event->modifiers()))) {
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && ghost->Form_KeyPress(text.at(0).unicode())) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool MDIForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched != area_->viewport()) return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // A press an inner window leaves (the right button on its title bar, which opens its system menu)
            // comes up here as well: only the background's own presses open the general menu.
            const auto* e = static_cast<QMouseEvent*>(event);
            if (!area_->viewport()->childAt(e->position().toPoint())) Show_main_popup(Vb_button(e->button()));
            break;
        }
        case QEvent::MouseButtonDblClick:
            Tile_windows();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (!Drag_record_from_mime(e->mimeData())) return false;
            Show_drag_picture(e, MDIForm_DragOver(0));
            e->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            break;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const auto record = Drag_record_from_mime(e->mimeData());
            if (!record) return false;
            Show_drag_picture(e, kDrag_leave_picture);
            e->acceptProposedAction();
            const QPointF p = e->position();
            // The drag's own loop is still running: the question comes once it has ended.
            const Drag_record r = *record;
            QTimer::singleShot(0, [r, p] {
                try {
                    MDIForm_DragDrop(r, Px_to_twips(int(p.x())), Px_to_twips(int(p.y())));
                } catch (const std::exception& ex) {
                    Show_error(ex);
                }
            });
            return true;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MDIForm1::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    if (!GLB_mdi_rebuilding) {
        // Quitting keeps the main window's place, closes the views through their own handling and ends the program;
        // a view that stays open (its text could not be saved) keeps the main window too.
        if (!Quit_program()) {
            event->ignore();
            return;
        }
    } else {
        Save_mdiform_position();
        area_->closeAllSubWindows();
        GLB_mdi_rebuilding = false;
    }
    unloaded_ = true;
    // The resource window goes with the main window now, so that the next main window loads a fresh one.
    if (f_ghost* ghost = Ghost(); ghost && ghost->parent() == this) delete ghost;
    background_picture = QPixmap();
    GLB_mdiform_open = false;
    if (g_mdiform == this) g_mdiform = nullptr;
    event->accept();
}

MDIForm1* Mdiform() {
    return g_mdiform.data();
}

MDIForm1* Load_mdiform() {
    if (!g_mdiform) {
        Use_icon_caching_style();
        new MDIForm1;
    }
    return g_mdiform.data();
}

MDIForm1* Rebuild_main_window() {
    if (MDIForm1* main = Mdiform()) {
        const Reentry_guard rebuilding(GLB_mdi_rebuilding);
        main->close();
    }
    MDIForm1* main = Load_mdiform();
    main->show();
    return main;
}

int MDIForm_DragOver(int state) {
    if (state != 1 && !Last_view_is(View_kind::random_item)) return 72;
    return kDrag_leave_picture;
}

void MDIForm_DragDrop(const Drag_record& drag, double x, double y) {
    qint64 item_nr = drag.drag_item_nr;
    bool from_calendar = false;
    if (drag.dragged_item_nr != 0) {
        item_nr = drag.dragged_item_nr;
        from_calendar = true;
    }
    if (Drop_dragged_window(drag, x, y, Window_drop_target::background)) return;
    if (drag.drag_colcat.isEmpty() && item_nr == 0) return;
    if (drag.drag_colcat.isEmpty() || item_nr != 0) {
        Item_drop(item_nr, from_calendar);
    } else {
        Category_drop(drag.drag_colcat, drag.drag_title);
    }
}
