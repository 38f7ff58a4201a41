#include "shell/map_chooser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "core/maps.h"
#include "core/reentry_guard.h"
#include "platform/dialogs.h"
#include "shell/window_manager.h"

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
    const Reentry_guard chooser_open(GLB_select_map_open);
    const bool collection_only = GLB_collection_only == "collection_only";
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
    if (dialog.exec() != QDialog::Accepted) {
        GLB_colcat.clear();
        GLB_select_map_cancelled = true;
    }
}
