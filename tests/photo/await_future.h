#pragma once

#include <QFuture>
#include <QTest>

// Runs the event loop until `future` finishes (queued continuations need it),
// at most ten seconds; returns its result.
template <typename T>
T awaitFuture(QFuture<T> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000)) throw std::runtime_error("future timed out");
    return future.result();
}
