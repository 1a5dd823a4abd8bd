/*
 * Lets a blocking caller use asynchronous bus requests: request() queues the work to home_, an
 * object living on thread_, and sleeps on a future until the portal's answer or abandon() fulfils
 * it or the limit runs out. The shared Pending record links the two threads and stays alive for
 * whichever side leaves last. version() queues its call the same way but returns the future
 * without waiting, and watch() moves a signal listener to that thread until its handle is dropped.
 */
#include "platform/portal/blocking_portal.h"

#include <QAbstractEventDispatcher>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

#include <algorithm>
#include <atomic>

struct BlockingPortal::Pending {
    // The first answer wins: the portal's, or the abandoning.
    void settle(PortalRequest::Result result) {
        // exchange() returns false to the first caller only; a second set_value() on the promise
        // would throw.
        if (!settled.exchange(true)) answer.set_value(std::move(result));
    }

    std::promise<PortalRequest::Result> answer;
    std::atomic<bool> settled = false;
    std::atomic<bool> abandoned = false;
    QPointer<PortalRequest> request;  // touched on the portal's thread only
};

BlockingPortal::BlockingPortal(QDBusConnection bus) : bus_(std::move(bus)), home_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("orlune.screen.portal"));
    home_->moveToThread(&thread_);
    thread_.start();
}

// The loop must have stopped before home_ goes: its children belong to thread_ and may be deleted
// from here only once that thread has ended.
BlockingPortal::~BlockingPortal() {
    thread_.quit();
    thread_.wait();
    // Requests still open are closed on the portal's side as they go.
    home_.reset();
}

PortalRequest::Result BlockingPortal::request(const QString& interface, const QString& method,
                                              const QVariantList& arguments, const QVariantMap& options,
                                              std::chrono::milliseconds limit) {
    // On the portal's thread the wait would block the very loop that has to deliver the answer.
    Q_ASSERT(QThread::currentThread() != &thread_);
    auto pending = std::make_shared<Pending>();
    std::future<PortalRequest::Result> answer = pending->answer.get_future();
    {
        // The check and the registration share one lock, so a request racing with abandon() either
        // sees abandoned_ or is in the list that abandon() collects.
        const std::lock_guard lock(waitingMutex_);
        if (abandoned_) return std::unexpected(PortalError::cancelled());
        // Entries are weak and expire once the caller and the queued work have let go; pruning
        // here keeps the list from growing with every request.
        std::erase_if(waiting_, [](const std::weak_ptr<Pending>& waiting) { return waiting.expired(); });
        waiting_.push_back(pending);
    }
    QObject* home = home_.get();
    // The request is made on home's thread because a QObject must be created in the thread of its
    // parent.
    QMetaObject::invokeMethod(
        home,
        [home, bus = bus_, pending, interface, method, arguments, options] {
            if (pending->settled) return;  // abandoned before it was asked
            auto* request = new PortalRequest(bus, home);
            pending->request = request;
            QObject::connect(request, &PortalRequest::finished, home,
                             [pending, request](const PortalRequest::Result& result) {
                                 pending->settle(result);
                                 request->deleteLater();
                             });
            request->call(interface, method, arguments, options);
        },
        Qt::QueuedConnection);
    const bool answered = answer.wait_for(limit) == std::future_status::ready;
    if (answered && !pending->abandoned) return answer.get();
    // Reached after a time-out or an abandoning. Queued to the same object as the start above,
    // this runs after it, so a request made late is still found and dropped.
    QMetaObject::invokeMethod(
        home,
        [pending] {
            // Unanswered: dropping it closes it, and its answer can no longer come.
            if (pending->request && !pending->request->isFinished()) pending->request->deleteLater();
        },
        Qt::QueuedConnection);
    // Holds whichever settled first: the cancellation, or a portal answer that came just before
    // it.
    if (answered) return answer.get();
    return std::unexpected(PortalError::timedOut());
}

void BlockingPortal::abandon() {
    std::vector<std::shared_ptr<Pending>> waiting;
    {
        const std::lock_guard lock(waitingMutex_);
        abandoned_ = true;
        for (const auto& entry : waiting_) {
            if (auto pending = entry.lock()) waiting.push_back(std::move(pending));
        }
        waiting_.clear();
    }
    // The strong references taken under the lock keep each record alive here, after the lock is
    // released.
    for (const auto& pending : waiting) {
        if (pending->settled) continue;
        // Set before settling, since settling wakes the caller, which reads this flag to know that
        // the open request must still be closed.
        pending->abandoned = true;
        pending->settle(std::unexpected(PortalError::cancelled()));
    }
}

std::shared_future<uint> BlockingPortal::version(const QString& interface, std::chrono::milliseconds limit) {
    auto answer = std::make_shared<std::promise<uint>>();
    std::shared_future<uint> version = answer->get_future().share();
    if (!bus_.isConnected()) {
        answer->set_value(0);
        return version;
    }
    QObject* home = home_.get();
    QMetaObject::invokeMethod(
        home,
        [home, bus = bus_, answer, interface, limit] {
            QDBusMessage get = QDBusMessage::createMethodCall(
                QString::fromLatin1(PortalRequest::kService), QString::fromLatin1(PortalRequest::kPath),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            get.setArguments({interface, QStringLiteral("version")});
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, static_cast<int>(limit.count())), home);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, home,
                             [answer](QDBusPendingCallWatcher* finished) {
                                 // An error, a time-out included, gives 0. A value that is no
                                 // number converts to 0 and is raised to 1, while 4 stays 4.
                                 const QDBusPendingReply<QDBusVariant> reply = *finished;
                                 // A portal that answers without a number still serves the interface.
                                 answer->set_value(reply.isError() ? 0u
                                                                   : std::max(1u, reply.value().variant().toUInt()));
                                 finished->deleteLater();
                             });
        },
        Qt::QueuedConnection);
    return version;
}

BlockingPortal::Watch BlockingPortal::watch(const QString& path, const QString& interface, const QString& member,
                                            std::function<void()> then) {
    Q_ASSERT(QThread::currentThread() != &thread_);
    auto* watch = new PortalSignalWatch(bus_, path, interface, member, std::move(then));
    // Possible only from the thread the watch was made in and without a parent, so the returned
    // handle is its sole owner.
    watch->moveToThread(&thread_);
    return Watch(watch);
}

void BlockingPortal::WatchEnd::operator()(PortalSignalWatch* watch) const {
    QThread* home = watch->thread();
    QAbstractEventDispatcher* loop = home ? QAbstractEventDispatcher::instance(home) : nullptr;
    // A blocking call queued to the current thread would wait for itself forever, and without a
    // running loop nobody would take it; both cases delete directly.
    if (loop && home->isRunning() && home != QThread::currentThread()) {
        // Deleted where its signals arrive, and waited for, so none comes later.
        QMetaObject::invokeMethod(loop, [watch] { delete watch; }, Qt::BlockingQueuedConnection);
    } else {
        delete watch;
    }
}
