/*
 * Turns pointer movement into a trim time, latching the handle's time at the first usable movement
 * and forgetting it in ended().
 */
#include "editor_ui/trim/trim_drag.h"

#include <algorithm>
#include <cmath>

std::optional<double> TrimDrag::moved(Handle handle, QPointF translation, double duration, double usable,
                                      double start, double end) {
    if (!begun_) {
        if (std::hypot(translation.x(), translation.y()) < kSlop) return std::nullopt;
        begun_ = true;
    }
    if (!(duration > 0)) return std::nullopt;
    // On a 10 s clip with 200 px usable, 50 px to the right adds 2.5 s.
    const double delta = duration * translation.x() / std::max(usable, 1.0);
    if (handle == Handle::start) {
        if (!dragStart_) dragStart_ = start;
        return std::min(end - kMinimumSpan, std::max(0.0, *dragStart_ + delta));
    }
    if (!dragEnd_) dragEnd_ = end;
    return std::max(start + kMinimumSpan, std::min(duration, *dragEnd_ + delta));
}

void TrimDrag::ended() {
    begun_ = false;
    dragStart_.reset();
    dragEnd_.reset();
}
