// The lookup list of the table window: values already used in the item table, dropped beside the category and
// collection boxes of the edit area and of the filter row.

#include "table/table_lookup.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "core/common.h"
#include "core/database.h"
#include "core/reentry_guard.h"
#include "platform/twips.h"
#include "shell/lookup_rows.h"
#include "table/f_gentabx.h"

namespace {

constexpr int kBottom_margin_twips = 800;
constexpr int kList_width_twips = 2775;
constexpr int kList_height_twips = 3600;

bool Is_edit_mode(const QString& mode) {
    return mode == QLatin1String("edit_or_ins_cat") || mode == QLatin1String("edit_or_ins_collection");
}

struct Lookup_target {
    QLineEdit* box = nullptr;
    QToolButton* button = nullptr;
    QFrame* frame = nullptr;
};

Lookup_target Target_of(f_gentabx& w, const QString& mode) {
    if (mode == QLatin1String("edit_or_ins_cat")) return {w.t_cat, w.look_cat, w.fra_edit};
    if (mode == QLatin1String("edit_or_ins_collection")) return {w.t_collection, w.look_collection, w.fra_edit};
    if (mode == QLatin1String("filter_cat")) return {w.t_filter_cat, w.look_filter_cat, w.fra_filters};
    if (mode == QLatin1String("filter_collection"))
        return {w.t_filter_collection, w.look_filter_collection, w.fra_filters};
    return {};
}

// Keys in the list choose (Enter) or move (arrows, pages); Esc goes on to the window, which closes the list; every
// other key does nothing, so that the window's own keys (Del deletes a record) cannot act through the open list.
// A right button press closes the list.
class List_events : public QObject {
public:
    explicit List_events(f_gentabx& w) : QObject(w.List1), w_(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            switch (key) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    w_.List1_Click();
                    return true;
                case Qt::Key_Escape:
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_PageUp:
                case Qt::Key_PageDown:
                case Qt::Key_Home:
                case Qt::Key_End:
                    return false;
                default:
                    return true;
            }
        }
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            w_.List1->hide();
            w_.List1->clear();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    f_gentabx& w_;
};

}  // namespace

QStringList Lookup_list_entries(Database& db, const QString& mode, const Lookup_context& c) {
    const auto collections = [&] {
        return Distinct_lookup_rows(db, "select distinct collection from repos order by collection");
    };
    const auto categories_of = [&](const QString& collection) {
        return Distinct_lookup_rows(db, "select distinct cat from repos where collection = ? order by cat",
                                    {collection});
    };
    QStringList rows;
    if (mode == QLatin1String("edit_or_ins_cat")) {
        rows = categories_of(c.edit_collection);
    } else if (mode == QLatin1String("edit_or_ins_collection") || mode == QLatin1String("filter_collection")) {
        rows = collections();
    } else if (mode == QLatin1String("filter_cat")) {
        if (!c.filter_collection.isEmpty()) {
            rows = categories_of(c.filter_collection);
        } else if (c.all_collections) {
            rows = Distinct_lookup_rows(db, "select distinct cat from repos order by cat");
        } else {
            // The window's rows all belong to its collection: with no row shown the edit box is empty, and the
            // categories are still those of the window.
            rows = categories_of(c.edit_collection.isEmpty() ? c.window_collection : c.edit_collection);
        }
    } else {
        return {};
    }
    rows.prepend(QString());
    return rows;
}

void Wire_lookup_list(f_gentabx& w) {
    const std::pair<QToolButton*, const char*> buttons[] = {{w.look_cat, "edit_or_ins_cat"},
                                                            {w.look_collection, "edit_or_ins_collection"},
                                                            {w.look_filter_cat, "filter_cat"},
                                                            {w.look_filter_collection, "filter_collection"}};
    for (const auto& [button, mode] : buttons) {
        button->setEnabled(true);
        button->setFocusPolicy(Qt::NoFocus);
        const QString m = QString::fromLatin1(mode);
        QObject::connect(button, &QToolButton::clicked, &w, [&w, m] { w.Build_lookup_list(m); });
    }
    QObject::connect(w.List1, &QListWidget::itemClicked, &w, [&w] { w.List1_Click(); });
    auto* events = new List_events(w);
    w.keep_helper(events);
    w.List1->installEventFilter(events);
    w.List1->viewport()->installEventFilter(events);
}

void f_gentabx::Build_lookup_list(const QString& list_for_what) {
    // A second click on a lookup button closes the list.
    if (!List1->isHidden()) {
        List1->hide();
        List1->clear();
        return;
    }
    const Lookup_target target = Target_of(*this, list_for_what);
    if (!target.box || !GLB_database) return;
    {
        const Hourglass_scope busy;
        List1->clear();
        try {
            const Lookup_context context{t_collection->text(), t_filter_collection->text(), setup.collection_name,
                                         setup.all_collections};
            List1->addItems(Lookup_list_entries(*GLB_database, list_for_what, context));
        } catch (const std::exception& e) {
            List1->clear();
            Show_error(e);
            return;
        }
    }
    // Level with its box, right of its button; ending at least 800 twips above the window's bottom.
    const int left = target.frame->x() + target.button->x() + target.button->width();
    int top = target.frame->y() + target.box->y();
    const int width = std::min(Twips_to_px(kList_width_twips), this->width() - left);
    const int row_height = std::max(1, List1->sizeHintForRow(0));
    int height = std::min(List1->count() * row_height + 2 * List1->frameWidth(), Twips_to_px(kList_height_twips));
    const int limit = this->height() - Twips_to_px(kBottom_margin_twips);
    if (top + height > limit) top = limit - height;
    if (top < 0) {
        top = 0;
        height = std::max(row_height + 2 * List1->frameWidth(), limit);
    }
    List1->setGeometry(left, top, std::max(width, row_height), height);
    List1->show();
    List1->raise();
    List1->setFocus();
    {
        const Reentry_guard selecting(filling_lookup, this);
        List1->setCurrentRow(0);
    }
    lookup_mode = list_for_what;
}

void f_gentabx::List1_Click() {
    if (filling_lookup || List1->isHidden()) return;
    const QListWidgetItem* item = List1->currentItem();
    const Lookup_target target = Target_of(*this, lookup_mode);
    if (!item || !target.box) return;
    // Set through the box's own change signal: a filter box requeries, an edit-area box counts as typing.
    target.box->setText(item->text());
    if (b_save->isEnabled()) grid->setEnabled(false);
    List1->hide();
    List1->clear();
    if (Is_edit_mode(lookup_mode)) {
        t_item_title->setFocus();
    } else if (grid->isEnabled()) {
        grid->setFocus();
    }
}
