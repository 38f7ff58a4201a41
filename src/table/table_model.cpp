/*
 * Serves a grid from a list of item numbers read on another thread and fetches the fields of a row
 * from the database only when a cell is asked for. Start_query sets a job up, Take_first_rows
 * resets the model to its first keys, and Take_rest and Insert_rest append the others. keys_ may
 * be longer than what the grid knows: held_ is the row count the view sees, and row lookups are
 * bounded by it. Blocks of fields are filed by row position, so new keys in old positions require
 * them to be cleared.
 */
#include "table/table_model.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/utils.h"
#include "platform/db_engine.h"
#include "platform/handed_call.h"

namespace {

// Tells a query's reading to go on with the rest once the window has shown the first rows: posted behind the
// window's painting, which has the same low priority and was asked for first.
class Go_on_event : public QEvent {
public:
    // The number is registered with Qt on the first call and kept, so the posting side and event()
    // compare the same one.
    static QEvent::Type Kind() {
        static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }
    // Held weakly, so an event still in the queue does not keep the job of a dropped query alive.
    explicit Go_on_event(std::weak_ptr<Key_job> job) : QEvent(Kind()), job(std::move(job)) {}
    const std::weak_ptr<Key_job> job;
};

}  // namespace

Table_model::Table_model(Database* connection, const Table_setup& setup, QObject* parent)
    : QAbstractTableModel(parent), db_(connection), setup_(setup) {
    // With an interval of 0 the timer fires once the events already waiting have been handled. It
    // is single-shot: Insert_rest starts it again for each further slice.
    rest_timer_ = new QTimer(this);
    rest_timer_->setSingleShot(true);
    rest_timer_->setInterval(0);
    connect(rest_timer_, &QTimer::timeout, this, [this] { Insert_rest(false); });
}

// Two jobs may still be running: the one in use and one offered that no Start_query has taken.
Table_model::~Table_model() {
    Drop_job();
    if (offered_) offered_->Cancel();
}

void Table_model::Drop_job() {
    if (job_) job_->Cancel();
    job_.reset();
    Drop_rest();
}

// The cut stops at held_, so the rows the grid knows stay readable: 100000 keys with 32768 held
// become 32768. Stopping the timer takes back the slice that was due.
void Table_model::Drop_rest() {
    rest_timer_->stop();
    if (keys_.size() > static_cast<size_t>(held_)) keys_.resize(static_cast<size_t>(held_));
}

std::shared_ptr<Key_job> Table_model::Start_early(const Db_file_spec& file, const Sql_part& key_sql) {
    // The job begins with 0 as its number of first rows; Start_query sets the real number when it
    // takes the job over.
    auto job = std::make_shared<Key_job>(file, key_sql.text, key_sql.params, 0);
    Key_reader::Instance().Submit(job);
    return job;
}

void Table_model::Offer_job(std::shared_ptr<Key_job> job) {
    if (offered_) offered_->Cancel();
    offered_ = std::move(job);
}

bool Table_model::Start_query(const Sql_part& key_sql, int wait_ms) {
    Drop_job();
    // The exchange empties offered_, so an offer serves one Start_query at most, whether it fits
    // or not.
    std::shared_ptr<Key_job> offered = std::exchange(offered_, nullptr);
    const bool same = offered && !offered->Cancelled() && offered->sql == key_sql.text &&
                      offered->params == key_sql.params && offered->file == db_->Spec();
    if (offered && !same) offered->Cancel();
    job_ =
        same ? std::move(offered) : std::make_shared<Key_job>(db_->Spec(), key_sql.text, key_sql.params, first_rows_);
    // Needed for a job taken over, which was made before the number of rows on the screen was
    // known; a new job has it already.
    job_->Set_first_rows(first_rows_);
    first_taken_ = false;
    // Heard on the reader's thread; the job is looked at on this one. The listener is silenced before the model goes.
    job_->Set_listener(
        [this] { QMetaObject::invokeMethod(this, Handed([this] { Job_changed(); }), Qt::QueuedConnection); });
    // A new job is submitted only after its listener is set, so that its first change cannot go
    // unheard. One from Start_early is with the reader already.
    if (!same) {
        ++readings_started_;
        Key_reader::Instance().Submit(job_);
    }
    // A failed job also counts as come: the error surfaces when the caller goes on to
    // Take_first_rows.
    return job_->Wait(wait_ms) != Key_job::State::waiting;
}

