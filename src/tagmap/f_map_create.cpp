/*
 * Takes a collection and a category, typed or picked from one shared drop-down list, and opens
 * that pair as a map or a table, or creates it as a new map. Edits of the two boxes decide whether
 * the open buttons are enabled, while keys in the category box enable the create button. Between
 * Fill_list and List1_Click, list_mode_ remembers which box the list serves. An event filter on
 * the child widgets handles keys before the controls do. Opening itself is left to
 * Current_map_dialog_host().
 */
#include "tagmap/f_map_create.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/geometry.h"
#include "core/maps.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "platform/twips_rect.h"
#include "shell/view_frame.h"
#include "shell/view_registry.h"
#include "shell/window_positions.h"
#include "tagmap/map_dialog_host.h"
#include "tagmap/map_lookup.h"
#include "tagmap/map_rename.h"

namespace {
QToolButton* Look_button(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(Qt::DownArrow);
    return b;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, double top, bool enabled) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setEnabled(enabled);
    // The left edge is (5070 - 4500) / 2 - 45 = 240 twips, the same as that of both text boxes.
    b->setGeometry(Px((5070 - 4500) / 2 - 45, top, 4500, 400));
    return b;
}
}  // namespace

f_create_map::f_create_map(QWidget* parent) : QWidget(parent) {
    setObjectName(window_name());
    setWindowTitle(QStringLiteral("Open or create map"));
    t_collection = new QLineEdit(this);
    t_collection->setObjectName("t_collection");
    t_collection->setGeometry(Px(240, 240, 4215, 315));
    lab_collection = new QLabel("collection", this);
    lab_collection->setGeometry(Px(240, 570, 4215, 255));
    b_look_collections = Look_button(this, "b_look_collections");
    b_look_collections->setGeometry(Px(4440, 240, 320, 330));
    t_cat = new QLineEdit(this);
    t_cat->setObjectName("t_cat");
    t_cat->setGeometry(Px(240, 840, 4215, 315));
    lab_category = new QLabel("category", this);
    lab_category->setGeometry(Px(240, 1170, 4215, 255));
    b_look_categories = Look_button(this, "b_look_categories");
    b_look_categories->setGeometry(Px(4440, 840, 320, 330));
    b_create_map = Button(this, "b_create_map", "&Create map", 1560, false);
    b_select = Button(this, "b_select", "&Open map", 2040, false);
    b_open_table_view_of_map =
        Button(this, "b_open_table_view_of_map", "Open &table view of collection+category", 2520, false);
    b_cancel = Button(this, "b_cancel", "Canc&el (ESC)", 3000, true);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->hide();
    setFixedSize(Twips_to_px(5070), Twips_to_px(3000 + 400 + 600));

    connect(t_collection, &QLineEdit::textChanged, this, [this] { t_collection_Change(); });
    connect(t_cat, &QLineEdit::textChanged, this, [this] { t_cat_Change(); });
    connect(b_look_collections, &QToolButton::clicked, this, [this] { Fill_list("collections"); });
    connect(b_look_categories, &QToolButton::clicked, this, [this] { Fill_list("categories"); });
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        List1->setCurrentItem(item);
        List1_Click();
    });
    connect(b_create_map, &QPushButton::clicked, this, [this] { b_create_map_Click(); });
    connect(b_select, &QPushButton::clicked, this, [this] { b_select_Click(); });
    connect(b_open_table_view_of_map, &QPushButton::clicked, this, [this] { b_open_table_view_of_map_Click(); });
    connect(b_cancel, &QPushButton::clicked, this, [this] { b_cancel_Click(); });
    // Must stay after the last control is made: a widget added later would not be found here, and
    // its keys would bypass eventFilter.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // A list widget receives its mouse presses on its viewport, so the right click that dismisses
    // the list has to be caught there.
    List1->viewport()->installEventFilter(this);
}

bool f_create_map::Form_Load(QString*) {
    if (const Icon_source* icons = Current_icon_source()) setWindowIcon(icons->picture(0));
    Restore_window_position(this, window_name(), true);
    return true;
}

// The collection's name alone decides here, because b_select_Click can open a collection without a
// category; the next edit of the category decides again for the pair.
void f_create_map::t_collection_Change() {
    const bool known = Is_collection_name(t_collection->text());
    b_select->setEnabled(known);
    b_open_table_view_of_map->setEnabled(known);
}

// Looks the pair up at every edit of the category. A failed lookup is shown and counts as no such
// map, so both buttons end up disabled.
void f_create_map::t_cat_Change() {
    bool exists = false;
    try {
        exists = Map_exists(t_collection->text() + ": " + t_cat->text(), true);
    } catch (const std::exception& e) {
        Show_error(e);
    }
    b_select->setEnabled(exists);
    b_open_table_view_of_map->setEnabled(exists);
}

void f_create_map::Fill_list(const QString& what) {
    if (List1->isVisible()) {
        List1->hide();
        return;
    }
    if (what == "categories" && t_collection->text().isEmpty()) {
        Msg_box("Select collection first.", Mb::ok_only);
        return;
    }
    const bool shown = Show_lookup_list(List1, t_collection, height(), [&] {
        if (what == "collections") return Enabled_collection_rows();
        // The blank first row lets the user pick no category: List1_Click then empties t_cat, and
        // b_select_Click opens the collection's own map.
        return QStringList{QString()} + Category_rows(t_collection->text(), true);
    });
    if (!shown) return;
    // Without a current row, Enter in the list would put an empty text in the box.
    if (List1->count() > 0) List1->setCurrentRow(0);
    list_mode_ = what;
}

