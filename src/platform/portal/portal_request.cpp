/*
 * Sends one portal call and turns whichever comes first, a failed reply or the Response signal,
 * into a single finished(). call() subscribes and sends; the reply handler then keeps the
 * subscription, moves it to another path or reports failure, while onResponse() delivers the
 * outcome. path_ records what is subscribed, and finished_ makes whatever arrives after the
 * outcome count for nothing.
 */
#include "platform/portal/portal_request.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <atomic>

namespace {

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// Separates a portal that is not there, a lost bus connection included, from one that answered
// with another error. Callers map the two differently.
bool meansMissing(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::Disconnected: return true;
    default: return false;
    }
}

}  // namespace

PortalRequest::PortalRequest(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

PortalRequest::~PortalRequest() {
    // An empty path_ means call() sent nothing, and a finished request has nothing left to close.
    if (path_.isEmpty() || finished_) return;
    stopListening();
    // Nobody waits for the answer any more: the portal takes its dialog away.
    bus_.send(QDBusMessage::createMethodCall(QString::fromLatin1(kService), path_,
                                             QString::fromLatin1(kRequestInterface), QStringLiteral("Close")));
}

QString PortalRequest::predictedPath(const QString& sender, const QString& token) {
    QString name = sender.startsWith(QLatin1Char(':')) ? sender.mid(1) : sender;
    // An object path element may not hold dots. Sender ":1.42" with token "orlune_7" gives
    // "/org/freedesktop/portal/desktop/request/1_42/orlune_7".
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/request/%2/%3").arg(QString::fromLatin1(kPath), name, token);
}

QString PortalRequest::freshToken(const QString& prefix) {
    static std::atomic<quint64> counter{0};
    // The atomic increment gives threads distinct numbers; the first token ends in "_1".
    return QStringLiteral("%1_%2").arg(prefix).arg(++counter);
}

void PortalRequest::call(const QString& interface, const QString& method, QVariantList arguments,
                         QVariantMap options) {
    Q_ASSERT(path_.isEmpty());
    if (!bus_.isConnected()) {
        // This emits finished() before call() returns, so connect to the signal before calling.
        finish(std::unexpected(PortalError::missing(QStringLiteral("no session bus"))));
        return;
    }
    const QString token = freshToken();
    options.insert(QStringLiteral("handle_token"), token);
    listen(predictedPath(bus_.baseService(), token));

    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath), interface, method);
    arguments.append(options);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // The Response can overtake this reply; the outcome is then already delivered.
        if (finished_) return;
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) {
            const QDBusError error = reply.error();
            finish(std::unexpected(meansMissing(error) ? PortalError::missing(error.message())
                                                       : PortalError::callFailed(error.message())));
            return;
        }
        // Portals older than the handle token choose their own path.
        const QString handle = reply.value().path();
        if (handle != path_) {
            // Must come before listen(), which overwrites the path_ that the disconnection needs.
            stopListening();
            listen(handle);
        }
    });
}

void PortalRequest::listen(const QString& path) {
    path_ = path;
    bus_.connect(QString::fromLatin1(kService), path_, QString::fromLatin1(kRequestInterface),
                 QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::stopListening() {
    bus_.disconnect(QString::fromLatin1(kService), path_, QString::fromLatin1(kRequestInterface),
                    QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::onResponse(uint code, const QVariantMap& results) {
    if (finished_) return;
    stopListening();
    if (code == 0) {
        finish(results);
    } else {
        finish(std::unexpected(PortalError::fromResponseCode(code)));
    }
}

void PortalRequest::finish(Result result) {
    // Set before the signal, so a slot asking isFinished() sees true and later destruction sends
    // no Close.
    finished_ = true;
    Q_EMIT finished(result);
}
