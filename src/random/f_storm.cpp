/*
 * Hosts a Storm, a map of movable tags, in one widget: it paints the labels and pictures and turns
 * timers, mouse, keys and menus into calls on the map. As the map's host it also answers for
 * window size, caption measurements and timers. Form_Load fills the state and the tags; pictures
 * are then loaded step by step from the event loop, and Finish_load ends both ways of opening.
 * Commands can open dialogs during which the window is closed, so Run_command keeps the map alive
 * and checks that the widget still exists. Closing runs Form_QueryUnload, then Form_Unload.
 */
#include "random/f_storm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "core/collections.h"
#include "core/common.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/params.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "platform/twips_rect.h"
#include "random/random_item_drag.h"
#include "random/storm_commands.h"
#include "random/storm_keys.h"
#include "random/storm_settings.h"
#include "random/storm_tags.h"
#include "shell/drag_record.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/shell_state.h"
#include "shell/view_frame.h"
#include "shell/viewer_services.h"
#include "shell/window_drag.h"
#include "shell/window_slots.h"

// Builds the widget and its menus without loading tags; Form_Load does that. The map gets a plain
// pointer to this window as its host, which is why the destructor has to detach it.
f_storm::f_storm(const Random_map_request& request)
    : request_(request), storm_(std::make_shared<Storm>(static_cast<Storm_host*>(this))) {
    Answer_f1(this, help_topic::random_maps);
    setObjectName("f_storm");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer1_.setObjectName("Timer1");
    timer_focus_.setObjectName("Timer_focus");
    timer_focus_.setInterval(kFocus_interval_ms);
    connect(&timer1_, &QTimer::timeout, this, &f_storm::Timer1_Timer);
    connect(&timer_focus_, &QTimer::timeout, this, &f_storm::Timer_focus_Timer);
    Build_menus();
}

f_storm::~f_storm() {
    timer1_.stop();
    timer_focus_.stop();
    // A command still running on the map (its dialog open) finds a closed window from now on.
    storm_->detach_host();
}

// The window's answers to its map.

double f_storm::window_width() const {
    return Form_width(this);
}

double f_storm::window_height() const {
    return Form_height(this);
}

bool f_storm::minimised() const {
    // In the MDI area the frame carries the minimised state; the widget is asked only when it has
    // no frame.
    if (const QMdiSubWindow* frame = Frame_of(this)) return frame->isMinimized();
    return isMinimized();
}

// True only while the slot table still holds this very window. Slots count from 1, so 0 means
// none, and a window that has been unloaded no longer claims its slot.
bool f_storm::slot_in_use() const {
    const int slot = storm_->state.slot;
    if (slot < 1 || slot > kRandom_map_slots || unloaded_) return false;
    return Slot_window(View_kind::random_map, slot) == this;
}

QFont Tag_caption_font(QFont base, double size, bool bold) {
    base.setPointSizeF(size > 0 ? size : 10);
    base.setBold(bold);
    // Tags are short lines of text: scripts that need no shaping are laid out glyph by glyph and without kerning, so
    // that a caption measures as the sum of its characters, which keeps measuring a hundred captions at the opening
    // cheap.
    base.setStyleStrategy(QFont::PreferNoShaping);
    base.setKerning(false);
    return base;
}

// Adds up character widths and looks each one up in advances first: "AAB" measures A and B once
// and returns twice A plus B. The table must belong to the same metrics, or widths of another font
// would be mixed in. An empty caption gives 0.
qreal Tag_caption_width(const QFontMetricsF& metrics, QHash<char16_t, qreal>& advances, const QString& caption) {
    qreal width = 0;
    for (const QChar c : caption) {
        const char16_t u = c.unicode();
        // Past the Latin alphabets characters may combine, join or come in surrogate pairs: measured whole.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u >= 0x300) return metrics.horizontalAdvance(caption);
        auto it = advances.constFind(u);
        if (it == advances.constEnd()) it = advances.insert(u, metrics.horizontalAdvance(c));
        width += *it;
    }
    return width;
}

const f_storm::Tag_font_entry& f_storm::Tag_font(double size, bool bold) const {
    // The key is the size in hundredths of a point, doubled, plus one for bold: 10.5 bold gives
    // 1050 * 2 + 1 = 2101. A size of zero or less counts as 10 and gives 2000 when not bold.
    const int key = static_cast<int>(std::lround((size > 0 ? size : 10) * 100)) * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        const QFont f = Tag_caption_font(font(), size, bold);
        it = fonts_.emplace(key, Tag_font_entry{f, QFontMetricsF(f), {}}).first;
    }
    return it->second;
}

