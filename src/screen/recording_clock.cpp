/*
 * Serves the standard library's steady clock through one shared instance, built on first use.
 */
#include "screen/recording_clock.h"

namespace {

class SystemClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}
