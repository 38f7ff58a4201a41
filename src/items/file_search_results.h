#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <vector>

#include "items/file_search_walk.h"

// The file search's result list, kept sorted by what it shows without regard to letter case. Each row keeps the
// path's own bytes for opening and linking.
class File_search_results : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void clear();
    // Adds the hits at their places and shows them; rows already there keep their order.
    void add(std::vector<File_search_hit> hits);
    // Takes hits off the front of `hits` until about `budget_ns` is spent (at least a few), leaving the rest there for
    // later, so that a window filling the list from a walk answers in between. They are put in order at once but
    // shown only by show_added: each showing of many makes the view lay out every row again.
    void add_some(std::vector<File_search_hit>& hits, qint64 budget_ns);
    // Shows the rows added and not yet shown, at their places.
    void show_added();
    // Every row added, shown or not.
    qsizetype found() const { return qsizetype(rows_.size()); }
    // The row of a path (a folder as shown with its "/"), -1 when it is not listed.
    int row_of(const QString& shown) const;

    QByteArray path(int row) const { return at(row).path; }
    bool folder(int row) const { return at(row).folder; }
    QString shown(int row) const { return at(row).shown; }

private:
    struct Row {
        QString shown;
        QString folded;  // what orders the rows: compared as it is, far cheaper than a compare that ignores case
        QByteArray path;
        bool folder = false;
    };
    // Whether row a (as numbered in rows_) is listed before row b.
    bool Before(int a, int b) const;
    const Row& at(int row) const { return rows_[size_t(order_[size_t(row)])]; }
    // The rows in the order found; a batch of new rows is merged into `merged_` (moving numbers, not rows), and the
    // list shows `order_`, which holds the first rows_ found (all of them once show_added has run). A deque: rows
    // never move once made.
    std::deque<Row> rows_;
    std::vector<int> merged_;
    std::vector<int> order_;
    std::vector<int> spare_;  // the next merge is written here, so that a merge allocates nothing once the list is long
};
