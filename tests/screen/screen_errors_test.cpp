/*
 * Holds the sentences of the screenshot and text reader errors to their exact wording, and checks
 * that no two reader errors share one. The screenshot errors go through a shared helper, the
 * reader's through a table and a set of sentences already met. The last test runs a real write
 * over fakes, to show that an empty picture is reported as such.
 */
#include "core/app_preferences.h"
#include "screen/screenshot.h"
#include "screen/screenshot_error.h"
#include "screen/text_reader.h"
#include "support/error_sentences.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_screen_capture_service.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace {

// Both kinds appear with and without a reason, as they treat it differently: a failed write puts
// its own words before it, a failed save gives the reason alone.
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

TEST(ScreenErrorsTest, EveryTextReaderErrorHasItsOwnSentence) {
    const struct {
        TextReaderError error;
        const char* description;
    } table[] = {
        {TextReaderError::unavailable, "The text reader is missing or could not be started."},
        {TextReaderError::crashed, "The text reader crashed on the picture."},
        {TextReaderError::timedOut, "The text reader did not answer in time."},
        {TextReaderError::badRequest, "The text reader could not make sense of the picture sent."},
        {TextReaderError::noEngine, "The text reader could not load its English text engine."},
        {TextReaderError::failed, "The text reader ended without an answer."},
        {TextReaderError::abandoned, "The reading was stopped because the application is quitting."},
    };
    // Filled after each check, so every sentence is compared with those before it. The table is
    // written by hand: a new error is covered only once it has a row.
    QSet<QString> seen;
    for (const auto& row : table) {
        EXPECT_EQ(errorDescription(row.error), QString::fromUtf8(row.description));
        EXPECT_FALSE(seen.contains(errorDescription(row.error))) << row.description;
        seen.insert(errorDescription(row.error));
    }
}

TEST(ScreenErrorsTest, NoPictureIsTheReason) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    FakeScreenCaptureService screen;
    FakeDesktopNotifications notifications;
    const Screenshot screenshot(preferences, screen, notifications);
    const auto written = screenshot.write(QImage());
    // Stops the test here if there is a value, because error() may only be read when there is
    // none.
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), ScreenshotError::noPicture());
}

}  // namespace
