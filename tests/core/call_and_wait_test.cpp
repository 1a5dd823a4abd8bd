#include "core/call_and_wait.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A context object living on a running thread of its own.
class WorkerThread {
public:
    WorkerThread() : context_(std::make_unique<QObject>()) {
        context_->moveToThread(&thread_);
        thread_.start();
    }
    ~WorkerThread() {
        thread_.quit();
        thread_.wait();
    }

    QObject* context() const { return context_.get(); }
    const QThread* thread() const { return &thread_; }

private:
    QThread thread_;
    std::unique_ptr<QObject> context_;
};

// What the call writes on the worker is the caller's to read once it returns;
// under ThreadSanitizer, a hand-back it cannot see reports these reads.
TEST(CallAndWaitTest, RunsOnTheContextsThreadAfterWhatWasQueuedAndHandsBackWhatItWrote) {
    WorkerThread worker;
    std::vector<int> order;
    const QThread* ranOn = nullptr;
    QMetaObject::invokeMethod(worker.context(), [&order] { order.push_back(1); }, Qt::QueuedConnection);
    callAndWait(worker.context(), [&order, &ranOn] {
        order.push_back(2);
        ranOn = QThread::currentThread();
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, worker.thread());
}

TEST(CallAndWaitTest, ReturnsOnceWhatTheWorkHeldIsGone) {
    WorkerThread worker;
    auto held = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = held;
    callAndWait(worker.context(), [held = std::move(held)] { EXPECT_EQ(*held, 7); });
    EXPECT_TRUE(watch.expired());
}

}  // namespace
