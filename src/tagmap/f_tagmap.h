#pragma once

#include <QDateTime>
#include <QHash>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "shell/view.h"
#include "shell/view_requests.h"
#include "tagmap/map_commands.h"
#include "tagmap/map_model.h"
#include "tagmap/map_operations.h"
#include "tagmap/tag_drag.h"
#include "tagmap/tag_layout.h"
#include "tagmap/tagmap_state.h"

class QAction;
class QFrame;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class f_tagmap;

// Colours of the tags (&HBBGGRR as the system stores them).
namespace Tag_color {
constexpr int highlight = 0xFFFFC0;
constexpr int category_map = 0xC0C0C0;
constexpr int collection_map = 0xC0FFFF;
constexpr int top_map = 0xC0FFC0;
}  // namespace Tag_color

// The box that holds the tag buttons and keeps the keyboard focus; it paints the buttons the layout placed.
class Tag_panel : public QWidget {
    Q_OBJECT
public:
    explicit Tag_panel(f_tagmap* map);
    // The tag under a point of the panel, 0 for none.
    int Tag_at(const QPoint& pos) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Press(QMouseEvent* event);
    f_tagmap* map_;
};

// The tag map window: one map (the top map, a collection map or a category map) as a grid of tags.
class f_tagmap : public QWidget, public View {
    Q_OBJECT
public:
    explicit f_tagmap(const Map_request& request, QWidget* parent = nullptr);
    ~f_tagmap() override;

    // The opening. False when the map did not open (refused or failed); the window has then closed itself and
    // told the user why.
    bool Form_Load(QString* why = nullptr) override;
    // Whether the opening selected the handed-over start item (the opener then clears it).
    bool start_item_taken() const { return start_item_taken_; }

    // The view interface.
    QString window_name() const override { return QStringLiteral("f_tagmap"); }
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;
    QString picture_folder() const override;
    qint64 Get_item_nr() override { return VL_current_item_nr; }
    void Rinfresca() override;
    void Refresh_renamed(const Map_rename& rename) override;
    // The toolbar's print command: the map's own "Print map" command, when one is registered.
    bool Export_to_text() override;

    // Loading and layout.
    // renamed_to: the new key of a rename being refreshed, which lays out the map anew when it is this map's.
    bool Load_items(const QString& key, const QString& renamed_to = QString());
    QString Tag_caption(int i) const { return model.Tag_caption(i); }
    void clear_item_vector(int i) { model.clear_item_vector(i); }
    void Build_panels(bool& force_auto_size);
    void Build_panels();
    int idx() const;
    void X_y_from_idx(int index);
    void m_auto_size_Click();

    // Settings.
    void Load_parameters(const QString& key);
    void Salva_posizione_form();
    void Save_parameters();
    void Save_height();

    // Highlight and preview box.
    void Evidenzia(bool on);
    QString Get_item_list(const QString& title) { return model.Get_item_list(title); }
    void M_popup_view_edit_item_content2_Click();

