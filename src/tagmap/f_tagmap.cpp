/*
 * Shows a map as a window of tags painted on one panel and carries out what the user does with
 * them. An open function builds the window and calls Form_Load, which identifies the map, applies
 * its settings and calls Rinfresca; that loads the rows and has Build_panels lay them out. Presses
 * and keys arrive through Tag_panel and eventFilter and end in a selection, a command or an opened
 * item. Tags count from 1, with 0 for none. Calls that run the event loop can close the map, hence
 * the QPointer checks after them.
 */
#include "tagmap/f_tagmap.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <map>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/links.h"
#include "core/long_work.h"
#include "core/maps.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "core/view_hooks.h"
#include "core/window_frame.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/random_source.h"
#include "platform/twips.h"
#include "platform/twips_rect.h"
#include "shell/folder_picker.h"
#include "shell/start.h"
#include "tagmap/auto_selection.h"
#include "tagmap/map_commands.h"
#include "tagmap/map_operations.h"
#include "tagmap/map_params.h"
#include "tagmap/selection.h"
#include "tagmap/tag_drag.h"
#include "tagmap/tag_drop.h"
#include "tagmap/tagmap_host.h"

namespace {
// A resize must have been quiet for this long before Timer1_Timer rebuilds the tags, so dragging a
// window edge does not cause a build at each step.
constexpr qint64 kResize_settle_ms = 100;

Tagmap_host& Host() {
    return Current_tagmap_host();
}

// Used both to paint the captions and to measure them for the layout; two different fonts would
// make the computed tag sizes wrong. A font size of zero or less falls back to 10 points.
QFont Tag_font() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(GLB_font_size > 0 ? GLB_font_size : 10);
    font.setBold(false);
    return font;
}

QFont Caption_font() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

// Measures with the same mnemonic flag that paintEvent draws with, so an ampersand marking a
// shortcut letter adds no width.
double Text_width_twips(const QFontMetrics& fm, const QString& text) {
    return Px_to_twips(fm.size(Qt::TextShowMnemonic, text).width());
}

// The widest line of a content, as the preview box would show it.
double Widest_line_twips(const QFontMetrics& fm, const QString& content) {
    double widest = 0;
    if (content.isEmpty()) return widest;
    for (const QString& line : content.split(QStringLiteral("\r\n"))) {
        widest = std::max(widest, Text_width_twips(fm, line));
    }
    return widest;
}

QRect Px_rect(const Rect_twips& r) {
    return Px(r.left, r.top, r.width, r.height);
}
}  // namespace

Tag_panel::Tag_panel(f_tagmap* map) : QWidget(map), map_(map) {
    setFocusPolicy(Qt::StrongFocus);
    // With tracking on, moves without a pressed button arrive too, and mouseMoveEvent uses them to
    // reset the idle time.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAcceptDrops(true);
}

// Returns the number of the tag under the point, or 0 for a spot beside the tags. The test uses
// the rectangles of the last build.
int Tag_panel::Tag_at(const QPoint& pos) const {
    for (int i = 1; i <= map_->model.VL_nr_panels(); ++i) {
        if (map_->Tag_rect(i).contains(pos)) return i;
    }
    return 0;
}

void Tag_panel::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setFont(Tag_font());
    const QPalette& pal = palette();
    for (int i = 1; i <= map_->model.VL_nr_panels(); ++i) {
        const QRect r = map_->Tag_rect(i);
        // Tags outside the area to be repainted are skipped, so Set_tag_color can refresh a single
        // tag cheaply.
        if (!r.intersects(event->rect()) || r.isEmpty()) continue;
        p.fillRect(r, Color_from_long(map_->Tag_back_color(i)));
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(Qt::black);
        p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                   map_->model.VL_button_captions[static_cast<size_t>(i)]);
    }
}

void Tag_panel::Press(QMouseEvent* event) {
    const int i = Tag_at(event->position().toPoint());
    if (i == 0) return;
    // Selecting a tag runs code that may close the map and delete it together with this panel.
    // After that call nothing here may use map_ or this, only the guarded pointer.
    QPointer<f_tagmap> map(map_);
    // A left press gives the tag the focus first, so the focus handler selects before the press handler runs.
    if (event->button() == Qt::LeftButton) {
        map->pan_GotFocus(i);
        if (!map) return;
        map->drag_press_pos_ = event->position().toPoint();
    }
    map->pan_MouseDown(i, event->button(), event->modifiers());
}

void Tag_panel::mousePressEvent(QMouseEvent* event) {
    Press(event);
}

// The second press of a quick pair arrives as a double click; the map times presses itself.
void Tag_panel::mouseDoubleClickEvent(QMouseEvent* event) {
    Press(event);
}

void Tag_panel::mouseMoveEvent(QMouseEvent* event) {
    Host().reset_idle_time();
    if (!(event->buttons() & Qt::LeftButton) || map_->drag_index_ == 0) return;
    // A press becomes a drag once the horizontal and vertical distances add up to the system's
    // limit. With a limit of 10, a move of 6 and 3 is still a click, while 6 and 4 starts the
    // drag.
    if ((event->position().toPoint() - map_->drag_press_pos_).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    map_->Start_tag_drag();
}

void Tag_panel::mouseReleaseEvent(QMouseEvent*) {
    map_->drag_index_ = 0;
}

void Tag_panel::dragEnterEvent(QDragEnterEvent* event) {
    Tag_panel_drag_move(*map_, event);
}

void Tag_panel::dragMoveEvent(QDragMoveEvent* event) {
    Tag_panel_drag_move(*map_, event);
}

void Tag_panel::dropEvent(QDropEvent* event) {
    // A drop beside the tags is passed on with tag number 0.
    Tag_panel_drop(*map_, this, Tag_at(event->position().toPoint()), event);
}

// Builds the widgets and menus and keeps the request; no map is read until Form_Load runs. Since
// the window deletes itself when closed, a pointer to it must be checked after whatever may close
// it.
f_tagmap::f_tagmap(const Map_request& request, QWidget* parent) : QWidget(parent), handover_(request) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("f_tagmap"));
    model.VL_tags.resize(1);
    pan_pan_ = new Tag_panel(this);
    pan_pan_->hide();
    fra_edit_ = new QFrame(this);
    fra_edit_->setFrameShape(QFrame::Box);
    fra_edit_->hide();
    edit_box_ = new QPlainTextEdit(fra_edit_);
    edit_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_box_->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette pal = edit_box_->palette();
    pal.setColor(QPalette::Base, Color_from_long(Tag_color::highlight));
    edit_box_->setPalette(pal);
    connect(edit_box_, &QPlainTextEdit::textChanged, this, [this] { Edit_box_Change(); });
    connect(edit_box_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Host().popup_menu(m_edit_popup_, edit_box_->mapToGlobal(pos)); });
    Build_menus();
    // The preview's viewport needs the filter as well as the box itself: keys go to the box, mouse
    // events to the viewport.
    for (QObject* o : {static_cast<QObject*>(this), static_cast<QObject*>(pan_pan_), static_cast<QObject*>(edit_box_),
                       static_cast<QObject*>(edit_box_->viewport()), static_cast<QObject*>(fra_edit_)}) {
        o->installEventFilter(this);
    }
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer1.start();
}