QSizeF f_storm::caption_size(const QString& caption, double font_size, bool bold) const {
    const Tag_font_entry& font = Tag_font(font_size, bold);
    // Rounded up to whole pixels before the conversion, so a caption of 41.2 pixels gets 42 and
    // its last character is not cut.
    return QSizeF(Px_to_twips(static_cast<int>(std::ceil(Tag_caption_width(font.metrics, font.advances, caption)))),
                  Px_to_twips(static_cast<int>(std::ceil(font.metrics.height()))));
}

// Starting a running QTimer begins its interval again, so repeated calls would keep putting off
// the next tick. The check for an active timer prevents that.
void f_storm::set_motion_timer(bool on) {
    if (on) {
        if (!timer1_.isActive()) timer1_.start();
    } else {
        timer1_.stop();
    }
}

// Unlike set_motion_timer this begins the interval anew even when the timer runs, and with a new
// length. The lower limit keeps a tiny interval from flooding the event loop.
void f_storm::restart_motion_timer(int interval_ms) {
    timer1_.start(std::max(kMin_motion_interval_ms, interval_ms));
}

void f_storm::set_focus_timer(bool on) {
    if (on) {
        if (!timer_focus_.isActive()) timer_focus_.start();
    } else {
        timer_focus_.stop();
    }
}

// Begins the full focus interval again, so the next focus change is put off; set_focus_timer
// leaves a running interval alone.
void f_storm::restart_focus_timer() {
    timer_focus_.start(kFocus_interval_ms);
}

// Menus.

void f_storm::Entry(QMenu* menu, Storm_menu_entry entry, const QString& name, const QString& caption,
                    std::function<void(Storm&)> command, bool checkable, bool take_focus) {
    auto* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setCheckable(checkable);
    if (command) {
        // The lambda holds its own copy of the command, since the argument is gone by the time the
        // entry is chosen. An entry without a command is still created and listed.
        connect(action, &QAction::triggered, this, [this, command, take_focus] { Run_command(command, take_focus); });
    }
    // Indexed by the enum value, so an entry used in both menus needs two values, as insert_item
    // and insert_map have; sharing one would overwrite the first action.
    actions_[size_t(entry)] = action;
}

void f_storm::Build_menus() {
    using E = Storm_menu_entry;
    m_popup_ = new QMenu("Popup", this);
    m_popup_->setObjectName("m_popup");
    // The last two arguments mean that the entry has no check mark and that the map takes the
    // keyboard focus back after the command.
    Entry(m_popup_, E::insert_item, "m_insert_item", "Insert item (INS)", ins_item, false, true);
    m_popup_->addSeparator()->setObjectName("m999");
    Entry(m_popup_, E::arrange_sorted, "m_arrange_sorted", "Arrange_sorted (F7)",
          [](Storm& s) { m_arrange_Click(s, true); });
    Entry(m_popup_, E::arrange_unsorted, "m_arrange_unsorted", "Arrange unsorted (F8)",
          [](Storm& s) { m_arrange_Click(s, false); });
    m_popup_->addSeparator()->setObjectName("m111");
    Entry(m_popup_, E::auto_mode, "m_auto_mode", "Auto mode", m_auto_mode_Click, true);
    Entry(m_popup_, E::position_change, "m_position_change", "Position change", m_position_change_Click, true);
    Entry(m_popup_, E::color_change, "m_color_change", "Color change", m_color_change_Click, true);
    Entry(m_popup_, E::focus_mode, "m_focus_mode", "Focus mode", m_focus_mode_Click, true);
    Entry(m_popup_, E::sound, "m_sound", "Sound on/off", m_sound_Click, true);
    Entry(m_popup_, E::use_pictures, "m_use_pictures", "Use pictures if available on/off", m_use_pictures_Click, true);
    Entry(m_popup_, E::change_picture_size, "m_change_picture_size", "Change of picture size (now .... pixels)",
          m_change_picture_size_Click);
    Entry(m_popup_, E::change_back_color, "m_change_back_color", "Change background color", m_change_back_color_Click);
    Entry(m_popup_, E::transparent_tags, "m_transparent_tags", "Transparent tags on/off", m_transparent_tags_Click,
          true);
    Entry(m_popup_, E::find_item, "m_find_item", "Find item (F3)", m_find_item_Click);
    Entry(m_popup_, E::show_content, "m_show_content", "Show content if available on/off (*)", m_show_content_Click,
          true);
    Entry(m_popup_, E::exit, "m_exit", "Exit", [this](Storm&) { Close_view(this); });

    m_popup_tag_ = new QMenu("popup_tag", this);
    m_popup_tag_->setObjectName("m_popup_tag");
    Entry(m_popup_tag_, E::insert_map, "m_insert_map", "Insert item (INS)", ins_item, false, true);
    Entry(m_popup_tag_, E::rename_tag, "m_rename_tag", "Rename tag", m_rename_tag_Click, false, true);
    Entry(m_popup_tag_, E::del_tag, "m_del_tag", "Delete tag", m_del_tag_Click, false, true);
    // The menu is built once for all tags, so the lambda reads the item number from the map's
    // state when the entry is chosen, not here.
    Entry(m_popup_tag_, E::table_view_of_tag, "m_table_view_of_tag", "Table view of tag",
          [](Storm& s) { m_table_view_of_tag_Click(s, s.state.popup_item_nr); });
    Entry(m_popup_tag_, E::map_view_of_tag, "m_map_view_of_tag", "Map view of tag", m_map_view_of_tag_Click);
    Entry(m_popup_tag_, E::sticky_note_of_tag, "m_sticky_note_of_tag", "Sticky note of tag",
          m_sticky_note_of_tag_Click);
    Entry(m_popup_tag_, E::show_image, "m_show_image", "Show image in normal size (double click)",
          [](Storm& s) { m_show_image_Click(s, s.state.pressed_tag); });
}

