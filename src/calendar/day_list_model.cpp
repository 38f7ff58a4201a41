#include "calendar/day_list_model.h"

#include <QListView>

#include "core/common.h"

Day_list_model::Day_list_model(QObject* parent) : QAbstractListModel(parent) {}

void Day_list_model::reset(const Context& context, std::vector<List_record> records) {
    beginResetModel();
    context_ = context;
    records_ = std::move(records);
    texts_.assign(records_.size(), QString());
    made_.assign(records_.size(), false);
    endResetModel();
}

void Day_list_model::clear() {
    reset(context_, {});
}

int Day_list_model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QString Day_list_model::row_text(int row) const {
    if (row < 0 || row >= static_cast<int>(records_.size())) return QString();
    const size_t i = static_cast<size_t>(row);
    if (!made_[i]) {
        made_[i] = true;
        try {
            // The rows about to be drawn, the ones before this row for a view scrolled up.
            if (records_[i].pending) {
                Read_pending_records(records_, i > kContent_block / 4 ? i - kContent_block / 4 : 0, i + kContent_block);
            }
            texts_[i] = List_row_text(context_.kind, records_[i], context_.day, context_.now, context_.mark_cat_shown)
                            .left(kRow_text_length);
        } catch (const std::exception& e) {
            // A caption that cannot be read (the database went away) leaves the title.
            Write_trace(QStringLiteral("Day list row: ") + e.what());
            texts_[i] = records_[i].title.left(kRow_text_length);
        }
    }
    return texts_[i];
}

QString Day_list_model::row(int row) const {
    if (row < 0 || row >= static_cast<int>(records_.size())) return QString();
    return List_row(row_text(row), records_[static_cast<size_t>(row)].item_nr);
}

qint64 Day_list_model::item_nr(int row) const {
    if (row < 0 || row >= static_cast<int>(records_.size())) return 0;
    return records_[static_cast<size_t>(row)].item_nr;
}

int Day_list_model::row_of(qint64 item_nr) const {
    for (size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].item_nr == item_nr) return static_cast<int>(i);
    }
    return -1;
}

QVariant Day_list_model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(records_.size())) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return row_text(index.row());
        case kRow_role:
            return row(index.row());
        case kItem_nr_role:
            return item_nr(index.row());
        default:
            return QVariant();
    }
}

Qt::ItemFlags Day_list_model::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

Day_list_model* Day_list_of(const QListView* view) {
    return view ? dynamic_cast<Day_list_model*>(view->model()) : nullptr;
}
