#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>

#include "random/storm.h"
#include "shell/view.h"
#include "shell/view_requests.h"

class QAction;
struct Drag_record;
class QMenu;
class Picture_tag_loader;

// A handle for each entry of a random map's menus, by which the window's code reaches it: a misspelt handle does not
// build. Its object name is given where the entry is made.
enum class Storm_menu_entry {
    insert_item,
    arrange_sorted,
    arrange_unsorted,
    auto_mode,
    position_change,
    color_change,
    focus_mode,
    sound,
    use_pictures,
    change_picture_size,
    change_back_color,
    transparent_tags,
    find_item,
    show_content,
    exit,
    insert_map,
    rename_tag,
    del_tag,
    table_view_of_tag,
    map_view_of_tag,
    sticky_note_of_tag,
    show_image,
};
inline constexpr int kStorm_menu_entry_count = int(Storm_menu_entry::show_image) + 1;

// The motion timer never fires faster than the window system's timers of old did, which set the speed the tags were
// made to drift at (one pixel a tick).
constexpr int kMin_motion_interval_ms = 16;
constexpr int kFocus_interval_ms = 2000;

// The random map window: tags of items, categories, collections or pictures drifting across the window. It paints
// the map's state and hands the mouse, the keys and its timers to the map (random/storm.h).
class f_storm : public QWidget, public View, private Storm_host {
    Q_OBJECT
public:
    explicit f_storm(const Random_map_request& request);
    ~f_storm() override;

    QString window_name() const override { return QStringLiteral("f_storm"); }
    bool Form_Load(QString* why) override;
    void form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) override;
    qint64 Get_item_nr() override;

    Storm& storm() const { return *storm_; }
    // True once the pictures of a picture map are all loaded (at once for other maps).
    bool loaded() const { return !storm_->state.loading; }

    void Form_Activate();
    void Timer1_Timer();
    void Timer_focus_Timer();
    QTimer& Timer1() { return timer1_; }
    QTimer& Timer_focus() { return timer_focus_; }

    // The menus and their entries.
    QMenu* m_popup() const { return m_popup_; }
    QMenu* m_popup_tag() const { return m_popup_tag_; }
    QAction* menu_action(Storm_menu_entry entry) const { return actions_[size_t(entry)]; }
    // Sets check marks, captions and enabled states as the menus show them.
    void Update_menus(bool tag_on_picture);
    // The key handling of the window; true when the key was the map's.
    bool Form_KeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    // Runs a command of the map, showing its errors; the window repaints afterwards and, when asked, takes the
    // keyboard focus (unless it closed meanwhile).
    void Run_command(const std::function<void(Storm&)>& command, bool take_focus = false);

    // A drop on the map's background at a point of the map (pixels): a random item window dragged as a whole moves
    // there (the window-drop hook, as a random map's). False when the drag was no window's.
    bool Drop_window(const Drag_record& drag, const QPoint& drop_px);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Storm_host
    double window_width() const override;
    double window_height() const override;
    bool minimised() const override;
    bool slot_in_use() const override;
    QSizeF caption_size(const QString& caption, double font_size, bool bold) const override;
    void set_motion_timer(bool on) override;
    void restart_motion_timer(int interval_ms) override;
    void set_focus_timer(bool on) override;
    void restart_focus_timer() override;

    void Build_menus();
    void Entry(QMenu* menu, Storm_menu_entry entry, const QString& name, const QString& caption,
               std::function<void(Storm&)> command, bool checkable = false, bool take_focus = false);
    void Load_storm_position();
    void Save_storm_position();
    bool Load_tags_from_pictures();
    void Load_next_picture();
    void Finish_load();
    void Watch_activation();
    void Show_window_menu(const QPoint& global_pos, bool mark_open);
    void Show_tag_menu(int tag, bool on_picture, const QPoint& global_pos);
    void Form_QueryUnload();
    void Form_Unload();
    // The font of a tag and its measures, made once per size and weight.
    struct Tag_font_entry {
        QFont font;
        QFontMetricsF metrics;
        // The advance of each character measured so far (Tag_caption_width).
        mutable QHash<char16_t, qreal> advances;
    };
    const Tag_font_entry& Tag_font(double size, bool bold) const;
    const QPixmap& Label_picture(int i);
    QPointF Twips_of(const QPoint& px) const;

    Random_map_request request_;
    std::shared_ptr<Storm> storm_;
    std::unique_ptr<Picture_tag_loader> picture_loader_;
    QTimer timer1_;
    QTimer timer_focus_;
    QMenu* m_popup_ = nullptr;
    QMenu* m_popup_tag_ = nullptr;
    std::array<QAction*, kStorm_menu_entry_count> actions_{};
    bool activation_watched_ = false;
    bool unloaded_ = false;
    bool loading_hourglass_ = false;

    // The drag under way: where the press was, whether the mouse has moved off, and where the outline stands.
    bool dragging_ = false;
    bool drag_moved_ = false;
    QPoint press_px_;
    QPoint drag_px_;

    // Each label drawn once into a picture, drawn again only when its looks change.
    struct Label_cache {
        QString caption;
        double font_size = 0;
        bool bold = false;
        int fore = -1, back = -1;
        QSize size;
        QPixmap pixmap;
    };
    std::array<Label_cache, kMax_storm_tags + 1> label_cache_;
    mutable std::unordered_map<int, Tag_font_entry> fonts_;
};

// The font tags are drawn in: base at that size (10 when none) and weight, its Latin text laid out glyph by glyph
// without kerning.
QFont Tag_caption_font(QFont base, double size, bool bold);
// The width of a caption in the measures of a tag font: the sum of its characters' advances, kept in advances from
// one call to the next, while they are of the Latin alphabets; else the caption measured whole.
qreal Tag_caption_width(const QFontMetricsF& metrics, QHash<char16_t, qreal>& advances, const QString& caption);
