/*
 * Checks the flip button, its menu and the notice for a newly arrived phone, through a real screen
 * and capture core fed by test cameras. Cameras go into discovery, the core publishes them after a
 * refresh or an announced change, and the tab reacts; because publishing is asynchronous, the
 * tests wait for a signal or spin until a condition holds. Current camera, stored source and
 * mirroring are separate pieces of state, and several tests check that changing one leaves another
 * alone.
 */
#include "camera_tab_rig.h"
#include "camera_ui/bands/bottom_band.h"
#include "camera_ui/controls/flip_button.h"
#include "camera_ui/notices/iphone_arrived_pill.h"
#include "core/time_scale.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"

#include <QAbstractButton>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The camera tab's flip button and arrival notice over a capture core whose
// cameras are live test sources the test connects by hand.
class FlipAndArrivalTest : public ::testing::Test, protected CameraTabRig {
protected:
    FlipAndArrivalTest() {
        screen->resize(900, 600);
    }

    // Cameras are set before the tab is shown, so the first scan finds them. Waiting for the
    // device watch as well as for running capture matters to the arrival tests, whose later
    // announcement needs a watcher.
    void showTabWith(std::vector<CameraDevice> cameras) {
        discovery->setCameras(std::move(cameras));
        screen->show();
        ASSERT_TRUE(spinUntil([&] { return discovery->watchCalls > 0 && capture->status().isRunning(); }))
            << describe(capture->status()).toStdString();
    }
    // Picks a camera from the published list by its ID. An unknown ID selects nothing, and the
    // assertion then fails.
    void select(const QString& id) {
        for (const CameraDevice& camera : capture->availableDevices())
            if (camera.uniqueID == id) capture->select(camera);
        ASSERT_EQ(current(), id);
    }
    // Empty when there is no current camera.
    QString current() const { return capture->device() ? capture->device()->uniqueID : QString(); }
    FlipButton& flip() const { return *screen->flipButton(); }
    QStringList menuTexts() const {
        QStringList texts;
        const auto menu = flip().contextMenu();
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return texts;
    }

};

TEST_F(FlipAndArrivalTest, TheButtonStandsAtTheRightEndOfTheShutterRow) {
    screen->show();
    // Lets the layout settle before positions are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->bottomBand()->flipButton(), screen->flipButton());
    const QRect button = flip().geometry();
    // QRect::right() is the last column inside the rectangle, left + width - 1, so 1 is added to
    // get the real edge.
    EXPECT_EQ(button.right() + 1, screen->bottomBand()->width() - BottomBand::kRowPadding);
}

TEST_F(FlipAndArrivalTest, AClickStepsThroughTheCamerasInPublishedOrder) {
    showTabWith({liveTestCamera("A", "A Cam"), liveTestCamera("B", "B Cam"), liveTestCamera("C", "C Cam")});
    // Starting in the middle lets two clicks show both a plain step, B to C, and the wrap from the
    // last camera back to A.
    select("B");
    EXPECT_EQ(flip().toolTip(), QString::fromUtf8("Switch camera — currently B Cam"));
    flip().click();
    EXPECT_EQ(current(), "C");
    flip().click();
    EXPECT_EQ(current(), "A");
    EXPECT_EQ(capture->cameraSource(), CameraSource::mac);
}

TEST_F(FlipAndArrivalTest, WithoutACurrentCameraTheSecondIsChosenAndTheSourceIsLeftAlone) {
    discovery->setCameras({liveTestCamera("desk", "Desk Cam"), liveTestCamera("phone", "iPhone Camera")});
    QSignalSpy listed(capture.get(), &CaptureCore::availableDevicesChanged);
    capture->refreshDevices();
    ASSERT_TRUE(listed.wait(30000));
    // The tab is never shown in this test, so cameras are listed but none has been chosen.
    ASSERT_FALSE(capture->device());
    EXPECT_EQ(flip().toolTip(), QString::fromUtf8("Switch camera — currently none"));
    screen->cycleCamera();
    // With nothing current, cycling acts as if the first camera were in use and moves on to the
    // second.
    EXPECT_EQ(current(), "phone");
    EXPECT_EQ(capture->cameraSource(), CameraSource::mac) << "cycling never stores a source";
}

TEST_F(FlipAndArrivalTest, WithOneCameraAClickMirrorsThePreviewAndTurnsTheDisc) {
    showTabWith({liveTestCamera("only", "Only Cam")});
    // Sets a known start, so the first click must turn mirroring on and the second must turn it
    // off again.
    state.setMirrorPreview(false);
    EXPECT_EQ(flip().turn(), 0);
    EXPECT_EQ(flip().toolTip(), "Preview is not mirrored");
    flip().click();
    EXPECT_TRUE(state.mirrorPreview());
    // The disc's turn stands for the mirrored state, 180 for on and 0 for off, and does not add up
    // over clicks.
    EXPECT_EQ(flip().turn(), 180);
    EXPECT_EQ(flip().toolTip(), "Preview is mirrored");
    flip().click();
    EXPECT_FALSE(state.mirrorPreview());
    EXPECT_EQ(flip().turn(), 0);
    EXPECT_EQ(current(), "only");
}

