#pragma once

#include "core/time_scale.h"

#include <QTest>

#include <chrono>

// Runs the event loop through a stretch of the application's time in which
// the test expects nothing to happen: a timer that must not fire, a notice
// that must not come back. The stretch is scaled as the application's timers
// are, so it stays as long as the scaled timers it outlasts.
inline void idleFor(std::chrono::milliseconds applicationTime) {
    QTest::qWait(static_cast<int>(TimeScale::scaled(applicationTime).count()));
}
