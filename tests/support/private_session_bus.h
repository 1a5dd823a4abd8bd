#pragma once

#include <QDBusConnection>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A session bus of the test's own, for a test or the applications it starts
// (DBUS_SESSION_BUS_ADDRESS): nothing another test registers can answer on
// it, and it activates no service, so a desktop portal installed on the
// machine never starts on it by accident. The daemon ends with the object;
// connections made through connect() are dropped with it.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    // Empty when the daemon could not start.
    const QString& address() const { return address_; }
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir folder_;
    pid_t daemon_ = -1;
    QString address_;
    QStringList connections_;
};
