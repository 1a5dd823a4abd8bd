/*
 * Settles over D-Bus which process serves launches, and carries a later launch's arguments to it.
 * claim() exports the object, then requests the name; the answer sets role_, which the destructor
 * reads to decide whether there is a name to give back. A secondary calls forward(), which arrives
 * in the owner's Open() and, after a check of the caller's user, leaves as requested(). Pending
 * futures are completed from call watchers, so they need a running event loop and this object
 * alive.
 */
#include "platform/system/single_instance.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPromise>

#include <memory>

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
    // role_ starts as `alone`, so an object that never won the name has nothing to release here.
    if (role_ != Role::primary) return;
    bus_.unregisterObject(kObjectPath);
    bus_.unregisterService(serviceName_);
}

QFuture<SingleInstance::Role> SingleInstance::claim() {
    if (!bus_.isConnected() || !bus_.interface()) {
        qCInfo(lcInstance) << "no session bus; running without the one-instance rule";
        return decide(Role::alone);
    }
    // Serve before owning the name, so that no request can reach a name without an object.
    if (!bus_.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcInstance) << "cannot serve" << kObjectPath << bus_.lastError().message();
        return decide(Role::alone);
    }
    const QDBusPendingCall request = bus_.interface()->asyncCall(QStringLiteral("RequestName"), serviceName_,
                                                                 kDoNotQueue);
    // The lambda shares ownership of the promise, which keeps it alive after claim() has returned
    // and until the bus answers.
    auto decided = std::make_shared<QPromise<Role>>();
    decided->start();
    QFuture<Role> answer = decided->future();
    auto* watcher = new QDBusPendingCallWatcher(request, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, decided](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        Role role = Role::secondary;
        if (reply.isError()) {
            qCWarning(lcInstance) << "cannot ask for" << serviceName_ << reply.error().message();
            bus_.unregisterObject(kObjectPath);
            role = Role::alone;
        } else if (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner) {
            qCInfo(lcInstance) << "serving" << serviceName_;
            role = Role::primary;
        } else {
            // Another process holds the name (the bus answers 3, for example), so the object
            // exported ahead of the request is withdrawn again.
            bus_.unregisterObject(kObjectPath);
        }
        // Set before the future finishes, so that a continuation reading role() sees the decided
        // value.
        role_ = role;
        decided->addResult(role);
        decided->finish();
    });
    return answer;
}

// Records a role known without asking the bus and wraps it in a finished future, so callers handle
// both paths alike.
QFuture<SingleInstance::Role> SingleInstance::decide(Role role) {
    role_ = role;
    return QtFuture::makeReadyFuture(role);
}

QString SingleInstanceError::errorDescription() const {
    return QCoreApplication::translate("SingleInstance", "The running Orlune did not take this launch’s request (%1).")
        .arg(detail);
}

QFuture<SingleInstance::Delivered> SingleInstance::forward(const QStringList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName_, kObjectPath, kInterface, QStringLiteral("Open"));
    call << arguments;
    auto delivered = std::make_shared<QPromise<Delivered>>();
    delivered->start();
    QFuture<Delivered> answer = delivered->future();
    // An owner that does not answer becomes an error reply after 5000 ms, instead of leaving the
    // later launch waiting.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kForwardTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [delivered](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError()) {
            delivered->addResult(std::unexpected(SingleInstanceError{reply.error().message()}));
        } else {
            delivered->addResult(Delivered{});
        }
        delivered->finish();
    });
    return answer;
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
    // A direct call within this process has no bus sender to look up and is accepted.
    if (!calledFromDBus()) return true;
    // Blocks while the bus looks up the user id behind the sender's connection name. A failed
    // lookup, as when the caller has already left the bus, counts as another user.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    return uid.isValid() && uid.value() == ::getuid();
}