void f_storm::Update_menus(bool tag_on_picture) {
    using E = Storm_menu_entry;
    const Storm_state& s = storm_->state;
    // The check marks are set from the map's state just before a menu opens. Qt toggles a
    // checkable action by itself on a click, so the mark alone cannot be relied on. Auto mode is
    // the reverse of paused.
    menu_action(E::auto_mode)->setChecked(!s.paused);
    menu_action(E::position_change)->setChecked(s.position_change);
    menu_action(E::color_change)->setChecked(s.color_change);
    menu_action(E::focus_mode)->setChecked(s.focus_mode);
    menu_action(E::sound)->setChecked(s.sound_on);
    menu_action(E::use_pictures)->setChecked(s.m_use_pictures_checked);
    menu_action(E::transparent_tags)->setChecked(s.m_transparent_tags_checked);
    menu_action(E::show_content)->setChecked(s.show_content);
    if (s.picture_size > 0) menu_action(E::change_picture_size)->setText(Picture_size_caption(s.picture_size));
    menu_action(E::show_image)->setEnabled(tag_on_picture);
    // The hint about the double click is left out on a picture, because there a double click opens
    // the image instead of the table.
    menu_action(E::table_view_of_tag)
        ->setText(tag_on_picture ? "Table view of tag" : "Table view of tag (double click)");
}

// Common way for menu entries, keys and double clicks to run a command. Exceptions are shown here
// because they must not travel through Qt's event loop.
void f_storm::Run_command(const std::function<void(Storm&)>& command, bool take_focus) {
    // The map outlives a window closed while one of its dialogs is open; the command then ends on a closed map.
    const std::shared_ptr<Storm> keep = storm_;
    QPointer<f_storm> self(this);
    try {
        command(*keep);
    } catch (const std::exception& e) {
        Show_error(e);
    }
    // The command may have destroyed the window. From here on members may be touched only if it
    // still exists.
    if (!self) return;
    update();
    if (take_focus) setFocus();
}

void f_storm::Show_window_menu(const QPoint& global_pos, bool mark_open) {
    QPointer<f_storm> self(this);
    const std::shared_ptr<Storm> keep = storm_;
    Update_menus(false);
    // Marks the popup in the map's state when the menu comes from the mouse; the key passes false
    // and leaves the mark alone.
    if (mark_open) keep->state.popup_open = true;
    // exec() runs its own event loop, so the window may be gone when it returns. The line after it
    // therefore uses the kept map and no member of the window.
    m_popup_->exec(global_pos);
    if (mark_open) keep->state.popup_open = false;
}

