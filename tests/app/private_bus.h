#pragma once

#include <QProcess>
#include <QString>

// A D-Bus session bus of the test's own, so that applications started by one
// test never meet those of another test running beside it. The daemon ends
// with the object.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    // The address to put in DBUS_SESSION_BUS_ADDRESS.
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};
