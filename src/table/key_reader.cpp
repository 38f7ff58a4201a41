#include "table/key_reader.h"

#include <QScopeGuard>
#include <chrono>
#include <cstdlib>

Key_job::Key_job(Db_file_spec file_, QString sql_, QVariantList params_, int rows)
    : file(std::move(file_)), sql(std::move(sql_)), params(std::move(params_)), first_rows_(rows) {}

Key_job::State Key_job::Wait(int ms, bool all) {
    std::unique_lock<std::mutex> lock(m_);
    if (all) {
        go_on_ = true;
        cv_.notify_all();
    }
    const auto ready = [&] {
        if (state_ == State::done || state_ == State::failed) return true;
        return !all && state_ == State::first_rows;
    };
    if (ms < 0) {
        cv_.wait(lock, ready);
    } else {
        cv_.wait_for(lock, std::chrono::milliseconds(ms), ready);
    }
    return state_;
}

Key_job::State Key_job::state() const {
    const std::lock_guard<std::mutex> lock(m_);
    return state_;
}

std::vector<qint64> Key_job::Take_keys(State* state) {
    const std::lock_guard<std::mutex> lock(m_);
    *state = state_;
    return state_ == State::done ? std::move(keys_) : keys_;
}

int Key_job::error_number() const {
    const std::lock_guard<std::mutex> lock(m_);
    return error_number_;
}

QString Key_job::error_text() const {
    const std::lock_guard<std::mutex> lock(m_);
    return error_text_;
}

void Key_job::Go_on() {
    const std::lock_guard<std::mutex> lock(m_);
    go_on_ = true;
    cv_.notify_all();
}