void f_storm::Show_tag_menu(int tag, bool on_picture, const QPoint& global_pos) {
    const std::shared_ptr<Storm> keep = storm_;
    // The pause state from before the popup is kept here while the menu is open and handed back to
    // End_tag_popup, so that the map can return to it.
    const bool paused_before = keep->Begin_tag_popup(on_picture);
    Update_menus(on_picture);
    m_popup_tag_->exec(global_pos);
    keep->End_tag_popup(on_picture, paused_before);
}

// Opening.

bool f_storm::Form_Load(QString*) {
    // Returns false when the opening fails. After an exception unloading is set as well, and
    // Form_Activate closes such a window if it is activated.
    Storm_state& s = storm_->state;
    Hourglass_scope busy;
    try {
        s.loading = true;
        s.sql = request_.sql;
        s.map_caption = request_.caption;
        s.back_color = static_cast<int>(GLB_random_map_back_color);
        // A request with collection 0 means the whole database, so it becomes kAll_collections. An
        // index outside 1 to kCollection_count has no entry in the name table and leaves the name
        // empty.
        s.collection_idx = request_.collection_idx != 0 ? request_.collection_idx : kAll_collections;
        s.collection_name = s.collection_idx >= 1 && s.collection_idx <= kCollection_count
                                ? GLB_collection_name[static_cast<size_t>(s.collection_idx)]
                                : QString();
        s.slot = request_.slot;
        s.m_transparent_tags_checked = GLB_random_map_transparent != 0;
        try {
            Set_collection_icon(s.collection_idx, this);
        } catch (const std::exception&) {
            // A window without its collection's icon works as well.
        }
        s.m_use_pictures_checked = Get_gen_param("use_pictures").compare("Y", Qt::CaseInsensitive) == 0;
        s.picture_size = Picture_size_from(Get_gen_param("random_map_picture_size"));
        s.position_change = s.color_change = s.focus_mode = true;
        s.paused = false;
        s.step = 50;
        s.base_interval = 1;
        Watch_activation();
        // Needs collection_name and map_caption from above, because the two form the key under
        // which the position is stored.
        Load_storm_position();
        // Label 0 is not a tag; the tags count from 1, and painting starts there. It still gets a
        // font, a caption and a fitted size.
        storm_->lab(0).font_size = GLB_font_size;
        storm_->lab(0).caption = QStringLiteral(" ");
        storm_->lab(0).visible = false;
        storm_->fit_label(0);
        if (!request_.picture_folder.isEmpty()) {
            if (!Load_tags_from_pictures()) return false;
        } else {
            Load_tags_from_sql(*storm_);
        }
        // Comes after the tags, since Load_tags_from_pictures decides the caption.
        setWindowTitle(s.caption);
        s.focused_tag = 0;
        s.drag_tag = 0;
        timer1_.setInterval(std::max(kMin_motion_interval_ms, s.base_interval));
        Adapt_mdiform_to_child(this);
    } catch (const std::exception& e) {
        s.unloading = true;
        Show_error(e);
        return false;
    }
    if (picture_loader_) {
        // The pictures come one by one while the window is shown; the opening ends with the last of them.
        loading_hourglass_ = true;
        Set_hourglass(-1);
        QTimer::singleShot(0, this, &f_storm::Load_next_picture);
    } else {
        Finish_load();
    }
    return true;
}

bool f_storm::Load_tags_from_pictures() {
    Storm_state& s = storm_->state;
    QStringList candidates;
    if (request_.picture_folder == kFrom_viewer_list) {
        s.caption = QStringLiteral("Random map of pictures from image viewer list");
        candidates = Picture_candidates_from_list(Viewer().Viewer_result_list());
    } else {
        s.caption = "Random map of pictures in " + request_.picture_folder;
        candidates = Picture_candidates_in_folder(request_.picture_folder);
    }
    s.picture_tags = true;
    // Without candidates no loader is made, so Form_Load goes straight to Finish_load and the
    // window opens as an empty map.
    if (candidates.isEmpty()) return true;
    QPointer<f_storm> self(this);
    picture_loader_ = std::make_unique<Picture_tag_loader>(*storm_, candidates);
    return !self.isNull();
}

// Does one loading step and queues itself again with a zero timer, so painting and input get their
// turn between pictures. The window is the timer's context object, and a queued call is dropped if
// the window is destroyed.
void f_storm::Load_next_picture() {
    if (!picture_loader_) return;
    const bool more = !storm_->state.unloading && picture_loader_->step();
    update();
    if (more) {
        QTimer::singleShot(0, this, &f_storm::Load_next_picture);
        return;
    }
    picture_loader_.reset();
    // The window was closed during the loading: neither motion nor arranging may start, and
    // Form_Unload takes care of the hourglass.
    if (storm_->state.unloading) return;
    set_motion_timer(true);
    Finish_load();
}

