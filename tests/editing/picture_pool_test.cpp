// The pool of decoded pictures an export's threads share: what they hold at
// once never exceeds its budget, a photo waits for room instead, buffers
// given back are reused, and a closed pool lets its waiters go.
#include "editing/picture_pool.h"

#include "support/quiet_period.h"
#include "support/spin_until.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What a reader does with a lease: decodes into its buffer, which it replaces
// unless it already is a picture of that size (one row of `bytes` / 4 pixels).
void decodeInto(PicturePool::Lease& lease) {
    const int width = static_cast<int>(lease.bytes() / 4);
    if (lease.buffer().width() != width || lease.buffer().format() != QImage::Format_RGB32)
        lease.buffer() = QImage(width, 1, QImage::Format_RGB32);
    lease.buffer().fill(Qt::darkCyan);
}

void raise(std::atomic<std::size_t>& highest, std::size_t now) {
    for (std::size_t seen = highest.load(); now > seen && !highest.compare_exchange_weak(seen, now);) {}
}

TEST(PicturePool, ThreadsNeverHoldMoreThanTheBudget) {
    // Bytes: a 12 MP photo is 48 units of a 100 unit budget.
    const struct {
        std::size_t budget;
        std::vector<std::size_t> shares;  // what each thread asks for in turn
        int threads;
    } table[] = {
        {400, {192}, 4},            // two 12 MP photos at once on four threads
        {400, {192}, 2},
        {400, {120}, 4},            // three smaller ones
        {400, {400}, 4},            // one that takes the whole budget
        {400, {40}, 1},             // one thread: one at a time whatever fits
        {400, {40}, 8},
        {400, {600, 40}, 4},        // one larger than the budget goes alone
        {400, {192, 120, 40}, 4},   // mixed sizes: kept buffers make room
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << "budget " << row.budget << ", " << row.threads << " threads, first share "
                                        << row.shares.front());
        PicturePool pool(row.budget);
        std::atomic<std::size_t> atOnce = 0, mostAtOnce = 0, mostHeld = 0, mostHeldWithinBudget = 0;
        std::atomic<int> reused = 0;
        {
            std::vector<std::jthread> threads;
            for (int t = 0; t < row.threads; ++t) {
                threads.emplace_back([&, t] {
                    for (int turn = 0; turn < 40; ++turn) {
                        const std::size_t share = row.shares[static_cast<std::size_t>(t + turn) % row.shares.size()];
                        std::optional<PicturePool::Lease> lease = pool.acquire(share);
                        ASSERT_TRUE(lease);
                        if (!lease->buffer().isNull()) ++reused;
                        decodeInto(*lease);
                        raise(mostAtOnce, ++atOnce);
                        const std::size_t held = pool.held();
                        raise(mostHeld, held);
                        if (share <= row.budget) raise(mostHeldWithinBudget, held);
                        std::this_thread::sleep_for(200us);
                        --atOnce;
                    }
                });
            }
        }
        const std::size_t largest = *std::max_element(row.shares.begin(), row.shares.end());
        EXPECT_LE(mostHeld, std::max(row.budget, largest));
        EXPECT_LE(mostHeldWithinBudget, row.budget) << "beyond the budget while only shares within it were out";
        const std::size_t smallest = *std::min_element(row.shares.begin(), row.shares.end());
        const std::size_t fit = std::max<std::size_t>(1, row.budget / smallest);
        EXPECT_LE(mostAtOnce, std::min<std::size_t>(fit, static_cast<std::size_t>(row.threads)));
        if (row.shares.size() == 1 && row.shares.front() <= row.budget) {
            EXPECT_GT(reused, 0) << "a buffer given back was never reused";
        }
        EXPECT_EQ(pool.leased(), 0u) << "every lease came back";
        EXPECT_LE(pool.held(), row.budget);
    }
}

TEST(PicturePool, APhotoWaitsForRoomAndGetsABufferGivenBack) {
    PicturePool pool(100);
    std::optional<PicturePool::Lease> first = pool.acquire(48);
    std::optional<PicturePool::Lease> second = pool.acquire(48);
    ASSERT_TRUE(first && second) << "two fit at once";
    decodeInto(*first);
    const uchar* const firstPixels = first->buffer().constBits();

    std::optional<PicturePool::Lease> third;
    std::atomic<bool> got = false;
    std::jthread waiter([&] {
        third = pool.acquire(48);
        got = true;
    });
    EXPECT_TRUE(nothingHappensWithin(100ms, [&] { return got.load(); })) << "a third went beyond the budget";
    first.reset();
    ASSERT_TRUE(spinUntil([&] { return got.load(); }, 10s)) << "room was given back but the third still waits";
    waiter.join();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->buffer().constBits(), firstPixels) << "the buffer given back was not reused";
    EXPECT_EQ(pool.held(), 96u);
}

TEST(PicturePool, AClosedPoolLetsItsWaitersGoAndTakesEverythingBack) {
    PicturePool pool(100);
    std::optional<PicturePool::Lease> out = pool.acquire(100);
    ASSERT_TRUE(out);
    decodeInto(*out);
    std::atomic<int> refused = 0;
    {
        std::vector<std::jthread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                if (!pool.acquire(40)) ++refused;
            });
        EXPECT_TRUE(nothingHappensWithin(50ms, [&] { return refused.load() > 0; }));
        pool.close();
    }
    EXPECT_EQ(refused, 3) << "every waiter goes once the pool is closed";
    EXPECT_FALSE(pool.acquire(10)) << "a closed pool leases nothing";
    out.reset();
    EXPECT_EQ(pool.leased(), 0u);
    EXPECT_EQ(pool.held(), 0u) << "a closed pool keeps no buffer";
}

}  // namespace
