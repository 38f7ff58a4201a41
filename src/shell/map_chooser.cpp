/*
 * Asks for a map by collection, category and item and hands back its reference. Choose_map runs
 * the installed chooser or, without one, the default dialog, which passes its boxes to Map_choice
 * when OK is pressed. If Map_choice reports that the map does not exist, the dialog stays open for
 * another try.
 */
#include "shell/map_chooser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "core/maps.h"
#include "core/reentry_guard.h"
#include "platform/dialogs.h"

namespace {
Map_chooser g_chooser;

std::optional<QString> Show_default_map_chooser(const Map_choice_request& request) {
    QDialog dialog;
    dialog.setObjectName("f_select_map");
    dialog.setWindowTitle(request.collection_only ? "Select collection" : "Select collection/category/item");
    auto* form = new QFormLayout(&dialog);
    auto* t_collection = new QLineEdit(Collection_of_map(request.preset));
    auto* t_cat = new QLineEdit(Cat_of_map(request.preset));
    auto* t_item = new QLineEdit(Ref_item_title(request.preset));
    form->addRow("Collection", t_collection);
    if (!request.collection_only) {
        form->addRow("Category", t_cat);
        form->addRow("Item", t_item);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QString chosen;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        bool exists = true;
        const QString choice = Map_choice(t_collection->text(), t_cat->text(), t_item->text(), exists);
        if (!exists) {
            Msg_box("Selected elements do not exist.");
            return;
        }
        chosen = choice;
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (Exec_modal(dialog) != QDialog::Accepted) return std::nullopt;
    return chosen;
}
}  // namespace

QString Map_choice(const QString& collection, const QString& cat, const QString& item, bool& exists) {
    QString map = collection.trimmed();
    if (!cat.trimmed().isEmpty()) map += ": " + cat.trimmed();
    // Only collection and category are checked; the item is appended unchecked. "Books", "Novels"
    // and "Emma" test "Books: Novels" and return "Books: Novels.Emma". An empty map counts as
    // existing, so that cleared boxes are a valid choice.
    exists = map.isEmpty() || Map_exists(map, true);
    if (!exists) return QString();
    QString choice = map;
    if (!item.trimmed().isEmpty()) choice += "." + item.trimmed();
    return choice;
}

std::optional<QString> Choose_map(const Map_choice_request& request) {
    // Lives until the chooser returns, so the flag covers an installed chooser as well as the
    // dialog.
    const Reentry_guard showing(GLB_select_map_open);
    return g_chooser ? g_chooser(request) : Show_default_map_chooser(request);
}

void Set_map_chooser(Map_chooser chooser) {
    g_chooser = std::move(chooser);
}
