#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

// The desktop portal of a sway session, on a bus that activates nothing (a
// PrivateSessionBus): PipeWire and WirePlumber, the permission store, the
// -wlr backend (Screenshot, ScreenCast) and the -gtk one (Access, without
// which the portal serves no Screenshot), then xdg-desktop-portal itself,
// each started by hand in a runtime folder of their own and waited for on
// the bus. environment() is what a client of that desktop needs.
//
// A test may stand in for a backend of its own: the portals folder then
// holds the -wlr backend for Screenshot only, -gtk as shipped, and the
// stand-in's own .portal file for the interfaces it serves, and the
// frontend reads that folder (XDG_DESKTOP_PORTAL_DIR).
class DesktopPortals {
public:
    struct StandIn {
        QString program;     // a path
        QStringList arguments;
        QString busName;     // "org.freedesktop.impl.portal.desktop.<name>"
        QStringList interfaces;  // "org.freedesktop.impl.portal.ScreenCast"
    };

    DesktopPortals(const QString& busAddress, const QString& waylandDisplay, std::optional<StandIn> standIn = {});
    ~DesktopPortals();
    DesktopPortals(const DesktopPortals&) = delete;
    DesktopPortals& operator=(const DesktopPortals&) = delete;

    bool isRunning() const { return whyNot_.isEmpty(); }
    const QString& whyNot() const { return whyNot_; }
    const QProcessEnvironment& environment() const { return environment_; }

private:
    bool start(const QString& busAddress, const std::optional<StandIn>& standIn);
    // The portals folder naming the stand-in; empty when it could not be written.
    QString writePortals(const StandIn& standIn);
    // Starts `program` (a path) and waits until `name` is on the bus.
    bool run(const QString& program, const QString& name, const QStringList& arguments = {});
    QProcess& launch(const QString& program, const QStringList& arguments = {});

    QTemporaryDir runtime_;
    QTemporaryDir config_;
    QTemporaryDir portals_;
    QProcessEnvironment environment_;
    QString connectionName_;
    QDBusConnection bus_{QStringLiteral("not connected")};
    std::vector<std::unique_ptr<QProcess>> processes_;  // in the order started
    QString whyNot_;
};
