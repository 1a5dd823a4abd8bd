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

// A desktop whose portal cannot let the user pick a window (it answers 2):
// the user is told so, once per try, and the session is then known to take
// no window shots, so the next try asks the desktop nothing and says why.
TEST(ScreenshotOverThePortalTest, AWindowShotTheDesktopCannotPickIsToldAndThenMarkedUnavailable) {
    PrivateSessionBus bus;
    if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
    QImage desktop(64, 64, QImage::Format_RGB32);
    desktop.fill(Qt::darkCyan);
    FakePortal::Script noPicker = FakePortal::Script::answering(FakePortal::Answer::success, desktop);
    noPicker.failsInteractive = true;
    FakePortal portal(bus.address(), noPicker);
    ASSERT_TRUE(portal.registered());

    const AppPreferences::DesktopScheme scheme = [] { return ColorScheme::light; };
    AppPreferences preferences(scheme);
    PortalScreenCapture capture(bus.connect(QStringLiteral("screenshot-client")));
    FakeDesktopNotifications notifications;
    Screenshot engine(preferences, capture, notifications);
    QStringList saved;
    QObject::connect(&engine, &Screenshot::saved, [&](const QString& file) { saved.append(file); });
    ASSERT_TRUE(spinUntil([&] { return capture.picksWindowsItself(); })) << "the portal's version 2 was not read";
    EXPECT_EQ(engine.windowShotsUnavailable(), std::nullopt) << "offered until the desktop fails it";

    engine.take(Screenshot::Shape::window);
    ASSERT_TRUE(spinUntil([&] { return !notifications.summaries.isEmpty(); }, PortalScreenCapture::kAnswerLimit))
        << "the failure was not told";
    EXPECT_EQ(notifications.summaries.front(), QString::fromLatin1(Screenshot::kNotTakenTitle));
    const QString why = notifications.bodies.front();
    EXPECT_TRUE(why.contains(QStringLiteral("cannot let you pick a window"))) << qPrintable(why);
    EXPECT_FALSE(why.contains(QStringLiteral("refused"))) << qPrintable(why);
    EXPECT_EQ(portal.lastOptions().value(QStringLiteral("interactive")).toBool(), true);
    EXPECT_FALSE(capture.picksWindowsItself());
    EXPECT_EQ(engine.windowShotsUnavailable(), why);

    const int calls = portal.calls();
    engine.take(Screenshot::Shape::window);
    ASSERT_TRUE(spinUntil([&] { return notifications.summaries.size() == 2; })) << "the second try was not told";
    EXPECT_EQ(notifications.bodies.at(1), why);
    EXPECT_EQ(portal.calls(), calls) << "a desktop known to have no window picker was asked again";

    // Screenshots of the screen still work.
    engine.take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return saved.size() == 1; }, PortalScreenCapture::kAnswerLimit));
    EXPECT_EQ(notifications.summaries.size(), 2);
}

// Any other failed grab is told as well, with the desktop's words.
TEST(ScreenshotOverThePortalTest, AScreenshotTheDesktopFailsIsTold) {
    PrivateSessionBus bus;
    if (!bus.isRunning()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
    FakePortal portal(bus.address(), FakePortal::Script::answering(FakePortal::Answer::fail));
    ASSERT_TRUE(portal.registered());
    const AppPreferences::DesktopScheme scheme = [] { return ColorScheme::light; };
    AppPreferences preferences(scheme);
    PortalScreenCapture capture(bus.connect(QStringLiteral("screenshot-client")));
    FakeDesktopNotifications notifications;
    Screenshot engine(preferences, capture, notifications);

    engine.take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return !notifications.summaries.isEmpty(); }, PortalScreenCapture::kAnswerLimit));
    EXPECT_EQ(notifications.summaries.front(), QString::fromLatin1(Screenshot::kNotTakenTitle));
    EXPECT_EQ(notifications.bodies.front(), QStringLiteral("The screen could not be captured: The desktop could not do it."));
}

}  // namespace
