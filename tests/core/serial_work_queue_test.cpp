#include "core/serial_work_queue.h"
#include "platform/system/thread_niceness.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A limit for work that is done at once; reached only when the queue is broken.
constexpr auto kLimit = 10s;

TEST(SerialWorkQueueTest, RunsItemsOneAtATimeInPostingOrderOnItsNamedThread) {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<QString> threads;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::promise<void> done;
    {
        SerialWorkQueue queue(QStringLiteral("orlune.test.serial"));
        // Posted from two threads; each thread's items keep their order.
        const auto postRange = [&](int first, int last) {
            for (int item = first; item < last; ++item) {
                queue.post([&, item] {
                    if (running.fetch_add(1) != 0) overlapped = true;
                    {
                        const std::lock_guard lock(mutex);
                        order.push_back(item);
                        threads.push_back(QThread::currentThread()->objectName());
                    }
                    running.fetch_sub(1);
                });
            }
        };
        std::thread other([&] { postRange(100, 150); });
        postRange(0, 50);
        other.join();
        queue.post([&] { done.set_value(); });
        ASSERT_EQ(done.get_future().wait_for(kLimit), std::future_status::ready);
    }

    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 100U);
    std::vector<int> mine;
    std::vector<int> theirs;
    for (const int item : order) (item < 100 ? mine : theirs).push_back(item);
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
    EXPECT_TRUE(std::is_sorted(theirs.begin(), theirs.end()));
    EXPECT_EQ(mine.size(), 50U);
    for (const QString& name : threads) EXPECT_EQ(name, QStringLiteral("orlune.test.serial"));
}

TEST(SerialWorkQueueTest, DestroyingDropsWaitingItemsAndWaitsForTheRunningOne) {
    auto queue = std::make_unique<SerialWorkQueue>(QStringLiteral("orlune.test.serial"));
    std::promise<void> started;
    std::promise<void> gate;
    std::atomic<bool> firstFinished = false;
    std::atomic<bool> secondRan = false;
    auto held = std::make_shared<int>(0);  // what the waiting item holds

    queue->post([&, open = gate.get_future().share()] {
        started.set_value();
        open.wait();
        firstFinished = true;
    });
    ASSERT_EQ(started.get_future().wait_for(kLimit), std::future_status::ready);
    queue->post([&secondRan, held] { secondRan = true; });
    const std::weak_ptr<int> watch = held;
    held.reset();  // only the waiting item holds it now

    std::atomic<bool> destroyed = false;
    std::thread destroyer([&] {
        queue.reset();
        destroyed = true;
    });
    // The waiting item is dropped, and what it held released, while the
    // running one still runs: destruction waits for it.
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!watch.expired() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(watch.expired()) << "the waiting item was not dropped";
    EXPECT_FALSE(destroyed);

    gate.set_value();
    destroyer.join();
    EXPECT_TRUE(firstFinished);
    EXPECT_FALSE(secondRan);
}

// A queue asked to stay in the background really gets a smaller share of the
// processor: Linux ignores Qt's thread priorities for ordinary threads.
TEST(SerialWorkQueueTest, ALowerPriorityQueueRunsItsItemsWithAHigherNiceValue) {
    struct Case {
        QThread::Priority priority;
        bool lowered;
    };
    const Case cases[] = {
        {QThread::InheritPriority, false},
        {QThread::NormalPriority, false},
        {QThread::LowPriority, true},
        {QThread::LowestPriority, true},
    };
    const int base = ThreadNiceness::currentThread();
    for (const Case& c : cases) {
        std::promise<int> niceness;
        {
            SerialWorkQueue queue(QStringLiteral("orlune.test.niceness"), c.priority);
            queue.post([&niceness] { niceness.set_value(ThreadNiceness::currentThread()); });
            auto result = niceness.get_future();
            ASSERT_EQ(result.wait_for(kLimit), std::future_status::ready);
            const int value = result.get();
            // A test run that is itself at the lowest share cannot go lower.
            if (c.lowered && base < 19) {
                EXPECT_GT(value, base) << "priority " << c.priority;
            } else {
                EXPECT_EQ(value, base) << "priority " << c.priority;
            }
        }
        // The main thread keeps its own share.
        EXPECT_EQ(ThreadNiceness::currentThread(), base);
    }
}

}  // namespace