    // Selection, keys and running tags.
    void Select_tag(int i);
    void Doppio_click_or_enter_su_pan(bool alt, bool ctrl);
    void edit_content();
    void Run_link();
    void Switch_map_window(bool previous);
    // A key as the window sees it before its controls; true when it was taken off.
    bool Form_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // An arrow key: moves the current tag, or goes to another map window at the left or right edge.
    void Arrow_key(int key);
    void pan_GotFocus(int i);
    void pan_MouseDown(int i, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // What a drag of tag i carries (with the modifier state of the press that may start it).
    Tag_drag Tag_drag_payload(int i) const;
    void Form_MouseDown(Qt::MouseButton button);
    // The map's popup menu, its first entry fitted to the tag at that index (0: none).
    void Show_popup(int tag_index);
    void m_open_item_Click();
    void m_operations_on_selected_item_Click();

    // Window events.
    void Form_Activate();
    void Form_GotFocus();
    void Form_Resize();
    void Timer1_Timer();
    // Closes the window (its sub-window in the main window's area when it has one).
    void Close_window();

    // Widgets and menus, for the other parts of the map and for tests.
    Tag_panel* pan_pan() const { return pan_pan_; }
    QFrame* fra_edit() const { return fra_edit_; }
    QPlainTextEdit* Edit_box() const { return edit_box_; }
    QMenu* m_popup() const { return m_popup_; }
    QMenu* m_edit_popup() const { return m_edit_popup_; }
    QAction* menu_action(Map_entry entry) const { return actions_[size_t(entry)]; }
    // The window as it stands in the main window's area.
    QWidget* Placed_window();
    // Geometry and colour of tag button i (1..VL_nr_panels), in pixels of the panel.
    QRect Tag_rect(int i) const;
    int Tag_back_color(int i) const;
    // Gives tag button i a back colour until the next layout (a second highlight, all white).
    void Paint_tag(int i, int color) { Set_tag_color(i, color); }
    // The last layout computed, twips.
    const Layout_result& Last_layout() const { return layout_; }

    // The map and its tags.
    Map_model model;

    // The slot of a map whose load went through; 0 while it loads and for one that refused.
    int Loaded_slot() const { return loaded_slot_; }

    // Map state.
    int VL_slot = 0;
    bool VL_loading = false;
    bool VL_unloading = false;
    qint64 VL_current_item_nr = 0;
    QDateTime VL_last_click_time;
    bool VL_resize_pending = false;
    // A resize came while long work held the connection; it is taken up once the work is over.
    bool resize_waits_for_long_work_ = false;
    bool VL_rebuilding = false;
    int VL_layout_columns = 0;
    int VL_layout_rows = 0;
    int VL_current_column = 0;
    int VL_current_row = 0;
    qint64 VL_last_resize_time = 0;
    bool VL_restoring_size = false;
    int VL_double_random_partner = 0;

    // Map settings.
    bool VL_start_map = false;
    bool VL_auto_size = true;
    int VL_open_child_maps = 0;
    int VL_nr_columns = 1;
    int VL_random = 0;
    int VL_interval = 0;
    int VL_autom = 0;

    // Preview box.
    bool VL_preview_on = false;
    QString VL_preview_text;
    bool VL_setting_preview = false;
    QString VL_current_content;

    // Selection.
    bool VL_ctrl_select = false;
    int VL_idx_before_click = 0;
    std::optional<double> VL_last_press_seconds;
    bool VL_opening = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class Tag_panel;
    void Build_menus();
    void Enable_menus_by_kind();
    void Update_menu_states();
    // False when the command did not act or failed.
    bool Run_operation(Map_command command, const QVariant& argument = QVariant());
    // Completes a reference waiting in another map (F8) with this map, once a press that activated it has reached
    // its tag.
    void Complete_reference_to_map();
    void Build_once(bool& force_auto_size);
    void Form_Unload();
    bool Insert_filler_item();
    int Kind_color() const;
    void Set_tag_color(int i, int color);
    // Shows a text in the preview box without taking it for typing.
    void Show_preview(const QString& text);
    void Edit_box_Change();
    void Start_tag_drag();
    bool Window_minimized();
    bool Window_maximized();
    void Watch_activation();

    Map_request handover_;
    QString item_part_;
    bool start_item_taken_ = false;
    Tag_panel* pan_pan_ = nullptr;
    QFrame* fra_edit_ = nullptr;
    QPlainTextEdit* edit_box_ = nullptr;
    QMenu* m_popup_ = nullptr;
    QMenu* m_edit_popup_ = nullptr;
    std::array<QAction*, kMap_entry_count> actions_{};
    int loaded_slot_ = 0;
    std::array<bool, kMap_entry_count> enabled_by_kind_{};
    QTimer Timer1;
    Layout_result layout_;
    std::vector<QRect> tag_rects_;  // [i] for tag i
    std::vector<int> tag_colors_;
    QSize built_size_;
    bool building_ = false;
    bool unloaded_ = false;
    bool rebuild_requested_ = false;
    bool rebuild_force_requested_ = false;
    // A press that may start a drag of the tag.
    int drag_index_ = 0;
    bool drag_copy_ = false;
    QPoint drag_press_pos_;
    bool activation_watched_ = false;
    // Opened before the opener placed it: the geometry to take once it is shown in the main window's area.
    bool placement_pending_ = false;
    Rect_twips pending_geometry_;
};

// Puts a map window into the main window's area in a sub-window that is deleted when it closes.
QMdiSubWindow* Put_in_mdi_area(QMdiArea* area, f_tagmap* map);
// Creates a map window for the handover, places it in the area (or alone without one) and opens it. Null when
// the map did not open.
f_tagmap* Load_tagmap_window(const Map_request& request, QMdiArea* area);
// Creates and opens a map window that the opener places afterwards (in a sub-window of the main window's area,
// where it takes the size and position it opened with). Null when the map did not open.
f_tagmap* Open_tagmap_window(const Map_request& request);
