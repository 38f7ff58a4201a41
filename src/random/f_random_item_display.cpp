/*
 * Shows the current history entry of a random item window, either a database item or a bare
 * picture path. display_tag drives it: the content is read, a picture is loaded, lay_out arranges
 * the labels, place_window moves the window, and finish_display shows it and may start a sound.
 * Sizes travel in twips and become pixels where they reach Qt. picture_shown_ is shared state:
 * when it is empty the window counts as showing text, which the timer effects rely on.
 * previous_center_ is recorded at the end of a display and steers the next placement.
 */
#include <QAction>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTimer>
#include <algorithm>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/links.h"
#include "core/picture_types.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "platform/dialogs.h"
#include "platform/random_source.h"
#include "platform/twips.h"
#include "random/f_random_item.h"
#include "random/random_item_layout.h"
#include "random/random_item_picture.h"
#include "shell/map_chooser.h"
#include "shell/mdiform.h"
#include "shell/view_frame.h"
#include "shell/window_slots.h"

namespace {
// Starts from the label's own palette, so the other colour roles survive. A QLabel paints the
// Window colour only while it fills its background.
void Set_label_colors(QLabel* label, const QColor& back, const QColor& fore) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, fore);
    label->setPalette(p);
}

void Set_label_font(QLabel* label, double points, bool bold) {
    QFont f = label->font();
    f.setPointSizeF(points);
    f.setBold(bold);
    label->setFont(f);
}

QSizeF Twips(const QSize& px) {
    return QSizeF(Px_to_twips(px.width()), Px_to_twips(px.height()));
}

QRect Px(const QRectF& twips) {
    return QRect(Twips_to_px(twips.left()), Twips_to_px(twips.top()), Twips_to_px(twips.width()),
                 Twips_to_px(twips.height()));
}

// The match is by name against entries 7 and 8 of the collection table, so reordering that table
// changes which items carry their content in the label.
bool Is_books_or_media(const QString& collection) {
    return collection.compare(GLB_collection_name[7], Qt::CaseInsensitive) == 0 ||
           collection.compare(GLB_collection_name[8], Qt::CaseInsensitive) == 0;
}

bool Ends_with_any(const QString& text, std::initializer_list<const char*> endings) {
    for (const char* e : endings) {
        if (text.endsWith(QLatin1String(e), Qt::CaseInsensitive)) return true;
    }
    return false;
}

QColor Main_back_color() {
    return Color_from_long(static_cast<int>(GLB_back_color));
}

// Set while a random item window's picture error box is open: windows failing at the same time wait for no box of
// their own and show the error in their label only.
bool g_picture_error_box_open = false;

// A failure reads as dark text on a light ground, whatever the background colour of the main window.
void Show_as_error(QLabel* label, bool error) {
    label->setAutoFillBackground(error);
    // Without colours of its own the label takes the window's.
    QPalette p;
    if (error) {
        p.setColor(QPalette::Window, QColor(255, 255, 225));
        p.setColor(QPalette::WindowText, Qt::black);
    }
    label->setPalette(p);
}
}  // namespace

// The viewport is the part of the main window in which child windows move. A missing area, or one
// not laid out yet, gives 12000 by 9000 twips; at 15 twips per pixel that is 800 by 600 pixels.
QSizeF f_random_item::main_area() const {
    MDIForm1* main = Mdiform();
    const QWidget* area = main && main->mdi_area() ? main->mdi_area()->viewport() : nullptr;
    // Without the main window the window still needs room to be placed in.
    if (!area || area->width() <= 0) return QSizeF(12000, 9000);
    return Twips(area->size());
}

