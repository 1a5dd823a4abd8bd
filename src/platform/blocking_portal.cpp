/*
 * Turns an asynchronous portal call into a blocking one: request() posts the work to a private
 * thread, then waits on a future that the finished signal fulfils there. Caller and thread share
 * one Pending, so either side may be done with it first. The destructor stops the thread before it
 * deletes the requests' parent.
 */
#include "platform/blocking_portal.h"

#include <QPointer>

#include <future>

namespace {

struct Pending {
    std::promise<PortalRequest::Result> answer;
    QPointer<PortalRequest> request;  // touched on the portal's thread only
};

}  // namespace

BlockingPortal::BlockingPortal(QDBusConnection bus) : bus_(std::move(bus)), home_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("orlune.screen.portal"));
    home_->moveToThread(&thread_);
    thread_.start();
}

BlockingPortal::~BlockingPortal() {
    thread_.quit();
    // home_ may be deleted from this thread only once its own thread has ended.
    thread_.wait();
    // Requests still open are closed on the portal's side as they go.
    home_.reset();
}

PortalRequest::Result BlockingPortal::request(const QString& interface, const QString& method,
                                              const QVariantList& arguments, const QVariantMap& options,
                                              std::chrono::milliseconds limit) {
    Q_ASSERT(QThread::currentThread() != &thread_);
    auto pending = std::make_shared<Pending>();
    std::future<PortalRequest::Result> answer = pending->answer.get_future();
    QObject* home = home_.get();
    QMetaObject::invokeMethod(
        home,
        [home, bus = bus_, pending, interface, method, arguments, options] {
            auto* request = new PortalRequest(bus, home);
            pending->request = request;
            // Connected before call(), so even an immediate answer is received.
            QObject::connect(request, &PortalRequest::finished, home,
                             [pending, request](const PortalRequest::Result& result) {
                                 pending->answer.set_value(result);
                                 request->deleteLater();
                             });
            request->call(interface, method, arguments, options);
        },
        Qt::QueuedConnection);
    // The limit also covers the time the posted call waits for its turn on the portal's thread.
    if (answer.wait_for(limit) == std::future_status::ready) return answer.get();
    // Posted after the first call, so the request has been created by the time this runs.
    QMetaObject::invokeMethod(
        home,
        [pending] {
            // Unanswered: dropping it closes it, and its answer can no longer come.
            if (pending->request && !pending->request->isFinished()) pending->request->deleteLater();
        },
        Qt::QueuedConnection);
    return std::unexpected(PortalError::timedOut());
}