void Table_model::Take_first_rows() {
    if (!Query_pending()) return;
    // This copy keeps the job alive past Drop_job, so that its error can still be read for the
    // throw.
    const std::shared_ptr<Key_job> job = job_;
    Key_job::State state = job->Wait(-1);
    if (state == Key_job::State::failed) {
        Drop_job();
        throw App_error(job->error_number(), job->error_text());
    }
    // The state is taken again together with the keys, since the reader may have gone from the
    // first rows to the end after the wait.
    std::vector<qint64> keys = job->Take_keys(&state);
    const bool done = state == Key_job::State::done;
    rest_timer_->stop();
    beginResetModel();
    // A long list that has come whole already goes to the grid a slice at a time, as the rest of one would.
    const size_t first = static_cast<size_t>(std::max(first_rows_, slice_rows_));
    keys_ = std::move(keys);
    // With 100000 keys read to the end, first_rows_ 40 and slice_rows_ 32768, the grid gets 32768
    // rows now and 67232 wait in keys_. When the reading is not done, the keys that came are all
    // held.
    held_ = static_cast<int>(done ? std::min(keys_.size(), first) : keys_.size());
    first_taken_ = true;
    complete_ = done && static_cast<size_t>(held_) == keys_.size();
    // Block 0 of the old rows would otherwise be shown for the first rows of the new query.
    blocks_.clear();
    block_order_.clear();
    endResetModel();
    // job_ stays set here, because Take_rest fetches the remaining keys from it later.
    if (!done) {
        QCoreApplication::postEvent(this, new Go_on_event(job_), Qt::LowEventPriority);
        return;
    }
    job_.reset();
    if (!complete_) {
        rest_timer_->start();
    } else if (on_completed) {
        on_completed();
    }
}

bool Table_model::event(QEvent* e) {
    if (e->type() != Go_on_event::Kind()) return QAbstractTableModel::event(e);
    // The event carries its own job, so one posted for an earlier query cannot set the present one
    // going.
    if (const std::shared_ptr<Key_job> job = static_cast<Go_on_event*>(e)->job.lock()) job->Go_on();
    return true;
}

void Table_model::Set_query(const Sql_part& key_sql) {
    Start_query(key_sql, -1);
    Take_first_rows();
}

void Table_model::Job_changed() {
    // The call was queued, so the job may have been dropped or replaced since. The present state
    // of job_ decides, not the fact of being called.
    if (!job_) return;
    if (!first_taken_) {
        if (job_->state() == Key_job::State::waiting) return;
        if (on_first_rows_ready) {
            on_first_rows_ready();
        } else {
            try {
                Take_first_rows();
            } catch (const std::exception&) {
                // Without a window to tell, the rows stay as they were.
            }
        }
        return;
    }
    Take_rest();
}

void Table_model::Take_rest() {
    if (!job_ || !first_taken_) return;
    const std::shared_ptr<Key_job> job = job_;
    Key_job::State state = job->state();
    if (state != Key_job::State::done && state != Key_job::State::failed) return;
    // Cleared before any callback runs, so that code called from here finds no reading under way.
    job_.reset();
    if (state == Key_job::State::done) {
        std::vector<qint64> all = job->Take_keys(&state);
        // One reading gave both, so the first rows lead the rest; the rows the grid shows keep their items (a
        // reading begun again after a write may have found others).
        if (all.size() > static_cast<size_t>(held_)) {
            // With 40 rows held and 1000 keys read, the first 40 are written over the new list's
            // start and Insert_rest adds rows 40 to 999.
            std::copy(keys_.begin(), keys_.begin() + held_, all.begin());
            keys_ = std::move(all);
            Insert_rest(false);
            return;
        }
    }
    // A failure leaves the rows read first; the next requery tries again.
    complete_ = true;
    if (on_completed) on_completed();
}

