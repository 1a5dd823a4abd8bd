/*
 * Sends each notice to the session bus's notification service and returns without waiting for the
 * reply. A missing bus or a failed call is only logged, so the caller learns of neither.
 */
#include "platform/desktop_notifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QStringList>
#include <QVariantMap>

namespace {

Q_LOGGING_CATEGORY(lcNotifications, "com.renholt.tamsel.notifications")

class BusNotifications final : public DesktopNotifications {
public:
    void notify(const QString& summary, const QString& body) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            qCInfo(lcNotifications).noquote() << "no session bus for the notice:" << summary;
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        const QString application = QCoreApplication::applicationName();
        // The arguments follow the order and types of the Notify method, hence the explicit uint
        // and int. The id 0 replaces no earlier notice, the icon, actions and hints stay empty,
        // and -1 leaves the display time to the service.
        call << application << uint(0) << QString() << summary << body << QStringList() << QVariantMap()
             << int(-1);
        // Owned by the application object, so the reply is still handled if this notifier is
        // destroyed first. The handler deletes the watcher once the reply is in.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [summary](QDBusPendingCallWatcher* done) {
                             if (done->isError()) {
                                 qCInfo(lcNotifications).noquote()
                                     << "the notice was not shown:" << summary << "-" << done->error().message();
                             }
                             done->deleteLater();
                         });
    }
};

}  // namespace

std::unique_ptr<DesktopNotifications> DesktopNotifications::system() { return std::make_unique<BusNotifications>(); }
