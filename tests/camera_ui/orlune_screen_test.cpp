#include "camera/stream/capture_core.h"
#include "camera_tab_rig.h"
#include "support/hand_edited_setting.h"
#include "camera_ui/bands/bottom_band.h"
#include "camera_ui/bands/top_strip.h"
#include "camera_ui/controls/camera_source_toggle.h"
#include "camera_ui/controls/zoom_pills.h"
#include "camera_ui/controls/shutter_button.h"
#include "camera_ui/controls/controls_capsule_button.h"
#include "camera_ui/controls/thumbnail_well.h"
#include "camera_ui/look_pickers/effect_picker.h"
#include "camera_ui/look_pickers/filter_button.h"
#include "camera_ui/notices/countdown_overlay.h"
#include "camera_ui/notices/feedback_toast.h"
#include "camera_ui/notices/recording_pill.h"
#include "camera_ui/orlune_screen.h"
#include "camera_ui/viewfinder/fill_layer.h"
#include "camera_ui/viewfinder/grid_overlay.h"
#include "camera_ui/viewfinder/viewfinder_fallback.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"
#include "core/boot_trace.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "support/media/synthetic_frames.h"
#include "support/picture_checks.h"
#include "support/spin_until.h"
#include "ui/painting/backdrop_view.h"
#include "ui/painting/palette.h"
#include "ui/painting/thirds_grid.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The rig is a protected base, so tests use its members by their plain names.
class OrluneScreenTest : public ::testing::Test, protected CameraTabRig {
protected:
    // The size is fixed because expected rectangles are worked out from 1000 by 700.
    explicit OrluneScreenTest(const Options& options = {}) : CameraTabRig(options) { screen->resize(1000, 700); }
};

// Swaps in a generated GStreamer picture of 320 by 240 at 30 frames a second, so real frames pass
// through the capture core without any hardware. The live flag makes the source deliver them at
// that pace.
class OrluneScreenWithTestCamera : public OrluneScreenTest {
protected:
    OrluneScreenWithTestCamera()
        : OrluneScreenTest({.cameras = Cameras::testCamera,
                            .testCamera = "videotestsrc is-live=true pattern=ball ! capsfilter "
                                          "caps=video/x-raw,width=320,height=240,framerate=30/1"}) {}
};

TEST_F(OrluneScreenWithTestCamera, ShowingStartsTheCameraAndHidingStopsItEveryTime) {
    Boot::mark(QStringLiteral("test begins"));
    // The second round shows that hiding leaves the camera in a condition from which it can start
    // again.
    for (int round = 0; round < 2; ++round) {
        screen->show();
        // The waits follow the order in which things come about: capture runs, then the viewfinder
        // exists, then it holds a picture. The pointer is fetched anew in each round because
        // hiding removes the viewfinder.
        ASSERT_TRUE(spinUntil([&] { return capture->status().isRunning(); })) << describe(capture->status()).toStdString();
        ASSERT_TRUE(spinUntil([&] { return screen->viewfinderStack()->viewfinder() != nullptr; }));
        Viewfinder* view = screen->viewfinderStack()->viewfinder();
        ASSERT_TRUE(spinUntil([&] { return !view->picture().isNull(); })) << "the camera's frames are painted";

        screen->hide();
        // Status and live photo answer to the hide at once, while the viewfinder is checked only
        // after a turn of the loop.
        EXPECT_EQ(capture->status(), CaptureStatus::idle());
        // The count keeps growing over the rounds, so it has to be 1 after the first hide and 2
        // after the second.
        EXPECT_EQ(controls.count("disarmLivePhoto"), round + 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->viewfinderStack()->viewfinder(), nullptr);
    }

    QFile log(Boot::logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << Boot::logPath().toStdString();
    const QString trace = QString::fromUtf8(log.readAll());
    // Two rounds, so exactly two entries of each kind: a start or a running status logged twice in
    // one round would show up here.
    EXPECT_EQ(trace.count("OrluneScreen: starting capture"), 2);
    EXPECT_EQ(trace.count("OrluneScreen: capture status running"), 2);
}

TEST_F(OrluneScreenTest, AHideBeforeTheQueuedStartCancelsIt) {
    // Showing only queues the start. With the hide coming before the loop turns, the queued call
    // must find itself cancelled when it is processed.
    screen->show();
    screen->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(capture->status(), CaptureStatus::idle());
}

TEST_F(OrluneScreenTest, TheNavigationPlacementSetsTheTopRoom) {
    // Only the exact text "side" gives the lower values. "Side" with a capital and an empty text
    // both count as "top".
    const std::vector<std::tuple<QString, int, int>> rows{{"side", 32, 40}, {"top", 56, 52}, {"Side", 56, 52}, {"", 56, 52}};
    for (const auto& [placement, spacer, strip] : rows) {
        // Stored as text, as a hand edit could leave it, and announced as the store would.
        editSettingByHand(QStringLiteral("navigationPlacement"), placement);
        Q_EMIT preferences.navigationPlacementChanged(preferences.navigationPlacement());
        QCoreApplication::processEvents();
        // The strip keeps 16 points free on the left and right, hence 1000 - 32 wide. It starts
        // where the spacer ends, so with "side" it covers the rows from 32 up to 72.
        EXPECT_EQ(screen->topStrip()->geometry(), QRect(16, spacer, 1000 - 32, strip)) << placement.toStdString();
    }
}

TEST_F(OrluneScreenTest, TheBackdropFollowsTheSetting) {
    // Two different values in turn make sure that at least one of them is a real change from the
    // starting backdrop.
    for (const Backdrop backdrop : {Backdrop::dusk, Backdrop::plain}) {
        preferences.setBackdrop(backdrop);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->backdrop()->choice(), backdrop);
    }
}