void f_storm::Finish_load() {
    Storm_state& s = storm_->state;
    // Cleared before the arranging and the first focus, so both run on a map that no longer counts
    // as loading.
    s.loading = false;
    if (s.picture_tags) m_arrange_Click(*storm_, false);
    if (s.focus_mode) storm_->Focus_tag(1);
    if (loading_hourglass_) {
        loading_hourglass_ = false;
        Set_hourglass(0);
    }
    update();
}

void f_storm::Load_storm_position() {
    const Storm_state& s = storm_->state;
    const Storm_geometry g = Stored_storm_geometry(
        [](const QString& key) { return Get_gen_param(key); }, Storm_position_key(s.collection_name, s.map_caption),
        Screen_width_twips(this), Screen_height_twips(this), Random_map_width(), Random_map_height());
    Move_form(this, g.left, g.top);
    Resize_form(this, g.width, g.height);
}

void f_storm::Save_storm_position() {
    // The rectangle of a minimised window is not the one the user chose, so the position stored
    // earlier is kept.
    if (minimised()) return;
    const Storm_state& s = storm_->state;
    const QRectF r = Form_rect_twips(this);
    Store_storm_geometry([](const QString& key, const QString& value) { Set_gen_param(key, value); },
                         Storm_position_key(s.collection_name, s.map_caption), {r.x(), r.y(), r.width(), r.height()});
}

void f_storm::Watch_activation() {
    // A second connection would run Form_Activate twice for one activation. The flag is set only
    // when a frame was found, so a call made too early can be repeated.
    if (activation_watched_) return;
    if (auto* frame = Frame_of(this)) {
        activation_watched_ = true;
        connect(frame, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates old_state, Qt::WindowStates new_state) {
                    // Reacts only to the change from inactive to active. Maximising a window that
                    // is already active has the bit in both states and is passed over.
                    if ((new_state & Qt::WindowActive) && !(old_state & Qt::WindowActive)) Form_Activate();
                });
    }
}

void f_storm::Form_Activate() {
    const Storm_state& s = storm_->state;
    if (s.unloading) {
        Close_view(this);
        return;
    }
    // Both timers are started only if idle, so activating the window again does not disturb a
    // running interval.
    if (s.color_change) set_motion_timer(true);
    if (s.focus_mode) set_focus_timer(true);
}

void f_storm::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    const Storm_state& s = storm_->state;
    item_nr = s.current_item_nr;
    sql = s.sql;
    collection_idx = s.collection_idx;
    // The caller's cat receives the map's caption, not a value read from the database.
    cat = s.map_caption;
}

qint64 f_storm::Get_item_nr() {
    return storm_->state.current_item_nr;
}

// Timers.

void f_storm::Timer1_Timer() {
    // The tick changes the map's state only; the repaint requested after it makes the change
    // visible.
    storm_->Timer1_Timer();
    update();
}

void f_storm::Timer_focus_Timer() {
    storm_->Timer_focus_Timer();
    update();
}

// Closing.

void f_storm::closeEvent(QCloseEvent* event) {
    // Form_QueryUnload comes first, so the timers are still and the map is marked as closing
    // before sounds are stopped and the position is saved. The close is accepted whatever happens
    // there.
    Form_QueryUnload();
    Form_Unload();
    event->accept();
}

void f_storm::Form_QueryUnload() {
    Storm_state& s = storm_->state;
    s.unloading = true;
    s.paused = true;
    timer1_.stop();
    timer_focus_.stop();
}

void f_storm::Form_Unload() {
    // A second close must not save the position or stop the sounds again.
    if (unloaded_) return;
    try {
        Stop_sounds_of_closing_map(*storm_);
        Save_storm_position();
    } catch (const std::exception& e) {
        Show_error(e);
    }
    // Set even when saving failed, so an error cannot keep the window in its slot: slot_in_use
    // returns false from now on.
    unloaded_ = true;
    if (loading_hourglass_) {
        loading_hourglass_ = false;
        Set_hourglass(0);
    }
}

// Painting.

