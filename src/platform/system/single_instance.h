#pragma once

#include "platform/system/launch_arguments.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <expected>

// Why a later launch's command line did not reach the running application:
// the bus's own words (no answer in time, no such name, a refusal).
struct SingleInstanceError {
    QString detail;

    // The sentence for the user.
    QString errorDescription() const;
};

// One running application per user session. The first process owns the
// session-bus name com.renholt.tamsel and serves requests on it; a later
// launch hands its command line to that process and ends.
class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.renholt.tamsel.Instance")

public:
    static inline const QString kServiceName = QStringLiteral("com.renholt.tamsel");
    static inline const QString kObjectPath = QStringLiteral("/com/renholt/tamsel");
    static inline const QString kInterface = QStringLiteral("com.renholt.tamsel.Instance");

    // How many arguments a request may carry, and how long each may be.
    static constexpr int kMaxArguments = LaunchArguments::kMaxArguments;
    static constexpr int kMaxArgumentLength = LaunchArguments::kMaxArgumentLength;

    enum class Role {
        primary,    // this process owns the name and serves requests
        secondary,  // another process owns it: forward and end
        alone,      // no session bus: run without the one-instance rule
    };

    explicit SingleInstance(QDBusConnection bus = QDBusConnection::sessionBus(),
                            QString serviceName = kServiceName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Asks the bus for the name without blocking and, when it is ours, starts
    // serving requests. Answers on this thread with the role (at once when
    // there is no bus); a bus that cannot be asked makes it `alone`, logged.
    [[nodiscard]] QFuture<Role> claim();
    Role role() const { return role_; }

    using Delivered = std::expected<void, SingleInstanceError>;
    // Hands the arguments to the process that owns the name, without
    // blocking; answers on this thread once it accepted them, or why not.
    [[nodiscard]] QFuture<Delivered> forward(const QStringList& arguments);

public Q_SLOTS:
    // Served on the bus: the command line of a later launch.
    Q_SCRIPTABLE void Open(const QStringList& arguments);

Q_SIGNALS:
    // A later launch's arguments, checked and bounded, on the main thread.
    void requested(const QStringList& arguments);

private:
    bool callerIsSameUser();
    QFuture<Role> decide(Role role);

    QDBusConnection bus_;
    QString serviceName_;
    Role role_ = Role::alone;
};
