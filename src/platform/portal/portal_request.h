#pragma once

#include "platform/portal/portal_error.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <expected>

// One call of a desktop portal that answers through a Request object: the
// call carries a fresh "handle_token", the Response signal of the request
// path it predicts is subscribed before the call goes out (so an answer that
// beats the reply is not lost), and a portal that returns another path is
// followed there. finished() comes once, with the results or the reason
// there are none. Destroying an unfinished request closes it on the portal's
// side, taking its dialog away. Lives on the thread whose event loop receives
// the bus's answers; only the portal's owner of the bus name is listened to.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    using Result = std::expected<QVariantMap, PortalError>;

    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";

    explicit PortalRequest(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalRequest() override;

    // Calls `method` of `interface` with `arguments`, then `options` with the
    // handle token added. Call once.
    void call(const QString& interface, const QString& method, QVariantList arguments, QVariantMap options);

    // The path a portal gives the request of `token` for the connection of
    // unique name `sender` (":1.42" becomes "1_42").
    static QString predictedPath(const QString& sender, const QString& token);
    // A token no other request of this process has used.
    static QString freshToken(const QString& prefix = QStringLiteral("orlune"));

    bool isFinished() const { return finished_; }

Q_SIGNALS:
    void finished(const PortalRequest::Result& result);

private Q_SLOTS:
    void onResponse(uint code, const QVariantMap& results);

private:
    void listen(const QString& path);
    void stopListening();
    void finish(Result result);

    QDBusConnection bus_;
    QString path_;  // the request path listened to; empty before call()
    bool finished_ = false;
};