const QPixmap& f_storm::Label_picture(int i) {
    const Storm_label& l = storm_->lab(i);
    Label_cache& c = label_cache_[static_cast<size_t>(i)];
    const QSize size = Px(l.left, l.top, l.width, l.height, 1).size();
    // The label is drawn anew only when its text, font, colours or size change. A label that
    // merely moves reuses its pixmap, which keeps the motion ticks cheap.
    if (c.pixmap.isNull() || c.caption != l.caption || c.font_size != l.font_size || c.bold != l.bold ||
        c.fore != l.fore_color || c.back != l.back_color || c.size != size) {
        const qreal ratio = devicePixelRatioF();
        // The pixmap is made in device pixels and drawn in logical ones: a label of 80 by 20 at a
        // ratio of 2 gets 160 by 40 pixels and stays sharp.
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Color_from_long(l.back_color));
        QPainter p(&pixmap);
        p.setFont(Tag_font(l.font_size, l.bold).font);
        p.setPen(Color_from_long(l.fore_color));
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.caption);
        c = {l.caption, l.font_size, l.bold, l.fore_color, l.back_color, size, pixmap};
    }
    return c.pixmap;
}

void f_storm::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const Storm_state& s = storm_->state;
    p.fillRect(event->rect(), Color_from_long(s.back_color));
    struct Layer {
        quint64 z;
        Storm_hit::Kind kind;
        int i;
    };
    std::vector<Layer> layers;
    // Room for a label and a picture per tag and for the frame: 50 tags need at most 101 layers.
    layers.reserve(static_cast<size_t>(2 * s.tag_count + 1));
    for (int i = 1; i <= s.tag_count; ++i) {
        if (storm_->lab(i).visible) layers.push_back({storm_->lab(i).z, Storm_hit::label, i});
        if (storm_->picx(i).visible && !storm_->picx(i).image.isNull())
            layers.push_back({storm_->picx(i).z, Storm_hit::picture, i});
    }
    if (s.sfondo.visible) layers.push_back({s.sfondo.z, Storm_hit::frame, 0});
    // Lowest z is painted first, so higher ones cover it. With equal z the stable sort keeps the
    // order of insertion: a tag's picture lies over its label, a later tag over an earlier one,
    // and the frame on top.
    std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.z < b.z; });
    for (const Layer& layer : layers) {
        if (layer.kind == Storm_hit::label) {
            const Storm_label& l = storm_->lab(layer.i);
            const QRect r = Px(l.left, l.top, l.width, l.height, 1);
            // Label_picture is called only for labels touching the exposed area, so hidden parts
            // of the map cost no drawing.
            if (r.intersects(event->rect())) p.drawPixmap(r.topLeft(), Label_picture(layer.i));
        } else if (layer.kind == Storm_hit::picture) {
            const Storm_picture& pic = storm_->picx(layer.i);
            const QRect r = Px(pic.left, pic.top, pic.width, pic.height, 1);
            if (r.intersects(event->rect())) p.drawImage(r, pic.image);
        } else {
            const Storm_frame& f = s.sfondo;
            p.fillRect(Px(f.left, f.top, f.width, f.height, 1), Color_from_long(f.back_color));
        }
    }
    // Drawn last so that the outline lies above the tags, and only once the pointer has really
    // moved, so a plain click shows none.
    if (dragging_ && drag_moved_ && storm_->valid_tag(s.drag_tag)) {
        const bool picture = s.drag_is_picture;
        const double w = picture ? storm_->picx(s.drag_tag).width : storm_->lab(s.drag_tag).width;
        const double h = picture ? storm_->picx(s.drag_tag).height : storm_->lab(s.drag_tag).height;
        // drag_x and drag_y are where the tag was gripped, measured from its corner. With the
        // pointer at 300, 200 and a grip of 10, 5 pixels the outline starts at 290, 195.
        const QRect outline(drag_px_ - QPoint(Twips_to_px(s.drag_x), Twips_to_px(s.drag_y)),
                            QSize(std::max(1, Twips_to_px(w)), std::max(1, Twips_to_px(h))));
        // Black dashes on white: the outline shows on every back colour.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1));
        // drawRect with a pen one pixel wide covers one pixel more than the rectangle's width and
        // height, hence the reduction.
        p.drawRect(outline.adjusted(0, 0, -1, -1));
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(outline.adjusted(0, 0, -1, -1));
    }
}