// Portrait and photo are the still modes. Arriving in any other mode by a real change disarms,
// even from another moving mode, and arriving in a still mode does not.
TEST_F(OrluneScreenTest, LeavingTheStillModesDisarmsTheLivePhoto) {
    struct Step {
        CaptureMode to;
        bool disarms;
    };
    // The steps build on each other, starting from photo. Time lapse to video disarms again, but
    // video to video is no change and must make no call.
    const std::vector<Step> steps{{CaptureMode::portrait, false}, {CaptureMode::photo, false},
                                  {CaptureMode::timeLapse, true}, {CaptureMode::video, true},
                                  {CaptureMode::video, false},    {CaptureMode::photo, false},
                                  {CaptureMode::sloMo, true},     {CaptureMode::cinematic, true},
                                  {CaptureMode::portrait, false}};
    for (const Step& step : steps) {
        const int before = controls.count("disarmLivePhoto");
        state.setMode(step.to);
        EXPECT_EQ(controls.count("disarmLivePhoto") - before, step.disarms ? 1 : 0) << toRaw(step.to).toStdString();
    }
}

TEST_F(OrluneScreenTest, RecordingShowsThePillWithTheCoordinatorsClock) {
    screen->show();
    EXPECT_FALSE(screen->recordingPill()->isVisible());
    state.setIsRecording(true);
    // 3725 seconds are 62 minutes and 5 seconds. The pill does not fold minutes into hours, so it
    // reads "62:05" and not "1:02:05".
    controls.setRecordingSeconds(3725);
    EXPECT_TRUE(screen->recordingPill()->isVisible());
    EXPECT_EQ(screen->recordingPill()->text(), "62:05");
    state.setIsRecording(false);
    EXPECT_FALSE(screen->recordingPill()->isVisible());
}

TEST_F(OrluneScreenTest, FeedbackShowsAToastClearOfTheBandsControls) {
    screen->show();
    EXPECT_FALSE(screen->feedbackToast()->isVisible());
    controls.setFeedback(CaptureFeedback{QUuid::createUuid(), "Saved to Photos", false});
    EXPECT_TRUE(screen->feedbackToast()->isVisible());
    const QRect toast = screen->feedbackToast()->geometry();
    // bottom() is the last row inside the rectangle, so one more is the first row below it. The
    // lowest 120 points of the tab have to stay free.
    EXPECT_LE(toast.bottom() + 1, 700 - 120);
    // The casts give both pointers one common type, which the braced list needs.
    for (const QWidget* control : {static_cast<const QWidget*>(screen->bottomBand()->filterButton()),
                                   static_cast<const QWidget*>(screen->bottomBand()->effectPicker())}) {
        // The buttons lie inside the band, so their position is mapped into the tab before it is
        // compared with the toast.
        const QRect onScreen(control->mapTo(screen.get(), QPoint(0, 0)), control->size());
        EXPECT_FALSE(toast.intersects(onScreen)) << "the toast leaves the look pills in sight";
    }
    // Clearing the feedback takes the toast away at once.
    controls.setFeedback(std::nullopt);
    EXPECT_FALSE(screen->feedbackToast()->isVisible());
}