void f_random_item::display_tag(bool manual) {
    const bool special = timer_special->isActive();
    if (color_change_) {
        Set_label_colors(lab_collection, Color_from_long(Random_light_color()), Qt::black);
        Set_label_colors(lab_cat, Color_from_long(Random_light_color()), Qt::black);
        // While an effect runs it owns the text's colours.
        if (!special) Set_label_colors(lab_item, Color_from_long(Random_light_color()), Qt::black);
    }
    // With selection change off, a call that is not manual keeps the present content and just
    // recolours and places it. A manual call goes on and reads the entry even then.
    if (!selection_change_ && !manual) {
        place_window();
        finish_display(false, manual, QString());
        return;
    }
    const Random_item_entry entry = history_.current();
    if (Entry_empty(entry)) {
        set_window_visible(true);
        return;
    }
    Hourglass_scope busy;
    bool show_picture = false;
    QString sound_path;
    QString picture_path;
    // The history holds item numbers when pictures_ is empty and file paths otherwise. get_if
    // returns null for an entry of the other kind, and the window then keeps its content.
    if (pictures_.isEmpty()) {
        const qint64* item_nr = std::get_if<qint64>(&entry);
        // An item that no longer exists leaves the window as it was.
        if (!item_nr || !read_item(*item_nr, show_picture, sound_path, picture_path)) {
            set_window_visible(true);
            return;
        }
    } else {
        const QString* path = std::get_if<QString>(&entry);
        if (!path) {
            set_window_visible(true);
            return;
        }
        picture_shown_ = *path;
        picture_path = *path;
        show_picture = true;
        for (QLabel* l : {lab_item, lab_collection, lab_cat}) l->hide();
        // A picture that went away leaves the previous one in place.
        if (!QFileInfo::exists(*path)) {
            set_window_visible(true);
            return;
        }
    }
    QSizeF picture_size;
    if (show_picture) {
        // Must be set before lay_out and place_window: the first takes the tool tip from it, the
        // second uses it to tell text from pictures.
        picture_shown_ = picture_path;
        picture_size = load_picture(picture_path);
    } else {
        picx->hide();
        picture_shown_.clear();
    }
    // The order matters: the layout fixes the window's size, the placement needs that size, and
    // finish_display records the centre of the final position.
    lay_out(show_picture, picture_size);
    place_window();
    finish_display(show_picture, manual, sound_path);
}

// Returns false when the query fails or finds no row; the labels are untouched then, but
// picture_shown_ is already cleared. The output arguments are written only for a usable link, so
// the caller must initialise them.
bool f_random_item::read_item(qint64 item_nr, bool& show_picture, QString& sound_path, QString& picture_path) {
    qint64 count = 0;
    picture_shown_.clear();
    try {
        item_recordset_.reset();
        count = Query_count("Select * from repos where item_nr=" + QString::number(item_nr), item_recordset_);
    } catch (const std::exception& e) {
        Write_trace(QString("f_random_item display: ") + e.what());
        return false;
    }
    if (count == 0) return false;
    const QString collection = Text_or_empty(item_recordset_->Field("collection"));
    const QString cat = Text_or_empty(item_recordset_->Field("cat"));
    const QString title = Text_or_empty(item_recordset_->Field("item_title"));
    const QString content = Text_or_empty(item_recordset_->Field("item_content"));
    const QString line = First_line(content);
    // The prefix is five characters long, so "LINK=music/a.wav" leaves "music/a.wav". A link to a
    // file that does not exist is ignored and the item is shown as plain text.
    if (line.startsWith("LINK=", Qt::CaseInsensitive)) {
        const QString path = line.mid(5).trimmed();
        if (Is_picture_file_name(line.trimmed()) && Path_exist(path)) {
            show_picture = true;
            picture_path = path;
        } else if (Ends_with_any(line.trimmed(), {".wav"}) && Path_exist(path)) {
            sound_path = path;
        }
    }

    const bool special = timer_special->isActive();
    Set_label_font(lab_collection, 10, false);
    Set_label_font(lab_cat, 10, false);
    current_item_nr_ = item_nr;
    lab_collection->setText(" " + collection + " ");
    lab_cat->setText(" " + cat + " ");
    if (Is_books_or_media(collection)) {
        lab_item->setText(" " + title + " - " + content + " ");
        // This size lasts only beside a picture or while an effect runs; otherwise the font is
        // computed from the text length further down.
        Set_label_font(lab_item, 10, item_bold_);
        // The content is in the label already; a tool tip of an earlier item would mislead.
        lab_item->setToolTip(QString());
    } else {
        lab_item->setText(" " + title + " ");
        lab_item->setToolTip(content);
    }
    if (show_picture) {
        // Cleared as well as the font, because set_item_font_size takes the weight from this field
        // later on.
        item_bold_ = false;
        Set_label_font(lab_item, 10, false);
    } else if (!special) {
        set_item_font_size(
            Font_size_for_text(static_cast<int>(lab_item->text().trimmed().size()), main_area().width(), 24));
    }
    return true;
}

