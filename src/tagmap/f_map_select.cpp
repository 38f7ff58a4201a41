/*
 * Lets the user name a collection, category and item in a modal dialog and joins the three boxes
 * into one reference. A lookup button leads to Fill_list, which notes the kind of list in
 * list_mode_; List1_Click uses that note to copy the picked row into the right box. b_select_Click
 * builds colcat_ and checks that it exists. OK, Cancel, Esc and the close box all pass through
 * Unload, which does its work once, and Show_select_map_dialog reads the outcome after the modal
 * loop has ended.
 */
#include "tagmap/f_map_select.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include "core/common.h"
#include "core/geometry.h"
#include "core/maps.h"
#include "platform/dialog_parent.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "platform/twips_rect.h"
#include "shell/window_positions.h"
#include "tagmap/map_lookup.h"

namespace {
QToolButton* Look_button(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(Qt::DownArrow);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}
}  // namespace

f_select_map::f_select_map(const Map_choice_request& request, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("f_select_map"));
    setWindowTitle(QStringLiteral("Select collection/category/item"));
    if (QWidget* main = QApplication::activeWindow()) setWindowIcon(main->windowIcon());
    t_collection = new QLineEdit(this);
    t_collection->setObjectName("t_collection");
    t_cat = new QLineEdit(this);
    t_cat->setObjectName("t_cat");
    t_item = new QLineEdit(this);
    t_item->setObjectName("t_item");
    lab_collection = new QLabel("collection", this);
    lab_category = new QLabel("category", this);
    lab_item = new QLabel("item title", this);
    b_look_collections = Look_button(this, "b_look_collections");
    b_look_categories = Look_button(this, "b_look_categories");
    b_look_item = Look_button(this, "b_look_item");
    b_select = new QPushButton("&OK", this);
    b_select->setObjectName("b_select");
    // An auto-default button would be pressed by QDialog when Enter is typed in a text box. Enter
    // in the category box is handled by eventFilter instead.
    b_select->setAutoDefault(false);
    b_cancel = new QPushButton("Canc&el (ESC)", this);
    b_cancel->setObjectName("b_cancel");
    b_cancel->setAutoDefault(false);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->hide();

    const double boxes[3] = {360, 1260, 2160};
    QLineEdit* edits[3] = {t_collection, t_cat, t_item};
    QLabel* labels[3] = {lab_collection, lab_category, lab_item};
    QToolButton* looks[3] = {b_look_collections, b_look_categories, b_look_item};
    // Positions are in twips. Each row has its box, the label below it and the lookup button to
    // the right: the box at 360 is 315 high and ends at 675, so its label at 690 leaves a gap of
    // 15.
    for (int i = 0; i < 3; ++i) {
        edits[i]->setGeometry(Px(240, boxes[i], 4215, 315));
        labels[i]->setGeometry(Px(240, boxes[i] + 330, 4215, 255));
        looks[i]->setGeometry(Px(4440, boxes[i], 320, 330));
    }
    const double width = 5070;
    b_select->setGeometry(Px((width - 4500) / 2 - 45, 3060, 4500, 400));
    b_cancel->setGeometry(Px((width - 4500) / 2 - 45, 3720, 4500, 400));
    setFixedSize(Twips_to_px(width), Twips_to_px(3720 + 400 + 600));

    // A category belongs to a collection and an item to a category, so a changed parent empties
    // what depends on it. Code that fills the boxes must go from collection to category to item,
    // or it wipes its own values.
    connect(t_collection, &QLineEdit::textChanged, this, [this] {
        t_cat->clear();
        t_item->clear();
    });
    connect(t_cat, &QLineEdit::textChanged, this, [this] { t_item->clear(); });
    connect(b_look_collections, &QToolButton::clicked, this, [this] { Fill_list("collections"); });
    connect(b_look_categories, &QToolButton::clicked, this, [this] { Fill_list("categories"); });
    connect(b_look_item, &QToolButton::clicked, this, [this] { Fill_list("items"); });
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        List1->setCurrentItem(item);
        List1_Click();
    });
    connect(b_select, &QPushButton::clicked, this, [this] { b_select_Click(); });
    connect(b_cancel, &QPushButton::clicked, this, [this] { b_cancel_Click(); });
    for (QObject* o :
         {static_cast<QObject*>(t_cat), static_cast<QObject*>(List1), static_cast<QObject*>(List1->viewport())}) {
        o->installEventFilter(this);
    }

    // Needs the fixed size set above, since it clamps by width and height. The collection-only
    // form below is shorter, so it still fits at the position found here.
    Load_form_position();
    colcat_ = request.preset;
    if (!colcat_.isEmpty()) {
        t_collection->setText(Collection_of_map(colcat_));
        t_cat->setText(Cat_of_map(colcat_));
        t_item->setText(Ref_item_title(colcat_));
    }
    if (request.collection_only) {
        setWindowTitle(QStringLiteral("Select collection"));
        for (QWidget* w :
             std::initializer_list<QWidget*>{lab_category, t_cat, lab_item, t_item, b_look_categories, b_look_item}) {
            w->hide();
        }
        // Moves the buttons up into the room of the hidden rows: OK goes to 1035, Cancel to 1635,
        // and the height becomes 2635 instead of 4720 twips.
        const double ok_top = 360 + 315 + 360;
        b_select->move(b_select->x(), Twips_to_px(ok_top));
        b_cancel->move(b_cancel->x(), Twips_to_px(ok_top + 400 + 200));
        setFixedSize(Twips_to_px(width), Twips_to_px(ok_top + 400 + 200 + 400 + 600));
    }
}

