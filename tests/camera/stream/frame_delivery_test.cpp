/*
 * Checks how frames travel from a publishing thread to their users. The stream calls its
 * subscribers during publish, while the slot keeps the newest frame and hands it out when the main
 * thread's event loop runs. Each frame carries its number in its capture time, so results compare
 * as plain lists of numbers. Where a slot test uses a second thread, it joins it before
 * processEvents, which fixes the order of puts and hand-offs.
 */
#include "camera/stream/latest_frame_slot.h"

#include "counting_mat_allocator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

CameraFrame frameNumber(int number) {
    CameraFrame frame;
    frame.pixels.create(72, 128, CV_8UC4);
    frame.pixels.setTo(cv::Scalar::all(number % 256));
    // The number is read back from this time, not from the pixels, whose value wraps at 256: frame
    // 500 is filled with 244.
    frame.capturedAt = std::chrono::steady_clock::time_point(std::chrono::milliseconds(number));
    return frame;
}

int numberOf(const CameraFrame& frame) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(frame.capturedAt.time_since_epoch()).count());
}

TEST(LatestFrameSlotTest, ASlowMainThreadHoldsOneFrameAndOneHandOff) {
    CountingMatAllocator::Scope counting;
    LatestFrameSlot slot;
    FrameStream stream;
    slot.follow(stream);
    std::vector<int> handedOut;
    QObject::connect(&slot, &LatestFrameSlot::frameReady,
                     [&handedOut](const CameraFrame& frame) { handedOut.push_back(numberOf(frame)); });

    // The main thread does not run its event loop while the camera thread
    // delivers 500 frames: the slowest possible subscriber.
    std::thread camera([&stream] {
        for (int number = 1; number <= 500; ++number) stream.publish(frameNumber(number));
    });
    // Joined before the event loop runs, so no hand-off can take place between two of the 500
    // publishes.
    camera.join();

    EXPECT_LE(CountingMatAllocator::instance().peak(), 2);  // the kept frame and the one being made
    QCoreApplication::processEvents();
    // A second round would bring out another queued hand-off if there were one; the list must
    // still hold 500 alone.
    QCoreApplication::processEvents();
    EXPECT_EQ(handedOut, std::vector<int>{500});
}

TEST(LatestFrameSlotTest, EachHandOffDeliversTheNewestFrameOnTheMainThread) {
    LatestFrameSlot slot;
    std::vector<int> handedOut;
    std::vector<bool> onMainThread;
    QObject::connect(&slot, &LatestFrameSlot::frameReady, [&](const CameraFrame& frame) {
        handedOut.push_back(numberOf(frame));
        onMainThread.push_back(QThread::currentThread() == qApp->thread());
    });

    std::thread([&slot] { slot.put(frameNumber(1)); }).join();
    QCoreApplication::processEvents();
    std::thread([&slot] {
        slot.put(frameNumber(2));
        slot.put(frameNumber(3));
    }).join();
    // Frame 3 replaced frame 2 in the slot before the loop ran, so this round hands out 3 and the
    // list reads 1, 3.
    QCoreApplication::processEvents();

    EXPECT_EQ(handedOut, (std::vector<int>{1, 3}));
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true}));
}

TEST(LatestFrameSlotTest, TakenOrClearedFramesAreNotHandedOutAgain) {
    LatestFrameSlot slot;
    QSignalSpy ready(&slot, &LatestFrameSlot::frameReady);
    slot.put(frameNumber(7));
    const auto taken = slot.take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(numberOf(*taken), 7);
    // The first take emptied the slot, so neither a second take nor the event loop below finds
    // frame 7 again.
    EXPECT_FALSE(slot.take());
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 0);

    slot.put(frameNumber(8));
    slot.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 0);
}

TEST(FrameStreamTest, EndedSubscriptionsAreNotCalledAgain) {
    FrameStream stream;
    int first = 0;
    int second = 0;
    auto one = stream.subscribe([&first](const CameraFrame&) { ++first; });
    FrameSubscription two = stream.subscribe([&second](const CameraFrame&) { ++second; });
    stream.publish(frameNumber(1));
    one.reset();
    stream.publish(frameNumber(2));
    {
        FrameSubscription moved = std::move(two);
        EXPECT_FALSE(two.isActive());
        stream.publish(frameNumber(3));
    }
    stream.publish(frameNumber(4));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 3);  // frames 1 to 3: the moved subscription stayed alive
    EXPECT_EQ(stream.subscriberCount(), 0u);
}

TEST(FrameStreamTest, ASubscriberMayEndItsOwnSubscriptionWhileCalled) {
    FrameStream stream;
    int calls = 0;
    FrameSubscription subscription;
    subscription = stream.subscribe([&](const CameraFrame&) {
        ++calls;
        // Runs inside publish on the same thread, so a reset that waited here for its own delivery
        // would never return.
        subscription.reset();
    });
    stream.publish(frameNumber(1));
    stream.publish(frameNumber(2));
    EXPECT_EQ(calls, 1);
}

TEST(FrameStreamTest, EndingASubscriptionWaitsForTheDeliveryInProgress) {
    FrameStream stream;
    std::atomic<bool> entered = false;
    std::atomic<bool> finished = false;
    FrameSubscription subscription = stream.subscribe([&](const CameraFrame&) {
        entered = true;
        std::this_thread::sleep_for(30ms);
        finished = true;
    });
    std::thread camera([&stream] { stream.publish(frameNumber(1)); });
    while (!entered) std::this_thread::yield();
    // The callback is known to be running and sleeps 30 ms, so a reset that did not wait would
    // return with finished still false.
    subscription.reset();
    EXPECT_TRUE(finished);
    camera.join();
}

}  // namespace
