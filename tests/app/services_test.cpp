/*
 * Checks small services of the application against real preferences, with fakes where the desktop,
 * its notifications or the screen would be touched. Several tests write through one AppPreferences
 * object and read through another built later, which shows that a value went through the settings
 * file and not just through memory. The others feed a service a value and compare the name, file
 * or signal that comes out.
 */
#include "app/camera_settings_adapter.h"
#include "core/app_preferences.h"
#include "core/hotkeys.h"
#include "core/icon_switcher.h"
#include "screen/screenshot.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_global_key_grabber.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "updates/update_check.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(CameraSettingsAdapterTest, KeepsTheCoreSettingsInTheSettingsFile) {
    // Stands in for asking the desktop whether it is light or dark; both preference objects in
    // this test get the same answer.
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    CameraSettingsAdapter adapter(preferences);
    // The values of an untouched store: a camera source is always there, while a preferred camera
    // is optional and starts without one.
    EXPECT_EQ(adapter.cameraSource(), CameraSource::mac);
    EXPECT_FALSE(adapter.preferredCameraID().has_value());

    QSignalSpy sourceChanges(&preferences, &AppPreferences::cameraSourceChanged);
    adapter.setCameraSource(CameraSource::iPhone);
    adapter.setPreferredCameraID(QStringLiteral("/dev/video2"));
    // The adapter writes through the same object the application listens to. A store of its own
    // would leave this spy at 0 and the interface showing the old source.
    EXPECT_EQ(sourceChanges.size(), 1) << "the application's store hears the core's writes";
    // Built after the writes, as on the next start, so what it returns was read back from the
    // store.
    const AppPreferences nextRun(desktop);
    EXPECT_EQ(nextRun.cameraSource(), CameraSource::iPhone);
    EXPECT_EQ(nextRun.preferredCameraID(), QStringLiteral("/dev/video2"));
    // Checks the stored form itself: the source is kept as the text "iPhone", not as a number.
    // Renaming the key or the text would lose the choice of users who already have a settings
    // file.
    EXPECT_EQ(nextRun.storedValue(QStringLiteral("cameraSource")), QVariant(QStringLiteral("iPhone")))
        << "under the key it always had";
    EXPECT_EQ(nextRun.storedValue(QStringLiteral("preferredCameraID")), QVariant(QStringLiteral("/dev/video2")));
    EXPECT_EQ(adapter.cameraSource(), CameraSource::iPhone);
    EXPECT_EQ(adapter.preferredCameraID(), QStringLiteral("/dev/video2"));
}

TEST(HotkeysTest, RawValuesRoundTripInOrder) {
    // In the order of kAllActions, which the loop pairs by index. A new action needs its text at
    // the same position here, as at() must not be asked for an index past the end.
    const QStringList raws{QStringLiteral("capture"),      QStringLiteral("toggleRecording"),
                           QStringLiteral("shotRegion"),   QStringLiteral("shotWindow"),
                           QStringLiteral("shotDisplay"),  QStringLiteral("recordRegion"),
                           QStringLiteral("captureBar"),   QStringLiteral("shotScrolling")};
    for (std::size_t index = 0; index < Hotkeys::kAllActions.size(); ++index) {
        EXPECT_EQ(Hotkeys::toRaw(Hotkeys::kAllActions[index]), raws.at(static_cast<qsizetype>(index)));
        EXPECT_EQ(Hotkeys::actionFromRaw(raws.at(static_cast<qsizetype>(index))), Hotkeys::kAllActions[index]);
    }
    // The look-up is case-sensitive: "capture" is known, "Capture" gives no action instead of a
    // near match.
    EXPECT_FALSE(Hotkeys::actionFromRaw(QStringLiteral("Capture")).has_value());
}

