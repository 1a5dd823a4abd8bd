#include "media/gstreamer/gst_camera_pipeline.h"
#include "media/gstreamer/gst_runtime.h"
#include "support/spin_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A live test source that makes one small frame every two seconds: whatever
// frame comes within a second of turning delivery on was made before it.
std::unique_ptr<GstCameraPipeline> slowCamera(GstCameraPipeline::FrameHandler onFrame) {
    Gst::ensureInitialized();
    auto built = GstCameraPipeline::create({.devicePath = {}, .description = QStringLiteral("videotestsrc is-live=true")},
                                           VideoFormat{QStringLiteral("video/x-raw"), 160, 120, 1, 2},
                                           std::move(onFrame), [](const QString&) {});
    return built ? std::move(*built) : nullptr;
}

// The capture times of the frames handed on, as they come.
class FrameLog {
public:
    GstCameraPipeline::FrameHandler handler() {
        return [this](cv::Mat, Clock::time_point capturedAt) {
            const std::lock_guard lock(mutex_);
            if (!first_) first_ = capturedAt;
            arrived_.notify_all();
        };
    }
    std::optional<Clock::time_point> waitForFirst(Clock::duration limit) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, limit, [this] { return first_.has_value(); });
        return first_;
    }
    void forget() {
        const std::lock_guard lock(mutex_);
        first_.reset();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::optional<Clock::time_point> first_;
};

// Frames held back while a pipeline plays (a camera started ahead of the view
// that shows it) are not all lost: delivery turned on later begins with the
// newest frame the camera has made, instead of waiting for the next one.
TEST(GstCameraPipelineTest, DeliveryTurnedOnLaterBeginsWithTheNewestFrameHeldBack) {
    FrameLog frames;
    const std::unique_ptr<GstCameraPipeline> camera = slowCamera(frames.handler());
    ASSERT_NE(camera, nullptr);
    camera->play();
    // The first frame is made as the pipeline starts playing; it is held back.
    ASSERT_TRUE(spinUntil([&] { return camera->hasReceivedAFrame(); }));

    const Clock::time_point deliveryOn = Clock::now();
    camera->setDelivering(true);
    const std::optional<Clock::time_point> first = frames.waitForFirst(1s);
    ASSERT_TRUE(first.has_value()) << "no frame within a second of delivery being turned on";
    EXPECT_LT(*first, deliveryOn) << "the frame handed on first was made after delivery was turned on";
    camera->halt();
}

// Halting while delivery is off (the frame thread waiting for it) or on ends
// the frame thread either way, and a halted pipeline plays again.
TEST(GstCameraPipelineTest, HaltEndsTheFrameThreadWhetherOrNotFramesAreDelivered) {
    for (const bool delivering : {false, true}) {
        SCOPED_TRACE(delivering ? "delivering" : "holding frames back");
        FrameLog frames;
        const std::unique_ptr<GstCameraPipeline> camera = slowCamera(frames.handler());
        ASSERT_NE(camera, nullptr);
        camera->setDelivering(delivering);
        camera->play();
        // The frame thread is at work: handing a frame on, or waiting to.
        ASSERT_TRUE(spinUntil([&] { return camera->hasReceivedAFrame(); }));
        camera->halt();
        EXPECT_FALSE(camera->hasReceivedAFrame()) << "a halted pipeline holds no frame";

        frames.forget();
        camera->setDelivering(true);
        camera->play();
        EXPECT_TRUE(frames.waitForFirst(3s).has_value()) << "played again after a halt, it hands frames on";
        camera->halt();
    }
}

}  // namespace
