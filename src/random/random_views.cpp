/*
 * Implements a placeholder for the random item window that checks its request and then shows only
 * a message. Construction just stores the request; Form_Load does the checking, and the query
 * fields and message label are filled there. A picture folder takes precedence and skips all query
 * checks. Otherwise the query must be present, must not be a category list and must find at least
 * one item.
 */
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
// The layout is installed on the parent, so this is meant to run once per window; the parent then
// owns the label.
QLabel* Message_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName("lab_message");
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(parent);
    layout->addWidget(label);
    return label;
}
}  // namespace

// message_ stays null until Form_Load succeeds, so message() can return null before that or after
// a refusal.
f_random_item::f_random_item(const Random_item_request& request)
    : slot_(request.slot), request_(request), message_(nullptr) {
    setObjectName("f_random_item");
    Pass_keys_to_hot_keys(this);
    setWindowTitle("Random item");
}

// The unnamed reason argument is not filled; each refusal shows its own box before returning
// false.
bool f_random_item::Form_Load(QString*) {
    if (!request_.picture_folder.isEmpty()) {
        picture_folder_ = request_.picture_folder;
    } else {
        if (request_.sql.isEmpty()) {
            Msg_box("Error 2000 10 28 23 00");
            return false;
        }
        if (request_.sql.contains("select distinct", Qt::CaseInsensitive)) {
            // A list of categories is no item set: this window alone stays closed.
            Msg_box("Error 2000 10 28 23 01");
            return false;
        }
        sql_ = request_.sql;
        colcat_ = request_.colcat;
        // A failing query is shown to the user and refuses the window instead of letting the
        // exception escape.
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
    // No single item or category is chosen here, so both are reported empty. With a picture folder
    // the query is empty and the collection index 0 as well.
    item_nr = 0;
    sql = sql_;
    collection_idx = colcat_.isEmpty() ? 0 : Collection_index(Collection_of_map(colcat_));
    cat.clear();
}
