#include "random/random_views.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/maps.h"
#include "platform/dialogs.h"
#include "random/f_random_item.h"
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

void Register_random_windows() {
    Register_view_factory<Random_map_request>([](const Random_map_request& r) -> QWidget* { return new f_storm(r); });
    Register_view_factory<Random_item_request>(
        [](const Random_item_request& r) -> QWidget* { return new f_random_item(r); });
}
