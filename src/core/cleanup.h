#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// Settings rows outlive what they describe: map_params rows of maps without items and of deleted sticky notes,
// cat_seq rows of categories without items. The clean-up removes them, at most this many deletions per run.
constexpr int kCleanup_queue_limit = 10000;
constexpr int kCleanup_interval_days = 30;

// The please-wait box belongs to the shell; it installs how the clean-up shows and removes it.
struct Cleanup_wait_box {
    std::function<void(const QString& message)> show;
    std::function<void()> hide;
};
void Set_cleanup_wait_box(Cleanup_wait_box box);

// True when the stored date of the last clean-up is missing, is no date, or lies 30 days or more before now.
bool Cleanup_is_due(const QString& date_last_cleanup, const QDateTime& now);

struct Cleanup_result {
    bool ok = true;          // every scan and every queued deletion ran; only then is the date recorded
    int queued = 0;          // deletions queued
    int failed = 0;          // queued deletions that failed (each traced)
    bool truncated = false;  // the queue filled up; the rest waits for the next clean-up
};

// Runs the clean-up on the open database. Rows of the top map and other keys without a collection part stay.
Cleanup_result Clean_up_database();