void f_select_map::Load_form_position() {
    Restore_window_position(this, QStringLiteral("f_select_map"), true);
    const double sw = Screen_width_twips(this), sh = Screen_height_twips(this);
    double top = Form_top(this), left = Form_left(this);
    const double w = Px_to_twips(width()), h = Px_to_twips(height());
    // The far edge is corrected before the near one, so a dialog larger than the screen keeps its
    // top left corner in view. With a screen height of 11520, a height of 4720 and a stored top of
    // 7000, the sum 11720 exceeds 11070 and top becomes 6350.
    if (top + h > sh - 450) top = sh - h - 450;
    if (top < 0) top = 0;
    if (left + w > sw) left = sw - w;
    if (left < 0) left = 0;
    Move_form(this, left, top);
}

void f_select_map::Fill_list(const QString& what) {
    // While a list is open, a press on any lookup button just closes it; another press is needed
    // to open the next one.
    if (List1->isVisible()) {
        List1->hide();
        return;
    }
    if (what == "categories" && t_collection->text().isEmpty()) {
        Msg_box("Select collection first.", Mb::ok_only);
        return;
    }
    if (what == "items" && t_cat->text().isEmpty()) {
        Msg_box("Select cat first.", Mb::ok_only);
        return;
    }
    const bool shown = Show_lookup_list(List1, t_collection, height(), [&] {
        // The leading blank row lets the user empty the box by picking it.
        QStringList rows{QString()};
        if (what == "collections") {
            rows << Visible_collection_rows();
        } else if (what == "categories") {
            rows << Category_rows(t_collection->text(), false);
        } else {
            rows << Item_title_rows(t_collection->text(), t_cat->text());
        }
        return rows;
    });
    if (shown) list_mode_ = what;
}

void f_select_map::List1_Click() {
    const QListWidgetItem* item = List1->currentItem();
    const QString text = item ? item->text() : QString();
    List1->hide();
    if (list_mode_ == "collections") {
        // A different collection also empties the category and item boxes through textChanged. In
        // collection-only mode the category button is hidden and must not be given the focus.
        t_collection->setText(text);
        if (b_look_categories->isVisible()) b_look_categories->setFocus();
    } else if (list_mode_ == "categories") {
        t_cat->setText(text);
        b_select->setFocus();
    } else if (list_mode_ == "items") {
        t_item->setText(text);
        b_select->setFocus();
    }
}

void f_select_map::b_select_Click() {
    // Collection "Books", category "Poetry" and item "Sonnet" give "Books: Poetry.Sonnet"; without
    // category and item the answer is just "Books".
    colcat_ = t_cat->text().isEmpty() ? t_collection->text() : t_collection->text() + ": " + t_cat->text();
    if (!t_item->text().trimmed().isEmpty()) colcat_ += "." + t_item->text().trimmed();
    if (!t_collection->text().isEmpty()) {
        bool exists = false;
        try {
            // A failing lookup is shown and then counts as not found, so the dialog stays open
            // with colcat_ emptied.
            exists = Map_exists(colcat_, true);
        } catch (const std::exception& e) {
            Show_error(e);
        }
        if (!exists) {
            colcat_.clear();
            Msg_box("Selected elements do not exist.", Mb::ok_only);
            return;
        }
    }
    Unload();
    accept();
}

void f_select_map::b_cancel_Click() {
    t_collection->clear();
    t_cat->clear();
    t_item->clear();
    cancelled_ = true;
    Unload();
    // Calls the base class directly, because the override would merely hide an open list and leave
    // the dialog up.
    QDialog::reject();
}

// Esc: the list closes first; a second Esc cancels. The close box cancels only an empty collection box (Unload).
void f_select_map::reject() {
    if (closing_by_box_) {
        Unload();
        QDialog::reject();
        return;
    }
    if (List1->isVisible()) {
        List1->hide();
        return;
    }
    cancelled_ = true;
    Unload();
    QDialog::reject();
}

void f_select_map::Unload() {
    // closeEvent calls this again after reject has done so; the flag keeps the position from being
    // saved twice.
    if (unloaded_) return;
    unloaded_ = true;
    if (t_collection->text().isEmpty()) cancelled_ = true;
    try {
        Save_window_position(this, QStringLiteral("f_select_map"), true);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

void f_select_map::closeEvent(QCloseEvent* event) {
    // QDialog::closeEvent calls the virtual reject. The flag tells it to close at once even with a
    // list open, where Esc would only hide the list.
    closing_by_box_ = true;
    QDialog::closeEvent(event);
    closing_by_box_ = false;
    Unload();
}

bool f_select_map::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == t_cat && enter) {
            if (!t_cat->text().isEmpty() && b_select->isEnabled()) b_select_Click();
            return true;
        }
        if (watched == List1 && key == Qt::Key_Escape) {
            List1->hide();
            return true;
        }
        if (watched == List1 && enter) {
            List1_Click();
            return true;
        }
    }
    if (watched == List1->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        List1->hide();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QString> Show_select_map_dialog(const Map_choice_request& request) {
    f_select_map dialog(request, Dialog_parent());
    Exec_modal(dialog);
    if (dialog.cancelled()) return std::nullopt;
    return dialog.colcat();
}
