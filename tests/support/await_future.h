#pragma once

#include "support/spin_until.h"

#include <QFuture>

#include <chrono>
#include <stdexcept>
#include <type_traits>

// Runs the event loop until `future` finishes (queued continuations need it),
// at most `limit`; returns its result. A future that does not finish in time,
// is cancelled or finishes without a result throws, which fails the test
// where it waited.
template <typename T>
T awaitFuture(QFuture<T> future, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    if (!spinUntil([&] { return future.isFinished(); }, limit)) throw std::runtime_error("the future did not finish in time");
    if (future.isCanceled()) throw std::runtime_error("the future was cancelled");
    if constexpr (!std::is_void_v<T>) {
        if (future.resultCount() == 0) throw std::runtime_error("the future gave no result");
        return future.result();
    }
}
