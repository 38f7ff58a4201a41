#include "items/file_search_results.h"

#include <algorithm>
#include <iterator>

namespace {
// Fewer new rows than this go in one by one, so that the view keeps its place and selection; more are merged in
// one pass, which a walk that finds thousands needs.
constexpr size_t kMerge_at = 32;
}  // namespace

bool File_search_results::Before(const Row& a, const Row& b) {
    const int c = a.shown.compare(b.shown, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.shown < b.shown;
}

int File_search_results::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant File_search_results::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= rows_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return rows_[size_t(index.row())].shown;
    return {};
}

void File_search_results::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void File_search_results::add(std::vector<File_search_hit> hits) {
    if (hits.empty()) return;
    std::vector<Row> added;
    added.reserve(hits.size());
    for (File_search_hit& h : hits) added.push_back({Shown_path(h.path, h.folder), std::move(h.path), h.folder});
    std::sort(added.begin(), added.end(), Before);
    if (added.size() < kMerge_at) {
        for (Row& r : added) {
            const auto at = std::upper_bound(rows_.begin(), rows_.end(), r, Before);
            const int row = int(at - rows_.begin());
            beginInsertRows({}, row, row);
            rows_.insert(at, std::move(r));
            endInsertRows();
        }
        return;
    }
    std::vector<Row> merged;
    merged.reserve(rows_.size() + added.size());
    std::merge(std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()), std::back_inserter(merged),
               Before);
    beginResetModel();
    rows_.swap(merged);
    endResetModel();
}

int File_search_results::row_of(const QString& shown) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].shown == shown) return int(i);
    return -1;
}
