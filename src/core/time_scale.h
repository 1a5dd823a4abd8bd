#pragma once

#include <chrono>

// The one scale every animation and interface delay passes through. At 1 the
// interface runs in real time; tests set 0 (every animation lands at once) or
// a small factor, so no test waits through an animation.
class TimeScale {
public:
    static double factor();
    static void setFactor(double factor);  // negative values count as 0

    // A duration given in seconds, scaled, in whole milliseconds.
    static int milliseconds(double seconds);
    static std::chrono::milliseconds scaled(std::chrono::milliseconds duration);
};

// Sets a factor for as long as it lives, then restores the previous one.
class ScopedTimeScale {
public:
    explicit ScopedTimeScale(double factor) : previous_(TimeScale::factor()) { TimeScale::setFactor(factor); }
    ~ScopedTimeScale() { TimeScale::setFactor(previous_); }
    ScopedTimeScale(const ScopedTimeScale&) = delete;
    ScopedTimeScale& operator=(const ScopedTimeScale&) = delete;

private:
    double previous_;
};