// Returns the size in twips of what picx shows afterwards: the new picture, the one kept after a
// failure, or the error text.
QSizeF f_random_item::load_picture(const QString& path) {
    QString error;
    const QImage image = Read_picture_at_shown_size(path, &error);
    if (image.isNull()) {
        Set_hourglass(0);
        // The path is remembered before the box opens, so a picture that fails on tick after tick
        // is reported once. A successful load clears it, and a later failure is told again.
        if (error_told_for_ != path) {
            error_told_for_ = path;
            if (!g_picture_error_box_open) {
                const Reentry_guard telling(g_picture_error_box_open);
                Msg_box(error);
            }
        }
        // The window goes on with the picture it showed before; with none yet, it shows the failure instead of
        // standing there one pixel wide.
        if (!picx->pixmap().isNull()) return Twips(picx->pixmap().size());
        Show_as_error(picx, true);
        picx->setWordWrap(true);
        picx->setAlignment(Qt::AlignCenter);
        picx->setText(error);
        // A message 200 pixels wide gets 216; one of 600 is held to 360 and wraps, with its height
        // taken from the wrapped text and at least 40.
        const int width = std::clamp(picx->fontMetrics().horizontalAdvance(error) + 16, 120, 360);
        return Twips(QSize(width, std::max(40, picx->heightForWidth(width) + 8)));
    }
    error_told_for_.clear();
    Show_as_error(picx, false);
    // Setting a pixmap also drops an error text the label showed before.
    picx->setPixmap(QPixmap::fromImage(image));
    return Twips(image.size());
}

void f_random_item::lay_out(bool show_picture, const QSizeF& picture_size) {
    if (show_picture) {
        QPalette p = palette();
        p.setColor(QPalette::Window, Main_back_color());
        setPalette(p);
    }
    QSizeF window;
    if (!pictures_.isEmpty()) {
        picx->setGeometry(Px(QRectF(QPointF(0, 0), picture_size)));
        window = picture_size;
    } else {
        // The labels must have their final text and font here, since Lay_out_item works from these
        // measured sizes.
        for (QLabel* l : {lab_collection, lab_cat, lab_item}) l->adjustSize();
        Item_layout_input in;
        in.collection = Twips(lab_collection->size());
        in.cat = Twips(lab_cat->size());
        in.item = Twips(lab_item->size());
        in.colcat_row = colcat_visible_ && !timer_special->isActive();
        in.picture = show_picture;
        in.picture_size = picture_size;
        const Item_layout out = Lay_out_item(in);
        lab_collection->setGeometry(Px(out.collection));
        lab_cat->setGeometry(Px(out.cat));
        lab_item->setGeometry(Px(out.item));
        lab_collection->setVisible(out.row_shown);
        lab_cat->setVisible(out.row_shown);
        lab_item->setVisible(out.item_shown);
        if (show_picture) picx->setGeometry(Px(out.picture));
        window = out.window;
    }
    if (show_picture) {
        picx->setToolTip(File_name_of(picture_shown_));
        picx->show();
        picx->raise();
    }
    resize_window(window);
}

