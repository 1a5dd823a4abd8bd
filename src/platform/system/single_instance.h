#pragma once

#include "platform/system/launch_arguments.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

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
    // serving requests. `decided` runs on this thread with the outcome (at
    // once when there is no bus).
    void claim(std::function<void(Role role)> decided);
    Role role() const { return role_; }

    // Hands the arguments to the process that owns the name, without
    // blocking; `done` runs on this thread with whether it accepted them.
    void forward(const QStringList& arguments, std::function<void(bool delivered)> done);

public Q_SLOTS:
    // Served on the bus: the command line of a later launch.
    Q_SCRIPTABLE void Open(const QStringList& arguments);

Q_SIGNALS:
    // A later launch's arguments, checked and bounded, on the main thread.
    void requested(const QStringList& arguments);

private:
    bool callerIsSameUser();
    void decide(Role role, const std::function<void(Role)>& decided);

    QDBusConnection bus_;
    QString serviceName_;
    Role role_ = Role::alone;
};