f_tagmap::~f_tagmap() = default;

// Turns the rows of the menu table into actions. A submenu row registers its menu under its own
// id, so it has to come before the rows placed in it; otherwise menus.at throws.
void f_tagmap::Build_menus() {
    enabled_by_kind_.fill(true);
    m_popup_ = new QMenu(this);
    m_popup_->setObjectName(QStringLiteral("m_popup"));
    m_edit_popup_ = new QMenu(this);
    m_edit_popup_->setObjectName(QStringLiteral("m_edit_popup"));
    std::map<Map_menu, QMenu*> menus{{Map_menu::popup, m_popup_}, {Map_menu::edit_popup, m_edit_popup_}};
    for (const Menu_row& row : Map_menu_rows()) {
        QMenu* menu = menus.at(row.menu);
        QAction* a = nullptr;
        switch (row.kind) {
            case Menu_row_kind::separator:
                a = menu->addSeparator();
                break;
            case Menu_row_kind::submenu: {
                QMenu* sub = menu->addMenu(row.caption);
                menus[row.submenu] = sub;
                a = sub->menuAction();
                if (row.handler) connect(sub, &QMenu::aboutToShow, this, [this, &row] { row.handler(*this); });
                break;
            }
            case Menu_row_kind::entry:
                a = menu->addAction(row.caption);
                a->setCheckable(row.checkable);
                a->setVisible(!row.hidden);
                // The slot keeps a reference to the table row, so the table must live at least as
                // long as the window. A handler takes precedence over a command.
                connect(a, &QAction::triggered, this, [this, &row] {
                    if (row.handler) {
                        row.handler(*this);
                    } else {
                        if (row.command) Run_operation(*row.command);
                    }
                });
                break;
        }
        // A row without an entry id gets no place in actions_ and cannot be reached through
        // menu_action.
        if (!row.entry) continue;
        a->setObjectName(row.name);
        actions_[size_t(*row.entry)] = a;
    }
    connect(m_popup_, &QMenu::aboutToShow, this, [this] { Update_menu_states(); });
}

void f_tagmap::Enable_menus_by_kind() {
    for (const Menu_row& row : Map_menu_rows()) {
        // Depends on model.map, so it has to run after the map was identified. The result is kept,
        // and Update_menu_states combines it with what else an entry needs.
        if (row.entry) enabled_by_kind_[size_t(*row.entry)] = Enabled_on_map(row.enabled_on, model.map);
    }
    Update_menu_states();
}

// An entry is enabled when its map kind allows it.
void f_tagmap::Update_menu_states() {
    for (const Menu_row& row : Map_menu_rows()) {
        // Separators may lack an entry id; other rows must have one, because it is dereferenced
        // below.
        if (row.kind == Menu_row_kind::separator) continue;
        QAction* a = menu_action(*row.entry);
        bool enabled = enabled_by_kind_[size_t(*row.entry)];
        // Form_Load sets this property when it finds items that refer to the map.
        if (row.needs_referring_items && !a->property("referred").toBool()) enabled = false;
        a->setEnabled(enabled);
    }
}

// Runs a command and turns exceptions into a message and the result false, so none escapes into
// Qt's event handling. The error number object_unloaded just says that the window went away during
// the work and is not shown. The command may have closed the map, so a caller that goes on
// afterwards has to check that it still exists.
bool f_tagmap::Run_operation(Map_command command, const QVariant& argument) {
    QPointer<f_tagmap> self(this);
    try {
        return Run_map_command(command, *this, argument);
    } catch (const App_error& e) {
        if (self && e.number() != Err::object_unloaded) Show_error(e);
    } catch (const std::exception& e) {
        Show_error(e);
    }
    return false;
}

// Inside the main window's area the frame that is moved, minimized or closed belongs to the
// surrounding sub-window, not to this widget. Standing alone, the map is its own frame.
QWidget* f_tagmap::Placed_window() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->widget() == this) return sub;
    return this;
}

bool f_tagmap::Window_minimized() {
    return Placed_window()->isMinimized();
}
bool f_tagmap::Window_maximized() {
    return Placed_window()->isMaximized();
}

// A number outside the last build gives an empty rectangle, which paintEvent skips and Tag_at
// cannot hit.
QRect f_tagmap::Tag_rect(int i) const {
    if (i < 1 || static_cast<size_t>(i) >= tag_rects_.size()) return QRect();
    return tag_rects_[static_cast<size_t>(i)];
}

int f_tagmap::Tag_back_color(int i) const {
    if (i < 1 || static_cast<size_t>(i) >= tag_colors_.size()) return Kind_color();
    return tag_colors_[static_cast<size_t>(i)];
}

int f_tagmap::Kind_color() const {
    if (model.map.VL_is_collection_map) return Tag_color::collection_map;
    if (model.map.VL_is_top_map) return Tag_color::top_map;
    return Tag_color::category_map;
}

void f_tagmap::Set_tag_color(int i, int color) {
    if (i < 1 || static_cast<size_t>(i) >= tag_colors_.size()) return;
    tag_colors_[static_cast<size_t>(i)] = color;
    pan_pan_->update(Tag_rect(i));
}

// The flag is set only once a sub-window has been found. A call made before the map is placed thus
// does nothing, and showEvent can try again without connecting twice.
void f_tagmap::Watch_activation() {
    if (activation_watched_) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        activation_watched_ = true;
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates old_state, Qt::WindowStates new_state) {
                    // Other state changes, such as minimizing an active window, come through the
                    // same signal; just the step from inactive to active counts.
                    if ((new_state & Qt::WindowActive) && !(old_state & Qt::WindowActive)) Form_Activate();
                });
    }
}