void Table_model::Insert_rest(bool whole) {
    rest_timer_->stop();
    const size_t all = keys_.size();
    const size_t from = static_cast<size_t>(held_);
    // Nothing left to add ends here without on_completed, so a call after the last slice does not
    // announce the end twice.
    if (all <= from) return;
    const size_t slice = std::max(from, static_cast<size_t>(slice_rows_));
    // From 256 held rows of 100000 the grid goes to 33024, then 66048, then 100000: three slices,
    // each at least as long as what was held.
    const size_t to = whole ? all : std::min(all, from + slice);
    // Qt wants the last row inclusive, hence the minus 1, and the row count changed between the
    // begin and end calls.
    beginInsertRows({}, static_cast<int>(from), static_cast<int>(to) - 1);
    held_ = static_cast<int>(to);
    endInsertRows();
    if (to < all) {
        rest_timer_->start();
        return;
    }
    complete_ = true;
    if (on_completed) on_completed();
}

bool Table_model::Complete() {
    // The window may start the query again once (without the numeric ordering); each start has its turn.
    for (int turn = 0; Query_pending() && turn < 3; ++turn) {
        // Waiting first means the callback finds either rows or an error, not a query still under
        // way.
        job_->Wait(-1);
        if (on_first_rows_ready) {
            on_first_rows_ready();
        } else {
            try {
                Take_first_rows();
            } catch (const std::exception&) {
                return false;
            }
        }
    }
    if (complete_) return true;
    if (!job_) {
        // No job and no keys beyond held_ means the reading was dropped before its end: the
        // missing rows cannot be had without a new query.
        if (keys_.size() <= static_cast<size_t>(held_)) return false;
        Insert_rest(true);
        return true;
    }
    const std::shared_ptr<Key_job> job = job_;
    const bool failed = job->Wait(-1, true) == Key_job::State::failed;
    // Take_rest acts only on a job that is done or failed, so it follows the wait. It may hand
    // over just one slice; Insert_rest adds what is left in one go.
    Take_rest();
    Insert_rest(true);
    return !failed;
}

// Item numbers and their order stay as they are; a row that should move or vanish after a write
// needs a new query.
void Table_model::Forget_rows() {
    blocks_.clear();
    block_order_.clear();
    if (held_ > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kTable_columns - 1));
}

qint64 Table_model::Item_nr(int row) const {
    // A row beyond held_ gives 0 even when its key has been read, in step with what the grid
    // shows.
    return row >= 0 && row < held_ ? keys_[static_cast<size_t>(row)] : 0;
}

int Table_model::Row_of_read(qint64 item_nr) const {
    const auto end = keys_.begin() + held_;
    const auto it = std::find(keys_.begin(), end, item_nr);
    return it == end ? -1 : static_cast<int>(it - keys_.begin());
}

int Table_model::Row_of(qint64 item_nr) {
    // The rows of a query still running are the ones asked about.
    if (Query_pending()) Complete();
    int row = Row_of_read(item_nr);
    // Only a miss pays for the wait: an item among the rows held is found without the rest.
    if (row < 0 && !complete_) {
        Complete();
        row = Row_of_read(item_nr);
    }
    return row;
}

