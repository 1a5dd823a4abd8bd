#pragma once

#include <chrono>
#include <cstdint>

// When a recording's pictures are due: picture n at start + n periods, on
// the clock the pictures are stamped with. The schedule never moves: a grab
// that comes late still takes the slot it was due for, stamped with that
// slot's time, and the next one stays where it was. A grab later than a
// whole period takes the newest slot that has come, and the ones it passed
// over are missed (lost pictures, to be counted as dropped).
//
// One thread at a time.
class GrabSchedule {
public:
    using Time = std::chrono::nanoseconds;

    struct Slot {
        std::int64_t index = 0;  // from 0, the first picture's
        Time at{0};              // start + index periods: the picture's time
        std::int64_t missed = 0; // slots passed over since the last one taken
    };

    // The first picture is due at `start`.
    GrabSchedule(Time start, Time period);

    // When the next slot is due.
    Time due() const { return start_ + next_ * period_; }

    // The slot a grab at `now` fills: the next one when it is not yet due
    // (a caller woken early), else the newest that is due.
    Slot take(Time now);

    Time period() const { return period_; }

private:
    Time start_;
    Time period_;
    std::int64_t next_ = 0;
};
