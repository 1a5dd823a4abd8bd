#include "fake_capture_controls.h"
#include "synthetic_frames.h"

#include "app/app_preferences.h"
#include "app/orlune_state.h"
#include "app/profile_store.h"
#include "app/ui/time_scale.h"
#include "camera/capture_core.h"
#include "camera/test_camera.h"
#include "camera_ui/orlune_screen.h"
#include "camera_ui/viewfinder.h"
#include "camera_ui/viewfinder_stack.h"
#include "library/gallery.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// On a real X server, with the test camera: the camera tab shows the moving
// test picture, and a screenshot of the window is left in the build folder
// for a person to look at.
TEST(CameraTabOnScreen, ShowsTheMovingTestPicture) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    qputenv(TestCamera::kEnvironmentVariable, "videotestsrc is-live=true pattern=ball");
    CaptureCore capture;
    qunsetenv(TestCamera::kEnvironmentVariable);

    AppPreferences preferences;
    OrluneState state;
    ProfileStore profiles;
    FakeCaptureControls controls;
    Gallery gallery;
    OrluneScreen screen(capture, state, profiles, controls, gallery, preferences, [] {});
    screen.resize(1100, 760);
    screen.setWindowTitle(QStringLiteral("Orlune camera tab"));
    screen.show();

    ASSERT_TRUE(spinUntil([&] { return capture.status().isRunning(); })) << describe(capture.status()).toStdString();
    Viewfinder* view = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        view = screen.viewfinderStack()->viewfinder();
        return view != nullptr && !view->picture().isNull();
    }));

    // The ball moves: two pictures a moment apart differ.
    const QImage first = view->picture().copy();
    ASSERT_TRUE(spinUntil([&] { return view->picture() != first; }, std::chrono::seconds(3)))
        << "the picture does not move";

    // Let a few more frames arrive, then keep what the X server shows.
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    const QPixmap onScreen = screen.screen()->grabWindow(screen.winId());
    const QImage shot = onScreen.isNull() ? screen.grab().toImage() : onScreen.toImage();
    const QString path = QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR")).filePath("camera_tab.png");
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    std::cout << "screenshot: " << path.toStdString() << '\n';

    // The same tab while recording, with a message: the pill, the pause
    // button and the toast, for a person to look at.
    {
        ScopedTimeScale instant(0);
        state.setMode(CaptureMode::video);
        state.setIsRecording(true);
        controls.setRecordingSeconds(3725);
        controls.setFeedback(CaptureFeedback{QUuid::createUuid(), QStringLiteral("Saved to Pictures/Tamsel"), false});
        spinUntil([] { return false; }, std::chrono::milliseconds(200));
        const QString recordingPath = QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR")).filePath("camera_tab_recording.png");
        ASSERT_TRUE(screen.grab().toImage().save(recordingPath));
    }

    screen.hide();
    EXPECT_EQ(capture.status(), CaptureStatus::idle());
}

}  // namespace