// Without a camera the status panel's words and its scan button stand in the
// part of the picture the tab's controls leave clear: on a laptop screen the
// centre of the whole tab lies low enough for the button to cover the zoom pills.
TEST_F(OrluneScreenTest, TheStatusPanelKeepsClearOfTheControls) {
    // Nothing may still be moving when the rectangles are compared.
    const ScopedTimeScale instantly(0);
    // The tab as the window opens it and as it fills the screen, at
    // 1366 × 768 and at 1920 × 1080.
    const QSize sizes[] = {{640, 740}, {1366, 740}, {907, 1050}, {1920, 1050}};
    screen->show();
    // The real status has to settle first. The loop below sets the panel's status by hand, and a
    // late report from the capture core could overwrite it.
    ASSERT_TRUE(spinUntil([&] { return capture->status() == CaptureStatus::noCamera(); }))
        << describe(capture->status()).toStdString();
    ViewfinderFallback* panel = screen->viewfinderStack()->fallback();
    // Brings widgets from different parents into the tab's coordinates, without which the
    // intersections would mean nothing.
    const auto onScreen = [&](const QWidget* widget) {
        return QRect(widget->mapTo(screen.get(), QPoint(0, 0)), widget->size());
    };
    for (const QSize& size : sizes) {
        for (const CaptureStatus& status : {CaptureStatus::noCamera(), CaptureStatus::searching()}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " "
                                            << describe(status).toStdString());
            screen->resize(size);
            // Set on the panel directly, so both statuses can be checked at each size without a
            // camera search.
            panel->setStatus(status);
            QCoreApplication::processEvents();
            // Forces the layout to place the labels and the button for the new size and text
            // before their rectangles are read.
            panel->layout()->activate();
            ASSERT_TRUE(panel->isVisible());
            ASSERT_NE(panel->scanButton(), nullptr);
            const std::pair<const char*, const QWidget*> controls[] = {
                {"zoom pills", screen->zoomPills()},
                {"bottom band", screen->bottomBand()},
                {"top strip", screen->topStrip()},
                {"source chip", screen->sourceToggle()},
            };
            // Only the panel's direct parts are checked, the words and the button. Parts that are
            // hidden are skipped, as are hidden controls, since their stale rectangles cover
            // nothing.
            for (const QWidget* part : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!part->isVisible()) continue;
                for (const auto& [name, control] : controls) {
                    if (!control->isVisible()) continue;
                    EXPECT_FALSE(onScreen(part).intersects(onScreen(control)))
                        << part->metaObject()->className() << " covers the " << name;
                }
            }
        }
    }
}

// The status panel is black in both schemes; its symbol, title and detail
// show on it in the light scheme too.
TEST_F(OrluneScreenTest, TheStatusPanelsWordsShowInBothSchemes) {
    screen->show();
    ASSERT_TRUE(spinUntil([&] { return capture->status() == CaptureStatus::noCamera(); }));
    ViewfinderFallback* panel = screen->viewfinderStack()->fallback();
    // The scheme is applied to the tab and the loop turned before the grab, so the picture shows
    // the new colours.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Palette::applyColorScheme(screen.get(), scheme);
        QCoreApplication::processEvents();
        const QImage picture = panel->grab().toImage();
        for (const QWidget* part : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (!part->isVisible()) continue;
            SCOPED_TRACE(testing::Message() << (scheme == ColorScheme::dark ? "dark " : "light ")
                                            << part->objectName().toStdString() << " "
                                            << qobject_cast<const QLabel*>(part)->text().toStdString());
            // Cut to the picture, so no pixel is read outside it.
            const QRect area = part->geometry() & picture.rect();
            int light = 0;
            // Counts pixels whose brightest channel reaches 110. Black background adds nothing,
            // and tinted ink counts as well as white. Twenty such pixels are enough to say that
            // something shows.
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) light += picture.pixelColor(x, y).value() >= 110 ? 1 : 0;
            EXPECT_GE(light, 20) << "nothing shows on the black panel";
        }
    }
    // A long detail wraps onto as many lines as it needs, none cut off.
    for (const CaptureStatus& status :
         {CaptureStatus::noCamera(), CaptureStatus::denied(),
          CaptureStatus::failed(QStringLiteral("The camera's driver refused the format it was asked for, twice, and "
                                               "then stopped answering."))}) {
        panel->setStatus(status);
        QCoreApplication::processEvents();
        panel->layout()->activate();
        // The detail label is looked up again by its text after each status, since the text
        // changes with it.
        const QLabel* detail = nullptr;
        for (const QLabel* label : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->text() == panel->detailText()) detail = label;
        ASSERT_NE(detail, nullptr);
        SCOPED_TRACE(detail->text().toStdString());
        // The label may be at most 260 wide and must be as tall as its text needs at that width.
        // The last check makes sure that the text really wraps, as otherwise the height check
        // would prove little.
        EXPECT_LE(detail->width(), 260);
        EXPECT_GE(detail->height(), detail->heightForWidth(detail->width())) << "lines cut off";
        EXPECT_GT(detail->height(), detail->fontMetrics().height()) << "one line for a detail that wraps";
    }
}

