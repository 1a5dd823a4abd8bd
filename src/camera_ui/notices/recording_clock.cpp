#include "camera_ui/notices/recording_clock.h"

#include <cmath>
#include <limits>

QString formatClock(double seconds) {
    // A clock that cannot be read is shown as zero rather than as garbage.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const double capped = std::min(seconds, static_cast<double>(std::numeric_limits<qint64>::max() / 2));
    const auto whole = static_cast<qint64>(capped);
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}