bool f_storm::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = Twips_of(help->pos());
        // The tags are not widgets, so Qt cannot find their tool tips; the map is asked which tag
        // lies under the pointer.
        const Storm_hit hit = storm_->Hit_test(at.x(), at.y());
        QString text;
        if (hit.kind == Storm_hit::label) text = storm_->lab(hit.tag).tool_tip;
        if (hit.kind == Storm_hit::picture) text = storm_->picx(hit.tag).tool_tip;
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The map sees every key first; what it does not use it hands to the program-wide hot keys itself. F1 goes
        // to the window's help shortcut.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) return QWidget::event(event);
        // Accepting this event makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut with it.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// The mouse.

QPointF f_storm::Twips_of(const QPoint& px) const {
    return {static_cast<double>(Px_to_twips(px.x())), static_cast<double>(Px_to_twips(px.y()))};
}

void f_storm::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QPointF at = Twips_of(pos);
    const Storm_hit hit = storm_->Hit_test(at.x(), at.y());
    const Qt::MouseButton button = event->button();
    // The menus opened below run their own event loops, and the window can be closed and destroyed
    // before they return.
    QPointer<f_storm> self(this);
    switch (hit.kind) {
        case Storm_hit::background:
            if (button == Qt::RightButton) {
                Show_window_menu(event->globalPosition().toPoint(), true);
            } else {
                storm_->Press_background(button);
            }
            break;
        case Storm_hit::frame:
            // A press on the frame just hides it; no tag is pressed and no drag begins.
            storm_->state.sfondo.visible = false;
            break;
        case Storm_hit::label:
        case Storm_hit::picture: {
            const bool picture = hit.kind == Storm_hit::picture;
            if (picture) {
                storm_->Press_picture(hit.tag, button, hit.x, hit.y);
            } else {
                storm_->Press_label(hit.tag, button, hit.x, hit.y);
            }
            if (button == Qt::RightButton) {
                Show_tag_menu(hit.tag, picture, event->globalPosition().toPoint());
            } else {
                // Buttons other than the right one prepare a drag. It counts as a drag only when
                // mouseMoveEvent has seen enough movement.
                dragging_ = true;
                drag_moved_ = false;
                press_px_ = drag_px_ = pos;
            }
            break;
        }
    }
    if (self) update();
}

void f_storm::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    drag_px_ = event->position().toPoint();
    // The distance is the sum of both directions: with a start distance of 10 pixels, 6 across and
    // 4 down are enough. Once reached, the drag stays one even if the pointer returns to its
    // start.
    if (!drag_moved_ && (drag_px_ - press_px_).manhattanLength() >= QApplication::startDragDistance()) {
        drag_moved_ = true;
    }
    const QPointF at = Twips_of(drag_px_);
    const Storm_hit hit = storm_->Hit_test(at.x(), at.y());
    // Passing over the background or a label counts as the user's action; pictures do not take note of it.
    if (rect().contains(drag_px_) && (hit.kind == Storm_hit::background || hit.kind == Storm_hit::label)) {
        storm_->Drag_over();
    }
    update();
}

void f_storm::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) return;
    dragging_ = false;
    const QPoint pos = event->position().toPoint();
    // Read before Release is called, so the click test below does not depend on what Release does
    // to the drag state.
    const int pressed = storm_->state.drag_tag;
    const bool on_label = storm_->valid_tag(pressed) && !storm_->state.drag_is_picture;
    if (!rect().contains(pos)) {
        // Qt keeps sending mouse events to the pressed widget, so a release can lie outside the
        // window. The null pointer tells the map that there is no target.
        storm_->Release(nullptr);
    } else {
        // Without a drag the press point decides, so a slight shake of the hand cannot turn a
        // click on one tag into a release on its neighbour.
        const QPointF at = Twips_of(drag_moved_ ? pos : press_px_);
        const Storm_hit hit = storm_->Hit_test(at.x(), at.y());
        storm_->Release(&hit);
        if (!drag_moved_ && on_label) storm_->Click_label(pressed);
    }
    drag_moved_ = false;
    update();
}

// Qt sends this event in place of the second press, so no new drag is prepared and
// mouseReleaseEvent ignores the release that follows.
void f_storm::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPointF at = Twips_of(event->position().toPoint());
    const Storm_hit hit = storm_->Hit_test(at.x(), at.y());
    if (event->button() != Qt::LeftButton) return;
    if (hit.kind == Storm_hit::label) {
        storm_->Double_click_label(hit.tag);
        // The number is copied into the lambda, so the command does not depend on the hit or on
        // the event.
        const qint64 item_nr = storm_->item_nr_of(hit.tag);
        Run_command([item_nr](Storm& s) { m_table_view_of_tag_Click(s, item_nr); });
    } else if (hit.kind == Storm_hit::picture) {
        const int tag = hit.tag;
        Run_command([tag](Storm& s) { m_show_image_Click(s, tag); });
    }
}