// The thirds grid runs over the picture and ends where the bottom band's
// controls begin, in both schemes: on the tab's picture a line shows just
// above the band and not in the band's first rows.
TEST_F(OrluneScreenTest, TheGridEndsAtTheBottomBand) {
    const ScopedTimeScale instantly(0);
    screen->show();
    state.setGridEnabled(true);
    ASSERT_TRUE(spinUntil([&] { return screen->viewfinderStack()->gridOverlay()->isVisible(); }));
    // The band fills the lowest rows of the tab, so its first row is the tab's height less the
    // band's.
    const int bandTop = screen->height() - BottomBand::kHeight;
    EXPECT_EQ(screen->viewfinderStack()->gridOverlay()->linesEnd(), bandTop);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        Palette::applyColorScheme(screen.get(), scheme);
        QCoreApplication::processEvents();
        const QImage picture = screen->grab().toImage();
        // Compares a pixel with the one 5 to its right instead of with a fixed colour, so the same
        // test works on a dark and a light ground. A difference of 8 in lightness counts as a
        // line.
        const auto lineAt = [&](int x, int y) {
            const QColor on = picture.pixelColor(x, y);
            const QColor beside = picture.pixelColor(x + 5, y);
            return std::abs(on.lightness() - beside.lightness()) >= 8;
        };
        for (const QLineF& line : ThirdsGrid::lines(screen->viewfinderStack()->size())) {
            // Keeps the vertical lines, the only ones that run down to the band. A horizontal line
            // has a dx other than zero.
            if (line.dx() != 0) continue;
            const int x = int(line.x1());
            // Ten rows above the band must show the line and seven rows inside it must not. The
            // rows right at the edge, from two above the band to its first, are left out of the
            // judgement.
            for (int y = bandTop - 12; y < bandTop - 2; ++y) EXPECT_TRUE(lineAt(x, y)) << "no line at " << x << ", " << y;
            for (int y = bandTop + 1; y < bandTop + 8; ++y) EXPECT_FALSE(lineAt(x, y)) << "a line in the band at " << x << ", " << y;
        }
        // Keeps the grabbed picture under a name for each scheme, grid-dark.png and
        // grid-light.png, and checks that this worked.
        EXPECT_TRUE(keepPicture(picture, QStringLiteral("camera_ui"),
                                QStringLiteral("grid-%1.png").arg(scheme == ColorScheme::dark ? "dark" : "light")));
    }
}

// The controls that stand over the camera's picture on capsules of their
// own (zoom pills, the source chip, the controls button) keep their light
// ink in the light scheme too: over a dark picture their labels and glyphs
// show.
TEST_F(OrluneScreenTest, ControlsOverThePictureShowInBothSchemes) {
    screen->show();
    // The casts bring three different widget classes to one pointer type, so one loop can treat
    // them alike.
    const std::vector<std::pair<const char*, QWidget*>> controls{
        {"zoom pills", static_cast<QWidget*>(screen->zoomPills())},
        {"source chip", static_cast<QWidget*>(screen->sourceToggle())},
        {"controls button", static_cast<QWidget*>(screen->topStrip()->controlsButton())},
    };
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Palette::applyColorScheme(screen.get(), scheme);
        QCoreApplication::processEvents();
        for (const auto& [name, control] : controls) {
            SCOPED_TRACE(std::string(name) + (scheme == ColorScheme::dark ? " dark" : " light"));
            ASSERT_TRUE(control->isVisible());
            // The control is painted alone onto black, which takes the place of a dark camera
            // picture.
            QImage picture(control->size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::black);
            // Without the flag for the window background only the control's own painting and its
            // children reach the picture, so a light theme background cannot pass for light ink.
            control->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            int light = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    // Light and colourless: the ink, not the accent of a chosen pill.
                    const QColor pixel = picture.pixelColor(x, y);
                    // Value alone would also accept a bright accent colour. The limit on
                    // saturation lets only greys and whites through.
                    light += pixel.value() >= 100 && pixel.hsvSaturation() < 60 ? 1 : 0;
                }
            }
            EXPECT_GE(light, 12) << "nothing light on a dark picture";
        }
    }
}

