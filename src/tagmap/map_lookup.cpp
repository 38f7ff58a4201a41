/*
 * Supplies the rows of the lookup lists and shows such a list. The collection rows come from
 * global flags, the titles from the database, and without a database there are simply no titles.
 * Show_lookup_list gets its row source as a function, so an error while reading is caught and
 * reported there.
 */
#include "tagmap/map_lookup.h"

#include <QListWidget>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/utils.h"
#include "platform/dialogs.h"
#include "platform/twips.h"

QStringList Visible_collection_rows() {
    QStringList rows;
    for (int i = 1; i < kCollection_count; ++i) {
        if (GLB_collection_mind_mgt[i] && !GLB_mind_management) continue;
        if (GLB_collection_visible[i]) rows << GLB_collection_name[i];
    }
    return rows;
}

QStringList Enabled_collection_rows() {
    QStringList rows;
    for (int i = 1; i < kCollection_count; ++i) {
        if (GLB_collection_enabled[i]) rows << GLB_collection_name[i];
    }
    return rows;
}

QStringList Item_title_rows(const QString& collection, const QString& cat) {
    QStringList rows;
    if (!GLB_database) return rows;
    Recordset_ptr rs = GLB_database->OpenRecordset(
        "select item_title from repos where collection=? and cat=? order by cat", {collection, cat});
    for (; !rs->Eof(); rs->MoveNext()) rows << Text_or_empty(rs->Field(0));
    return rows;
}

bool Show_lookup_list(QListWidget* list, const QWidget* anchor, int dialog_height,
                      const std::function<QStringList()>& rows) {
    // The height is worked out in twips: at 15 twips to a pixel, a dialog of 300 pixels gives 4500
    // - 400 = 4100 twips, about 273 pixels.
    list->setGeometry(anchor->x(), 0, anchor->width(), Twips_to_px(Px_to_twips(dialog_height) - 400));
    {
        const Hourglass_scope busy;
        list->clear();
        try {
            list->addItems(rows());
        } catch (const std::exception& e) {
            Show_error(e);
            return false;
        }
    }
    list->show();
    list->raise();
    list->setFocus();
    return true;
}