TEST_F(FlipAndArrivalTest, TheMenuListsTheCamerasOnlyWhenThereAreTwo) {
    EXPECT_EQ(menuTexts(), QStringList({"Rescan for cameras", "Mirror the preview"})) << "no camera at all";

    showTabWith({liveTestCamera("only", "Only Cam")});
    EXPECT_EQ(menuTexts(), QStringList({"Rescan for cameras", "Mirror the preview"}));

    discovery->setCameras({liveTestCamera("only", "Only Cam"), liveTestCamera("usb", "USB Webcam")});
    // A second camera is added while the tab runs, and the menu is read only once the new list has
    // been announced.
    QSignalSpy listed(capture.get(), &CaptureCore::availableDevicesChanged);
    capture->refreshDevices();
    ASSERT_TRUE(listed.wait(30000));
    EXPECT_EQ(menuTexts(), QStringList({"Only Cam", "USB Webcam", QString::fromUtf8("—"), "Rescan for cameras",
                                        "Mirror the preview"}));
    const auto menu = flip().contextMenu();
    const auto actions = menu->actions();
    // With two cameras the entries are 0 and 1 for the cameras, 2 for the separator, 3 for the
    // rescan and 4 for mirroring.
    EXPECT_TRUE(actions[0]->isChecked()) << "the current camera";
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_EQ(actions[4]->isChecked(), state.mirrorPreview());

    actions[1]->trigger();
    EXPECT_EQ(current(), "usb");
    const bool mirrored = state.mirrorPreview();
    actions[4]->trigger();
    EXPECT_EQ(state.mirrorPreview(), !mirrored);
    // Mirroring from the menu must turn the disc just as a click with one camera does.
    EXPECT_EQ(flip().turn(), mirrored ? 0 : 180);
}

TEST_F(FlipAndArrivalTest, AnArrivingPhoneIsOfferedForFiveSecondsOnly) {
    ScopedTimeScale quick(0.01);  // 5 s become 50 ms
    showTabWith({liveTestCamera("desk", "Desk Cam")});
    // The phone is missing from the first list and added afterwards, because only a camera that
    // turns up later counts as an arrival. Changing the list alone says nothing; announceChange
    // makes the core look again.
    discovery->setCameras({liveTestCamera("desk", "Desk Cam"), liveTestCamera("phone", "iPhone 15 Camera")});
    QSignalSpy arrived(capture.get(), &CaptureCore::arrivedPhoneChanged);
    discovery->announceChange();
    ASSERT_TRUE(arrived.wait(30000));

    IPhoneArrivedPill* pill = screen->arrivedPill();
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->title(), "iPhone 15 Camera is available");
    EXPECT_EQ(pill->subtitle(), "Tap iPhone above to use it");
    EXPECT_EQ(screen->notice(), OrluneScreen::Notice::arrivedPhone);

    ASSERT_TRUE(spinUntil([&] { return pill->isHidden(); }));
    // When the notice runs out the offer itself is withdrawn from the core, not just hidden on the
    // screen.
    EXPECT_FALSE(capture->arrivedPhone());
    waitProvingNothing(10s);
    EXPECT_TRUE(pill->isHidden()) << "it does not come back";
    // An offer that nobody takes must not switch cameras.
    EXPECT_EQ(current(), "desk");
}

TEST_F(FlipAndArrivalTest, UseItTakesTheOfferAtOnceAndSwitchesToThePhone) {
    showTabWith({liveTestCamera("desk", "Desk Cam")});
    // Set to full length only after the tab is running, so that the notice cannot run out by
    // itself before the click.
    ScopedTimeScale slow(1);  // the notice would stay for 5 s
    discovery->setCameras({liveTestCamera("desk", "Desk Cam"), liveTestCamera("phone", "iPhone 15 Camera")});
    QSignalSpy arrived(capture.get(), &CaptureCore::arrivedPhoneChanged);
    discovery->announceChange();
    ASSERT_TRUE(arrived.wait(30000));
    ASSERT_TRUE(screen->arrivedPill()->isVisible());

    {
        // Only the fade is made instant, so the pill can be checked as hidden straight after the
        // click.
        ScopedTimeScale instantFade(0);
        QTest::mouseClick(screen->arrivedPill()->useButton(), Qt::LeftButton);
        EXPECT_FALSE(capture->arrivedPhone());
        EXPECT_EQ(screen->notice(), OrluneScreen::Notice::none);
        EXPECT_TRUE(screen->arrivedPill()->isHidden());
    }
    // The offer is gone at once, but the switch to the phone may need further turns of the event
    // loop.
    ASSERT_TRUE(spinUntil([&] { return current() == "phone"; })) << current().toStdString();
    // Unlike cycling with the flip button, taking the offer also stores the phone as the source.
    EXPECT_EQ(capture->cameraSource(), CameraSource::iPhone);
}

}  // namespace
