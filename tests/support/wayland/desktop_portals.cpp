#include "support/wayland/desktop_portals.h"

#include "support/spin_until.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <chrono>

namespace {

using namespace std::chrono_literals;

const QString kLibexec = QStringLiteral("/usr/libexec/");

}  // namespace

DesktopPortals::DesktopPortals(const QString& busAddress, const QString& waylandDisplay)
    : connectionName_(QStringLiteral("desktop-portals-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    environment_.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    environment_.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment_.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
    environment_.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    environment_.remove(QStringLiteral("DISPLAY"));
    // What did start is ended with the object.
    static_cast<void>(start(busAddress));
}

DesktopPortals::~DesktopPortals() {
    // The frontend first, the daemons it uses last.
    for (auto process = processes_.rbegin(); process != processes_.rend(); ++process) {
        if ((*process)->state() == QProcess::NotRunning) continue;
        (*process)->terminate();
        if (!(*process)->waitForFinished(5000)) {
            (*process)->kill();
            (*process)->waitForFinished(5000);
        }
    }
    bus_ = QDBusConnection(QStringLiteral("not connected"));
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool DesktopPortals::start(const QString& busAddress) {
    for (const QString& program : {QStringLiteral("pipewire"), QStringLiteral("wireplumber")}) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            whyNot_ = program + QStringLiteral(" is not installed (scripts/deps --test installs it)");
            return false;
        }
    }
    for (const QString& program : {QStringLiteral("xdg-desktop-portal"), QStringLiteral("xdg-desktop-portal-wlr"),
                                   QStringLiteral("xdg-desktop-portal-gtk"), QStringLiteral("xdg-permission-store")}) {
        if (!QFileInfo(kLibexec + program).isExecutable()) {
            whyNot_ = program + QStringLiteral(" is not installed (scripts/deps --test installs it)");
            return false;
        }
    }
    if (!runtime_.isValid() || !config_.isValid()) {
        whyNot_ = QStringLiteral("no runtime folder for the portal");
        return false;
    }
    // The -wlr backend shares the one output without asking which.
    QDir(config_.path()).mkpath(QStringLiteral("xdg-desktop-portal-wlr"));
    QFile wlrConfig(config_.filePath(QStringLiteral("xdg-desktop-portal-wlr/config")));
    if (!wlrConfig.open(QIODevice::WriteOnly) ||
        wlrConfig.write("[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n") < 0) {
        whyNot_ = QStringLiteral("the -wlr backend's settings could not be written");
        return false;
    }
    wlrConfig.close();

    bus_ = QDBusConnection::connectToBus(busAddress, connectionName_);
    if (!bus_.isConnected()) {
        whyNot_ = QStringLiteral("the portal's bus does not answer");
        return false;
    }
    // The -wlr backend ends at once without a PipeWire daemon to talk to.
    launch(QStringLiteral("pipewire"));
    if (!spinUntil([&] { return QFile::exists(runtime_.filePath(QStringLiteral("pipewire-0"))); }, 10s)) {
        whyNot_ = QStringLiteral("PipeWire did not start");
        return false;
    }
    launch(QStringLiteral("wireplumber"));
    return run(kLibexec + QStringLiteral("xdg-permission-store"), QStringLiteral("org.freedesktop.impl.portal.PermissionStore")) &&
           run(kLibexec + QStringLiteral("xdg-desktop-portal-wlr"), QStringLiteral("org.freedesktop.impl.portal.desktop.wlr")) &&
           run(kLibexec + QStringLiteral("xdg-desktop-portal-gtk"), QStringLiteral("org.freedesktop.impl.portal.desktop.gtk")) &&
           run(kLibexec + QStringLiteral("xdg-desktop-portal"), QStringLiteral("org.freedesktop.portal.Desktop"));
}

QProcess& DesktopPortals::launch(const QString& program) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, {});
    processes_.push_back(std::move(process));
    return *processes_.back();
}

bool DesktopPortals::run(const QString& program, const QString& name) {
    QProcess& process = launch(program);
    const bool up = spinUntil(
        [&] { return process.state() == QProcess::NotRunning || bus_.interface()->isServiceRegistered(name).value(); },
        15s);
    if (up && process.state() != QProcess::NotRunning) return true;
    whyNot_ = QStringLiteral("%1 did not come up: %2")
                  .arg(QFileInfo(program).fileName(), QString::fromUtf8(process.readAll()).right(1500));
    return false;
}
