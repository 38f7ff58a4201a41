#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db_fwd.h"
#include "table/key_reader.h"
#include "table/table_query.h"

// The rows of a table window. A query gives the item numbers of the matching rows in their order; the fields of a
// row are read only when the view asks for them, a block of rows at a time, and only the last few blocks are kept:
// the model holds the rows on the screen, not the rows matched, and of each content only what a cell can show.
// The item numbers are read by the tables' reader on a thread of its own (Key_reader), once per query: its first
// rows come as soon as they are known, so that the first screen shows at once, the rest (and with it the count)
// follow, handed to the grid a slice at a time between events so that a long list never holds the window. Until a
// query's first rows come the model keeps showing the rows of the one before. The item numbers are held once: the
// grid is told of more of them at a time, each slice as long as the rows it holds already, so that the grid lays
// itself out and repaints a few times per query rather than once per fixed number of rows.
class Table_model : public QAbstractTableModel {
public:
    static constexpr int kBlock_rows = 64;
    static constexpr int kKept_blocks = 12;
    // The rows handed over first unless the window says how many its screen shows.
    static constexpr int kFirst_rows = 256;
    // The fewest rows handed to the grid in one go after the first screen. Each slice costs the grid a layout and a
    // repaint, and its header work in proportion to the rows it holds: a slice as long as the rows held (at least
    // this many) keeps the whole to a few slices and each slice to a few milliseconds.
    static constexpr int kSlice_rows = 32768;

    Table_model(Database* connection, const Table_setup& setup, QObject* parent = nullptr);
    ~Table_model() override;

    // Starts the query for the item numbers of its rows, in place of any query still running, and waits up to
    // wait_ms (-1: as long as it takes) for its first rows. True when they have come: the model holds them (call
    // Take_first_rows). False when they come later: on_first_rows_ready says when.
    bool Start_query(const Sql_part& key_sql, int wait_ms);
    // Starts reading the keys of a query before its window exists (how many rows its screen shows is not known yet),
    // so the reader works while the window is built. Hand the job to the model with Offer_job.
    static std::shared_ptr<Key_job> Start_early(const Db_file_spec& file, const Sql_part& key_sql);
    // The next Start_query of the same query on the same file takes this job over instead of starting another; any
    // other query drops it.
    void Offer_job(std::shared_ptr<Key_job> job);
    // How many readings of keys Start_query submitted itself (a job taken over is not counted).
    int Readings_started() const { return readings_started_; }
    // How many rows a query hands over first (at least one): the rows the window's screen shows, so that it shows
    // them as soon as they are known; the rest are read behind.
    void Set_first_rows(int rows) { first_rows_ = std::max(1, rows); }
    int First_rows() const { return first_rows_; }
    // The fewest rows the grid takes in one go (kSlice_rows unless a test says otherwise).
    void Set_slice_rows(int rows) { slice_rows_ = std::max(1, rows); }
    // A query whose first rows have not been taken yet.
    bool Query_pending() const { return static_cast<bool>(job_) && !first_taken_; }
    // Waits for the first rows of the pending query and puts them in place of the rows; on a database error the model
    // keeps its rows, stops the query and the error reaches the caller.
    void Take_first_rows();
    // Both: runs the query and replaces the rows with its first ones.
    void Set_query(const Sql_part& key_sql);
    // Called when a pending query's first rows have come (or its error): the window takes them.
    std::function<void()> on_first_rows_ready;
    // Waits until the model holds all rows of its query (taking a pending query's first rows through
    // on_first_rows_ready first); true when it does.
    bool Complete();
    bool Is_complete() const { return complete_; }
    // Called when the remaining rows have come and the grid holds them.
    std::function<void()> on_completed;
    // Drops the rows read so far, so that they are read again when shown.
    void Forget_rows();
    qint64 Item_nr(int row) const;
    // The row showing an item; -1 when the query does not hold it (the remaining rows are read to look).
    int Row_of(qint64 item_nr);
    // The same among the rows read so far only.
    int Row_of_read(qint64 item_nr) const;
    // A field of a row as the database holds it (Null as an invalid QVariant); a row that has gone since the query
    // ran gives Null fields.
    QVariant Field(int row, int column) const;
    // The number of rows of the query (those read so far until the model is complete).
    qint64 Item_count() const { return held_; }
    // Rows read from the database since the model was made (for measuring what a screen costs).
    qint64 Rows_read() const { return rows_read_; }
    int Blocks_kept() const { return static_cast<int>(blocks_.size()); }
    // The memory the item numbers of the query take (for measuring what a long list costs).
    qint64 Key_bytes() const { return static_cast<qint64>(keys_.capacity() * sizeof(qint64)); }

    // Column captions, with "*" after the sort column.
    void Set_captions(const std::array<QString, kTable_columns>& captions);

    // In-row editing: the columns whose cells may enter edit mode, and the write of a changed cell (false: refused,
    // the cell keeps its stored value).
    std::function<bool(int column)> cell_editable;
    std::function<bool(int row, int column, const QString& text)> on_cell_edit;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    bool event(QEvent* e) override;

private:
    struct Row {
        bool present = false;
        std::array<QVariant, kTable_columns> field;
    };
    using Block = std::vector<Row>;
    const Block& Block_of(int row) const;

    void Job_changed();
    void Take_rest();
    void Drop_job();
    // Hands the grid the next slice of the rows read (all of them when whole), then the next slice after the
    // window's events; once none is left the model is complete.
    void Insert_rest(bool whole);
    // Drops the keys the grid has not been told of.
    void Drop_rest();

    Database* db_;
    Table_setup setup_;
    // The item numbers read; the grid holds the first held_ of them, the rest are handed over a slice at a time.
    std::vector<qint64> keys_;
    int held_ = 0;
    QTimer* rest_timer_ = nullptr;
    std::shared_ptr<Key_job> job_;
    // Started before the window was built (Offer_job), until Start_query takes it or drops it.
    int readings_started_ = 0;
    std::shared_ptr<Key_job> offered_;
    int first_rows_ = kFirst_rows;
    int slice_rows_ = kSlice_rows;
    bool first_taken_ = false;
    bool complete_ = true;
    std::array<QString, kTable_columns> captions_;
    mutable QHash<int, Block> blocks_;
    mutable std::deque<int> block_order_;  // least recently read first
    mutable qint64 rows_read_ = 0;
};

// A field as the grid shows it: dates as day and time (the day alone at midnight), a content cut to its first lines.
QString Grid_text(const QVariant& value);
