/*
 * Offers the distinct marks or categories of the items that have an expiry date in a popup list,
 * and copies the row picked into one of four text boxes. Build_lookup_list fills and places the
 * list and notes in lookup_list_for which box asked; List1_Click reads that note to find the box
 * again. The building_lookup_list flag separates a row set by code from one picked by the user.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "calendar/f_calendar.h"
#include "core/common.h"
#include "core/database.h"
#include "core/geometry.h"
#include "core/reentry_guard.h"
#include "core/utils.h"

// The start of the name picks the column and its end adds the negated entries: "mark_filter" gives
// exit, clear, 1, 2, 3, NOT 3, then any other mark followed by its NOT form.
QStringList Lookup_entries(const QString& what, Database& db) {
    const bool mark = what.startsWith("mark", Qt::CaseInsensitive);
    const bool filter = what.endsWith("filter", Qt::CaseInsensitive);
    QStringList entries = {"   (exit)", "   (clear)"};
    if (mark) {
        entries << "1"
                << "2"
                << "3";
        if (filter) entries << "NOT 3";
        const Recordset_ptr rs = db.OpenRecordset(
            "select distinct mark from repos where date_expiry is not null and mark <>'1' and mark <> '2' and mark "
            "<> '3' order by mark");
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString m = Text_or_empty(rs->Field(0));
            if (m.trimmed().isEmpty()) continue;
            entries << m;
            if (filter) entries << "NOT " + m;
        }
    } else {
        const Recordset_ptr rs =
            db.OpenRecordset("select distinct cat from repos where date_expiry is not null order by cat");
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString c = Text_or_empty(rs->Field(0));
            if (!c.trimmed().isEmpty()) entries << c;
        }
    }
    return entries;
}

QLineEdit* f_calendar::Lookup_target(const QString& what) const {
    if (what == "mark_edit") return t_mark;
    if (what == "cat_edit") return t_cat;
    if (what == "mark_filter") return t_mark_filter;
    if (what == "cat_filter") return t_cat_filter;
    return nullptr;
}

// A call while the list is open only closes it, whichever box it was opened for.
void f_calendar::Build_lookup_list(const QString& what) {
    if (List1->isVisibleTo(this)) {
        List1->hide();
        return;
    }
    QLineEdit* box = Lookup_target(what);
    if (!box || !GLB_database) return;
    QPushButton* button = what == "mark_edit"     ? look_mark
                          : what == "cat_edit"    ? look_cat
                          : what == "mark_filter" ? look_mark_filter
                                                  : look_cat_filter;
    const Hourglass_scope hourglass;
    List1->clear();
    List1->addItems(Lookup_entries(what, *GLB_database));
    // Placed at the right of the button, level with its box; kept 800 twips above the window's bottom.
    const int left = fra_edit->x() + button->x() + button->width();
    int top = fra_edit->y() + box->y();
    const int rows = std::min(List1->count(), 12);
    const int height = rows * List1->sizeHintForRow(0) + 2 * List1->frameWidth();
    // Integer division makes the margin 53 pixels. With a window 700 high the limit is 647, so a
    // list 200 high that would start at 500 starts at 447.
    const int limit = this->height() - 800 / 15;
    if (top + height > limit) top = limit - height;
    List1->setGeometry(left, top, 150, height);
    List1->show();
    List1->raise();
    {
        // List1_Click returns at once while this flag is held, so preselecting the first row is
        // not taken as a choice.
        const Reentry_guard building(building_lookup_list);
        List1->setCurrentRow(0);
    }
    lookup_list_for = what;
}

void f_calendar::List1_Click() {
    if (building_lookup_list) return;
    const QListWidgetItem* item = List1->currentItem();
    // The text is copied first because clear() below deletes the item.
    QString s = item ? item->text() : QString();
    List1->hide();
    List1->clear();
    // Exit leaves the box as it was, while clear goes on with an empty text and so empties the
    // box.
    if (s.contains("(exit)")) return;
    if (s.contains("(clear)")) s.clear();
    QLineEdit* box = Lookup_target(lookup_list_for);
    if (!box) return;
    box->setText(s);
    if (lookup_list_for == "mark_filter") t_cat->setFocus();
    if (lookup_list_for == "cat_filter") t_item_title->setFocus();
}
