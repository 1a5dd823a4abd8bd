#include "ui/controls/clock_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

QString clockText(double seconds) {
    // Past this a count of seconds no longer fits the integer it is written from.
    constexpr double kLargest = double(std::numeric_limits<int>::max());
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const long rounded = std::lround(std::min(seconds, kLargest));
    return QString::asprintf("%01ld:%02ld", rounded / 60, rounded % 60);
}
