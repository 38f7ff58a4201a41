/*
 * Serves a day list to a view from three separate sizes: the rows counted, the rows given to the
 * view, and the records read so far. Asking for a row's text or item number makes read_to page
 * forward from the last key; row_text then fills in pending contents and caches the result.
 * Reading happens inside const methods and sends no signals, since the view learns of rows only
 * from reset and show_to. Both forms of reset start all of this state anew.
 */
#include "calendar/day_list_model.h"

#include <QApplication>
#include <QListView>
#include <QStyle>
#include <algorithm>

#include "core/common.h"

Day_list_model::Day_list_model(QObject* parent) : QAbstractListModel(parent) {}

void Day_list_model::reset(const Context& context, size_t count, Page_reader reader) {
    beginResetModel();
    context_ = context;
    count_ = count;
    shown_ = std::min(count_, kShown_step);
    reader_ = std::move(reader);
    last_key_.reset();
    records_.clear();
    texts_.clear();
    made_.clear();
    endResetModel();
}

void Day_list_model::reset(const Context& context, std::vector<List_record> records) {
    beginResetModel();
    context_ = context;
    count_ = records.size();
    shown_ = std::min(count_, kShown_step);
    reader_ = nullptr;
    last_key_.reset();
    records_ = std::move(records);
    texts_.assign(records_.size(), QString());
    made_.assign(records_.size(), false);
    endResetModel();
}

void Day_list_model::clear() {
    // The two-argument form takes {} as an empty vector of records and drops the reader, so
    // nothing is read afterwards; the context stays.
    reset(context_, {});
}

void Day_list_model::read_to(size_t row) const {
    while (reader_ && row >= records_.size() && records_.size() < count_) {
        // The subtraction cannot wrap, as the loop runs only with row at or past the records read.
        // A jump far down asks in one page for all rows up to row and the rest of its content
        // block.
        const size_t want = std::max(kPage, row + kContent_block - records_.size());
        List_key last;
        std::vector<List_record> page;
        try {
            page = reader_(last_key_ ? &*last_key_ : nullptr, want, last);
        } catch (const std::exception& e) {
            // The database went away: the rows not read stay empty.
            Write_trace(QStringLiteral("Day list rows: ") + e.what());
            page.clear();
        }
        // Fewer rows than asked for means the end was reached. A failed read ends here too, as its
        // page is empty, so the database is not asked for more rows until the next reset.
        if (page.size() < want) reader_ = nullptr;
        if (page.empty()) break;
        last_key_ = last;
        // Rows found since the list was counted are left out.
        page.resize(std::min(page.size(), count_ - records_.size()));
        records_.insert(records_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        texts_.resize(records_.size());
        made_.resize(records_.size(), false);
    }
}

int Day_list_model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_);
}

bool Day_list_model::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && shown_ < count_;
}

void Day_list_model::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid()) show_to(static_cast<int>(std::min(count_, shown_ + kShown_step)) - 1);
}

void Day_list_model::show_to(int row) {
    // Only forwards and within the list: with 100 rows shown of 250, show_to(149) inserts rows 100
    // to 149, while show_to(99) or show_to(250) does nothing.
    if (row < 0 || static_cast<size_t>(row) < shown_ || static_cast<size_t>(row) >= count_) return;
    beginInsertRows(QModelIndex(), static_cast<int>(shown_), row);
    shown_ = static_cast<size_t>(row) + 1;
    endInsertRows();
}

QString Day_list_model::row_text(int row) const {
    if (row < 0 || row >= static_cast<int>(count_)) return QString();
    const size_t i = static_cast<size_t>(row);
    read_to(i);
    // A row the list no longer holds (items deleted since it was counted) stays empty.
    if (i >= records_.size()) return QString();
    if (!made_[i]) {
        // Marked before the attempt, so a row whose reading fails is not tried again at each
        // repaint.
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
    if (row < 0 || row >= static_cast<int>(count_)) return QString();
    return List_row(row_text(row), item_nr(row));
}

qint64 Day_list_model::item_nr(int row) const {
    if (row < 0 || row >= static_cast<int>(count_)) return 0;
    read_to(static_cast<size_t>(row));
    return is_read(row) ? records_[static_cast<size_t>(row)].item_nr : 0;
}

int Day_list_model::row_of(qint64 item_nr) const {
    // The item may stand anywhere, so the whole list is read first, which on a long list costs far
    // more than item_nr for one row.
    if (count_ > 0) read_to(count_ - 1);
    for (size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].item_nr == item_nr) return static_cast<int>(i);
    }
    return -1;
}

QVariant Day_list_model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(shown_)) return QVariant();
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
    // The empty space around the rows has an invalid index and takes drops as well.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QSize Day_list_delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* m = dynamic_cast<const Day_list_model*>(index.model());
    // is_read only looks at what is loaded, while measuring an unread row itself would ask for its
    // text and so read the rows before it.
    const QModelIndex sample = m && index.row() > 0 && !m->is_read(index.row()) ? index.siblingAtRow(0) : index;
    QSize size = QStyledItemDelegate::sizeHint(option, sample);
    QStyleOptionViewItem one_line(option);
    initStyleOption(&one_line, sample);
    // Only the height comes from this one-letter text; the width above stays that of the sampled
    // row.
    one_line.text = QStringLiteral("X");
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    size.setHeight(style->sizeFromContents(QStyle::CT_ItemViewItem, &one_line, QSize(), option.widget).height());
    return size;
}

Day_list_model* Day_list_of(const QListView* view) {
    return view ? dynamic_cast<Day_list_model*>(view->model()) : nullptr;
}
