/*
 * Keeps one process-wide factor, atomic so that threads can read and set it without a lock, and
 * multiplies durations by it.
 */
#include "core/time_scale.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<double>& currentFactor() {
    static std::atomic<double> factor{1.0};
    return factor;
}

}  // namespace

double TimeScale::factor() { return currentFactor().load(std::memory_order_relaxed); }

void TimeScale::setFactor(double factor) {
    // Infinity and NaN become 1.0, tested first because max() would let infinity through.
    currentFactor().store(std::isfinite(factor) ? std::max(factor, 0.0) : 1.0, std::memory_order_relaxed);
}

int TimeScale::milliseconds(double seconds) {
    // 0.25 s at factor 0.5 gives 125.
    return static_cast<int>(std::lround(std::max(seconds, 0.0) * 1000.0 * factor()));
}

std::chrono::milliseconds TimeScale::scaled(std::chrono::milliseconds duration) {
    return std::chrono::milliseconds(std::llround(static_cast<double>(duration.count()) * factor()));
}
