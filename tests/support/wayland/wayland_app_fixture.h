#pragma once

#include "support/launched_app.h"
#include "support/private_session_bus.h"
#include "support/wayland/desktop_portals.h"
#include "support/wayland/headless_sway.h"
#include "support/wayland/notification_log.h"
#include "support/wayland/virtual_pointer.h"

#include <QImage>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The application on a headless Wayland desktop of the test's own: sway, the
// desktop portal on a bus of its own (with a backend the test stands in for,
// when it gives one), a notification service that keeps what it is told, a
// virtual pointer, and the application made ready to start with the test's
// home and settings. A test's SetUp calls startDesktop and returns when it
// skipped (the desktop cannot start here, saying why) or failed.
class WaylandAppFixture : public ::testing::Test {
protected:
    void startDesktop(const QImage& background, std::optional<DesktopPortals::StandIn> standIn = std::nullopt);
    // Whether startDesktop left nothing for the test to do.
    bool desktopMissing() const { return IsSkipped() || HasFatalFailure(); }

    // Starts the application and waits until its window shows.
    void launchFirst();
    // A later launch with `url`, run to its end; its exit code.
    int launchLater(const QString& url) { return app_->launchLater({url}); }

    // Sway's tree of windows now.
    QJsonObject tree() const;
    // Whether that tree holds a window of the application (a full-screen one when `fullScreen`).
    bool showsWindow(bool fullScreen = false) const;

    QString output() { return app_->output(); }

    PrivateSessionBus bus_;
    std::unique_ptr<HeadlessSway> sway_;
    std::unique_ptr<DesktopPortals> portals_;
    std::unique_ptr<VirtualPointer> pointer_;
    NotificationLog notifications_;
    std::optional<LaunchedApp> app_;
};
