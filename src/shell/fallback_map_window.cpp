/*
 * Provides a plain list window for a map and a simple dialog for choosing one. The window works on
 * three levels: the top map lists collections, a collection lists its categories, and a category
 * lists its items. The constructor works out the level from the reference, Rinfresca fills the
 * list, and activating a row on the first two levels opens the map one level down. The chooser
 * passes its result through the shared GLB_colcat and GLB_select_map_cancelled.
 */
#include "shell/fallback_map_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/maps.h"
#include "core/utils.h"
#include "platform/dialogs.h"

namespace {
// Makes a text an SQL literal: Sql_quote treats the content, and the outer quotes are added here.
// Collection and category names contain free text, so the queries below take them through this
// function.
QString Quoted(const QString& s) {
    return "'" + Sql_quote(s) + "'";
}
}  // namespace

Fallback_map_window::Fallback_map_window(const Map_open_request& request) : list_(new QListWidget(this)) {
    setObjectName("f_tagmap");
    QString item_part;
    // key_ keeps the map's part of the reference; the item part is not used here, as the row to
    // select comes from start_item.
    key_ = Split_map_reference(request.reference, item_part);
    top_map_ = key_.compare(kTop_map_key, Qt::CaseInsensitive) == 0;
    if (top_map_) {
        collection_idx_ = kAll_collections;
    } else {
        collection_ = Collection_of_map(key_);
        cat_ = Cat_of_map(key_);
        collection_idx_ = Collection_index(collection_);
    }
    setWindowTitle(top_map_ ? QStringLiteral("TOP MAP") : cat_.isEmpty() ? collection_ : cat_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Open_row(list_->row(item)); });
    resize(320, 360);
    Rinfresca();
    // Must follow Rinfresca, which creates the rows. Only item rows carry a number; collection and
    // category rows read as 0 and so cannot match.
    if (request.start_item != 0) {
        for (int i = 0; i < list_->count(); ++i) {
            if (list_->item(i)->data(Qt::UserRole).toLongLong() == request.start_item) list_->setCurrentRow(i);
        }
    }
}

// Rebuilds the list for the window's level and keeps the query in sql_ for form_attributes. The
// top map comes from the collection arrays, which count from 1, so its sql_ is empty and it needs
// no database.
void Fallback_map_window::Rinfresca() {
    list_->clear();
    if (top_map_) {
        sql_.clear();
        for (int i = 1; i <= kCollection_count; ++i) {
            if (GLB_collection_enabled[i] && GLB_collection_visible[i]) list_->addItem(GLB_collection_name[i]);
        }
        return;
    }
    if (!GLB_database) return;
    if (cat_.isEmpty()) {
        sql_ = "select distinct cat from repos where collection=" + Quoted(collection_) + " order by cat";
        Recordset_ptr rs = GLB_database->OpenRecordset(sql_);
        for (; !rs->Eof(); rs->MoveNext()) list_->addItem(rs->Field("cat").toString());
        return;
    }
    sql_ = "select * from repos where collection=" + Quoted(collection_) + " and cat=" + Quoted(cat_) +
           " order by seq, item_title";
    Recordset_ptr rs = GLB_database->OpenRecordset(sql_);
    for (; !rs->Eof(); rs->MoveNext()) {
        auto* item = new QListWidgetItem(rs->Field("item_title").toString(), list_);
        item->setData(Qt::UserRole, rs->Field("item_nr").toLongLong());
    }
}

// Gives 0 when no row is current, and also for a collection or category row, which has no item
// number.
qint64 Fallback_map_window::Get_item_nr() {
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void Fallback_map_window::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = Get_item_nr();
    sql = sql_;
    collection_idx = collection_idx_;
    cat = cat_;
}

// In collection "Books", the row "Novels" opens "Books: Novels". Rows of a category are items, and
// activating one does nothing.
void Fallback_map_window::Open_row(int row) {
    const QListWidgetItem* item = list_->item(row);
    if (!item) return;
    if (top_map_) {
        Open_map(item->text());
    } else if (cat_.isEmpty()) {
        Open_map(collection_ + ": " + item->text());
    }
}

// Only the collection is checked: an unknown category still opens, with an empty list. The top map
// is tested first because its key names no collection. The window has no parent, so the caller
// takes it over.
QWidget* Fallback_map_window_for(const Map_open_request& request) {
    QString item_part;
    const QString key = Split_map_reference(request.reference, item_part);
    if (key.compare(kTop_map_key, Qt::CaseInsensitive) != 0 && Collection_index(Collection_of_map(key)) == 0) {
        Msg_box("Map \"" + key + "\" not found.");
        return nullptr;
    }
    return new Fallback_map_window(request);
}

// "Books", "Novels" and "Emma" give "Books: Novels.Emma". The item is added unchecked. All fields
// empty is a valid choice and returns an empty text, so exists, not the result, tells whether the
// choice failed.
QString Map_choice(const QString& collection, const QString& cat, const QString& item, bool& exists) {
    QString map = collection.trimmed();
    if (!cat.trimmed().isEmpty()) map += ": " + cat.trimmed();
    exists = map.isEmpty() || Map_exists(map, true);
    if (!exists) return QString();
    QString choice = map;
    if (!item.trimmed().isEmpty()) choice += "." + item.trimmed();
    return choice;
}

void Show_default_map_chooser() {
    GLB_select_map_cancelled = false;
    GLB_select_map_open = true;
    const bool collection_only = GLB_collection_only == "collection_only";
    // The request holds for one call: it is read above and cleared, so the next call offers all
    // three fields unless it is set again.
    GLB_collection_only.clear();
    QDialog dialog;
    dialog.setObjectName("f_select_map");
    dialog.setWindowTitle(collection_only ? "Select collection" : "Select collection/category/item");
    auto* form = new QFormLayout(&dialog);
    auto* t_collection = new QLineEdit(Collection_of_map(GLB_colcat));
    auto* t_cat = new QLineEdit(Cat_of_map(GLB_colcat));
    auto* t_item = new QLineEdit(Ref_item_title(GLB_colcat));
    form->addRow("Collection", t_collection);
    if (!collection_only) {
        form->addRow("Category", t_cat);
        form->addRow("Item", t_item);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        bool exists = true;
        const QString choice = Map_choice(t_collection->text(), t_cat->text(), t_item->text(), exists);
        // The dialog stays open for another try; GLB_colcat is emptied so that no earlier choice
        // remains in it.
        if (!exists) {
            GLB_colcat.clear();
            Msg_box("Selected elements do not exist.");
            return;
        }
        GLB_colcat = choice;
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&] {
        GLB_colcat.clear();
        GLB_select_map_cancelled = true;
        dialog.reject();
    });
    // Esc and the window's close button bypass the Cancel handler above, so the cancelled state is
    // set here for every way out except an accepted choice.
    if (dialog.exec() != QDialog::Accepted) {
        GLB_colcat.clear();
        GLB_select_map_cancelled = true;
    }
    GLB_select_map_open = false;
}
