#pragma once

#include "core/time_scale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <functional>

// Runs the event loop until the condition holds or the time is up. Between
// turns it sleeps a millisecond, so a condition set by another thread is not
// starved by this one spinning on a processor.
inline bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// For a check that nothing happens: runs the event loop for `seconds` of
// scaled time (TimeScale) and tells whether the condition held all along;
// it stops at the first turn where it does not.
inline bool staysTrueFor(const std::function<bool()>& condition, double seconds) {
    QElapsedTimer timer;
    timer.start();
    const qint64 length = TimeScale::milliseconds(seconds);
    do {
        if (!condition()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    } while (timer.elapsed() < length);
    return condition();
}
