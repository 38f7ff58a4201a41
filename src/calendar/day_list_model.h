#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <vector>

#include "calendar/day_lists.h"

class QListView;

// The rows of one day list. Its number of rows is known first; the rows themselves are read in their order as the
// view comes to them, a row's text made when the view first asks for it, and a pending content read with its block
// of rows, so that a list of tens of thousands of due items shows its first screen as fast as its first rows are
// found.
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

    // Reads at most limit rows that follow the row after (from the first without it), in the list's order, leaving
    // the key of the last row read in last.
    using Page_reader = std::function<std::vector<List_record>(const List_key* after, size_t limit, List_key& last)>;

    explicit Day_list_model(QObject* parent = nullptr);

    // A list of count rows read by reader as they are needed.
    void reset(const Context& context, size_t count, Page_reader reader);
    // A list of these rows.
    void reset(const Context& context, std::vector<List_record> records);
    void clear();

    // The rows given to the view so far: a view lays out every row it is given, which for a list of a hundred
    // thousand due items takes longer than a frame. More are given as the view scrolls to their end (fetchMore), or
    // when a row further down is to be shown (show_to).
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The rows of the list, shown or not.
    int count() const { return static_cast<int>(count_); }
    // Gives the view the rows up to row (within the list).
    void show_to(int row);

    // 0 for a row outside the list.
    qint64 item_nr(int row) const;
    // The row text (date part, tag, caption), and the stored row with the item number behind it.
    QString row_text(int row) const;
    QString row(int row) const;
    const Context& context() const { return context_; }
    // The first row of an item, -1 when the list does not show it.
    int row_of(qint64 item_nr) const;
    // True when the row's item is known without reading further.
    bool is_read(int row) const { return row >= 0 && static_cast<size_t>(row) < records_.size(); }

private:
    // Contents are read for this many rows at once, when the first of them is shown.
    static constexpr size_t kContent_block = kList_content_block;
    // Item numbers are read at least this many at once.
    static constexpr size_t kPage = kList_page;
    // Rows given to the view at first, and at each fetch.
    static constexpr size_t kShown_step = kPage;

    // Reads the rows up to row, as far as the list holds them.
    void read_to(size_t row) const;

    Context context_;
    size_t count_ = 0;
    size_t shown_ = 0;
    mutable Page_reader reader_;
    mutable std::optional<List_key> last_key_;
    mutable std::vector<List_record> records_;
    mutable std::vector<QString> texts_;
    mutable std::vector<bool> made_;
};

// Draws the rows of a day list. The view takes the size of every row from its last one: a row not read yet is
// measured by the first row, so that laying the list out reads no more than its first rows. Every row is one line
// high, whatever line breaks its title holds, or one such row would make them all as tall.
class Day_list_delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The model of a day list view (nullptr for any other view).
Day_list_model* Day_list_of(const QListView* view);
