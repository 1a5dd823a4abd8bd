#pragma once

#include <QFuture>
#include <QTest>

#include <stdexcept>
#include <type_traits>

// Runs the event loop until `future` finishes (queued continuations need it),
// at most ten seconds; returns its result, or throws when there is none.
template <typename T>
T awaitFuture(QFuture<T> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000)) throw std::runtime_error("future timed out");
    if constexpr (std::is_void_v<T>) {
        if (future.isCanceled()) throw std::runtime_error("future was cancelled");
    } else {
        if (future.isCanceled() || future.resultCount() == 0) throw std::runtime_error("future gave no result");
        return future.result();
    }
}
