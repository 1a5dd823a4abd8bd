/*
 * Checks the small parts of the camera tab one by one, with no camera stream behind them. The
 * parts read an OrluneState and write their choices back to it, so most tests change the state or
 * click a widget and then look at the other side. The bottom band also sends its shutter and pause
 * actions to FakeCaptureControls, which records them by name and lets a test set the busy flag and
 * the last capture. Nothing but the test moves the state on after such an action. The clock format
 * and the preview look are plain values and are checked from tables.
 */
#include "fake_capture_controls.h"

#include "camera_ui/bands/bottom_band.h"
#include "camera_ui/bands/top_strip.h"
#include "camera_ui/controls/capture_formats.h"
#include "camera_ui/controls/controls_capsule_button.h"
#include "camera_ui/controls/format_menu_button.h"
#include "camera_ui/controls/pause_button.h"
#include "camera_ui/controls/shutter_button.h"
#include "camera_ui/controls/thumbnail_well.h"
#include "camera_ui/notices/feedback_toast.h"
#include "camera_ui/notices/recording_pill.h"
#include "camera_ui/notices/recording_time_format.h"
#include "camera_ui/viewfinder/preview_look.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "ui/painting/palette.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(RecordingClock, FormatsWholeMinutesAndSeconds) {
    // The fraction is dropped, not rounded, so 59.9 gives 00:59. Minutes run on past an hour: 3725
    // = 62 × 60 + 5 gives 62:05, and 6000 needs three digits. Negative, NaN and infinite input all
    // give 00:00.
    const std::vector<std::pair<double, const char*>> cases{
        {3725, "62:05"}, {59.9, "00:59"}, {0, "00:00"}, {60, "01:00"}, {6000, "100:00"},
        {-3, "00:00"},   {std::numeric_limits<double>::quiet_NaN(), "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatRecordingTime(seconds), text) << seconds;
}

TEST(CaptureFormats, TheMenuWritesThePhotoOrMovieFormatOfTheMode) {
    OrluneState state;
    EXPECT_EQ(CaptureFormats::forMode(CaptureMode::portrait), (QStringList{"heif", "png", "jpeg"}));
    EXPECT_EQ(CaptureFormats::forMode(CaptureMode::sloMo), (QStringList{"mov", "mp4"}));

    FormatMenuButton menu(state);
    // The actions are fetched again after each refresh, because the mode decides which formats the
    // menu holds: three for photo, two for video.
    menu.refreshMenu();
    const QList<QAction*> photo = menu.menu()->actions();
    ASSERT_EQ(photo.size(), 3);
    EXPECT_EQ(photo[0]->text(), "HEIF");
    EXPECT_TRUE(photo[0]->isChecked());
    photo[1]->trigger();
    EXPECT_EQ(state.format(), PhotoFormat::png);

    state.setMode(CaptureMode::video);
    menu.refreshMenu();
    const QList<QAction*> movie = menu.menu()->actions();
    ASSERT_EQ(movie.size(), 2);
    EXPECT_EQ(movie[0]->text(), "MOV");
    EXPECT_TRUE(movie[0]->isChecked());
    // Photo and movie formats are kept apart in the state, so choosing mp4 leaves png in place for
    // the next photo, while CaptureFormats::current follows the mode and gives mp4.
    movie[1]->trigger();
    EXPECT_EQ(state.videoFormat(), "mp4");
    EXPECT_EQ(state.format(), PhotoFormat::png) << "the photo format is left alone";
    EXPECT_EQ(CaptureFormats::current(state), "mp4");
}

TEST(PreviewLook, ChoosesThePathFromTheIdsAsGiven) {
    struct Row {
        const char* name;
        PreviewLook look;
        bool hasLook;
        bool renders;
    };
    // The two answers differ in one row: blur alone is no look, yet the picture still has to be
    // rendered. A night strength of -1 counts as none, and an id counts even if it is unknown.
    const std::vector<Row> rows{
        {"neutral", {}, false, false},
        {"blur only", {.portraitBlur = 12}, false, true},
        {"negative night", {.nightStrength = -1}, false, false},
        {"night", {.nightStrength = 0.55}, true, true},
        {"unknown filter", {.filterID = "sepia-ish"}, true, true},
        {"effect", {.effectID = "comic"}, true, true},
        {"style", {.styleID = "warm"}, true, true},
        {"exposure", {.exposure = -0.5}, true, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.look.hasLook(), row.hasLook) << row.name;
        EXPECT_EQ(row.look.needsRendering(), row.renders) << row.name;
    }

    // The look fills in only its own values; mirroring, zoom and aspect ratio, which it does not
    // hold, stay neutral in the context.
    const CaptureContext context = PreviewLook{.filterID = "mono", .portraitBlur = 4, .exposure = 1}.context();
    EXPECT_EQ(context.filterID, "mono");
    EXPECT_FALSE(context.mirrored);
    EXPECT_EQ(context.zoom, 1);
    EXPECT_FALSE(context.aspectRatio.has_value());
    EXPECT_EQ(context.exposureBias, 1);
    EXPECT_EQ(context.portraitBlur, 4);
}

TEST(RecordingPillAndToast, ShowTheClockAndColourErrors) {
    RecordingPill pill;
    pill.setSeconds(3725.4);
    EXPECT_EQ(pill.text(), "62:05");

    FeedbackToast toast;
    toast.setFeedback({QUuid::createUuid(), "The camera is not running.", true});
    EXPECT_EQ(toast.textColor(), Palette::recording());
    toast.setFeedback({QUuid::createUuid(), "Saved", false});
    EXPECT_EQ(toast.textColor(), Palette::chrome().resolved(ColorScheme::dark)) << "the capsule is dark in both schemes";
    // 30 × 15 characters, far too long for one line, so the width stays within the limit only if
    // the text wraps. One pixel of slack is allowed.
    toast.setFeedback({QUuid::createUuid(), QStringLiteral("a long message ").repeated(30),
                       false});
    EXPECT_LE(toast.sizeHint().width(), FeedbackToast::kMaxWidth + 1) << "long messages wrap";
}

TEST(TopStrip, TheControlsButtonOpensAndClosesTheClusterAndShowsItsState) {
    OrluneState state;
    TopStrip strip(state);
    strip.resize(600, 52);
    ControlsCapsuleButton* button = strip.controlsButton();
    EXPECT_EQ(button->toolTip(), "More controls");
    EXPECT_NE(button->symbolColor(), Palette::accent());

    button->click();
    EXPECT_TRUE(state.clusterExpanded());
    EXPECT_EQ(button->symbolColor(), Palette::accent());
    // The link runs both ways: the click above wrote the state, and here a change of the state
    // closes the button without a click.
    state.setClusterExpanded(false);
    EXPECT_FALSE(button->isExpanded());
}

// Members are built in this order and destroyed in reverse, so the time scale is in force before
// the band exists, and the state and controls it is given outlive it.
class BottomBandTest : public ::testing::Test {
protected:
    ScopedTimeScale instant{0};
    OrluneState state;
    FakeCaptureControls controls;
    BottomBand band{state, controls, WindowSession::x11};
};

TEST_F(BottomBandTest, ShutterAndSlideGoToTheCoordinatorAndBusyDisablesTheShutter) {
    band.resize(800, BottomBand::kHeight);
    ShutterButton* shutter = band.shutter();
    QTest::mouseClick(shutter, Qt::LeftButton, {}, shutter->rect().center());
    EXPECT_EQ(controls.calls, QStringList{"trigger"});

    controls.setBusy(true);
    EXPECT_FALSE(shutter->isEnabled());
    // A disabled widget gets no mouse clicks, so the count stays at the one trigger from before.
    QTest::mouseClick(shutter, Qt::LeftButton, {}, shutter->rect().center());
    EXPECT_EQ(controls.count("trigger"), 1);
    controls.setBusy(false);
    EXPECT_TRUE(shutter->isEnabled());
}

TEST_F(BottomBandTest, PauseButtonStandsBesideTheShutterOnlyWhileRecording) {
    band.resize(800, BottomBand::kHeight);
    // The band has to be shown, because isVisible() is false for a child of a hidden parent,
    // whatever the child's own setting.
    band.show();
    PauseButton* pause = band.pauseButton();
    EXPECT_FALSE(pause->isVisible());

    state.setMode(CaptureMode::video);
    state.setIsRecording(true);
    EXPECT_TRUE(pause->isVisible());
    EXPECT_EQ(pause->symbol(), "pause.fill");
    EXPECT_EQ(pause->toolTip(), "Pause recording");
    const QRect shutter = band.shutter()->geometry();
    // QRect::right() is the last pixel inside, left + width - 1, so 1 is added below to get the
    // edge: a button at x 10 and 20 wide has right() 29 and its edge at 30. The tolerance of 1
    // covers center() rounding to whole pixels.
    const int ringRight = shutter.center().x() + 43;
    EXPECT_NEAR(pause->geometry().right() + 1, ringRight + BottomBand::kPauseOffset, 1);

    pause->click();
    EXPECT_EQ(controls.calls, QStringList{"togglePause"});
    // The fake only records togglePause, so the test sets the paused state itself; the symbol and
    // tooltip follow the state, not the click.
    state.setIsPaused(true);
    EXPECT_EQ(pause->symbol(), "play.fill");
    EXPECT_EQ(pause->toolTip(), "Resume recording");

    state.setIsRecording(false);
    EXPECT_FALSE(pause->isVisible());
}

TEST_F(BottomBandTest, TheWellOpensTheLibraryAndNamesItsState) {
    band.resize(800, BottomBand::kHeight);
    QSignalSpy library(&band, &BottomBand::showLibraryRequested);
    ThumbnailWell* well = band.thumbnailWell();
    EXPECT_EQ(well->toolTip(), "No captures yet");
    QTest::mouseClick(well, Qt::LeftButton, {}, well->rect().center());
    EXPECT_EQ(library.count(), 1) << "a click opens the gallery even with no capture";

    // The tooltip changes as soon as there is a last asset, without waiting for its picture to
    // load.
    controls.setLastAsset(CapturedAsset::make("/nowhere/x.png", CapturedAsset::Kind::still, CaptureMode::photo));
    EXPECT_EQ(well->toolTip(), "Show all captures");
}

TEST_F(BottomBandTest, TheWellShowsTheLastCapturesPicture) {
    QTemporaryDir folder;
    const QString path = folder.filePath("capture.png");
    QImage picture(80, 60, QImage::Format_RGB32);
    // One flat colour, stored as lossless PNG, survives scaling and cropping, so the centre pixel
    // can be compared exactly.
    picture.fill(QColor(200, 30, 30));
    ASSERT_TRUE(picture.save(path));

    ThumbnailWell* well = band.thumbnailWell();
    // The spy is connected before the asset is set so that it cannot miss the signal. The wait
    // runs the event loop, which lets the picture arrive, and gives up after 30 seconds.
    QSignalSpy loaded(well, &ThumbnailWell::pictureLoaded);
    controls.setLastAsset(CapturedAsset::make(path, CapturedAsset::Kind::still, CaptureMode::photo));
    ASSERT_TRUE(loaded.wait(30000));
    ASSERT_TRUE(well->hasPicture());
    const QImage shown = well->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.rect().center()), QColor(200, 30, 30));
}

}  // namespace
