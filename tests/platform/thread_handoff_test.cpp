// Data handed between threads through Qt's event queue, written on one side
// and read on the other with no lock of ours. Qt orders each of these; in the
// ThreadSanitizer build these cases fail with a report unless the hand-off
// is shown to it (platform/system/qt_thread_handoffs, platform/system/thread_handoff.h).

#include "platform/system/thread_handoff.h"

#include "support/await_future.h"
#include "support/spin_until.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A thread with an event loop and an object living on it.
class WorkerThread {
public:
    WorkerThread() {
        context_->moveToThread(&thread_);
        thread_.start();
    }
    // The context goes after the thread has ended.
    ~WorkerThread() {
        thread_.quit();
        thread_.wait();
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    QObject* context() const { return context_.get(); }

private:
    QThread thread_;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

// Plain data, read and written without a lock.
struct Parcel {
    std::vector<int> numbers;
    std::string note;
};

TEST(ThreadHandoffTest, AQueuedCallSeesWhatWasWrittenBeforeItWasPosted) {
    WorkerThread worker;
    Parcel parcel;
    parcel.numbers = {1, 2, 3};
    parcel.note = "sent";
    std::size_t seen = 0;
    bool done = false;
    QObject receiver;
    QMetaObject::invokeMethod(
        worker.context(),
        [&] {
            const std::size_t count = parcel.numbers.size() + parcel.note.size();
            QMetaObject::invokeMethod(&receiver, [&, count] {
                seen = count;
                done = true;
            });
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(seen, 7u);
}

TEST(ThreadHandoffTest, ABlockingCallReturnsWhatTheOtherThreadWrote) {
    WorkerThread worker;
    Parcel parcel;
    QMetaObject::invokeMethod(
        worker.context(),
        [&] {
            parcel.numbers.assign(100, 5);
            parcel.note = "answered";
        },
        Qt::BlockingQueuedConnection);
    EXPECT_EQ(parcel.numbers.size(), 100u);
    EXPECT_EQ(parcel.note, "answered");
}

TEST(ThreadHandoffTest, AQueuedSignalSeesWhatTheEmittingThreadWrote) {
    WorkerThread worker;
    Parcel parcel;
    // The worker is kept busy while the signal is posted, so that it takes
    // the signal's call without being woken for it: only the queue orders it.
    // Relaxed flags, which order nothing.
    std::atomic<bool> running{false};
    std::atomic<bool> busy{true};
    QMetaObject::invokeMethod(worker.context(), [&] {
        running.store(true, std::memory_order_relaxed);
        while (busy.load(std::memory_order_relaxed)) std::this_thread::yield();
    });
    std::atomic<std::size_t> seen{0};
    std::promise<void> received;
    std::thread emitter([&, handled = received.get_future()] {
        while (!running.load(std::memory_order_relaxed)) std::this_thread::yield();
        // Lives until its signal is handled.
        QObject sender;
        QObject::connect(&sender, &QObject::objectNameChanged, worker.context(),
                         [&] { seen = parcel.numbers.size() + parcel.note.size(); });
        parcel.numbers.assign(12, 1);
        parcel.note = "emitted";
        sender.setObjectName(QStringLiteral("sent"));
        busy.store(false, std::memory_order_relaxed);
        handled.wait();
    });
    const bool handled = spinUntil([&] { return seen != 0; });
    received.set_value();
    emitter.join();
    ASSERT_TRUE(handled);
    EXPECT_EQ(seen, 19u);
}

TEST(ThreadHandoffTest, AContinuationOnAContextSeesWhatTheWorkerWrote) {
    WorkerThread worker;
    Parcel parcel;
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QObject receiver;
    QFuture<std::size_t> read =
        promise->future().then(&receiver, [&](int) { return parcel.numbers.size() + parcel.note.size(); });
    QMetaObject::invokeMethod(worker.context(), [&parcel, promise] {
        parcel.numbers.assign(3, 9);
        parcel.note = "done";
        promise->addResult(1);
        promise->finish();
    });
    EXPECT_EQ(awaitFuture(read), 7u);
}

TEST(ThreadHandoffTest, APoolTaskAndItsContinuationSeeWhatWasWrittenBeforeTheyWereSet) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    // The pool's one thread is kept busy while the next task and its
    // continuation are set, so that it takes them from its queue without
    // being woken: only the pool and the future order them. Relaxed flags,
    // which order nothing.
    std::atomic<bool> running{false};
    std::atomic<bool> busy{true};
    QFuture<void> blocker = QtConcurrent::run(&pool, [&] {
        running.store(true, std::memory_order_relaxed);
        while (busy.load(std::memory_order_relaxed)) std::this_thread::yield();
    });
    while (!running.load(std::memory_order_relaxed)) std::this_thread::yield();
    Parcel parcel;
    parcel.numbers.assign(8, 3);
    Parcel chained;
    chained.note = "chained";
    QFuture<std::size_t> read = QtConcurrent::run(&pool, [&] { return parcel.numbers.size(); })
                                    .then([&](std::size_t count) { return count + chained.note.size(); });
    busy.store(false, std::memory_order_relaxed);
    EXPECT_EQ(awaitFuture(read), 15u);
    blocker.waitForFinished();
}

TEST(ThreadHandoffTest, AFunctionStartedOnThePoolSeesWhatWasWrittenBeforeItStarted) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    // Kept busy, as above, with relaxed flags.
    std::atomic<bool> running{false};
    std::atomic<bool> busy{true};
    pool.start([&] {
        running.store(true, std::memory_order_relaxed);
        while (busy.load(std::memory_order_relaxed)) std::this_thread::yield();
    });
    while (!running.load(std::memory_order_relaxed)) std::this_thread::yield();
    Parcel parcel;
    parcel.numbers.assign(6, 2);
    std::atomic<std::size_t> seen{0};
    pool.start([&] { seen = parcel.numbers.size(); });
    busy.store(false, std::memory_order_relaxed);
    ASSERT_TRUE(spinUntil([&] { return seen != 0; }));
    EXPECT_EQ(seen, 6u);
    pool.waitForDone();
}

TEST(ThreadHandoffTest, TheLastCopyOfAFutureLetsGoOfWhatTheWorkerStored) {
    QThreadPool pool;
    QFuture<Parcel> made = QtConcurrent::run(&pool, [] { return Parcel{std::vector<int>(50, 4), "made"}; });
    // Waited for without reading the result, which would take the future's
    // lock, and without waiting on the pool, whose wait ThreadSanitizer sees.
    ASSERT_TRUE(spinUntil([&] { return made.isFinished() && pool.activeThreadCount() == 0; }));
    // The pool's copy is gone: this one is the last, and clears the result.
    made = QFuture<Parcel>();
}

TEST(ThreadHandoffTest, AnnotatedHandOffThroughAnUnseenChannelIsOrdered) {
    // A channel ThreadSanitizer cannot see: a relaxed flag, as a library's
    // own atomics look from outside.
    Parcel parcel;
    std::atomic<bool> ready{false};
    std::thread writer([&] {
        parcel.note = "through an unseen channel";
        ThreadHandoff::release(&parcel);
        ready.store(true, std::memory_order_relaxed);
    });
    while (!ready.load(std::memory_order_relaxed)) std::this_thread::yield();
    ThreadHandoff::acquire(&parcel);
    EXPECT_EQ(parcel.note, "through an unseen channel");
    writer.join();
}

}  // namespace