// Takes the current row into the box that list_mode_ names, and does nothing once the list is
// hidden.
void f_create_map::List1_Click() {
    if (List1->isHidden()) return;
    const QListWidgetItem* item = List1->currentItem();
    const QString text = item ? item->text() : QString();
    List1->hide();
    if (list_mode_ == "collections") {
        t_collection->setText(text);
        b_look_categories->setFocus();
    } else if (list_mode_ == "categories") {
        t_cat->setText(text);
        // A changed text emits textChanged before setText returns, so t_cat_Change has already set
        // b_select for the new category.
        if (b_select->isEnabled()) b_select->setFocus();
    }
    list_mode_.clear();
}

// Checks the input step by step, then inserts one filler row for the pair, which is what makes the
// map exist, and opens it. Each refusal returns before the insert, so bad input writes nothing.
void f_create_map::b_create_map_Click() {
    const QString typed = t_collection->text();
    // Blanks around the category are none of its name, as in a rename.
    const QString cat = t_cat->text().trimmed();
    if (typed.trimmed().isEmpty()) {
        Msg_box("Collection should not be empty", Mb::ok_only);
        return;
    }
    // A row of a collection that is none of the collections would be shown by no view.
    const int idx = Collection_index(typed.trimmed());
    if (idx == 0 || idx == kAll_collections) {
        Msg_box("\"" + typed.trimmed() + "\" is not the name of a collection.", Mb::ok_only);
        return;
    }
    if (cat.trimmed().isEmpty()) {
        Msg_box("Category should not be empty", Mb::ok_only);
        return;
    }
    // From here on the name comes from the table of collections, not from the typed text.
    const QString collection = GLB_collection_name[idx];
    try {
        if (Map_exists(collection + ": " + cat, true)) {
            Msg_box("Map already exists", Mb::ok_only);
            b_create_map->setEnabled(false);
            return;
        }
        // A name that no map could show (a point followed by more text, a title too long) is refused as a new
        // name of a map is.
        if (const QString refusal = Map_rename_refusal(QString(), collection + ": " + cat); !refusal.isEmpty()) {
            Msg_box(refusal, Mb::ok_only);
            return;
        }
        GLB_database->Execute("insert into repos (collection, cat, item_title) values (?,?,?)",
                              {collection, cat, kFiller_title});
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    // processEvents runs whatever is pending, which may include the deletion of this window. The
    // guarded pointer turns null in that case; until it is checked, only the local copies
    // collection and cat are used.
    QPointer<f_create_map> self(this);
    QCoreApplication::processEvents();
    Current_map_dialog_host().open_map(collection + ": " + cat);
    if (self) t_cat_Change();
}

// The key is "Art: Painting" for a category and just "Art" for a whole collection; joining an
// empty category would leave a dangling ": ".
void f_create_map::b_select_Click() {
    const QString key = t_cat->text().isEmpty() ? t_collection->text() : t_collection->text() + ": " + t_cat->text();
    Current_map_dialog_host().open_map(key);
    Hide_window();
}

void f_create_map::b_open_table_view_of_map_Click() {
    Current_map_dialog_host().open_table_of_collection(t_collection->text(), t_cat->text());
    Hide_window();
}

void f_create_map::b_cancel_Click() {
    Hide_window();
}

void f_create_map::Hide_window() {
    if (QMdiSubWindow* frame = Frame_of(this)) {
        frame->hide();
    } else {
        hide();
    }
}

// Returning true keeps the event from the watched control. The order of the tests matters: Escape
// in the open list closes only the list, and a second Escape, with the list hidden, hides the
// window.
bool f_create_map::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        const int key = e->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == List1 && key == Qt::Key_Escape) {
            List1->hide();
            return true;
        }
        if (watched == List1 && enter) {
            List1_Click();
            return true;
        }
        if (key == Qt::Key_Escape && List1->isHidden()) {
            Hide_window();
            return true;
        }
        if (watched == t_cat) {
            // Enter does not create a map by itself: for a pair that cannot be opened it only
            // enables b_create_map, so creating takes a separate step. With an empty category it
            // is swallowed.
            if (enter) {
                if (t_cat->text().isEmpty()) return true;
                if (b_select->isEnabled()) {
                    b_select_Click();
                } else {
                    b_create_map->setEnabled(true);
                }
                return true;
            }
            // Keys without text, such as the arrows, leave the button as it is. The key still goes
            // on to the box.
            if (!e->text().isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete) {
                b_create_map->setEnabled(true);
            }
        }
    }
    if (watched == List1->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        List1->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void f_create_map::closeEvent(QCloseEvent* event) {
    // Saves the position once, even if another close event arrives; a failed save is shown but
    // does not keep the window open.
    if (!unloaded_) {
        unloaded_ = true;
        try {
            Save_window_position(this, window_name(), true);
        } catch (const std::exception& e) {
            Show_error(e);
        }
    }
    event->accept();
}

void Register_create_map_window() {
    Register_single_window(Single_kind::create_map, [] { return new f_create_map; });
}
