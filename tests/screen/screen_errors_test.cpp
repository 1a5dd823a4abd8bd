#include "core/app_preferences.h"
#include "screen/screenshot.h"
#include "screen/screenshot_error.h"
#include "support/error_sentences.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_screen_capture_service.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace {

TEST(ScreenErrorsTest, EveryScreenshotErrorHasItsOwnSentence) {
    expectOwnSentences<ScreenshotError>({
        {ScreenshotError::noPicture(), "There is no picture to save."},
        {ScreenshotError::writeFailed(), "The screenshot could not be written."},
        {ScreenshotError::writeFailed(QStringLiteral("No space left on device")),
         "The screenshot could not be written: No space left on device."},
        {ScreenshotError::saveFailed({}), "The screenshot could not be saved."},
        {ScreenshotError::saveFailed(QStringLiteral("No space left on device")), "No space left on device"},
    });
}

TEST(ScreenErrorsTest, NoPictureIsTheReason) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    FakeScreenCaptureService screen;
    FakeDesktopNotifications notifications;
    const Screenshot screenshot(preferences, screen, notifications);
    const auto written = screenshot.write(QImage());
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), ScreenshotError::noPicture());
}

}  // namespace