TEST(HotkeysTest, FiringAShortcutAnnouncesThatActionOnly) {
    AppPreferences preferences([] { return ColorScheme::light; });
    FakeGlobalKeyGrabber grabber;
    Hotkeys hotkeys(preferences, grabber);
    std::vector<Hotkeys::Action> fired;
    QObject::connect(&hotkeys, &Hotkeys::triggered, [&fired](Hotkeys::Action action) { fired.push_back(action); });
    hotkeys.fire(Hotkeys::Action::shotDisplay);
    hotkeys.fire(Hotkeys::Action::shotWindow);
    // Comparing the whole vector checks the order and also that nothing was announced twice or in
    // addition.
    EXPECT_EQ(fired, (std::vector{Hotkeys::Action::shotDisplay, Hotkeys::Action::shotWindow}));
}

TEST(IconSwitcherTest, AVariantsPictureIsFoundInTheIconsFolderOnly) {
    QTemporaryDir folder;
    QFile picture(QDir(folder.path()).filePath(QStringLiteral("space-blue.png")));
    // Opening for writing creates an empty file, which is enough: the variant is found by its file
    // name, spaceBlue as space-blue.png, and the contents are not looked at.
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    EXPECT_EQ(IconSwitcher::iconFile(AppIcon::spaceBlue, folder.path()), picture.fileName());
    // A variant without a file in the folder gives an empty path, which callers can test for.
    EXPECT_TRUE(IconSwitcher::iconFile(AppIcon::rose, folder.path()).isEmpty());
}

TEST(UpdateCheckTest, TheOfferedVersionOutlivesTheChecker) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    FakeDesktopNotifications notifications;
    {
        // The inner scope destroys the preferences together with the checker, so the object built
        // after it can know the version only from what was stored.
        AppPreferences preferences(desktop);
        const UpdateCheck updates(preferences, notifications);
        EXPECT_EQ(preferences.offeredVersion(), QString());
        EXPECT_TRUE(preferences.checkForUpdates());
        // Written through the preferences, where the offered version is kept; the checker holds no
        // copy that would have to be saved when it goes.
        preferences.setOfferedVersion(QStringLiteral("2.0"));
    }
    const AppPreferences later(desktop);
    EXPECT_EQ(later.offeredVersion(), QStringLiteral("2.0"));
}

TEST(ScreenshotTest, WritesNamedPngsWithoutReplacingAnother) {
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences(desktop);
    FakeScreenCaptureService screen;
    FakeDesktopNotifications notifications;
    const Screenshot screenshot(preferences, screen, notifications);
    const QDateTime takenAt(QDate(2026, 3, 9), QTime(14, 5, 7));
    // The hour is on a 12-hour clock without a leading zero, minutes and seconds keep theirs:
    // 14:05:07 becomes 2.05.07 PM.
    EXPECT_EQ(Screenshot::fileName(takenAt), QStringLiteral("Orlune Screenshot 2026-03-09 at 2.05.07 PM.png"));

    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const auto first = screenshot.write(picture, takenAt);
    // The same moment gives the same name, so the second write finds it taken and puts " 2" before
    // the extension, leaving the first file as it was.
    const auto second = screenshot.write(picture, takenAt);
    ASSERT_TRUE(first.has_value()) << first.error().errorDescription().toStdString();
    ASSERT_TRUE(second.has_value()) << second.error().errorDescription().toStdString();
    EXPECT_EQ(QFileInfo(*first).fileName(), Screenshot::fileName(takenAt));
    EXPECT_EQ(QFileInfo(*second).fileName(), QStringLiteral("Orlune Screenshot 2026-03-09 at 2.05.07 PM 2.png"));
    EXPECT_EQ(QImage(*second).size(), QSize(8, 6));
    // Hidden files are counted as well, so a temporary dot file left behind by either write would
    // make this more than 2.
    EXPECT_EQ(QDir(preferences.screenshotDirectory()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // A null image has nothing to encode; the caller gets an error in the result, not the path of
    // an empty file.
    EXPECT_FALSE(screenshot.write(QImage(), takenAt).has_value());
}

}  // namespace