TEST_F(OrluneScreenTest, AClickOnThePictureCancelsACountdownElseClosesTheCluster) {
    screen->show();
    ViewfinderStack* stack = screen->viewfinderStack();
    // The dismiss layer is there only while the cluster is open, and a click on it closes the
    // cluster through the state.
    state.setClusterExpanded(true);
    EXPECT_TRUE(stack->clusterDismissLayer()->isVisible());
    QTest::mouseClick(stack->clusterDismissLayer(), Qt::LeftButton);
    EXPECT_FALSE(state.clusterExpanded());

    state.setClusterExpanded(true);
    // With both up, the countdown takes the click: the dismiss layer has to go, or it would close
    // the cluster instead.
    state.setCountdown(10);
    EXPECT_FALSE(stack->clusterDismissLayer()->isVisible());
    ASSERT_TRUE(stack->countdownOverlay()->isVisible());
    EXPECT_EQ(stack->countdownOverlay()->seconds(), 10);
    QTest::mouseClick(stack->countdownOverlay(), Qt::LeftButton);
    // Compares the whole list of calls, so any other call to the controls during this test would
    // fail it too.
    EXPECT_EQ(controls.calls, QStringList{"cancelCountdown"});
    EXPECT_TRUE(state.clusterExpanded()) << "the countdown click leaves the cluster open";
}

TEST_F(OrluneScreenTest, TheShutterFlashShowsWhileRaised) {
    screen->show();
    EXPECT_FALSE(screen->viewfinderStack()->shutterFlash()->isVisible());
    // The flag in the state drives the layer directly, so it is visible with no turn of the loop.
    state.setShutterFlash(true);
    EXPECT_TRUE(screen->viewfinderStack()->shutterFlash()->isVisible());
}

TEST_F(OrluneScreenTest, TheFlightShowsOnlyWhileThePulseIsUpAndACaptureExists) {
    screen->show();
    // The pulse comes first on purpose. The flight must appear later, when the asset arrives while
    // the pulse is still up, and not only at the moment the pulse rises.
    state.setCapturePulse(true);
    EXPECT_EQ(screen->viewfinderStack()->captureFlight(), nullptr) << "a pulse without a capture shows nothing";
    // The path points to no real file: the asset's kind alone decides that the flight is a video.
    controls.setLastAsset(CapturedAsset::make("/nowhere/clip.mov", CapturedAsset::Kind::movie, CaptureMode::video));
    ASSERT_NE(screen->viewfinderStack()->captureFlight(), nullptr);
    EXPECT_TRUE(screen->viewfinderStack()->captureFlight()->isVideo());
    state.setCapturePulse(false);
    // Lowering the pulse removes the flight altogether, so the accessor gives null again and a
    // pointer kept from before must not be used.
    EXPECT_EQ(screen->viewfinderStack()->captureFlight(), nullptr);
}

// Works on the state alone through a static function, so the tab is never shown. The blur is set
// once at the start, and the steps change only the mode and the depth switch that decide whether
// it reaches the look.
TEST_F(OrluneScreenTest, ThePortraitBlurReachesThePreviewOnlyInPortraitOrCinematicWithDepth) {
    state.setPortraitBlur(12);
    EXPECT_EQ(ViewfinderStack::lookFor(state).portraitBlur, 0) << "photo mode";
    state.setMode(CaptureMode::portrait);
    EXPECT_EQ(ViewfinderStack::lookFor(state).portraitBlur, 0) << "depth off";
    // Depth is switched on only after portrait has been tried without it, which shows that both
    // conditions are needed.
    state.setDepthEnabled(true);
    EXPECT_EQ(ViewfinderStack::lookFor(state).portraitBlur, 12);
    state.setMode(CaptureMode::cinematic);
    EXPECT_EQ(ViewfinderStack::lookFor(state).portraitBlur, 12);
    state.setMode(CaptureMode::video);
    EXPECT_EQ(ViewfinderStack::lookFor(state).portraitBlur, 0);
}

TEST_F(OrluneScreenTest, TheWellOpensTheLibrary) {
    screen->show();
    ThumbnailWell* well = screen->bottomBand()->thumbnailWell();
    // Clicks the middle of the well. The rig counts the requests, so a click that asks twice would
    // fail.
    QTest::mouseClick(well, Qt::LeftButton, {}, well->rect().center());
    EXPECT_EQ(libraryRequests, 1);
}

}  // namespace

namespace {

TEST_F(OrluneScreenTest, EscapeClosesAnOpenClusterAndOtherwiseDoesNothing) {
    screen->show();
    screen->activateWindow();
    // Qt gives keyboard focus and shortcuts to the active window, so the keys are sent only once
    // the tab has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    // The first press comes with the cluster closed and must leave it so: Escape closes and does
    // not toggle.
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    EXPECT_FALSE(state.clusterExpanded());
    state.setClusterExpanded(true);
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    EXPECT_FALSE(state.clusterExpanded());
}

}  // namespace
