#include "platform/handed_call.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Runs the window's thread's events until done says so, or ten seconds pass.
bool Run_events_until(const std::function<bool()>& done) {
    QElapsedTimer since;
    since.start();
    while (!done() && since.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A worker queues a call to an object of the window's thread: it runs there, later, with what it captured on the
// worker (under ThreadSanitizer without a report, though Qt's queue hands it over unseen). The worker is joined only
// afterwards, so that its end orders nothing.
TEST(Handed_call, AQueuedCallRunsOnTheReceiversThreadWithWhatTheWorkerCaptured) {
    QObject receiver;
    QString seen;
    std::thread::id ran_on;
    std::thread worker([&receiver, &seen, &ran_on] {
        QMetaObject::invokeMethod(&receiver,
                                  Handed([text = QString("made on the worker ").repeated(3), &seen, &ran_on] {
                                      seen = text;
                                      ran_on = std::this_thread::get_id();
                                  }),
                                  Qt::QueuedConnection);
    });
    EXPECT_TRUE(Run_events_until([&] { return !seen.isEmpty(); }));
    worker.join();
    EXPECT_EQ(seen, QString("made on the worker ").repeated(3));
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// The same for work given to a thread pool: the captures made on the window's thread are read on the pool's.
TEST(Handed_call, APoolRunsItWithWhatTheWindowsThreadCaptured) {
    QThreadPool pool;
    std::atomic<bool> same{false};
    const QString text = QString("made on the window's thread ").repeated(3);
    pool.start(Handed([copy = text, &text, &same] { same = copy == text && copy.size() == text.size(); }));
    pool.waitForDone();
    EXPECT_TRUE(same);
}

// A call whose receiver goes before it runs is dropped with its captures, unrun.
TEST(Handed_call, ACallWhoseReceiverWentIsDroppedWithItsCaptures) {
    auto receiver = std::make_unique<QObject>();
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    bool ran = false;
    std::thread worker([&, held = std::move(held)]() mutable {
        QMetaObject::invokeMethod(receiver.get(), Handed([held = std::move(held), &ran] { ran = *held == 7; }),
                                  Qt::QueuedConnection);
    });
    worker.join();
    receiver.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
