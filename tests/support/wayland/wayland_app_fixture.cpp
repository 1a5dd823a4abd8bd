/*
 * Brings up a private desktop in the order its parts depend on each other, from bus through
 * compositor and portal to notification service and pointer, then prepares the application's
 * environment. launchFirst() starts the application and looks for its window in sway's tree by
 * process id. A part this machine cannot run skips the test, while a later step that goes wrong
 * fails it.
 */
#include "support/wayland/wayland_app_fixture.h"

#include "support/launch_settings.h"
#include "support/spin_until.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Searches depth first through tiled and floating children. A node without a "pid" reads as 0 and
// so matches no running process. With `fullScreen`, only fullscreen_mode 1 counts, which is full
// screen on one output.
bool holdsWindow(const QJsonObject& node, qint64 pid, bool fullScreen) {
    if (node.value(QStringLiteral("pid")).toInteger() == pid &&
        (!fullScreen || node.value(QStringLiteral("fullscreen_mode")).toInt() == 1))
        return true;
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
            if (holdsWindow(child.toObject(), pid, fullScreen)) return true;
        }
    }
    return false;
}

}  // namespace

void WaylandAppFixture::startDesktop(const QImage& background, std::optional<DesktopPortals::StandIn> standIn) {
    if (!bus_.isRunning()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
    sway_ = std::make_unique<HeadlessSway>(background);
    if (!sway_->isRunning()) GTEST_SKIP() << "no headless Wayland desktop: " << qPrintable(sway_->whyNot());
    portals_ = std::make_unique<DesktopPortals>(bus_.address(), sway_->display(), std::move(standIn));
    if (!portals_->isRunning()) GTEST_SKIP() << "no desktop portal: " << qPrintable(portals_->whyNot());

    QDBusConnection desktop = bus_.connect(QStringLiteral("notification-service"));
    // The object is registered before the name, so whoever sees the name on the bus finds the
    // object already there.
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications_,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));

    // Made before the application starts, so that it finds a pointer on the
    // seat from its first moment.
    pointer_ = std::make_unique<VirtualPointer>(sway_->display());
    ASSERT_TRUE(pointer_->isReady()) << "the compositor offers no virtual pointer";

    ASSERT_TRUE(writeLaunchSettings());
    QProcessEnvironment environment = portals_->environment();
    // The application's settings are those of the test's home.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.remove(QStringLiteral("ORLUNE_SCREEN_BACKEND"));
    // This only sets the application up; launchFirst() starts it, so startDesktop() has to come
    // first.
    app_.emplace(std::move(environment));
}

void WaylandAppFixture::launchFirst() {
    ASSERT_TRUE(app_->start());
    // An application that exits ends the wait early, and the next check then reports its output.
    ASSERT_TRUE(spinUntil([&] { return !app_->isRunning() || showsWindow(); }, 30s)) << "the window never showed";
    ASSERT_TRUE(app_->isRunning()) << output().toStdString();
}

QJsonObject WaylandAppFixture::tree() const {
    // An empty answer from sway parses to an empty object, which showsWindow() takes as no window
    // yet.
    return QJsonDocument::fromJson(sway_->message({QStringLiteral("-t"), QStringLiteral("get_tree")})).object();
}

bool WaylandAppFixture::showsWindow(bool fullScreen) const { return holdsWindow(tree(), app_->processId(), fullScreen); }
