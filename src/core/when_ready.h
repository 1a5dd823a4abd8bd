#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

// Calls `handler` with the future's result on `receiver`'s thread once the
// future has finished, unless `receiver` was destroyed first, in which case
// nothing is called. QFuture::then(context, …) in Qt 6.4 asserts when its
// context dies first, which short-lived widgets waiting for a worker do.
template <typename T, typename Handler>
void whenReady(QFuture<T> future, QObject* receiver, Handler handler) {
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         if (watcher->future().resultCount() > 0) handler(watcher->result());
                     });
    watcher->setFuture(std::move(future));
}