// Keys.

void f_storm::keyPressEvent(QKeyEvent* event) {
    QPointer<f_storm> self(this);
    // Stays true if Form_KeyDown throws, so a key whose command failed is not passed on to the
    // parent as well.
    bool taken = true;
    try {
        taken = Form_KeyDown(event->key(), event->modifiers(), event->text());
    } catch (const std::exception& e) {
        Show_error(e);
    }
    if (!self) return;
    if (taken) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool f_storm::Form_KeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    Storm_state& s = storm_->state;
    // While the tags are being arranged, a key that yields text only ends the arranging and has no
    // other effect. Keys without text, such as F7, go on to the switch.
    if (s.arranging && !text.isEmpty()) {
        s.arranging = false;
        return true;
    }
    const std::shared_ptr<Storm> keep = storm_;
    switch (Storm_key_of(key, modifiers, text)) {
        case Storm_key::window_menu:
            Show_window_menu(QCursor::pos(), false);
            return true;
        case Storm_key::show_content:
            Run_command(m_show_content_Click);
            return true;
        case Storm_key::enter: {
            QPointer<f_storm> self(this);
            keep->Enter_key();
            if (self) update();
            // Enter serves twice: the map handles it first, then the program-wide hot keys, whose
            // answer decides whether it is used up.
            return Global_hot_keys(modifiers, key);
        }
        case Storm_key::arrange_sorted:
            Run_command([](Storm& st) { m_arrange_Click(st, true); });
            return true;
        case Storm_key::arrange_unsorted:
            Run_command([](Storm& st) { m_arrange_Click(st, false); });
            return true;
        case Storm_key::sound:
            Run_command(m_sound_Click);
            return true;
        case Storm_key::insert:
            Run_command(ins_item, true);
            return true;
        case Storm_key::find:
            Run_command(m_find_item_Click);
            return false;
        case Storm_key::escape: {
            bool close = false;
            // Escape_key reports whether the window should close. Closing waits until the command
            // has returned, so Run_command is not still at work on the window.
            Run_command([&close](Storm& st) { close = Escape_key(st); });
            if (close) Close_view(this);
            return true;
        }
        case Storm_key::none:
            break;
    }
    // A key the map has no use for goes to the hot keys; if they refuse it too, keyPressEvent
    // hands it to the base class.
    return Global_hot_keys(modifiers, key);
}

// Windows dropped onto the map.

bool f_storm::Drop_window(const Drag_record& drag, const QPoint& drop_px) {
    // Dragged windows stand in the main window's area: the point is taken there.
    QMdiArea* area = View_area();
    // The point goes through global coordinates into those of the MDI viewport. Without an area
    // the window's own coordinates are used.
    const QPoint at = area ? area->viewport()->mapFromGlobal(mapToGlobal(drop_px)) : drop_px;
    return Drop_dragged_window(drag, Px_to_twips(at.x()), Px_to_twips(at.y()), Window_drop_target::random_map);
}

void f_storm::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry a window record are accepted; with others, such as files, the map does
    // not offer itself as a target.
    if (Window_drag_from_mime(event->mimeData())) event->acceptProposedAction();
}

void f_storm::dragMoveEvent(QDragMoveEvent* event) {
    if (Window_drag_from_mime(event->mimeData())) event->acceptProposedAction();
}

void f_storm::dropEvent(QDropEvent* event) {
    const std::optional<Drag_record> drag = Window_drag_from_mime(event->mimeData());
    if (!drag) return;
    // Only the background takes a window; a tag takes only the map's own tags.
    const QPoint at = event->position().toPoint();
    // The hit test works in twips, while Drop_window expects pixels, so both forms of the point
    // are kept.
    const QPointF twips = Twips_of(at);
    if (storm_->Hit_test(twips.x(), twips.y()).kind != Storm_hit::background) return;
    // The drop is accepted only when the window was really taken, so the source of the drag is not
    // told of a success that did not happen.
    if (Drop_window(*drag, at)) event->acceptProposedAction();
}
