#pragma once

#include <chrono>
#include <optional>

// Turns capture times into times within a movie: the first stamped capture
// is the movie's start, and pauses are cut out, so pictures and sound taken
// after a pause follow on from those before it. Main thread only.
class RecordingTimeline {
public:
    using Clock = std::chrono::steady_clock;

    // The movie time of a capture at `at`; the first call fixes the start.
    std::chrono::microseconds stamp(Clock::time_point at) {
        if (!start_) start_ = at;
        return *position(at);
    }

    // The movie time of a capture at `at`, or nothing before the first stamp.
    std::optional<std::chrono::microseconds> position(Clock::time_point at) const {
        if (!start_) return std::nullopt;
        return std::chrono::duration_cast<std::chrono::microseconds>(at - *start_ - paused_);
    }

    bool hasStarted() const { return start_.has_value(); }

    void pause(Clock::time_point at) {
        if (!pausedAt_) pausedAt_ = at;
    }

    void resume(Clock::time_point at) {
        if (!pausedAt_) return;
        // A pause before the first picture moves nothing: the start is not fixed yet.
        if (start_ && at > *pausedAt_) paused_ += at - *pausedAt_;
        pausedAt_.reset();
    }

private:
    std::optional<Clock::time_point> start_;
    std::optional<Clock::time_point> pausedAt_;
    Clock::duration paused_{};
};
