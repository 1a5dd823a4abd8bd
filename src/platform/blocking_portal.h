#pragma once

#include "platform/portal_request.h"

#include <QDBusConnection>
#include <QThread>

#include <chrono>
#include <memory>

// Portal requests for callers that wait for the answer, on any thread: the
// requests live on a thread of their own ("orlune.screen.portal"), whose
// event loop receives the bus's answers while the caller blocks. A request
// not answered in time is closed on the portal's side.
class BlockingPortal {
public:
    explicit BlockingPortal(QDBusConnection bus);
    ~BlockingPortal();
    BlockingPortal(const BlockingPortal&) = delete;
    BlockingPortal& operator=(const BlockingPortal&) = delete;

    // Any thread but the portal's own.
    PortalRequest::Result request(const QString& interface, const QString& method, const QVariantList& arguments,
                                  const QVariantMap& options, std::chrono::milliseconds limit);

    const QDBusConnection& bus() const { return bus_; }

private:
    QDBusConnection bus_;
    QThread thread_;
    std::unique_ptr<QObject> home_;  // the requests' parent, living on thread_
};
