#include "calendar/strip_reading.h"

#include <QMetaObject>
#include <chrono>

#include "calendar/day_lists.h"
#include "platform/db_engine.h"
#include "platform/handed_call.h"

Strip_days Read_strip_days(Database& db, bool gives_way) {
    // Counted per day as read: thousands of items fall on one day.
    Strip_day_counter days;
    const auto add = [&days](const Row_view& row) { days.add(row); };
    if (gives_way) {
        db.ReadRows(Strip_days_sql(), {}, add, [&days] { days = Strip_day_counter(); });
    } else {
        db.ReadRows(Strip_days_sql(), {}, add);
    }
    return days.days();
}

Strip_reading::Strip_reading(QObject* context, Done done)
    : context_(context), done_(std::move(done)), self_(std::make_shared<Strip_reading*>(this)) {
    Add_database_readers(this);
}

Strip_reading::~Strip_reading() {
    Remove_database_readers(this);
    Cancel();
    self_.reset();
}

void Strip_reading::Cancel() {
    if (job_) job_->cancelled = true;
    if (thread_.joinable()) thread_.join();
    job_.reset();
}

void Strip_reading::Start(const Db_file_spec& file) {
    // The one under way read what the file held before: its rows are not wanted any more.
    Cancel();
    auto job = std::make_shared<Job>();
    job_ = job;
    const std::weak_ptr<Strip_reading*> self = self_;
    QObject* context = context_;
    thread_ = std::thread([job, file, self, context] {
        Strip_days days;
        bool failed = false;
        try {
            const std::unique_ptr<Database> db = Db_engine::OpenReader(file);
            const std::unique_lock<std::mutex> use = db->LockForUse();
            db->SetCancelCheck([&job] { return job->cancelled.load(std::memory_order_relaxed); });
            days = Read_strip_days(*db, true);
            db->SetCancelCheck({});
            db->Close();
        } catch (const std::exception&) {
            failed = true;
        }
        {
            const std::lock_guard<std::mutex> lock(job->m);
            job->days = std::move(days);
            job->failed = failed || job->cancelled;
            job->done = true;
        }
        job->cv.notify_all();
        QMetaObject::invokeMethod(context, Handed([self, job] {
                                      if (const auto owner = self.lock()) (*owner)->Deliver(job);
                                  }),
                                  Qt::QueuedConnection);
    });
}

bool Strip_reading::Finish(int ms) {
    const std::shared_ptr<Job> job = job_;
    if (!job) return true;
    {
        std::unique_lock<std::mutex> lock(job->m);
        if (!job->cv.wait_for(lock, std::chrono::milliseconds(ms), [&job] { return job->done; })) return false;
    }
    Deliver(job);
    return true;
}

void Strip_reading::Let_go() {
    if (!job_) return;
    job_->let_go = true;
    job_->cancelled = true;
    if (thread_.joinable()) thread_.join();
}

void Strip_reading::Deliver(const std::shared_ptr<Job>& job) {
    // A reading replaced by a later one, or handed over already.
    if (job != job_) return;
    if (thread_.joinable()) thread_.join();
    job_.reset();
    // One that ended as the file was let go may have read the file it let go of: it is read again.
    std::optional<Strip_days> days;
    if (!job->failed && !job->let_go) days = std::move(job->days);
    done_(std::move(days), job->let_go);
}
