#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// The desktop portal of a sway session, on a bus that activates nothing (a
// PrivateSessionBus): PipeWire and WirePlumber, the permission store, the
// -wlr backend (Screenshot, ScreenCast) and the -gtk one (Access, without
// which the portal serves no Screenshot), then xdg-desktop-portal itself,
// each started by hand in a runtime folder of their own and waited for on
// the bus. environment() is what a client of that desktop needs.
class DesktopPortals {
public:
    DesktopPortals(const QString& busAddress, const QString& waylandDisplay);
    ~DesktopPortals();
    DesktopPortals(const DesktopPortals&) = delete;
    DesktopPortals& operator=(const DesktopPortals&) = delete;

    bool isRunning() const { return whyNot_.isEmpty(); }
    const QString& whyNot() const { return whyNot_; }
    const QProcessEnvironment& environment() const { return environment_; }

private:
    bool start(const QString& busAddress);
    // Starts `program` (a path) and waits until `name` is on the bus.
    bool run(const QString& program, const QString& name);
    QProcess& launch(const QString& program);

    QTemporaryDir runtime_;
    QTemporaryDir config_;
    QProcessEnvironment environment_;
    QString connectionName_;
    QDBusConnection bus_{QStringLiteral("not connected")};
    std::vector<std::unique_ptr<QProcess>> processes_;  // in the order started
    QString whyNot_;
};