// Identifies the map, applies its settings, loads and lays out its tags, selects the requested one
// and shows or prepares the window. VL_loading stays set through these steps so that resizes and
// timer ticks are ignored. On false the map has been closed and may already be deleted, so the
// caller must not use it unchecked.
bool f_tagmap::Form_Load(QString*) {
    QPointer<f_tagmap> self(this);
    try {
        Write_trace("f_tagmap form_load");
        VL_loading = model.VL_loading = true;
        const QString key = Split_map_reference(handover_.reference, item_part_);
        Write_trace("f_tagmap form_load vl_colcat=" + key);
        Watch_activation();

        if (handover_.slot == 0) {
            // Only the opener creates maps, and it always hands over a slot.
            Show_error(App_error(Err::subscript_out_of_range, "No window slot was handed over for map " + key + "."));
            // Set before closing, so that handlers run by the closing see a map that is going
            // away.
            VL_unloading = true;
            Close_window();
            return false;
        }
        model.map = Identify_map(key);
        if (!model.map.VL_is_top_map && model.map.VL_collection_idx == 0) {
            // A key whose collection is none of the collections would only gather rows that no view shows.
            Msg_box("Map \"" + key + "\" not found.", Mb::ok_only);
            VL_unloading = true;
            Close_window();
            return false;
        }
        Enable_menus_by_kind();
        Set_collection_icon(model.map.VL_collection_idx, this);
        if (!self) return false;

        // Taken over only after the map was found: with a slot other than 0, Form_Unload saves the
        // position, frees the slot and tells the host.
        VL_slot = handover_.slot;
        loaded_slot_ = VL_slot;
        menu_action(Map_entry::open_referring_maps)->setProperty("referred", false);

        int referring = 0;
        if (model.map.is_category_map()) referring = Count_lines(Referring_items(model.map.VL_colcat));
        if (referring > 0) menu_action(Map_entry::open_referring_maps)->setProperty("referred", true);
        setWindowTitle(Map_caption(model.map, referring));
        if (!model.map.is_category_map()) {
            menu_action(Map_entry::random_item_view_of_selected_tag)->setVisible(false);
            menu_action(Map_entry::random_item_view_of_tag)->setVisible(false);
        }
        Write_trace("f_tagmap form_load me.caption set");
        menu_action(Map_entry::random_map_of_category)->setVisible(model.map.VL_is_collection_map);
        menu_action(Map_entry::random_map_of_this_map)->setVisible(GLB_mind_management);
        menu_action(Map_entry::random_item_of_this_map)->setVisible(GLB_mind_management);
        // Comes after the visibility settings above, because it must override them, for example
        // for a collection map's random_map_of_category.
        if (!GLB_mind_management) {
            for (const Map_entry entry :
                 {Map_entry::random_item_view_of_selected_tag, Map_entry::random_map_of_category,
                  Map_entry::random_item_view_of_tag, Map_entry::separator_after_random_views}) {
                menu_action(entry)->setVisible(false);
            }
        }
        Update_menu_states();

        // Puts the last click a day into the past, so a map just opened does not look recently
        // clicked.
        VL_last_click_time = Now().addDays(-1);
        if (VL_unloading) {
            Close_window();
            return false;
        }

        // A starting geometry that remains if the settings cannot be read; Load_parameters shows
        // such an error and returns normally.
        Resize_form(this, 9600, 7200);
        Move_form(this, 0, 0);
        Load_parameters(model.map.VL_colcat);
        Start_auto_selection(*this);
        menu_action(Map_entry::auto_size)->setChecked(VL_auto_size);
        model.VL_button_captions.assign(1, QString());
        Rinfresca();
        if (!self) return false;
        Host().enable_tile_menu();
        if (model.VL_nr_items < 0) {
            Close_window();
            return false;
        }

        // An item named in the reference wins over the start item's number. Both searches stop at
        // the first match, and if there is none the selection made by the build stays.
        if (item_part_.isEmpty() && handover_.start_item != 0) {
            for (int i = 1; i <= model.VL_nr_items; ++i) {
                if (model.tag(i).item_nr == handover_.start_item) {
                    Select_tag(i);
                    break;
                }
            }
            start_item_taken_ = true;
        } else if (!item_part_.isEmpty()) {
            for (int i = 1; i <= model.VL_nr_items; ++i) {
                if (Same_text(model.tag(i).title, item_part_)) {
                    Select_tag(i);
                    break;
                }
            }
        }

        VL_resize_pending = false;
        const bool placed = Placed_window() != this;
        if (placed) {
            Placed_window()->show();
            show();
            pan_pan_->setFocus();
        } else {
            // The opener places the window afterwards; it takes this geometry when it is first shown there.
            const QRectF r = Form_rect_twips(this);
            pending_geometry_ = Rect_twips{r.x(), r.y(), r.width(), r.height()};
            placement_pending_ = true;
        }
        // Delivers the resize and show events of the placing while VL_loading is still set, so
        // they are not taken for a resize by the user. The user may also have closed the map in
        // these events.
        QCoreApplication::processEvents();
        if (!self || VL_unloading) return false;
        VL_loading = model.VL_loading = false;
        if (VL_open_child_maps) {
            Run_operation(Map_command::open_child_maps);
            QCoreApplication::processEvents();
            if (!self || VL_unloading) return false;
        }
        if (placed) Host().adapt_mdiform_to_child(Placed_window());
        return true;
    } catch (const App_error& e) {
        if (self && e.number() != Err::object_unloaded) Show_error(e);
    } catch (const std::exception& e) {
        Show_error(e);
    }
    if (self) {
        // Closing comes last, since the window may delete itself through it.
        VL_loading = model.VL_loading = false;
        Close_window();
    }
    return false;
}

