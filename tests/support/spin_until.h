#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>
#include <functional>

// Runs the event loop until the condition holds or the time is up. Between
// turns it sleeps a millisecond, so a condition set by another thread is not
// starved by this one spinning on a processor. The bound is reached only
// when the condition never holds, so it is set for a machine running a build
// beside the suite, where threads and processes start seconds late.
inline bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