void Key_job::Cancel() {
    cancelled_.store(true, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> lock(m_);
    listener_ = nullptr;
    cv_.notify_all();
}

void Key_job::Pause_after_first_rows(const std::function<bool()>& write_waiting) {
    std::unique_lock<std::mutex> lock(m_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(longest_pause_ms);
    const auto ends = [this] { return go_on_ || Cancelled(); };
    if (!write_waiting) {
        cv_.wait_until(lock, until, ends);
        return;
    }
    // A pause inside an open statement holds the file: a write that waits for it ends the pause within a
    // millisecond, and the reading's next steps give way to it.
    while (!ends() && !write_waiting() && std::chrono::steady_clock::now() < until)
        cv_.wait_for(lock, std::chrono::milliseconds(1));
}

void Key_job::Set_listener(std::function<void()> listener) {
    const std::lock_guard<std::mutex> lock(m_);
    listener_ = std::move(listener);
}

void Key_job::Changed(std::unique_lock<std::mutex>& lock) {
    cv_.notify_all();
    // Under the lock: a window that cancels the job waits for this to end, so it never hears of it afterwards.
    if (listener_) listener_();
    lock.unlock();
}

void Key_job::Publish_first(const std::vector<qint64>& keys) {
    std::unique_lock<std::mutex> lock(m_);
    keys_ = keys;
    state_ = State::first_rows;
    Changed(lock);
}

void Key_job::Publish_done(std::vector<qint64> keys) {
    std::unique_lock<std::mutex> lock(m_);
    keys_ = std::move(keys);
    state_ = State::done;
    Changed(lock);
}

void Key_job::Publish_failed(int number, const QString& text) {
    std::unique_lock<std::mutex> lock(m_);
    error_number_ = number;
    error_text_ = text;
    state_ = State::failed;
    Changed(lock);
}

Key_reader& Key_reader::Instance() {
    static Key_reader reader;
    return reader;
}

// Whoever reads through it has made it, so the file is let go wherever the database closes.
Key_reader::Key_reader() {
    Add_database_readers(this);
}

Key_reader::~Key_reader() {
    Remove_database_readers(this);
    {
        const std::lock_guard<std::mutex> lock(m_);
        quit_ = true;
        for (const auto& job : queue_) job->Cancel();
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Key_reader::Submit(std::shared_ptr<Key_job> job) {
    {
        const std::lock_guard<std::mutex> lock(m_);
        // Jobs replaced meanwhile are left out at once.
        std::erase_if(queue_, [](const auto& j) { return j->Cancelled(); });
        queue_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    cv_.notify_all();
}

void Key_reader::Let_go() {
    rows_db_.reset();
    std::unique_lock<std::mutex> lock(m_);
    // A job still queued would open the file after the return: it is read first (a held reader starts none).
    if (!connected_ && !reading_ && (queue_.empty() || held_)) return;
    letting_go_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !letting_go_; });
}

std::shared_ptr<Database> Key_reader::Rows_connection(const Database& open) {
    // Another file, another key or a connection a failed password change left closed is not the one asked for.
    if (rows_db_ &&
        (!rows_db_->IsOpen() || !(rows_db_->Spec() == open.Spec()) || rows_db_->ReadOnly() != open.ReadOnly()))
        rows_db_.reset();
    if (!rows_db_) rows_db_ = open.OpenSecondConnection();
    return rows_db_;
}

void Key_reader::Release_caches() {
    try {
        if (rows_db_ && rows_db_->IsOpen()) rows_db_->Execute(QStringLiteral("PRAGMA shrink_memory"));
    } catch (const std::exception&) {
        // The pages stay until the connection closes.
    }
    std::unique_lock<std::mutex> lock(m_);
    if (!connected_ || reading_ || letting_go_) return;
    releasing_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !releasing_; });
}

void Key_reader::Hold(bool held) {
    {
        const std::lock_guard<std::mutex> lock(m_);
        held_ = held;
    }
    cv_.notify_all();
}

void Key_reader::Run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        cv_.wait(lock, [this] { return quit_ || letting_go_ || releasing_ || (!queue_.empty() && !held_); });
        if (quit_) break;
        if (releasing_) {
            lock.unlock();
            Release_cache();
            lock.lock();
            releasing_ = false;
            cv_.notify_all();
            continue;
        }
        // The jobs queued before the file is let go are read first: none opens it after Let_go has returned.
        std::erase_if(queue_, [](const auto& j) { return j->Cancelled(); });
        if (letting_go_ && (queue_.empty() || held_)) {
            lock.unlock();
            Close_connection();
            lock.lock();
            connected_ = false;
            letting_go_ = false;
            cv_.notify_all();
            continue;
        }
        if (queue_.empty() || held_) continue;
        std::shared_ptr<Key_job> job = std::move(queue_.front());
        queue_.pop_front();
        reading_ = true;
        lock.unlock();
        Read(*job);
        Gather_freed_blocks();
        lock.lock();
        reading_ = false;
        cv_.notify_all();
    }
    lock.unlock();
    Close_connection();
    lock.lock();
    connected_ = false;
    letting_go_ = false;
    releasing_ = false;
    cv_.notify_all();
}

namespace {

// Ends the reading on the first connection once it has what it reads there for.
struct First_rows_read {};

}  // namespace

void Key_reader::Gather_freed_blocks() {
    // A large request: the C library gathers this thread's freed small blocks before serving it.
    void* block = std::malloc(kGather_request_bytes);
    // Kept from being left out as unused.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
}

void Key_reader::Release_cache() {
    for (Database* db : {db_.get(), rest_db_.get()}) {
        if (!db) continue;
        try {
            const std::unique_lock<std::mutex> use = db->LockForUse();
            if (db->IsOpen()) db->Execute(QStringLiteral("PRAGMA shrink_memory"));
        } catch (const std::exception&) {
            // Kept until the connection closes.
        }
    }
}

void Key_reader::Close_connection() {
    for (std::unique_ptr<Database>* db : {&rest_db_, &db_}) {
        if (!*db) continue;
        {
            // A password change on the window's thread may be closing and opening it again right now.
            const std::unique_lock<std::mutex> use = (*db)->LockForUse();
            (*db)->Close();
        }
        db->reset();
    }
}

void Key_reader::Connect(const Db_file_spec& file) {
    if (db_ && !(spec_ == file)) Close_connection();
    if (db_) {
        // A password change that could not open them again leaves them closed.
        bool open = true;
        for (Database* db : {db_.get(), rest_db_.get()}) {
            if (!db) continue;
            const std::unique_lock<std::mutex> use = db->LockForUse();
            open = open && db->IsOpen();
        }
        if (!open) Close_connection();
    }
    if (!db_) {
        db_ = Db_engine::OpenReader(file);
        spec_ = file;
        const std::lock_guard<std::mutex> lock(m_);
        connected_ = true;
    }
}