// Reads the stored settings of a map and brings the fields, the window and the check marks in line
// with them. Optional settings that are absent leave the present value alone. An interval that is
// still 0 afterwards gets a random one.
void f_tagmap::Load_parameters(const QString& key) {
    try {
        const Map_settings s = Read_map_settings([&key](const QString& p) { return Get_map_param(key, p); },
                                                 Host().main_window(), Random());
        VL_start_map = s.start_map;
        menu_action(Map_entry::start_map)->setChecked(VL_start_map);
        VL_auto_size = s.auto_size;
        menu_action(Map_entry::auto_size)->setChecked(VL_auto_size);
        Resize_form(this, s.width, s.height);
        Move_form(this, s.left, s.top);
        VL_nr_columns = s.nr_columns;
        menu_action(Map_entry::number_of_columns)
            ->setText("Number of columns (now " + QString::number(VL_nr_columns) + ")");
        if (s.random) VL_random = *s.random;
        menu_action(Map_entry::random_selection)->setChecked(VL_random != 0);
        if (s.double_random) GLB_double_random = *s.double_random;
        menu_action(Map_entry::double_random_selection)->setChecked(GLB_double_random != 0);
        if (s.open_child_topics) VL_open_child_maps = *s.open_child_topics;
        menu_action(Map_entry::auto_open_child_maps)->setChecked(VL_open_child_maps != 0);
        if (s.interval) VL_interval = *s.interval;
        if (VL_interval == 0) VL_interval = Random_interval(Random());
        VL_autom = s.autom;
        menu_action(Map_entry::auto_selection)->setChecked(VL_autom != 0);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

// Stores the height the window has without the preview box, or each saving and loading with the
// box open would make the map taller. A window of 7200 twips with a box of 1500 is stored as 5700.
void f_tagmap::Save_height() {
    double height = Form_height(this);
    if (!fra_edit_->isHidden()) height -= Px_to_twips(edit_box_->height());
    Set_map_param(model.map.VL_colcat, Map_param::height, Twips_text(height));
}

void f_tagmap::Salva_posizione_form() {
    // A map without a key has nowhere to store its position, and the top value kTop_not_stored
    // marks a position that must not be kept.
    if (model.map.VL_colcat.isEmpty() || Form_top(this) == kTop_not_stored) return;
    const QString& key = model.map.VL_colcat;
    Set_map_param(key, Map_param::top, Twips_text(Form_top(this)));
    Set_map_param(key, Map_param::left, Twips_text(Form_left(this)));
    Save_height();
    Set_map_param(key, Map_param::width, Twips_text(Form_width(this)));
}

// Called on each refresh, before the rows are loaded. Auto size is not written here;
// m_auto_size_Click and Build_once store it when it changes.
void f_tagmap::Save_parameters() {
    const QString& key = model.map.VL_colcat;
    if (Form_top(this) != kTop_not_stored) {
        Set_map_param(key, Map_param::top, Twips_text(Form_top(this)));
        Set_map_param(key, Map_param::left, Twips_text(Form_left(this)));
        Save_height();
        Set_map_param(key, Map_param::width, Twips_text(Form_width(this)));
    }
    Set_map_param(key, Map_param::nr_columns, QString::number(VL_nr_columns));
    Set_map_param(key, Map_param::randomico, QString::number(VL_random));
    Set_map_param(key, Map_param::double_random, QString::number(GLB_double_random));
    Set_map_param(key, Map_param::intervallo, QString::number(VL_interval));
    Set_map_param(key, Map_param::autom, QString::number(VL_autom));
}

// The key passed in is not used: the model reads the rows of its own map. The result says whether
// the rows changed, which Refresh_renamed uses to decide on a build.
bool f_tagmap::Load_items(const QString&, const QString& renamed_to) {
    model.VL_loading = VL_loading;
    return model.Load_items(renamed_to);
}

// Adds one filler row to the database so that an empty category is not without a tag. False means
// that no row was added, because the map or its rights do not allow it, no database is open or the
// insert failed.
bool f_tagmap::Insert_filler_item() {
    if (!model.map.is_category_map() || !model.May_add_rows() || !GLB_database) return false;
    try {
        GLB_database->Execute("insert into repos (collection, cat, item_title) values (?, ?, ?)",
                              {model.map.VL_collection, model.map.VL_cat, kFiller_title});
        return true;
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
}

void f_tagmap::Rinfresca() {
    Refresh_renamed(Map_rename{});
}

// Reloads the rows and rebuilds the tags if needed. When the renamed map is this one, the new key
// is adopted before anything is saved or loaded; an empty rename makes it a plain refresh.
void f_tagmap::Refresh_renamed(const Map_rename& rename) {
    QPointer<f_tagmap> self(this);
    QCoreApplication::processEvents();
    if (!self || VL_unloading) return;
    if (!rename.empty() && Same_text(model.map.VL_colcat, rename.old_key)) {
        // A renamed collection changes the collection part too.
        model.map = Identify_map(rename.new_key);
        setWindowTitle(model.map.VL_cat);
    }
    // Has to follow the change of key above, so that the settings go to the new key and not to the
    // old one.
    Save_parameters();
    // An empty map gets its filler item once; a map that may not add rows keeps showing fillers instead.
    bool filler_tried = false;
    // Runs at most twice. For an empty category map the first pass finds no rows and inserts a
    // filler item, and the second pass loads and builds it. filler_tried stops a third pass if the
    // map still turns out empty.
    for (;;) {
        const bool changed = Load_items(model.map.VL_colcat, rename.new_key);
        if (!self) return;
        // A category deleted as a whole takes its map with it; its map gets no filler item.
        if (model.VL_nr_items == 0 && Host().deleting_category()) {
            Close_window();
            return;
        }
        if (changed) {
            if (model.VL_nr_items < 0) {
                Close_window();
            } else {
                Build_panels();
            }
            return;
        }
        if (model.VL_nr_items != 0) {
            // With unchanged rows the tags are rebuilt only when the number of columns differs
            // from the one laid out.
            if (VL_layout_columns != VL_nr_columns) Build_panels();
            return;
        }
        if (filler_tried || !Insert_filler_item()) {
            if (model.VL_nr_panels() == 0) Build_panels();
            return;
        }
        Set_hourglass(0);
        filler_tried = true;
    }
}

void f_tagmap::Build_panels() {
    bool force = false;
    Build_panels(force);
}

// force_auto_size goes in and out: a build that switches auto size off clears it, and the caller
// sees that. A request made during a running build returns at once, before its tags are laid out.
void f_tagmap::Build_panels(bool& force_auto_size) {
    // A build asked for while one runs (from a yield inside it) follows when it has ended, never inside it.
    const Reentry_guard building(building_, this);
    if (building.entered()) {
        rebuild_requested_ = true;
        // Several requests are merged into one build, which is forced if at least one of them
        // asked for it.
        rebuild_force_requested_ = rebuild_force_requested_ || force_auto_size;
        return;
    }
    QPointer<f_tagmap> self(this);
    bool force = force_auto_size;
    for (;;) {
        rebuild_requested_ = false;
        Build_once(force);
        if (!self) return;
        force_auto_size = force;
        if (!rebuild_requested_) break;
        force = rebuild_force_requested_;
        rebuild_force_requested_ = false;
    }
}

// Does one complete build: collects the measurements, has Compute_layout place the cells, then
// renews rectangles, colours and captions and restores the selection and the preview. Errors are
// shown here and do not reach the caller. The map may be gone on return, so Build_panels checks
// for that.
void f_tagmap::Build_once(bool& force_auto_size) {
    QPointer<f_tagmap> self(this);
    Host().reset_idle_time();
    // Tag numbers can change with a build, so the remembered partner would point at a different
    // tag.
    VL_double_random_partner = 0;
    if (model.VL_nr_items == 0 && Insert_filler_item()) {
        QCoreApplication::processEvents();
        if (!self || VL_unloading) return;
        Load_items(model.map.VL_colcat);
        Announce_items_changed(model.map.VL_colcat);
        if (!self || VL_unloading) return;
    }
    const Reentry_guard rebuilding(VL_rebuilding, this);
    // A minimized map keeps the tags it has.
    if (Window_minimized()) return;
    const Hourglass_scope busy;
    try {
        // Takes off the fillers that the previous layout added at the end, so they do not count as
        // tags and pile up from build to build. Ten items padded to twelve cells go back to ten. A
        // filler with an item number is a row of the database and stays.
        int n = std::max(0, model.VL_nr_items);
        while (n > 0 && model.tag(n).item_nr == 0 && Same_text(model.tag(n).title, kFiller_title)) --n;
        model.VL_nr_items = n;

        QCoreApplication::processEvents();
        // Leaves the build from the middle; the handler below recognizes the error number and
        // shows nothing.
        if (!self || VL_unloading) throw App_error(Err::object_unloaded, "Object was unloaded");
        int remembered = 0;
        // The index follows from column, row and the number of rows, so it must be read and its
        // highlight taken off before the layout changes that number.
        if (VL_current_column > 0 && VL_current_row > 0) {
            remembered = idx();
            Evidenzia(false);
        }

        const QFontMetrics tag_fm(Tag_font());
        Layout_input in;
        in.tags = n;
        in.columns = VL_nr_columns;
        in.auto_size = VL_auto_size;
        in.force_auto_size = force_auto_size;
        in.preview_on = VL_preview_on;
        // Read before the frame is hidden further down, or the layout would take it for closed.
        in.preview_frame_visible = !fra_edit_->isHidden();
        in.state = Window_maximized() ? Window_state::maximized : Window_state::normal;
        const QRectF win = Form_rect_twips(this);
        in.window = {win.x(), win.y(), win.width(), win.height()};
        in.panel = {double(Px_to_twips(pan_pan_->x())), double(Px_to_twips(pan_pan_->y())),
                    double(Px_to_twips(pan_pan_->width())), double(Px_to_twips(pan_pan_->height()))};
        in.min_window_width = Px_to_twips(Placed_window()->minimumSizeHint().width());
        // Wide enough for the caption in the layout's font and in the font the title bar really draws it in.
        in.widths.caption_width = std::max<double>(Text_width_twips(QFontMetrics(Caption_font()), windowTitle()),
                                                   Px_to_twips(Caption_bar_text_px(windowTitle())));
        in.widths.caption_allowance =
            std::max<double>(Tag_layout::caption_extra, Px_to_twips(Caption_allowance_px(Placed_window())));
        in.widths.tag_caption_widths.reserve(static_cast<size_t>(n));
        for (int i = 1; i <= n; ++i) {
            in.widths.tag_caption_widths.push_back(Text_width_twips(tag_fm, model.Tag_caption(i)));
        }
        // The contents are measured only for an open preview, which spares splitting long texts
        // into lines on other builds.
        if (VL_preview_on) {
            for (int i = 1; i <= n; ++i)
                in.widths.content_line_widths.push_back(Widest_line_twips(tag_fm, model.tag(i).content));
        }
        in.main = Host().main_window();
        in.screen_width = Screen_width_twips(this);
        in.screen_height = Screen_height_twips(this);
        // This map's own frame (its sub-window's), in logical pixels, as the window's size above is measured.
        const QSizeF extra = Frame_extra_twips(this);
        in.extra_height = extra.height();
        in.nonclient_width = extra.width() + kReference_frame_width;
        fra_edit_->hide();

        layout_ = Compute_layout(in);
        if (layout_.main_restored) Host().restore_main_window();
        if (layout_.main_resized) Host().set_main_window_size(layout_.main.width, layout_.main.height);
        // The layout can give up auto size. The field, the check mark, the stored setting and the
        // caller's flag have to change together, or the next build would force it again.
        if (layout_.auto_size_switched_off) {
            VL_auto_size = false;
            menu_action(Map_entry::auto_size)->setChecked(false);
            Set_map_param(model.map.VL_colcat, Map_param::auto_size, "0");
            force_auto_size = false;
        }
        VL_layout_rows = layout_.rows;
        VL_layout_columns = layout_.columns;

        // The grid can have more cells than tags. Ten tags in a grid of twelve cells get two
        // fillers, numbers 11 and 12, which exist in memory only.
        const int k = static_cast<int>(layout_.cells.size());
        while (model.VL_nr_items < k) {
            ++model.VL_nr_items;
            model.clear_item_vector(model.VL_nr_items);
            model.tag(model.VL_nr_items).title = kFiller_title;
        }
        // The three lists have one entry more than there are cells, since entry 0 is unused: tag i
        // takes its place from cell i - 1. Fresh colours also clear leftover highlights.
        model.VL_button_captions.assign(static_cast<size_t>(k) + 1, QString());
        tag_rects_.assign(static_cast<size_t>(k) + 1, QRect());
        tag_colors_.assign(static_cast<size_t>(k) + 1, Kind_color());
        for (int i = 1; i <= k; ++i) {
            tag_rects_[static_cast<size_t>(i)] = Px_rect(layout_.cells[static_cast<size_t>(i - 1)]);
            model.VL_button_captions[static_cast<size_t>(i)] = model.Shown_caption(i);
        }

        // The remembered number is 0 without an earlier selection and may lie past the end after
        // items were deleted: 9 with six tags left falls back to 1.
        int current = remembered;
        if (current < 1 || current > model.VL_nr_items) current = 1;
        X_y_from_idx(current);

        const Rect_twips& panel = layout_.panel;
        pan_pan_->setGeometry(Px_rect(panel));
        pan_pan_->show();
        pan_pan_->update();
        Evidenzia(true);
        // Evidenzia leaves the preview alone while a resize is pending, so the box is filled here
        // as well. On a category map, a tag whose title names a map is left out.
        if (VL_preview_on) {
            const Tag& t = model.tag(current);
            QString text;
            bool fill = true;
            if (!model.map.is_category_map()) {
                text = model.Get_item_list(t.title);
            } else if (Map_exists(t.title, false)) {
                fill = false;
            } else {
                text = t.content;
            }
            if (fill) Show_preview(text);
        }
        VL_current_content = model.tag(current).content;

        // A maximized window keeps the geometry that the window system gave it.
        if (in.state == Window_state::normal) {
            Move_form(this, layout_.window.left, layout_.window.top);
            Resize_form(this, layout_.window.width, layout_.window.height);
        }
        if (layout_.preview_frame_visible) {
            fra_edit_->setGeometry(Px_rect(layout_.preview_frame));
            edit_box_->setGeometry(0, 0, fra_edit_->width(), fra_edit_->height());
            fra_edit_->show();
        }
        Host().adapt_mdiform_to_child(Placed_window());
    } catch (const App_error& e) {
        if (self && e.number() != Err::object_unloaded) Show_error(e);
    } catch (const std::exception& e) {
        Show_error(e);
    }
    if (!self) return;
    // Form_Resize compares against this size to tell the build's own sizing from the user's. It is
    // also recorded after an error, so a failed build is not repeated endlessly by its own resize.
    built_size_ = Placed_window()->size();
    VL_resize_pending = false;
}

int f_tagmap::idx() const {
    return Idx_of(VL_current_column, VL_current_row, VL_layout_rows);
}

void f_tagmap::X_y_from_idx(int index) {
    Column_row_of(index, VL_layout_rows, VL_current_column, VL_current_row);
}

// Switching auto size on forces a build at once; switching it off leaves the tags as they are
// until something else rebuilds them. The setting is stored as "-1" or "0".
void f_tagmap::m_auto_size_Click() {
    VL_auto_size = !VL_auto_size;
    menu_action(Map_entry::auto_size)->setChecked(VL_auto_size);
    Set_map_param(model.map.VL_colcat, Map_param::auto_size, VL_auto_size ? "-1" : "0");
    if (VL_auto_size) {
        bool force = true;
        Build_panels(force);
    }
}

void f_tagmap::Form_Resize() {
    // Noted before the checks below, so a resize that is ignored or put off still restarts the
    // settling time.
    VL_last_resize_time = Elapsed_ms();
    // What a resize does reads and writes through the connection that long work holds now.
    if (Long_work_running()) {
        resize_waits_for_long_work_ = true;
        return;
    }
    if (VL_restoring_size || VL_resize_pending || VL_loading) return;
    // The window's own sizing by a build is no resize by the user.
    if (building_ || Placed_window()->size() == built_size_) return;
    VL_resize_pending = true;
    // Auto size is on at this point, so the call switches it off: a size chosen by the user wins.
    // The build itself is left to Timer1_Timer.
    if (VL_auto_size) m_auto_size_Click();
}

void f_tagmap::Timer1_Timer() {
    if (Long_work_running()) return;
    if (resize_waits_for_long_work_) {
        resize_waits_for_long_work_ = false;
        Form_Resize();
    }
    if (VL_restoring_size || VL_loading || VL_unloading || !GLB_automatic_changes || GLB_input_box_open) return;
    // Returning here keeps the request for a later tick. After a resize at 5000 ms, a tick at 5060
    // still waits and one at 5160 builds.
    if (Elapsed_ms() - VL_last_resize_time < kResize_settle_ms) return;
    if (!building_ && VL_resize_pending) {
        if (Window_maximized()) {
            // Keeps Form_Resize from taking the change back to normal size for another resize by
            // the user. The map then gets the main window's client area less the toolbar.
            VL_restoring_size = true;
            Placed_window()->showNormal();
            const Main_window_metrics main = Host().main_window();
            Resize_form(this, main.client_width, main.client_height - main.toolbar_height - 15);
            VL_restoring_size = false;
        }
        Build_panels();
    }
    VL_resize_pending = false;
}

// Puts the highlight on the current tag or takes it off, so the column and row must be set before
// the call. Switching on also makes the tag's item the current one and fills the preview: with the
// item's content on a category map, with a list of items on other maps.
void f_tagmap::Evidenzia(bool on) {
    const int i = idx();
    // Before the first build, or after tags were removed, the position may not belong to a tag.
    if (i < 1 || i > model.VL_nr_panels()) return;
    if (!on) {
        Set_tag_color(i, Kind_color());
        if (VL_double_random_partner != 0) Set_tag_color(VL_double_random_partner, Kind_color());
        return;
    }
    Set_tag_color(i, Tag_color::highlight);
    const Tag& t = model.tag(i);
    VL_current_item_nr = t.item_nr;
    if (VL_resize_pending || !VL_preview_on) return;
    Show_preview(model.map.is_category_map() ? t.content : model.Get_item_list(t.title));
    VL_current_content = t.content;
    edit_box_->moveCursor(QTextCursor::Start);
}

// Toggles the preview while the flag and the frame agree. If they differ, the flag just follows
// the frame: switched on but not shown, it goes off, without a new build.
void f_tagmap::M_popup_view_edit_item_content2_Click() {
    const bool frame_visible = !fra_edit_->isHidden();
    if (VL_preview_on == frame_visible) {
        VL_preview_on = !VL_preview_on;
        menu_action(Map_entry::preview_box)->setChecked(VL_preview_on);
        menu_action(Map_entry::preview_box_by_key)->setChecked(VL_preview_on);
        Build_panels();
    } else {
        VL_preview_on = frame_visible;
        Set_hourglass(0);
    }
}

// The guard keeps Edit_box_Change from taking the new text for typing. The text is read back from
// the box, because that is what Edit_box_Change compares with; the original with its other line
// ends would look changed.
void f_tagmap::Show_preview(const QString& text) {
    const Reentry_guard setting(VL_setting_preview);
    edit_box_->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    VL_preview_text = edit_box_->toPlainText();
}

// The preview box is read-only: what the user types is undone.
void f_tagmap::Edit_box_Change() {
    if (VL_rebuilding || VL_loading || VL_setting_preview) return;
    if (Same_text(edit_box_->toPlainText(), VL_preview_text)) return;
    // Restores the text before the message appears, so the box is already right while the message
    // is open.
    Show_preview(VL_preview_text);
    Msg_box(model.map.is_category_map() ? "Press F10 for editing." : "this item cannot be edited", Mb::ok_only);
}

// Selects a tag, or takes the highlight off if it already has it; the position moves to the tag in
// both cases. Evidenzia works on the current position, so the old tag is cleared before the
// position changes and the new one lit after it. With VL_ctrl_select the old highlight stays, for
// this one selection.
void f_tagmap::Select_tag(int i) {
    if (i < 1 || i > model.VL_nr_panels()) return;
    if (Tag_back_color(i) == Tag_color::highlight) {
        X_y_from_idx(i);
        Evidenzia(false);
    } else {
        if (!VL_ctrl_select) Evidenzia(false);
        X_y_from_idx(i);
        Evidenzia(true);
    }
    VL_ctrl_select = false;
}

void f_tagmap::pan_GotFocus(int i) {
    // Must be read before the selection moves: a double click later uses it to see whether the tag
    // was already selected.
    VL_idx_before_click = idx();
    Select_tag(i);
    if (pan_pan_->isVisible()) pan_pan_->setFocus();
}

// Handles a press in a fixed order: the right button opens the menu, a waiting reference takes the
// press for itself, a quick second press runs the tag, and a single press merely prepares a drag.
void f_tagmap::pan_MouseDown(int i, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    Write_trace("Pan_MouseDown entry");
    if (i < 1 || i > model.VL_nr_panels()) return;
    QPointer<f_tagmap> self(this);
    if (Exactly(modifiers, Qt::ControlModifier)) VL_ctrl_select = true;
    if (button == Qt::RightButton) {
        Select_tag(i);
        Show_popup(i);
        return;
    }
    // True means the press completed a reference that was waiting for a tag, so it must not also
    // start a drag or count towards a double click.
    if (Run_operation(Map_command::complete_insert_reference, Reference_of_tag(model.map, model.tag(i).title))) {
        return;
    }
    if (!self) return;
    const double now = Seconds_since_midnight();
    if (Is_double_click(VL_last_press_seconds, now)) {
        // The second press opens something, so a small movement during it must not start a drag.
        // Its time is not stored, which leaves the first press as the measure for a third.
        drag_index_ = 0;
        if (VL_idx_before_click != i) Select_tag(i);
        Doppio_click_or_enter_su_pan(Alt_gesture(modifiers), Exactly(modifiers, Qt::ControlModifier));
        return;
    }
    VL_last_press_seconds = now;
    VL_last_click_time = Now();
    // Tags of the top map cannot be dragged: drag_index_ is not set for them.
    if (model.map.VL_is_top_map) return;
    drag_index_ = i;
    drag_copy_ = Exactly(modifiers, Qt::ShiftModifier);
}

Tag_drag f_tagmap::Tag_drag_payload(int i) const {
    Tag_drag payload;
    payload.slot = VL_slot;
    payload.index = i;
    payload.colcat = model.map.VL_colcat;
    payload.item_nr = model.tag(i).item_nr;
    payload.title = model.tag(i).title;
    payload.copy = drag_copy_;
    return payload;
}

void f_tagmap::Start_tag_drag() {
    const int i = drag_index_;
    // Cleared before exec, which runs its own event loop until the drop; a move arriving meanwhile
    // would start a second drag. Nothing touches the map after exec, as the drop may have changed
    // or closed it.
    drag_index_ = 0;
    if (i < 1 || i > model.VL_nr_panels()) return;
    auto* drag = new QDrag(pan_pan_);
    drag->setMimeData(Tag_drag_mime(Tag_drag_payload(i)));
    Set_drag_icon(drag, 1);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void f_tagmap::Form_MouseDown(Qt::MouseButton button) {
    if (button == Qt::RightButton) Show_popup(0);
}

// The first entry opens or runs the tag the menu was asked for; without such a tag it is hidden, never blank.
void f_tagmap::Show_popup(int tag_index) {
    QAction* open = menu_action(Map_entry::open_item);
    QString caption;
    if (tag_index >= 1 && tag_index <= model.VL_nr_panels()) {
        const Tag& t = model.tag(tag_index);
        if (model.map.VL_is_top_map) {
            caption = "Open current collection";
        } else if (model.map.VL_is_collection_map) {
            caption = "Open current category";
        } else if (Item_is_runnable(t.title, t.content)) {
            caption = "Run current item";
        }
    }
    open->setVisible(!caption.isEmpty());
    if (!caption.isEmpty()) open->setText(caption + " (ENTER or double click)");
    menu_action(Map_entry::open_item_separator)->setVisible(open->isVisible());
    Host().popup_menu(m_popup_, QCursor::pos());
}

void f_tagmap::mousePressEvent(QMouseEvent* event) {
    Form_MouseDown(event->button());
}

void f_tagmap::Doppio_click_or_enter_su_pan(bool alt, bool ctrl) {
    Write_trace("Doppio_click_or_enter_su_pan entry");
    // Opening can run the event loop, and a second double click or Enter arriving then is dropped.
    const Reentry_guard opening(VL_opening, this);
    if (opening.entered()) return;
    QPointer<f_tagmap> self(this);
    const int i = idx();
    if (i < 1 || i > model.VL_nr_panels()) return;
    // A copy, because what is opened below may reload the model while the tag's title and content
    // are still needed.
    const Tag tag = model.tag(i);
    const Tag_run run =
        Decide_tag_run(model.map, tag, VL_idx_before_click == i, alt, ctrl,
                       Tag_run_env{[](const QString& key, bool exact) { return Map_exists(key, exact); }});
    try {
        switch (run.kind) {
            case Tag_run_kind::nothing:
                break;
            case Tag_run_kind::open_top_map:
                Host().open_top_map();
                break;
            case Tag_run_kind::open_reference:
                Host().open_map_view(run.ref, false);
                break;
            case Tag_run_kind::create_and_open_reference:
                Create_map(run.ref);
                Host().open_map_view(run.ref, false);
                // The new map may change how this one looks, but opening it may also have closed
                // this one.
                if (self) Rinfresca();
                break;
            case Tag_run_kind::invalid_reference:
                Msg_box("Invalid reference.", Mb::ok_only);
                break;
            case Tag_run_kind::open_collection:
                Host().open_collection(run.collection_idx, run.alt, run.ctrl, false, false);
                break;
            case Tag_run_kind::open_category_view:
                Host().open_map_view(run.ref, run.alt);
                break;
            case Tag_run_kind::run_link:
                Run_link();
                break;
            case Tag_run_kind::dial:
                Execute_link(tag.content, false);
                break;
            case Tag_run_kind::open_url_content:
                Open_url(tag.content);
                break;
            case Tag_run_kind::open_url_title:
                Open_url(tag.title);
                break;
            case Tag_run_kind::edit_content:
                QCoreApplication::processEvents();
                // The events just processed can have closed the map or begun its closing.
                if (self && !VL_unloading) edit_content();
                break;
        }
    } catch (const App_error& e) {
        if (self && e.number() != Err::object_unloaded) Show_error(e);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

void f_tagmap::edit_content() {
    if (model.map.VL_is_top_map) {
        Msg_box("The content of this item cannot be edited (the item is a pointer to a collection).", Mb::ok_only);
        return;
    }
    if (model.map.VL_is_collection_map) {
        Msg_box("The content of this item cannot be edited (the item is a pointer to a category).", Mb::ok_only);
        return;
    }
    const qint64 item_nr = model.tag(idx()).item_nr;
    // A filler added by the layout has no item; an editor for it would close at once.
    if (item_nr != 0) Host().open_item_editor(item_nr);
}

void f_tagmap::Run_link() {
    // Drops the first five characters of the content and the blanks around the rest; a shorter
    // content leaves an empty link.
    Execute_link(model.tag(idx()).content.mid(5).trimmed(), true);
}

void f_tagmap::Switch_map_window(bool previous) {
    Tagmap_host& host = Host();
    if (host.count_open_maps() == 1) return;
    const int slot = Next_map_slot(
        VL_slot, host.map_count(), [&host](int s) { return host.map_open(s); }, previous);
    // Slot 0 means that no other open map was found, and the focus stays here.
    if (slot != 0) host.focus_map(slot);
}

void f_tagmap::m_open_item_Click() {
    // Makes the current tag count as selected before, as after a double click on a selected tag.
    VL_idx_before_click = idx();
    Doppio_click_or_enter_su_pan(false, false);
}

void f_tagmap::m_operations_on_selected_item_Click() {
    // Returns early when auto selection is already off, which spares writing the setting at each
    // operation.
    if (VL_autom == 0) return;
    VL_autom = 0;
    Set_map_param(model.map.VL_colcat, Map_param::autom, "0");
    menu_action(Map_entry::auto_selection)->setChecked(false);
}

// The target is computed before anything changes, as the key can also lead to the next or previous
// map. In that case the selection here stays untouched; otherwise the highlight moves with the
// position.
void f_tagmap::Arrow_key(int key) {
    VL_last_click_time = Now();
    const Arrow_move move = Arrow_navigation(key, VL_current_column, VL_current_row, VL_layout_columns, VL_layout_rows,
                                             Host().count_open_maps());
    if (move.kind == Arrow_move::Kind::switch_next) {
        Switch_map_window(false);
        return;
    }
    if (move.kind == Arrow_move::Kind::switch_previous) {
        Switch_map_window(true);
        return;
    }
    Evidenzia(false);
    VL_current_column = move.column;
    VL_current_row = move.row;
    Evidenzia(true);
}

// Classifies the key, runs the command or handler assigned to it, and returns true if the key is
// used up. A digit becomes the command's argument, while 0 passes an empty one. If the map was
// closed meanwhile, the key counts as used.
bool f_tagmap::Form_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    QPointer<f_tagmap> self(this);
    Map_key_context ctx;
    ctx.inserting_tag = GLB_inserting_tag;
    ctx.category_map = model.map.is_category_map();
    ctx.panel_visible = pan_pan_->isVisible();
    ctx.nr_columns = VL_nr_columns;
    const Map_key_decision d = Classify_map_key(key, modifiers, ctx);
    if (const Key_command* command = Key_command_for(d.action)) {
        if (command->command) Run_operation(*command->command, d.digit ? QVariant(d.digit) : QVariant());
        if (command->handler) command->handler(*this, key, modifiers);
    }
    // A key the map uses is taken off; HOME and END go on to the program-wide hot keys as well.
    if (d.action != Map_key_action::pass_on && !d.then_pass_on) return true;
    if (!self) return true;
    return Host().global_hot_keys(modifiers, key);
}

bool f_tagmap::eventFilter(QObject* watched, QEvent* event) {
    const bool key_receiver = watched == pan_pan_ || watched == edit_box_ || watched == this;
    if (key_receiver && event->type() == QEvent::ShortcutOverride) {
        // The map sees every key first and hands what it does not use to the program-wide hot keys itself.
        event->accept();
        return false;
    }
    if (key_receiver && event->type() == QEvent::KeyPress) {
        // A key the focused control ignored comes up to the window again: it was handled already.
        if (watched == this && QApplication::focusWidget() != this) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QPointer<f_tagmap> self(this);
        bool taken = true;
        // Exceptions must not pass through Qt's event delivery. After one, taken is still true and
        // the key goes no further.
        try {
            taken = Form_KeyDown(key->key(), key->modifiers());
        } catch (const std::exception& e) {
            Show_error(e);
        }
        // If the key closed the map, the event must not be handed on to an object that no longer
        // exists.
        return taken || !self;
    }
    if (watched == edit_box_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        M_popup_view_edit_item_content2_Click();
        return true;
    }
    if (watched == fra_edit_ && event->type() == QEvent::MouseButtonPress) {
        edit_content();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void f_tagmap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void f_tagmap::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Applies the geometry kept by Form_Load, once, when the opener has put the map into a
    // sub-window. A show before that leaves it pending.
    if (!placement_pending_ || Placed_window() == this) return;
    placement_pending_ = false;
    Watch_activation();
    Move_form(this, pending_geometry_.left, pending_geometry_.top);
    Resize_form(this, pending_geometry_.width, pending_geometry_.height);
    // Makes resize events at this size count as the program's own and not as the user's.
    built_size_ = Placed_window()->size();
    pan_pan_->setFocus();
    Host().adapt_mdiform_to_child(Placed_window());
}

void f_tagmap::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    Form_GotFocus();
}

void f_tagmap::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A map standing alone (not in the main window's area) is activated as a top-level window.
    if (event->type() == QEvent::ActivationChange && isWindow() && isActiveWindow()) Form_Activate();
}

void f_tagmap::Form_Activate() {
    // A map without a slot is not yet loaded or already closed, and must not be announced to the
    // host.
    if (VL_unloading || VL_slot == 0) return;
    Host().map_activated(VL_slot, model.map.VL_colcat);
    Complete_reference_to_map();
    Run_operation(Map_command::complete_copy_items, model.map.VL_colcat);
}

void f_tagmap::Form_GotFocus() {
    if (VL_unloading || VL_slot == 0) return;
    Complete_reference_to_map();
}

void f_tagmap::Complete_reference_to_map() {
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        Run_operation(Map_command::complete_insert_reference, model.map.VL_colcat);
        return;
    }
    // Activated by a press: a press on a tag makes the reference to its item first; what is still waiting after
    // the press refers to the map.
    QTimer::singleShot(0, this, [this] {
        // Qt drops the call if the map is deleted first. A closed map can still exist when it
        // runs, hence the check.
        if (!VL_unloading && VL_slot != 0) Run_operation(Map_command::complete_insert_reference, model.map.VL_colcat);
    });
}

void f_tagmap::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = VL_current_item_nr;
    sql = model.VL_sql;
    collection_idx = model.map.VL_collection_idx;
    cat = model.map.VL_cat;
}

QString f_tagmap::picture_folder() const {
    // The prefix has seven characters: "PICDIR=pictures" gives "pictures", in upper or lower case.
    // A folder that does not exist gives an empty result.
    const QString content = model.tag(idx()).content;
    if (!content.startsWith(QLatin1String("PICDIR="), Qt::CaseInsensitive)) return QString();
    const QString folder = content.mid(7);
    return QFileInfo(folder).isDir() ? folder : QString();
}

bool f_tagmap::Export_to_text() {
    Run_operation(Map_command::export_map_to_wordpad);
    return true;
}

void f_tagmap::Close_window() {
    // Closing the sub-window closes the map inside it as well, so both ways lead to closeEvent and
    // Form_Unload.
    QWidget* placed = Placed_window();
    if (placed != this) {
        placed->close();
    } else {
        close();
    }
}

void f_tagmap::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

// Ends the map's work once, however often it is closed. VL_unloading is set first, so that timers
// and refreshes stop; the position is saved while the window is still shown. An error in saving is
// shown but does not keep the slot from being freed.
void f_tagmap::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    VL_unloading = true;
    try {
        if (VL_slot != 0) Salva_posizione_form();
    } catch (const std::exception& e) {
        Show_error(e);
    }
    hide();
    // Kept in a local variable, because VL_slot is set to 0 before the host is told that the
    // window has closed.
    const int slot = VL_slot;
    if (slot != 0) Host().free_map_slot(slot);
    Timer1.stop();
    QCoreApplication::processEvents();
    VL_slot = 0;
    if (slot != 0) Host().map_window_closed();
}

QMdiSubWindow* Put_in_mdi_area(QMdiArea* area, f_tagmap* map) {
    QMdiSubWindow* sub = area->addSubWindow(map);
    // The sub-window goes away together with its map and leaves no empty frame.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

f_tagmap* Open_tagmap_window(const Map_request& request) {
    // Form_Load can close the map, which deletes it, so the pointer is checked again after the
    // call. The map has no sub-window yet; its geometry waits for the opener to place it.
    QPointer<f_tagmap> map = new f_tagmap(request);
    if (!map->Form_Load() || !map) return nullptr;
    return map;
}

f_tagmap* Load_tagmap_window(const Map_request& request, QMdiArea* area) {
    QPointer<f_tagmap> map = new f_tagmap(request);
    // Placed before loading, so Form_Load finds the sub-window and shows the map itself. Without
    // an area it behaves like Open_tagmap_window.
    if (area) Put_in_mdi_area(area, map);
    if (!map->Form_Load() || !map) return nullptr;
    return map;
}
