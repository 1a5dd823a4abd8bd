/*
 * Sends desktop notices over the bus and reports through a future whether the service accepted
 * each one. Both public calls go through send(), which returns at once; the reply's handler
 * completes the future later. For notices with a kind, the handler also stores the id the service
 * gave, and the next notice of that kind passes it on to take the old one's place.
 */
#include "platform/desktop/desktop_notifications.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QLoggingCategory>
#include <QPromise>
#include <QStringList>
#include <QVariantMap>

namespace {

Q_LOGGING_CATEGORY(lcNotifications, "com.renholt.tamsel.notifications")

// The name of the installed icon and desktop entry.
const QString kDesktopEntry = QStringLiteral("orlune");

class BusNotifications final : public DesktopNotifications {
public:
    explicit BusNotifications(QDBusConnection bus) : bus_(std::move(bus)) {}

    // The empty kind means the notice replaces nothing and its id is not kept.
    QFuture<bool> notify(const QString& summary, const QString& body) override { return send(summary, body, {}); }

    QFuture<bool> notifyReplacing(const QString& kind, const QString& summary, const QString& body) override {
        return send(summary, body, kind);
    }

private:
    // The id the service gave the last notice of each kind, kept past this
    // object's end by the replies still on their way.
    using ShownIds = QHash<QString, uint>;

    QFuture<bool> send(const QString& summary, const QString& body, const QString& kind) {
        // Shared with the reply's handler, which completes it after this function has returned.
        auto shownPromise = std::make_shared<QPromise<bool>>();
        QFuture<bool> shownFuture = shownPromise->future();
        shownPromise->start();
        // Without a connection the future is already finished with false when the caller gets it.
        if (!bus_.isConnected()) {
            qCInfo(lcNotifications).noquote() << "no session bus for the notice:" << summary;
            shownPromise->addResult(false);
            shownPromise->finish();
            return shownFuture;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        const QString application = QCoreApplication::applicationName();
        // An id of 0 asks for a new notice. If the first notice of a kind is given id 7, the next
        // one of that kind sends 7 here.
        const uint replaces = kind.isEmpty() ? 0 : shown_->value(kind, 0);
        const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry}};
        // The order and the types must match the Notify signature: the id is unsigned, the empty
        // list means no actions, and the signed -1 leaves the display time to the service.
        call << application << replaces << kDesktopEntry << summary << body << QStringList() << hints << int(-1);
        // Owned by the application rather than this object, so the future is still completed if
        // this object goes first.
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [summary, kind, shown = shown_, shownPromise](QDBusPendingCallWatcher* done) {
                             const QDBusPendingReply<uint> reply = *done;
                             if (reply.isError()) {
                                 qCInfo(lcNotifications).noquote()
                                     << "the notice was not shown:" << summary << "-" << reply.error().message();
                             } else if (!kind.isEmpty()) {
                                 // Stored only on success; after an error the kind keeps its
                                 // earlier id.
                                 shown->insert(kind, reply.value());
                             }
                             shownPromise->addResult(!reply.isError());
                             shownPromise->finish();
                             done->deleteLater();
                         });
        return shownFuture;
    }

    QDBusConnection bus_;
    std::shared_ptr<ShownIds> shown_ = std::make_shared<ShownIds>();
};

}  // namespace

std::unique_ptr<DesktopNotifications> DesktopNotifications::system() { return onBus(QDBusConnection::sessionBus()); }

std::unique_ptr<DesktopNotifications> DesktopNotifications::onBus(const QDBusConnection& bus) {
    return std::make_unique<BusNotifications>(bus);
}
