#include "table/key_reader.h"

#include <chrono>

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

void Key_job::Pause_after_first_rows() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, std::chrono::milliseconds(longest_pause_ms), [this] { return go_on_ || Cancelled(); });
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
    if (!connected_ && !reading_) return;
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
        if (letting_go_) {
            // Before any further job: that one opens the file again, as it is then.
            lock.unlock();
            Close_connection();
            lock.lock();
            connected_ = false;
            letting_go_ = false;
            cv_.notify_all();
            continue;
        }
        std::shared_ptr<Key_job> job = std::move(queue_.front());
        queue_.pop_front();
        if (job->Cancelled()) continue;
        reading_ = true;
        lock.unlock();
        Read(*job);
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

void Key_reader::Release_cache() {
    if (!db_) return;
    try {
        const std::unique_lock<std::mutex> use = db_->LockForUse();
        if (db_->IsOpen()) db_->Execute(QStringLiteral("PRAGMA shrink_memory"));
    } catch (const std::exception&) {
        // Kept until the connection closes.
    }
}

void Key_reader::Close_connection() {
    if (!db_) return;
    {
        // A password change on the window's thread may be closing and opening it again right now.
        const std::unique_lock<std::mutex> use = db_->LockForUse();
        db_->Close();
    }
    db_.reset();
}

void Key_reader::Read(Key_job& job) {
    try {
        if (db_ && !(spec_ == job.file)) Close_connection();
        if (db_) {
            // A password change that could not open it again leaves it closed.
            bool open = false;
            {
                const std::unique_lock<std::mutex> use = db_->LockForUse();
                open = db_->IsOpen();
            }
            if (!open) Close_connection();
        }
        if (!db_) {
            db_ = Db_engine::OpenReader(job.file);
            spec_ = job.file;
            const std::lock_guard<std::mutex> lock(m_);
            connected_ = true;
        }
        std::vector<qint64> keys;
        bool first_told = false;
        {
            const std::unique_lock<std::mutex> use = db_->LockForUse();
            db_->SetCancelCheck([&job] { return job.Cancelled(); });
            try {
                // A write of the window's thread stops the reading, which then begins again: the keys read so far
                // may have changed.
                db_->ReadRows(
                    job.sql, job.params,
                    [&](const Row_view& row) {
                        keys.push_back(row.Int(0));
                        const int first = first_told ? 0 : job.first_rows();
                        if (first > 0 && static_cast<int>(keys.size()) >= first) {
                            first_told = true;
                            job.Publish_first(keys);
                            job.Pause_after_first_rows();
                        }
                    },
                    [&keys] { keys.clear(); });
            } catch (...) {
                db_->SetCancelCheck({});
                throw;
            }
            db_->SetCancelCheck({});
        }
        job.Publish_done(std::move(keys));
    } catch (const App_error& e) {
        job.Publish_failed(e.number(), e.description());
    } catch (const std::exception& e) {
        job.Publish_failed(Db_err::reserved, QString::fromUtf8(e.what()));
    }
}
