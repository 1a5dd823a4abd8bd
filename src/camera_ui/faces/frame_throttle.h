#pragma once

#include "camera/stream/camera_frame.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// Lets at most one camera frame through per interval: the newest one that
// arrived in it. Intervals follow one another from the first frame on. A
// frame only replaces the one held before it (a copy of a frame shares its
// pixels), so every skipped frame costs nothing. The frame held for an
// interval goes out when the first frame of a later interval arrives, or when
// flush() finds the interval over, whichever comes first.
//
// put() is called on the camera's frame thread, flush() on any other; the
// handler runs on whichever of them lets the frame out, under the throttle's
// lock, so frames go out one at a time and in order. It must not call back
// into the throttle.
class FrameThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Handler = std::function<void(const CameraFrame&)>;

    struct Options {
        // The length of one interval; anything shorter than a millisecond counts as one.
        std::chrono::milliseconds interval{0};
        // Takes each frame let through.
        Handler onFrame = {};
        // What the intervals are measured by; empty gives the steady clock.
        Clock clock = {};
    };

    explicit FrameThrottle(Options options);

    FrameThrottle(const FrameThrottle&) = delete;
    FrameThrottle& operator=(const FrameThrottle&) = delete;

    void put(const CameraFrame& frame);
    // Lets the held frame out if its interval has ended.
    void flush();

    std::chrono::milliseconds interval() const { return interval_; }

private:
    long long intervalIndex(std::chrono::steady_clock::time_point at) const;
    void release();

    const std::chrono::milliseconds interval_;
    const Handler handler_;
    const Clock clock_;

    std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> start_;  // guarded by mutex_
    std::optional<CameraFrame> held_;                              // guarded by mutex_
    long long heldInterval_ = 0;                                   // guarded by mutex_
};
