#include "random/random_views.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/maps.h"
#include "platform/dialogs.h"
#include "shell/folder_picker.h"
#include "shell/hot_keys.h"
#include "shell/mdi_geometry.h"
#include "shell/window_manager.h"

namespace {
QLabel* Message_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName("lab_message");
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(parent);
    layout->addWidget(label);
    return label;
}

QString Collection_text(int n) {
    return n >= 1 && n <= kCollection_count ? GLB_collection_name[n] : QString();
}
}  // namespace

f_storm::f_storm(int slot) : slot_(slot) {
    setObjectName("f_storm");
    Pass_keys_to_hot_keys(this);
    sql_ = GLB_sql;
    GLB_sql.clear();
    caption_ = GLB_random_view_caption;
    GLB_random_view_caption.clear();
    collection_idx_ = GLB_collection_idx;
    GLB_collection_idx = 0;
    picture_folder_ = GLB_selected_dir;
    GLB_selected_dir.clear();
    const QString title = !caption_.isEmpty() ? caption_ : Collection_text(collection_idx_);
    setWindowTitle(title.isEmpty() ? QStringLiteral("Random map") : title);
    QString what = picture_folder_.isEmpty() ? "the items of " + (title.isEmpty() ? "all collections" : title)
                                             : "the pictures of " + picture_folder_;
    if (picture_folder_ == kFrom_viewer_list) what = "the pictures listed in the image viewer";
    message_ = Message_label(this, "Random maps are not built yet.\nThis window would show " + what + ".");
    resize(Random_map_width() > 0 ? int(Random_map_width() / 15) : 480,
           Random_map_height() > 0 ? int(Random_map_height() / 15) : 320);
}

void f_storm::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = 0;
    sql = sql_;
    collection_idx = collection_idx_;
    cat = caption_;
}

f_random_item::f_random_item(int slot) : slot_(slot), message_(nullptr) {
    setObjectName("f_random_item");
    Pass_keys_to_hot_keys(this);
    setWindowTitle("Random item");
    if (!GLB_selected_dir.isEmpty()) {
        picture_folder_ = GLB_selected_dir;
        GLB_selected_dir.clear();
    } else {
        if (GLB_sql.isEmpty()) {
            Msg_box("Error 2000 10 28 23 00");
            return;
        }
        if (GLB_sql.contains("select distinct", Qt::CaseInsensitive)) {
            // A list of categories is no item set: this window alone stays closed and the program carries on.
            Msg_box("Error 2000 10 28 23 01");
            return;
        }
        sql_ = GLB_sql;
        colcat_ = GLB_colcat;
        GLB_sql.clear();
        try {
            Recordset_ptr rs;
            item_count_ = Query_count(sql_, rs);
        } catch (const std::exception& e) {
            Show_error(e);
            return;
        }
        if (item_count_ == 0) {
            Msg_box("No items found");
            GLB_random_item_none_found = true;
        }
    }
    loaded_ = true;
    const QString what =
        picture_folder_.isEmpty() ? QString::number(item_count_) + " items" : "the pictures of " + picture_folder_;
    message_ = Message_label(this, "Random items are not built yet.\nThis window would show one of " + what + ".");
    resize(360, 200);
}

void f_random_item::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = 0;
    sql = sql_;
    collection_idx = colcat_.isEmpty() ? 0 : Collection_index(Collection_of_map(colcat_));
    cat.clear();
}

QWidget* Create_random_map_window(int slot) {
    return new f_storm(slot);
}

QWidget* Create_random_item_window(int slot) {
    auto* w = new f_random_item(slot);
    if (!w->loaded()) {
        delete w;
        return nullptr;
    }
    return w;
}

void Register_random_windows() {
    Set_slot_window_factory(View_kind::random_map, Create_random_map_window);
    Set_slot_window_factory(View_kind::random_item, Create_random_item_window);
}
