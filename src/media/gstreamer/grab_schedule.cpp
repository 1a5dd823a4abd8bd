#include "media/gstreamer/grab_schedule.h"

#include <algorithm>

GrabSchedule::GrabSchedule(Time start, Time period) : start_(start), period_(std::max(period, Time(1))) {}

GrabSchedule::Slot GrabSchedule::take(Time now) {
    // The newest slot that has come by `now`, never one before the next.
    const std::int64_t newest = now < start_ ? -1 : (now - start_) / period_;
    const std::int64_t index = std::max(next_, newest);
    Slot slot{index, start_ + index * period_, index - next_};
    next_ = index + 1;
    return slot;
}
