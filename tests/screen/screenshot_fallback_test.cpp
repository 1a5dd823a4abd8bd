// A screenshot kept in the fallback folder because the Pictures folder cannot
// take it tells the user where that folder is, once, and no other screenshot
// says anything.
#include "core/app_preferences.h"
#include "core/capture_file_naming.h"
#include "core/time_scale.h"
#include "library/photo_library.h"
#include "platform/files/xdg_paths.h"
#include "screen/screenshot.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(ScreenshotFallbackTest, TheFirstShotInTheFallbackFolderSaysWhereOnce) {
    ScopedTimeScale time{0.05};
    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    FakeScreenCaptureService screen;
    FakeDesktopNotifications notifications;
    FakePhotosBackend photos;
    PhotoLibrary library{photos};
    Screenshot engine{preferences, screen, notifications};
    engine.photos = &library;
    QStringList saved;
    QObject::connect(&engine, &Screenshot::saved, [&](const QString& file) { saved.append(file); });

    // A shot while the Pictures folder takes it says nothing.
    engine.take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return saved.size() == 1; }));
    EXPECT_TRUE(notifications.summaries.isEmpty());

    // A plain file where the Pictures folder should be: nothing can be made in it.
    ASSERT_TRUE(QDir(QDir::homePath() + QStringLiteral("/Pictures")).removeRecursively());
    QFile pictures(QDir::homePath() + QStringLiteral("/Pictures"));
    ASSERT_TRUE(pictures.open(QIODevice::WriteOnly));
    pictures.close();
    const QString fallback = XdgPaths::appData() + QStringLiteral("/Captures");

    engine.take(Screenshot::Shape::display);
    engine.take(Screenshot::Shape::display);
    ASSERT_TRUE(spinUntil([&] { return saved.size() == 3; }));
    for (const QString& file : saved.mid(1)) EXPECT_EQ(QFileInfo(file).absolutePath(), fallback);
    EXPECT_EQ(notifications.summaries, QStringList{QStringLiteral("Screenshot saved")});
    EXPECT_EQ(notifications.bodies,
              QStringList{QStringLiteral("The Pictures folder cannot be written to, so captures now go to ") + fallback});
}

}  // namespace
