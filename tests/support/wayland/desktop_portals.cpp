/*
 * Starts PipeWire and the desktop portals as child processes on a given session bus, in folders of
 * their own. The constructor prepares one environment, then start() checks what is installed,
 * writes settings and brings the processes up one after another, the backends before the frontend
 * that uses them. The first step that fails leaves its reason in whyNot_ and ends the sequence;
 * the processes already started stay until the destructor ends them in reverse order.
 */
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

DesktopPortals::DesktopPortals(const QString& busAddress, const QString& waylandDisplay, std::optional<StandIn> standIn)
    : connectionName_(QStringLiteral("desktop-portals-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    // The frontend chooses backends by this name: it is matched against UseIn in the .portal
    // files, which is why writePortals() puts sway there.
    environment_.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    environment_.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    // libwayland looks for a bare name such as wayland-1 in XDG_RUNTIME_DIR, now a folder of this
    // object; an absolute path is taken as it is.
    environment_.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
    environment_.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    environment_.remove(QStringLiteral("DISPLAY"));
    // What did start is ended with the object.
    static_cast<void>(start(busAddress, standIn));
}

QString DesktopPortals::writePortals(const StandIn& standIn) {
    if (!portals_.isValid()) return {};
    const QString shipped = QStringLiteral("/usr/share/xdg-desktop-portal/portals/");
    const auto write = [&](const QString& name, const QByteArray& contents) {
        QFile file(portals_.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
    };
    QFile gtk(shipped + QStringLiteral("gtk.portal"));
    if (!gtk.open(QIODevice::ReadOnly) || !write(QStringLiteral("gtk.portal"), gtk.readAll())) return {};
    // The -wlr backend for screenshots only: the stand-in serves the rest.
    const bool written =
        write(QStringLiteral("wlr.portal"), "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.wlr\n"
                                            "Interfaces=org.freedesktop.impl.portal.Screenshot;\nUseIn=wlroots;sway;\n") &&
        write(QStringLiteral("orlune-stand-in.portal"),
              QStringLiteral("[portal]\nDBusName=%1\nInterfaces=%2;\nUseIn=sway;\n")
                  .arg(standIn.busName, standIn.interfaces.join(QLatin1Char(';')))
                  .toUtf8());
    return written ? portals_.path() : QString();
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
    // disconnectFromBus() only drops the name; the connection closes when its last copy goes, so
    // bus_ gives up its own first.
    bus_ = QDBusConnection(QStringLiteral("not connected"));
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool DesktopPortals::start(const QString& busAddress, const std::optional<StandIn>& standIn) {
    // The programs are looked for before the first launch, so a machine without them gets a reason
    // at once and no process.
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
    // Closed to flush the text before the backend, started further down, reads it.
    wlrConfig.close();

    bus_ = QDBusConnection::connectToBus(busAddress, connectionName_);
    if (!bus_.isConnected()) {
        whyNot_ = QStringLiteral("the portal's bus does not answer");
        return false;
    }
    // The -wlr backend ends at once without a PipeWire daemon to talk to.
    launch(QStringLiteral("pipewire"));
    // The socket PipeWire listens on appears in the private runtime folder; its presence is the
    // sign that clients can connect.
    if (!spinUntil([&] { return QFile::exists(runtime_.filePath(QStringLiteral("pipewire-0"))); }, 30s)) {
        whyNot_ = QStringLiteral("PipeWire did not start");
        return false;
    }
    launch(QStringLiteral("wireplumber"));
    if (standIn) {
        const QString folder = writePortals(*standIn);
        if (folder.isEmpty()) {
            whyNot_ = QStringLiteral("the portals folder could not be written");
            return false;
        }
        // launch() hands environment_ to each process as it starts, so this must be set before the
        // frontend's turn.
        environment_.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), folder);
    }
    // Each run() waits for the program's bus name, and || stops at the first that fails, so
    // whyNot_ names that one.
    if (!run(kLibexec + QStringLiteral("xdg-permission-store"), QStringLiteral("org.freedesktop.impl.portal.PermissionStore")) ||
        !run(kLibexec + QStringLiteral("xdg-desktop-portal-wlr"), QStringLiteral("org.freedesktop.impl.portal.desktop.wlr")) ||
        !run(kLibexec + QStringLiteral("xdg-desktop-portal-gtk"), QStringLiteral("org.freedesktop.impl.portal.desktop.gtk")))
        return false;
    if (standIn && !run(standIn->program, standIn->busName, standIn->arguments)) return false;
    return run(kLibexec + QStringLiteral("xdg-desktop-portal"), QStringLiteral("org.freedesktop.portal.Desktop"));
}

QProcess& DesktopPortals::launch(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    processes_.push_back(std::move(process));
    // The process lives on the heap, so the reference stays good when processes_ grows.
    return *processes_.back();
}

bool DesktopPortals::run(const QString& program, const QString& name, const QStringList& arguments) {
    QProcess& process = launch(program, arguments);
    // Ends on either event: a program that dies at once need not use up the 15 seconds. `up` is
    // therefore true for a dead one too, and the state is looked at again.
    const bool up = spinUntil(
        [&] { return process.state() == QProcess::NotRunning || bus_.interface()->isServiceRegistered(name).value(); },
        15s);
    if (up && process.state() != QProcess::NotRunning) return true;
    // Keeps the last 1500 characters of the output, stderr included because launch() merges the
    // channels.
    whyNot_ = QStringLiteral("%1 did not come up: %2")
                  .arg(QFileInfo(program).fileName(), QString::fromUtf8(process.readAll()).right(1500));
    return false;
}
