#include "items/file_search_results.h"

#include <QElapsedTimer>
#include <algorithm>
#include <iterator>
#include <numeric>

namespace {
// Fewer new rows than this are shown one by one, so that the view keeps its place and selection; more are shown in
// one pass, which a walk that finds thousands needs.
constexpr size_t kMerge_at = 32;
// Hits made into rows between two looks at the clock.
constexpr size_t kChunk = 256;
}  // namespace

bool File_search_results::Before(int a, int b) const {
    const Row& x = rows_[size_t(a)];
    const Row& y = rows_[size_t(b)];
    const int c = x.folded.compare(y.folded);
    if (c != 0) return c < 0;
    // Two names shown alike (bytes that are not UTF-8) keep the order they were found in.
    return x.shown != y.shown ? x.shown < y.shown : a < b;
}

namespace {
// Where r goes in the ordered [from, end), after the rows that do not order after it, as std::upper_bound finds it,
// looked for near `from` first: the rows of a sorted batch spread over a longer list, so each is a short way past the
// one before, and finding it costs about log(list / batch) compares instead of log(list).
template <class It, class Less>
It Place_near(It from, It end, int r, const Less& before) {
    const std::ptrdiff_t size = end - from;
    std::ptrdiff_t behind = 0, ahead = 1;
    while (ahead <= size && !before(r, from[ahead - 1])) {
        behind = ahead;
        ahead *= 2;
    }
    return std::upper_bound(from + behind, from + std::min(ahead, size), r, before);
}
}  // namespace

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
    merged_.clear();
    order_.clear();
    endResetModel();
}

void File_search_results::add(std::vector<File_search_hit> hits) {
    add_some(hits, -1);
    show_added();
}

void File_search_results::add_some(std::vector<File_search_hit>& hits, qint64 budget_ns) {
    QElapsedTimer spent;
    spent.start();
    const size_t first = rows_.size();
    // Making the rows costs about as much as sorting and merging them: half the budget goes to each. The hits are
    // taken from the front, so that the rows are numbered in the order found.
    auto taken = hits.begin();
    while (taken != hits.end() &&
           (budget_ns < 0 || rows_.size() == first || spent.nsecsElapsed() * 2 < budget_ns)) {
        const auto end = taken + std::min(qsizetype(kChunk), qsizetype(hits.end() - taken));
        for (; taken != end; ++taken) {
            QString shown = Shown_path(taken->path, taken->folder);
            QString folded = shown.toCaseFolded();
            rows_.push_back({std::move(shown), std::move(folded), std::move(taken->path), taken->folder});
        }
    }
    hits.erase(hits.begin(), taken);
    if (rows_.size() == first) return;
    // The batch is sorted on its keys as they stand beside the row numbers, without a look at the rows themselves
    // unless two keys are equal.
    std::vector<std::pair<QStringView, int>> keys;
    keys.reserve(rows_.size() - first);
    for (size_t r = first; r < rows_.size(); ++r) keys.emplace_back(rows_[r].folded, int(r));
    std::sort(keys.begin(), keys.end(), [this](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : Before(a.second, b.second);
    });
    std::vector<int> added;
    added.reserve(keys.size());
    for (const auto& key : keys) added.push_back(key.second);
    const auto before = [this](int a, int b) { return Before(a, b); };
    // Each new row finds its place from the last one's, and the rows between are copied as they stand, so that a
    // merge costs the batch's compares, not the list's.
    spare_.clear();
    spare_.reserve(merged_.size() + added.size());
    auto from = merged_.begin();
    for (const int r : added) {
        const auto place = Place_near(from, merged_.end(), r, before);
        spare_.insert(spare_.end(), from, place);
        spare_.push_back(r);
        from = place;
    }
    spare_.insert(spare_.end(), from, merged_.end());
    merged_.swap(spare_);
}

void File_search_results::show_added() {
    const size_t first = order_.size();
    if (rows_.size() == first) return;
    if (rows_.size() - first < kMerge_at) {
        std::vector<int> added(rows_.size() - first);
        std::iota(added.begin(), added.end(), int(first));
        const auto before = [this](int a, int b) { return Before(a, b); };
        std::sort(added.begin(), added.end(), before);
        for (const int r : added) {
            const auto place = std::upper_bound(order_.begin(), order_.end(), r, before);
            const int row = int(place - order_.begin());
            beginInsertRows({}, row, row);
            order_.insert(place, r);
            endInsertRows();
        }
        return;
    }
    beginResetModel();
    order_ = merged_;
    endResetModel();
}

int File_search_results::row_of(const QString& shown) const {
    for (size_t i = 0; i < order_.size(); ++i)
        if (at(int(i)).shown == shown) return int(i);
    return -1;
}
