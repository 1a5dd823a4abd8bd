#include "support/portal/fake_portal.h"

#include "platform/portal_request.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUrl>

#include <atomic>

namespace {

const QString kPath = QString::fromLatin1(PortalRequest::kPath);

QString uniqueConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("fake-portal-%1").arg(++count);
}

}  // namespace

FakePortal::FakePortal(const QString& address) : FakePortal(address, Script{}) {}

FakePortal::FakePortal(const QString& address, Script script)
    : connectionName_(uniqueConnectionName()),
      bus_(QDBusConnection::connectToBus(address, connectionName_)),
      script_(std::move(script)) {
    bus_.registerVirtualObject(kPath, this, QDBusConnection::SubPath);
    registered_ = bus_.registerService(QString::fromLatin1(PortalRequest::kService));
    // Answers on a thread of its own: the code under test may block the main one.
    moveToThread(&thread_);
    thread_.start();
}

FakePortal::~FakePortal() {
    bus_.unregisterObject(kPath);
    bus_.unregisterService(QString::fromLatin1(PortalRequest::kService));
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
}

void FakePortal::setScript(const Script& script) {
    const std::lock_guard lock(mutex_);
    script_ = script;
}

QStringList FakePortal::closedRequests() const {
    const std::lock_guard lock(mutex_);
    return closed_;
}

QVariantMap FakePortal::lastOptions() const {
    const std::lock_guard lock(mutex_);
    return lastOptions_;
}

int FakePortal::calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

QString FakePortal::lastPicturePath() const {
    const std::lock_guard lock(mutex_);
    return lastPicture_;
}

QString FakePortal::introspect(const QString&) const { return {}; }

bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() == QLatin1String("org.freedesktop.portal.Request") &&
        message.member() == QLatin1String("Close")) {
        {
            const std::lock_guard lock(mutex_);
            closed_.append(message.path());
        }
        connection.send(message.createReply());
        return true;
    }
    if (message.path() != kPath) return false;
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) return property(message, connection);
    if (message.interface() == QLatin1String("org.freedesktop.portal.Screenshot") &&
        message.member() == QLatin1String("Screenshot")) {
        return screenshot(message, connection);
    }
    return false;
}

bool FakePortal::property(const QDBusMessage& message, const QDBusConnection& connection) {
    const QString interface = message.arguments().value(0).toString();
    bool serves = false;
    {
        const std::lock_guard lock(mutex_);
        serves = interface == QLatin1String("org.freedesktop.portal.Screenshot") && script_.servesScreenshots;
    }
    if (message.member() != QLatin1String("Get") || !serves) {
        connection.send(message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no such interface")));
        return true;
    }
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(2)))));
    return true;
}

bool FakePortal::screenshot(const QDBusMessage& message, const QDBusConnection& connection) {
    const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(1));
    Script script;
    int number = 0;
    {
        const std::lock_guard lock(mutex_);
        script = script_;
        lastOptions_ = options;
        ++calls_;
        number = ++pictureCount_;
    }
    if (script.answer == Answer::dbusError || !script.servesScreenshots) {
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no screenshots here")));
        return true;
    }
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    const QString handle = PortalRequest::predictedPath(message.service(), token);

    QVariantMap results;
    if (script.answer == Answer::success) {
        const QString file = pictures_.filePath(QStringLiteral("Screenshot-%1.png").arg(number));
        script.picture.save(file, "PNG");
        results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(file).toString());
        const std::lock_guard lock(mutex_);
        lastPicture_ = file;
    }
    const uint code = script.answer == Answer::success ? 0 : script.answer == Answer::cancel ? 1 : 2;
    QDBusMessage response =
        QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    const bool answers = script.answer != Answer::silent;
    if (answers && script.answersBeforeReplying) connection.send(response);
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
    if (answers && !script.answersBeforeReplying) connection.send(response);
    return true;
}
