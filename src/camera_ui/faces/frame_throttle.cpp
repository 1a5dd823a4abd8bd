/*
 * Thins a stream of frames by holding one together with the number of the interval it came in;
 * put() and flush() both release it once the clock has reached a later number.
 */
#include "camera_ui/faces/frame_throttle.h"

#include <algorithm>

FrameThrottle::FrameThrottle(Options options)
    : interval_(std::max(options.interval, std::chrono::milliseconds(1))),
      handler_(std::move(options.onFrame)),
      clock_(options.clock ? std::move(options.clock) : Clock(&std::chrono::steady_clock::now)) {}

long long FrameThrottle::intervalIndex(std::chrono::steady_clock::time_point at) const {
    // Intervals count from the first frame; a clock that went back counts as the first interval.
    const auto since = std::max(at - *start_, std::chrono::steady_clock::duration::zero());
    // Rounds down: with 250 ms intervals, a frame at 240 ms falls in interval 0 and one at 510 ms
    // in interval 2.
    return since / interval_;
}

void FrameThrottle::put(const CameraFrame& frame) {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    if (!start_) start_ = now;
    const long long index = intervalIndex(now);
    // Must come before the new frame is stored, which would overwrite the held one.
    if (held_ && index > heldInterval_) release();
    held_ = frame;
    heldInterval_ = index;
}

void FrameThrottle::flush() {
    std::lock_guard lock(mutex_);
    if (held_ && intervalIndex(clock_()) > heldInterval_) release();
}

void FrameThrottle::release() {
    const CameraFrame frame = std::move(*held_);
    // A moved-from optional still counts as full, so without the reset the next release would hand
    // on a moved-from frame.
    held_.reset();
    handler_(frame);
}
