#pragma once

#include <QDate>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/database.h"

// Each day that has entries, with their number, in the order of the days.
using Strip_days = std::vector<std::pair<QDate, qint64>>;

// The days of every dated item (Strip_days_sql) counted per day. On a reader of its own thread (gives_way), a
// reading that a write of the window's connection stops begins again from the first row.
Strip_days Read_strip_days(Database& db, bool gives_way = false);

// Reads the strip's days on a thread of its own through a reader that gives way to the window's writes: at a million
// items the reading of every dated item takes a good part of a start. One reading at a time; a new one replaces the
// one under way. What it read is handed to done on the thread of context, through its events.
class Strip_reading : public Database_readers {
public:
    // days: nothing when the reading failed; let_go: it was stopped because the file had to be let go (a reading
    // started again afterwards finds the file as it is then).
    using Done = std::function<void(std::optional<Strip_days> days, bool let_go)>;

    Strip_reading(QObject* context, Done done);
    ~Strip_reading() override;
    Strip_reading(const Strip_reading&) = delete;
    Strip_reading& operator=(const Strip_reading&) = delete;

    void Start(const Db_file_spec& file);
    bool Running() const { return job_ != nullptr; }
    // Waits up to ms for the reading under way and hands its result over at once; false when it has not ended.
    bool Finish(int ms);
    // Stops the reading under way and waits for its thread, which closes its connection; done is told so.
    void Let_go() override;
    // The same, and nothing is handed over.
    void Cancel();

private:
    struct Job {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool failed = false;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> let_go{false};
        Strip_days days;
    };
    void Deliver(const std::shared_ptr<Job>& job);

    QObject* context_;
    Done done_;
    std::shared_ptr<Job> job_;
    std::thread thread_;
    // What the handing over posted to the window finds when this object is gone.
    std::shared_ptr<Strip_reading*> self_;
};
