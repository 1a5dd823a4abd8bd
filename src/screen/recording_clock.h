#pragma once

#include <chrono>

// A monotonic clock the recorder reads its elapsed time from; tests pass one
// they move by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;

    // The steady clock of the system.
    static const Clock& system();
};
