#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QString>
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
    // Adds the hits at their places; rows already there keep their order.
    void add(std::vector<File_search_hit> hits);
    // The row of a path (a folder as shown with its "/"), -1 when it is not listed.
    int row_of(const QString& shown) const;

    QByteArray path(int row) const { return rows_[size_t(row)].path; }
    bool folder(int row) const { return rows_[size_t(row)].folder; }
    QString shown(int row) const { return rows_[size_t(row)].shown; }

private:
    struct Row {
        QString shown;
        QByteArray path;
        bool folder = false;
    };
    static bool Before(const Row& a, const Row& b);
    std::vector<Row> rows_;
};
