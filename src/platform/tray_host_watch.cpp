/*
 * Tracks whether the tray watcher's bus name has an owner. The constructor subscribes to owner
 * changes and also asks once for the present state, since the subscription reports changes only.
 * Both answers go through setPresent(), which alone writes present_ and emits presentChanged().
 */
#include "platform/tray_host_watch.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

TrayHostWatch::TrayHostWatch(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    // Without a bus nothing is watched, and present() stays false for the object's whole life.
    if (!bus.isConnected()) return;
    const QString service = QString::fromLatin1(kWatcherService);
    watcher_ = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { setPresent(!newOwner.isEmpty()); });

    // Asked without blocking: the answer lands on a later turn of the loop.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("NameHasOwner"));
    ask << service;
    QDBusConnection connection(bus);
    auto* pending = new QDBusPendingCallWatcher(connection.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<bool> reply = *call;
        // An error reply leaves present_ as it is; later owner changes still correct it.
        if (reply.isValid()) setPresent(reply.value());
    });
}

void TrayHostWatch::setPresent(bool present) {
    // The first answer and an owner change may report the same state, which must not be announced
    // twice.
    if (present_ == present) return;
    present_ = present;
    Q_EMIT presentChanged(present);
}
