/*
 * Keeps one flag, present_, in step with the tray host on the bus. Changes of the watcher
 * service's owner and its host signals arrive from the event loop, and each either settles the
 * flag directly or has watcherAppeared ask the service again. Every result passes through
 * setPresent.
 */
#include "platform/desktop/tray_host_watch.h"

#include "platform/system/observable_field.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
}  // namespace

TrayHostWatch::TrayHostWatch(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    // Without a bus nothing is followed and present() stays false.
    if (!bus_.isConnected()) return;
    const QString service = QString::fromLatin1(kWatcherService);
    watcher_ = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // An empty new owner means that the service has left the bus, so there is nobody
                // to ask.
                if (newOwner.isEmpty()) {
                    setPresent(false);
                } else {
                    watcherAppeared();
                }
            });
    bus_.connect(service, kPath, kInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                 SLOT(hostRegistered()));
    bus_.connect(service, kPath, kInterface, QStringLiteral("StatusNotifierHostUnregistered"), this,
                 SLOT(hostUnregistered()));
    // Asked after the subscriptions are made, so that a host registering in the meantime is not
    // missed. This also covers a service that was running before this object existed.
    watcherAppeared();
}

void TrayHostWatch::hostRegistered() { setPresent(true); }

// Another host may remain when one leaves, so the service is asked instead of the flag being
// cleared.
void TrayHostWatch::hostUnregistered() { watcherAppeared(); }

void TrayHostWatch::watcherAppeared() {
    // Asked without blocking: the answer lands on a later turn of the loop. A
    // watcher with no host yet says so, and announces the host when it comes.
    QDBusMessage ask = QDBusMessage::createMethodCall(QString::fromLatin1(kWatcherService), kPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << kInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // An error or a reply of the wrong type counts as no host.
        setPresent(reply.isValid() && reply.value().variant().toBool());
    });
}

void TrayHostWatch::setPresent(bool present) { setField(this, present_, present, &TrayHostWatch::presentChanged); }
