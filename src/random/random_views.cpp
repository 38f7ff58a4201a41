#include "random/random_views.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/maps.h"
#include "core/utils.h"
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

f_storm::f_storm(const Random_map_request& request)
    : slot_(request.slot),
      sql_(request.sql),
      caption_(request.caption),
      collection_idx_(request.collection_idx),
      picture_folder_(request.picture_folder) {
    setObjectName("f_storm");
    Pass_keys_to_hot_keys(this);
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

f_random_item::f_random_item(const Random_item_request& request)
    : slot_(request.slot), request_(request), message_(nullptr) {
    setObjectName("f_random_item");
    Pass_keys_to_hot_keys(this);
    setWindowTitle("Random item");
}

bool f_random_item::Form_Load(QString*) {
    if (!request_.picture_folder.isEmpty()) {
        picture_folder_ = request_.picture_folder;
    } else {
        if (request_.sql.isEmpty()) {
            Msg_box("Error 2000 10 28 23 00");
            return false;
        }
        if (Is_category_list_sql(request_.sql)) {
            // A list of categories is no item set: this window alone stays closed.
            Msg_box("Error 2000 10 28 23 01");
            return false;
        }
        sql_ = request_.sql;
        colcat_ = request_.colcat;
        try {
            Recordset_ptr rs;
            item_count_ = Query_count(sql_, rs);
        } catch (const std::exception& e) {
            Show_error(e);
            return false;
        }
        if (item_count_ == 0) {
            Msg_box("No items found");
            return false;
        }
    }
    const QString what =
        picture_folder_.isEmpty() ? QString::number(item_count_) + " items" : "the pictures of " + picture_folder_;
    message_ = Message_label(this, "Random items are not built yet.\nThis window would show one of " + what + ".");
    resize(360, 200);
    return true;
}

void f_random_item::form_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    item_nr = 0;
    sql = sql_;
    collection_idx = colcat_.isEmpty() ? 0 : Collection_index(Collection_of_map(colcat_));
    cat.clear();
}

void Register_random_windows() {
    Register_view_factory<Random_map_request>([](const Random_map_request& r) -> QWidget* { return new f_storm(r); });
    Register_view_factory<Random_item_request>(
        [](const Random_item_request& r) -> QWidget* { return new f_random_item(r); });
}