void f_random_item::place_window() {
    const QSizeF area = main_area();
    if (position_change_) {
        // The colour-and-size effect lets the text grow: the place is chosen for its largest size.
        const bool growing_text =
            GLB_random_item_color_effect != 0 && picture_shown_.isEmpty() && timer_special->isActive();
        // The text is blown up to 33 points so that window_size() reports the large window while
        // the place is chosen, and is then set back to 14.
        if (growing_text) {
            set_item_font_size(33);
            fit_window_to_item_label();
        }
        // Drawn one after the other into variables, because C++ leaves the order in which function
        // arguments are evaluated open.
        const double r1 = Rnd();
        const double r2 = Rnd();
        const QPointF place = Random_place(r1, r2, window_size(), area);
        Move_form(this, place.x(), place.y());
        if (growing_text) {
            set_item_font_size(14);
            fit_window_to_item_label();
        }
    } else if (previous_center_ != 0) {
        // Keeps the horizontal centre of the last display when the width changes; the top stays. A
        // centre of zero means there is none to keep, and the window stays put.
        Move_form(this, Centered_left(previous_center_, window_size().width()), Form_top(this));
    }
    keep_inside();
}

void f_random_item::keep_inside() {
    const double left = Form_left(this);
    const double kept = Kept_inside_left(left, window_size().width(), main_area().width());
    if (kept != left) Move_form(this, kept, Form_top(this));
}

void f_random_item::finish_display(bool show_picture, bool manual, const QString& sound_path) {
    // While the map selection or the global find is open, the window must not come up in front of
    // it.
    if (!GLB_select_map_open && !GLB_global_find_open) raise_window();
    // A looping sound starts only when the user asked for this entry, never on a change by the timer.
    if (manual && !sound_path.isEmpty()) Execute_link(sound_path, true);
    menu_action(Random_item_menu_entry::view_image)->setVisible(show_picture);
    set_window_visible(true);
    previous_center_ = Center_of(Form_left(this), window_size().width());
}

QSizeF f_random_item::window_size() const {
    return Twips(size());
}

// The frame is enlarged by its borders: a frame of 208 by 230 around a window of 200 by 200 has 8
// by 30 extra, so a new size of 300 by 100 gives a frame of 308 by 130. At least one pixel remains
// each way.
void f_random_item::resize_window(const QSizeF& twips) {
    const QSize px(std::max(1, Twips_to_px(twips.width())), std::max(1, Twips_to_px(twips.height())));
    if (QMdiSubWindow* frame = Frame_of(this)) {
        // Measured before either of the two is resized, otherwise the difference would no longer
        // be the border.
        const QSize extra = frame->size() - size();
        frame->resize(px + QSize(std::max(0, extra.width()), std::max(0, extra.height())));
    }
    resize(px);
}

// Text-only form of the layout, used by the effects. Call it after a font change, since adjustSize
// measures with the current font.
void f_random_item::fit_window_to_item_label() {
    lab_item->adjustSize();
    lab_item->move(0, 0);
    lab_item->show();
    lab_collection->hide();
    lab_cat->hide();
    resize_window(Twips(lab_item->size()));
}

void f_random_item::set_item_font_size(double points) {
    Set_label_font(lab_item, points, item_bold_);
}

// Reports the size of the font actually matched, which can differ from the size requested.
double f_random_item::item_font_size() const {
    return QFontInfo(lab_item->font()).pointSizeF();
}

void f_random_item::set_window_visible(bool visible) {
    // Inside the MDI area the frame is what must be shown or hidden, not the widget within it.
    QWidget* w = Frame_of(this) ? static_cast<QWidget*>(Frame_of(this)) : this;
    if (!visible) {
        if (w->isVisible()) w->hide();
        return;
    }
    // The opening shows the window once it has loaded.
    if (loading_ && !opened_) return;
    if (!w->isVisible()) w->show();
}

void f_random_item::raise_window() {
    if (QMdiSubWindow* frame = Frame_of(this)) {
        frame->raise();
    } else {
        raise();
    }
}
