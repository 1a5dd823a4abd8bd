// The screenshot engine over the desktop's Screenshot portal (a fake one on a
// bus of the test's own): the main thread keeps turning while the portal
// takes its time, and the shot is saved once it answers.
#include "core/app_preferences.h"
#include "platform/screen/display_map.h"
#include "platform/portal/portal_screen_capture.h"
#include "screen/screenshot.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/portal/fake_portal.h"
#include "support/private_session_bus.h"
#include "support/spin_until.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(ScreenshotOverThePortalTest, TheMainThreadKeepsTurningWhileThePortalTakesItsTime) {
    PrivateSessionBus bus;
    if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
    QImage desktop(DisplayMap::nativeGeometry(QGuiApplication::primaryScreen()).size(), QImage::Format_RGB32);
    desktop.fill(Qt::darkMagenta);
    FakePortal::Script slow = FakePortal::Script::answering(FakePortal::Answer::success, desktop);
    slow.holdsAnswers = true;
    FakePortal portal(bus.address(), slow);
    ASSERT_TRUE(portal.registered());

    const AppPreferences::DesktopScheme scheme = [] { return ColorScheme::light; };
    AppPreferences preferences(scheme);
    PortalScreenCapture capture(bus.connect(QStringLiteral("screenshot-client")));
    FakeDesktopNotifications notifications;
    Screenshot engine(preferences, capture, notifications);
    QStringList saved;
    QObject::connect(&engine, &Screenshot::saved, [&](const QString& file) { saved.append(file); });

    engine.take(Screenshot::Shape::display);
    // The portal has been asked (its question whether it serves screenshots
    // is held too) and answers nothing: timers on the main thread still fire.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    ASSERT_TRUE(spinUntil([&] { return ticks >= 20; }));
    EXPECT_TRUE(saved.isEmpty());

    portal.release();
    ASSERT_TRUE(spinUntil([&] { return saved.size() == 1; }, PortalScreenCapture::kAnswerLimit));
    const QImage shot(saved.front());
    EXPECT_EQ(shot.size(), desktop.size());
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::darkMagenta));
    EXPECT_TRUE(notifications.summaries.isEmpty());
}

}  // namespace
