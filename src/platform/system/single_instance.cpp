#include "platform/system/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "com.renholt.tamsel.instance")

namespace {
constexpr int kForwardTimeoutMs = 5000;
// RequestName: the flag that refuses to wait in line, and the answers that make the name ours.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;
}  // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QString serviceName, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), serviceName_(std::move(serviceName)) {}

SingleInstance::~SingleInstance() {
    if (role_ != Role::primary) return;
    bus_.unregisterObject(kObjectPath);
    bus_.unregisterService(serviceName_);
}

void SingleInstance::claim(std::function<void(Role role)> decided) {
    if (!bus_.isConnected() || !bus_.interface()) {
        qCInfo(lcInstance) << "no session bus; running without the one-instance rule";
        decide(Role::alone, decided);
        return;
    }
    // Serve before owning the name, so that no request can reach a name without an object.
    if (!bus_.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcInstance) << "cannot serve" << kObjectPath << bus_.lastError().message();
        decide(Role::alone, decided);
        return;
    }
    const QDBusPendingCall request = bus_.interface()->asyncCall(QStringLiteral("RequestName"), serviceName_,
                                                                 kDoNotQueue);
    auto* watcher = new QDBusPendingCallWatcher(request, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, decided = std::move(decided)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    qCWarning(lcInstance) << "cannot ask for" << serviceName_ << reply.error().message();
                    bus_.unregisterObject(kObjectPath);
                    decide(Role::alone, decided);
                } else if (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner) {
                    qCInfo(lcInstance) << "serving" << serviceName_;
                    decide(Role::primary, decided);
                } else {
                    bus_.unregisterObject(kObjectPath);
                    decide(Role::secondary, decided);
                }
            });
}

void SingleInstance::decide(Role role, const std::function<void(Role)>& decided) {
    role_ = role;
    if (decided) decided(role);
}

void SingleInstance::forward(const QStringList& arguments, std::function<void(bool delivered)> done) {
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName_, kObjectPath, kInterface, QStringLiteral("Open"));
    call << arguments;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kForwardTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<> reply = *finished;
                if (reply.isError()) qCWarning(lcInstance) << "the running application did not answer:"
                                                            << reply.error().message();
                finished->deleteLater();
                if (done) done(!reply.isError());
            });
}

void SingleInstance::Open(const QStringList& arguments) {
    if (!callerIsSameUser()) {
        qCWarning(lcInstance) << "request from another user refused";
        if (calledFromDBus()) sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not allowed"));
        return;
    }
    Q_EMIT requested(LaunchArguments::bounded(arguments));
}

bool SingleInstance::callerIsSameUser() {
    if (!calledFromDBus()) return true;
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    return uid.isValid() && uid.value() == ::getuid();
}
