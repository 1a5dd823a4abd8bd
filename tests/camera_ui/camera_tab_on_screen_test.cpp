#include "support/media/synthetic_frames.h"
#include "support/spin_until.h"

#include "camera/capture_coordinator.h"
#include "camera/stream/capture_core.h"
#include "camera_tab_rig.h"
#include "camera_ui/bands/bottom_band.h"
#include "camera_ui/controls/shutter_button.h"
#include "camera_ui/controls/thumbnail_well.h"
#include "camera_ui/notices/recording_pill.h"
#include "camera_ui/orlune_screen.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"
#include "support/picture_checks.h"
#include "core/capture_file_naming.h"
#include "core/orlune_state.h"
#include "library/photo_library.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;

QString buildFile(const QString& name) { return QDir(qEnvironmentVariable("ORLUNE_BUILD_DIR")).filePath(name); }

// What the X server shows of the window (the widget's own rendering when the
// server gives nothing).
QImage shotOf(QWidget& window) {
    const QPixmap onScreen = window.screen()->grabWindow(window.winId());
    return onScreen.isNull() ? window.grab().toImage() : onScreen.toImage();
}

QStringList captures(const QString& extension) {
    return QDir(CaptureFileNaming::outputDirectory()).entryList({QStringLiteral("*.") + extension}, QDir::Files);
}

// The whole camera tab on a real X server with the test camera and the real
// coordinator: the moving test picture, a photo and a short recording taken
// with the shutter, and screenshots left in the build folder for a person.
TEST(CameraTabOnScreen, ShowsTheMovingPictureAndTheShutterTakesAPhotoAndARecording) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    CameraTabRig rig({.cameras = CameraTabRig::Cameras::testCamera,
                      .controls = CameraTabRig::Controls::coordinator,
                      .timeScale = std::nullopt});
    CaptureCore& capture = *rig.capture;
    OrluneState& state = rig.state;
    CaptureCoordinator& coordinator = *rig.coordinator;
    OrluneScreen& screen = *rig.screen;
    screen.resize(1100, 760);
    screen.setWindowTitle(QStringLiteral("Orlune camera tab"));
    screen.show();

    ASSERT_TRUE(spinUntil([&] { return capture.status().isRunning(); })) << describe(capture.status()).toStdString();
    Viewfinder* view = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        view = screen.viewfinderStack()->viewfinder();
        return view != nullptr && !view->picture().isNull();
    }));
    const QImage first = view->picture().copy();
    ASSERT_TRUE(spinUntil([&] { return view->picture() != first; }, 30s)) << "the picture does not move";

    // A click on the shutter stores a photo in the captures folder.
    ShutterButton* shutter = screen.bottomBand()->shutter();
    QTest::mouseClick(shutter, Qt::LeftButton, {}, shutter->rect().center());
    ASSERT_TRUE(spinUntil([&] { return coordinator.lastAsset().has_value() && !coordinator.isBusy(); }, 15s))
        << (coordinator.feedback() ? coordinator.feedback()->text.toStdString() : std::string("no feedback"));
    EXPECT_EQ(coordinator.lastAsset()->kind, CapturedAsset::Kind::still);
    EXPECT_TRUE(QFileInfo::exists(coordinator.lastAsset()->url));
    EXPECT_EQ(QFileInfo(coordinator.lastAsset()->url).absolutePath(), QDir(CaptureFileNaming::outputDirectory()).absolutePath());
    EXPECT_EQ(captures("heic").size(), 1);
    spinUntil([&] { return screen.bottomBand()->thumbnailWell()->hasPicture(); }, 30s);

    // The flight lands, the pulse settles.
    spinUntil([&] {
        const CaptureFlight* flight = screen.viewfinderStack()->captureFlight();
        return !state.capturePulse() && (flight == nullptr || flight->isLanded());
    }, 5s);
    const QString photoShot = buildFile("camera_tab.png");
    const QImage afterPhoto = shotOf(screen);
    EXPECT_TRUE(isNotBlank(afterPhoto)) << "the tab is blank";
    ASSERT_TRUE(afterPhoto.save(photoShot));
    std::cout << "screenshot: " << photoShot.toStdString() << '\n';

    // Sliding the shutter right starts a video recording while the pointer is
    // down, and the release takes no photo; the pill counts, the pause button
    // stands beside the shutter; a click on the shutter stores the movie.
    const QPointF centre = QRectF(shutter->rect()).center();
    const auto send = [shutter](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, shutter->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(shutter, &event);
    };
    send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
    send(QEvent::MouseMove, centre + QPointF(60, 0), Qt::LeftButton);
    EXPECT_EQ(state.mode(), CaptureMode::video);
    send(QEvent::MouseButtonRelease, centre + QPointF(60, 0), Qt::NoButton);
    ASSERT_TRUE(spinUntil([&] { return state.isRecording() && coordinator.recordingSeconds() >= 1.0; }, 10s));
    EXPECT_TRUE(screen.recordingPill()->isVisible());
    EXPECT_EQ(screen.recordingPill()->text(), "00:01");
    const QString recordingShot = buildFile("camera_tab_recording.png");
    const QImage whileRecording = shotOf(screen);
    EXPECT_TRUE(isNotBlank(whileRecording)) << "the tab is blank";
    ASSERT_TRUE(whileRecording.save(recordingShot));
    std::cout << "screenshot: " << recordingShot.toStdString() << '\n';

    QTest::mouseClick(shutter, Qt::LeftButton, {}, shutter->rect().center());
    ASSERT_TRUE(spinUntil([&] { return !state.isRecording() && !coordinator.isBusy() &&
                                       coordinator.lastAsset()->kind == CapturedAsset::Kind::movie; }, 15s));
    EXPECT_TRUE(QFileInfo::exists(coordinator.lastAsset()->url));
    EXPECT_EQ(captures("heic").size(), 1) << "the slide's release took no photo";

    // The well opens the gallery.
    ThumbnailWell* well = screen.bottomBand()->thumbnailWell();
    QTest::mouseClick(well, Qt::LeftButton, {}, well->rect().center());
    EXPECT_EQ(rig.libraryRequests, 1);

    screen.hide();
    EXPECT_EQ(capture.status(), CaptureStatus::idle());
    rig.library->waitForIdle();
}

}  // namespace
