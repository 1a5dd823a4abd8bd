#pragma once

#include <QDBusConnection>
#include <QFuture>
#include <QString>

#include <memory>

// Notices shown by the desktop (org.freedesktop.Notifications), under the
// application's icon and desktop entry. Showing never waits and never fails:
// without a notification service nothing is shown. Each call's future says,
// once the service has answered, whether the notice was shown (false when no
// service answers), so that a notice that matters can be shown another way.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;

    virtual QFuture<bool> notify(const QString& summary, const QString& body = {}) = 0;
    // Shows a notice in place of the last one shown under the same `kind`
    // while that one is still up, so that a newer notice of the same matter
    // never stacks beside an older one.
    virtual QFuture<bool> notifyReplacing(const QString& kind, const QString& summary, const QString& body) = 0;

    // The session bus's notification service, called asynchronously.
    static std::unique_ptr<DesktopNotifications> system();
    // The same on another bus.
    static std::unique_ptr<DesktopNotifications> onBus(const QDBusConnection& bus);
};
