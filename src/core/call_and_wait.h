#pragma once

#include <QMetaObject>
#include <QObject>

#include <concepts>
#include <future>
#include <optional>
#include <utility>

// Runs `work` on `context`'s thread, after what was queued there before it,
// destroys it there with what it holds, and returns once that is done (or
// once the call was dropped unrun because `context` went first).
//
// Used instead of Qt::BlockingQueuedConnection, which hands back through Qt's
// own semaphore: ThreadSanitizer cannot see that one, and reported the
// caller's next reads of what the call wrote, and its destruction of the
// call's captures, as races. It sees the promise.
//
// Never on `context`'s own thread, which would wait for itself.
template <std::invocable Work>
void callAndWait(QObject* context, Work work) {
    std::promise<void> ran;
    const std::future<void> done = ran.get_future();
    QMetaObject::invokeMethod(
        context,
        [pending = std::optional<Work>(std::move(work)), ran = std::move(ran)]() mutable {
            (*pending)();
            pending.reset();
            ran.set_value();
        },
        Qt::QueuedConnection);
    done.wait();
}
