#include "items/file_search_results.h"

#include <QElapsedTimer>
#include <algorithm>
#include <iterator>

namespace {
// Fewer new rows than this go in one by one, so that the view keeps its place and selection; more are merged in
// one pass, which a walk that finds thousands needs.
constexpr size_t kMerge_at = 32;
// Hits made into rows between two looks at the clock.
constexpr size_t kChunk = 256;
}  // namespace

bool File_search_results::Before(const Row& a, const Row& b) {
    const int c = a.folded.compare(b.folded);
    return c != 0 ? c < 0 : a.shown < b.shown;
}

int File_search_results::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(order_.size());
}

QVariant File_search_results::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= order_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return at(index.row()).shown;
    return {};
}

void File_search_results::clear() {
    beginResetModel();
    rows_.clear();
    order_.clear();
    endResetModel();
}

void File_search_results::add(std::vector<File_search_hit> hits) {
    add_some(hits, -1);
}

void File_search_results::add_some(std::vector<File_search_hit>& hits, qint64 budget_ns) {
    QElapsedTimer spent;
    spent.start();
    const size_t first = rows_.size();
    // Making the rows costs about as much as sorting and merging them: half the budget goes to each.
    while (!hits.empty() && (budget_ns < 0 || rows_.size() == first || spent.nsecsElapsed() * 2 < budget_ns)) {
        const size_t n = std::min(kChunk, hits.size());
        for (auto h = hits.end() - qsizetype(n); h != hits.end(); ++h) {
            QString shown = Shown_path(h->path, h->folder);
            QString folded = shown.toCaseFolded();
            rows_.push_back({std::move(shown), std::move(folded), std::move(h->path), h->folder});
        }
        hits.erase(hits.end() - qsizetype(n), hits.end());
    }
    if (rows_.size() == first) return;
    std::vector<int> added(rows_.size() - first);
    for (size_t i = 0; i < added.size(); ++i) added[i] = int(first + i);
    const auto before = [this](int a, int b) { return Before(rows_[size_t(a)], rows_[size_t(b)]); };
    std::sort(added.begin(), added.end(), before);
    if (added.size() < kMerge_at) {
        for (const int r : added) {
            const auto place = std::upper_bound(order_.begin(), order_.end(), r, before);
            const int row = int(place - order_.begin());
            beginInsertRows({}, row, row);
            order_.insert(place, r);
            endInsertRows();
        }
        return;
    }
    // A batch is small beside a long list: each new row finds its place by a binary search from the last one's, and
    // the rows between are copied as they stand, so that a merge costs the batch's compares, not the list's.
    std::vector<int> merged;
    merged.reserve(order_.size() + added.size());
    auto from = order_.begin();
    for (const int r : added) {
        const auto place = std::upper_bound(from, order_.end(), r, before);
        merged.insert(merged.end(), from, place);
        merged.push_back(r);
        from = place;
    }
    merged.insert(merged.end(), from, order_.end());
    beginResetModel();
    order_.swap(merged);
    endResetModel();
}

int File_search_results::row_of(const QString& shown) const {
    for (size_t i = 0; i < order_.size(); ++i)
        if (at(int(i)).shown == shown) return int(i);
    return -1;
}
