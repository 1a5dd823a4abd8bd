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

#include <optional>

namespace {

// A fake Screenshot portal on a bus of the test's own, and the screenshot
// engine asking it, made by each test from the portal's script.
class ScreenshotOverThePortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.isRunning()) GTEST_SKIP() << "dbus-daemon could not start a bus of the test's own";
    }

    // The portal answers as `script` says; the engine asks it from then on.
    void start(const FakePortal::Script& script) {
        portal_.emplace(bus_.address(), script);
        ASSERT_TRUE(portal_->registered());
        capture_.emplace(bus_.connect(QStringLiteral("screenshot-client")));
        engine_.emplace(preferences_, *capture_, notifications_);
        QObject::connect(&*engine_, &Screenshot::saved, [this](const QString& file) { saved_.append(file); });
    }

    PrivateSessionBus bus_;
    AppPreferences preferences_{[] { return ColorScheme::light; }};
    FakeDesktopNotifications notifications_;
    std::optional<FakePortal> portal_;
    std::optional<PortalScreenCapture> capture_;
    std::optional<Screenshot> engine_;
    QStringList saved_;
};

TEST_F(ScreenshotOverThePortalTest, TheMainThreadKeepsTurningWhileThePortalTakesItsTime) {
    QImage desktop(DisplayMap::nativeGeometry(QGuiApplication::primaryScreen()).size(), QImage::Format_RGB32);
    desktop.fill(Qt::darkMagenta);
    FakePortal::Script slow = FakePortal::Script::answering(FakePortal::Answer::success, desktop);
    slow.holdsAnswers = true;
    ASSERT_NO_FATAL_FAILURE(start(slow));

    engine_->take(Screenshot::Shape::display);
    // The portal has been asked (its question whether it serves screenshots
    // is held too) and answers nothing: timers on the main thread still fire.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    ASSERT_TRUE(spinUntil([&] { return ticks >= 20; }));
    EXPECT_TRUE(saved_.isEmpty());

    portal_->release();
    ASSERT_TRUE(spinUntil([&] { return saved_.size() == 1; }, PortalScreenCapture::kAnswerLimit));
    const QImage shot(saved_.front());
    EXPECT_EQ(shot.size(), desktop.size());
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::darkMagenta));
    EXPECT_TRUE(notifications_.summaries.isEmpty());
}

// A desktop whose portal cannot let the user pick a window (it answers 2):
// the user is told so, once per try, and the session is then known to take
// no window shots, so the next try asks the desktop nothing and says why.
TEST_F(ScreenshotOverThePortalTest, AWindowShotTheDesktopCannotPickIsToldAndThenMarkedUnavailable) {
    QImage desktop(64, 64, QImage::Format_RGB32);
    desktop.fill(Qt::darkCyan);
    FakePortal::Script noPicker = FakePortal::Script::answering(FakePortal::Answer::success, desktop);
    noPicker.failsInteractive = true;
    ASSERT_NO_FATAL_FAILURE(start(noPicker));
    ASSERT_TRUE(spinUntil([&] { return capture_->picksWindowsItself(); })) << "the portal's version 2 was not read";
    EXPECT_EQ(engine_->windowShotsUnavailable(), std::nullopt) << "offered until the desktop fails it";

    engine_->take(Screenshot::Shape::window);
    ASSERT_TRUE(spinUntil([&] { return !notifications_.summaries.isEmpty(); }, PortalScreenCapture::kAnswerLimit))
        << "the failure was not told";
    EXPECT_EQ(notifications_.summaries.front(), QString::fromLatin1(Screenshot::kNotTakenTitle));
    const QString why = notifications_.bodies.front();
    EXPECT_TRUE(why.contains(QStringLiteral("cannot let you pick a window"))) << qPrintable(why);
    EXPECT_FALSE(why.contains(QStringLiteral("refused"))) << qPrintable(why);
    EXPECT_EQ(portal_->lastOptions().value(QStringLiteral("interactive")).toBool(), true);
    EXPECT_FALSE(capture_->picksWindowsItself());
    EXPECT_EQ(engine_->windowShotsUnavailable(), why);

    const int calls = portal_->calls();
    engine_->take(Screenshot::Shape::window);
    ASSERT_TRUE(spinUntil([&] { return notifications_.summaries.size() == 2; })) << "the second try was not told";
    EXPECT_EQ(notifications_.bodies.at(1), why);
    EXPECT_EQ(portal_->calls(), calls) << "a desktop known to have no window picker was asked again";

    // Screenshots of the screen still work.
    engine_->take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return saved_.size() == 1; }, PortalScreenCapture::kAnswerLimit));
    EXPECT_EQ(notifications_.summaries.size(), 2);
}

// Any other failed grab is told as well, with the desktop's words.
TEST_F(ScreenshotOverThePortalTest, AScreenshotTheDesktopFailsIsTold) {
    ASSERT_NO_FATAL_FAILURE(start(FakePortal::Script::answering(FakePortal::Answer::fail)));

    engine_->take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return !notifications_.summaries.isEmpty(); }, PortalScreenCapture::kAnswerLimit));
    EXPECT_EQ(notifications_.summaries.front(), QString::fromLatin1(Screenshot::kNotTakenTitle));
    EXPECT_EQ(notifications_.bodies.front(), QStringLiteral("The screen could not be captured: The desktop could not do it."));
}

}  // namespace