bool Key_reader::Reads_on_after_first_rows(const Key_job& job) {
    bool sorts_all = false;
    try {
        db_->ReadRows("explain query plan " + job.sql, job.params, [&sorts_all](const Row_view& row) {
            // A sort of only the right part of the ordering hands over each group as the index reaches its end.
            if (row.Text(3).startsWith(QLatin1String("USE TEMP B-TREE FOR ORDER BY"))) sorts_all = true;
        });
    } catch (const std::exception&) {
        // The reading itself tells what is wrong with the statement.
    }
    return !sorts_all;
}

void Key_reader::Read(Key_job& job) {
    try {
        Connect(job.file);
        std::vector<qint64> keys;
        bool first_told = false;
        // Hands over the first rows once the window has told how many; true when it did now.
        const auto tell_first = [&] {
            const int first = first_told ? 0 : job.first_rows();
            if (first <= 0 || static_cast<int>(keys.size()) < first) return false;
            first_told = true;
            job.Publish_first(keys);
            return true;
        };
        // A write of the window's thread stops a reading, which then begins again: the keys read so far may have
        // changed.
        const auto again = [&keys] { keys.clear(); };
        bool rest_apart = false;
        bool sorted_whole = false;
        {
            const std::unique_lock<std::mutex> use = db_->LockForUse();
            sorted_whole = !Reads_on_after_first_rows(job);
            if (!sorted_whole) {
                db_->SetCancelCheck([&job] { return job.Cancelled(); });
                try {
                    db_->ReadRows(
                        job.sql, job.params,
                        [&](const Row_view& row) {
                            keys.push_back(row.Int(0));
                            if (tell_first() ||
                                (!first_told && static_cast<int>(keys.size()) >= kFirst_connection_rows))
                                throw First_rows_read{};
                        },
                        again);
                } catch (const First_rows_read&) {
                    rest_apart = true;
                } catch (...) {
                    db_->SetCancelCheck({});
                    throw;
                }
                db_->SetCancelCheck({});
            }
        }
        // A list sorted whole before its first row reads every page of its index or table for that row: read on the
        // rest's connection too, it leaves the first connection's pages (the first screens of the other tables) in
        // place.
        if (rest_apart || sorted_whole) {
            // Paused with no statement open: a write meanwhile waits for nothing.
            if (first_told) job.Pause_after_first_rows();
            // The whole list again from its first row, so that it is one reading's.
            keys.clear();
            if (!rest_db_) rest_db_ = Db_engine::OpenReader(spec_);
            const std::unique_lock<std::mutex> use = rest_db_->LockForUse();
            // Set each time: a password change opens the connection again with the usual cache. The engine sorts in
            // memory as much as its cache holds: a whole sort has the usual cache, whose pages go back at its end.
            const auto cache_of = [](int kib) { return QStringLiteral("PRAGMA cache_size=-%1").arg(kib); };
            rest_db_->Execute(cache_of(sorted_whole ? kSort_cache_kib : kRest_cache_kib));
            const auto small_cache = qScopeGuard([&] {
                if (!sorted_whole) return;
                try {
                    rest_db_->Execute(cache_of(kRest_cache_kib));
                } catch (const std::exception&) {
                    // Set again before the next reading.
                }
            });
            rest_db_->SetCancelCheck([&job] { return job.Cancelled(); });
            try {
                rest_db_->ReadRows(
                    job.sql, job.params,
                    [&](const Row_view& row) {
                        keys.push_back(row.Int(0));
                        if (tell_first()) job.Pause_after_first_rows([this] { return rest_db_->WriteWaiting(); });
                    },
                    again);
            } catch (...) {
                rest_db_->SetCancelCheck({});
                throw;
            }
            rest_db_->SetCancelCheck({});
        }
        job.Publish_done(std::move(keys));
    } catch (const App_error& e) {
        job.Publish_failed(e.number(), e.description());
    } catch (const std::exception& e) {
        job.Publish_failed(Db_err::reserved, QString::fromUtf8(e.what()));
    }
}
