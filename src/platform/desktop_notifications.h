#pragma once

#include <QString>

#include <memory>

// Notices shown by the desktop (org.freedesktop.Notifications). Showing never
// waits and never fails: without a notification service nothing is shown.
class DesktopNotifications {
public:
    virtual ~DesktopNotifications() = default;

    virtual void notify(const QString& summary, const QString& body = {}) = 0;

    // The session bus's notification service, called asynchronously.
    static std::unique_ptr<DesktopNotifications> system();
};
