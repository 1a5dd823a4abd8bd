#pragma once

#include "core/time_scale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <cmath>
#include <functional>

// Waits that prove something does not happen. A test can wait on a condition
// for everything that must happen; for what must not, it can only watch for a
// while. These say so in their names, and take their length from TimeScale as
// the delays of the interface do: a test that scales the interface's time
// scales its watch with it.

// Runs the event loop for `length` (scaled) and reports whether `happened`
// stayed false all along; it stops watching as soon as it turns true.
inline bool nothingHappensWithin(std::chrono::milliseconds length, const std::function<bool()>& happened) {
    const std::chrono::milliseconds watch = TimeScale::scaled(length);
    QElapsedTimer timer;
    timer.start();
    do {
        if (happened()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    } while (timer.elapsed() < watch.count());
    return !happened();
}

// Runs the event loop for `length` (scaled) so that what the test checks next
// has had its chance to happen and did not: an absence, not a delay.
inline void waitProvingNothing(std::chrono::milliseconds length) {
    static_cast<void>(nothingHappensWithin(length, [] { return false; }));
}

// For a check that nothing happens: runs the event loop for `seconds` of
// scaled time and tells whether `condition` held all along; it stops at the
// first turn where it does not.
inline bool staysTrueFor(const std::function<bool()>& condition, double seconds) {
    return nothingHappensWithin(std::chrono::milliseconds(std::llround(seconds * 1000)),
                                [&] { return !condition(); });
}