// Row 200 lies in block 3, which starts at row 192; with 250 rows held it covers 58. The reference
// lasts only until the next call, which may drop or move blocks, so callers copy what they need at
// once.
const Table_model::Block& Table_model::Block_of(int row) const {
    const int b = row / kBlock_rows;
    const int first = b * kBlock_rows;
    const int n = std::min<int>(kBlock_rows, held_ - first);
    auto found = blocks_.find(b);
    if (found != blocks_.end()) {
        // A block used again leaves its place in the queue and joins the end, which keeps the
        // least recently used one at the front.
        const auto pos = std::find(block_order_.begin(), block_order_.end(), b);
        if (pos != block_order_.end()) block_order_.erase(pos);
        // A block read before the rest of the rows came holds fewer rows than it covers now: it is read again.
        if (static_cast<int>(found.value().size()) == n) {
            block_order_.push_back(b);
            return found.value();
        }
        blocks_.erase(found);
    }
    Block block(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) {
        QVariantList params;
        QHash<qint64, int> where;
        for (int i = 0; i < n; ++i) {
            const qint64 k = keys_[static_cast<size_t>(first + i)];
            params << k;
            where.insert(k, i);
        }
        try {
            Recordset_ptr rs = db_->OpenRecordset(Table_rows_sql(setup_, n), params);
            for (; !rs->Eof(); rs->MoveNext()) {
                // Rows are placed by the item number in field 0, so the order in which the
                // database returns them does not matter.
                const auto at = where.constFind(rs->Field(0).toLongLong());
                if (at == where.cend()) continue;
                Row& r = block[static_cast<size_t>(at.value())];
                r.present = true;
                for (int c = 0; c <= setup_.last_col; ++c) r.field[static_cast<size_t>(c)] = rs->Field(c);
                ++rows_read_;
            }
        } catch (const std::exception&) {
            // A row that cannot be read (the file changed under the window) shows empty until the next requery.
        }
    }
    // Room is made before the new block goes in, so at most 12 blocks of 64 rows, 768 rows, are
    // kept.
    while (static_cast<int>(block_order_.size()) >= kKept_blocks) {
        blocks_.remove(block_order_.front());
        block_order_.pop_front();
    }
    // A block whose reading failed is kept as well, so its cells do not each repeat the failing
    // query.
    block_order_.push_back(b);
    return blocks_.insert(b, std::move(block)).value();
}

QVariant Table_model::Field(int row, int column) const {
    if (row < 0 || row >= held_ || column < 0 || column >= kTable_columns) return {};
    // Answered from keys_, without reading a block.
    if (column == col_item_nr) return keys_[static_cast<size_t>(row)];
    const Block& b = Block_of(row);
    const Row& r = b[static_cast<size_t>(row % kBlock_rows)];
    return r.present ? r.field[static_cast<size_t>(column)] : QVariant();
}

void Table_model::Set_captions(const std::array<QString, kTable_columns>& captions) {
    captions_ = captions;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kTable_columns - 1);
}

int Table_model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : held_;
}

int Table_model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : setup_.last_col + 1;
}

QVariant Table_model::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Grid_text(Field(index.row(), index.column()));
    // An editor gets its text without passing through Grid_text, whose cut at 300 characters would
    // otherwise be written back by an edit.
    if (role == Qt::EditRole) return Text_or_empty(Field(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole && index.column() == col_item_id)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags Table_model::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without a cell_editable callback no cell can be edited.
    if (index.isValid() && cell_editable && cell_editable(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool Table_model::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !on_cell_edit) return false;
    if (!on_cell_edit(index.row(), index.column(), value.toString())) return false;
    // The stored values are read anew rather than the typed text kept, and Forget_rows also sends
    // the change signal Qt expects after a successful edit.
    Forget_rows();
    return true;
}

QVariant Table_model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kTable_columns)
        return captions_[static_cast<size_t>(section)];
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString Grid_text(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime d = value.toDateTime();
        if (!d.isValid()) return {};
        return d.time() == QTime(0, 0) ? Format_date_ymd(d) : Format_date_time(d);
    }
    QString s = value.toString();
    // The cut counts characters, not lines, so a cell stays cheap to draw however long its content
    // is.
    if (s.size() > 300) s.truncate(300);
    return s;
}
