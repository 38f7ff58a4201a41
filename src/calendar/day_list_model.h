#pragma once

#include <QAbstractListModel>
#include <vector>

#include "calendar/day_lists.h"

class QListView;

// The rows of one day list. The records are kept as read; a row's text is made when the view first asks for it, and
// a pending content read with its block of rows, so that a list of thousands of due items fills as fast as its
// query runs.
class Day_list_model : public QAbstractListModel {
public:
    // The stored 263-character row, and the item number it keeps.
    static constexpr int kRow_role = Qt::UserRole;
    static constexpr int kItem_nr_role = Qt::UserRole + 1;

    struct Context {
        List_kind kind = List_kind::calendar;
        QDate day;
        QDateTime now;
        bool mark_cat_shown = true;
    };

    explicit Day_list_model(QObject* parent = nullptr);

    void reset(const Context& context, std::vector<List_record> records);
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // 0 for a row outside the list.
    qint64 item_nr(int row) const;
    // The row text (date part, tag, caption), and the stored row with the item number behind it.
    QString row_text(int row) const;
    QString row(int row) const;
    const List_record& record(int row) const { return records_.at(static_cast<size_t>(row)); }
    const Context& context() const { return context_; }
    // The first row of an item, -1 when the list does not show it.
    int row_of(qint64 item_nr) const;

private:
    // Contents are read for this many rows at once, when the first of them is shown.
    static constexpr size_t kContent_block = 64;

    Context context_;
    mutable std::vector<List_record> records_;
    mutable std::vector<QString> texts_;
    mutable std::vector<bool> made_;
};

// The model of a day list view (nullptr for any other view).
Day_list_model* Day_list_of(const QListView* view);
