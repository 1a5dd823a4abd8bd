#pragma once

#include "platform/portal/portal_request.h"
#include "platform/portal/portal_signal_watch.h"

#include <QDBusConnection>
#include <QThread>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

// Portal requests for callers that wait for the answer, on any thread: the
// requests live on a thread of their own ("orlune.screen.portal"), whose
// event loop receives the bus's answers while the caller blocks. A request
// not answered in time, or abandoned, is closed on the portal's side.
class BlockingPortal {
public:
    explicit BlockingPortal(QDBusConnection bus);
    ~BlockingPortal();
    BlockingPortal(const BlockingPortal&) = delete;
    BlockingPortal& operator=(const BlockingPortal&) = delete;

    // Any thread but the portal's own.
    PortalRequest::Result request(const QString& interface, const QString& method, const QVariantList& arguments,
                                  const QVariantMap& options, std::chrono::milliseconds limit);

    // The version of `interface` the portal serves, 0 when it does not
    // answer within `limit`; asked without blocking the caller (the answer
    // comes on the portal's thread). Asking starts an activatable portal.
    std::shared_future<uint> version(const QString& interface, std::chrono::milliseconds limit);

    // For an application that is ending: every request waiting now, and
    // every later one, ends at once as cancelled, as if the user had
    // dismissed the desktop's dialog, instead of waiting out its limit. Any thread.
    void abandon();

    // Ends a watch on the portal's thread; once it returns, the watch calls nothing.
    struct WatchEnd {
        void operator()(PortalSignalWatch* watch) const;
    };
    using Watch = std::unique_ptr<PortalSignalWatch, WatchEnd>;
    // Calls `then` on the portal's thread each time the portal sends
    // `member` of `interface` from `path`, while the returned watch lasts
    // (drop it before the BlockingPortal). Not on the portal's thread.
    Watch watch(const QString& path, const QString& interface, const QString& member, std::function<void()> then);

    const QDBusConnection& bus() const { return bus_; }

private:
    struct Pending;

    QDBusConnection bus_;
    std::mutex waitingMutex_;
    std::vector<std::weak_ptr<Pending>> waiting_;  // guarded by waitingMutex_
    bool abandoned_ = false;                       // guarded by waitingMutex_
    QThread thread_;
    std::unique_ptr<QObject> home_;  // the requests' parent, living on thread_
};
