#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

// Calls `handler` with the finished future on `receiver`'s thread, unless
// `receiver` was destroyed first, in which case nothing is called. The future
// may hold no result (its work was cancelled or threw): the handler decides
// what that means. QFuture::then(context, …) in Qt 6.4 asserts when its
// context dies first, which short-lived widgets waiting for a worker do.
template <typename T, typename Handler>
void whenFinished(QFuture<T> future, QObject* receiver, Handler handler) {
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         handler(watcher->future());
                     });
    watcher->setFuture(std::move(future));
}

// As whenFinished, with the future's result; nothing is called when the future
// holds none.
template <typename T, typename Handler>
void whenReady(QFuture<T> future, QObject* receiver, Handler handler) {
    whenFinished(std::move(future), receiver, [handler = std::move(handler)](const QFuture<T>& done) mutable {
        if (done.resultCount() > 0) handler(done.result());
    });
}
