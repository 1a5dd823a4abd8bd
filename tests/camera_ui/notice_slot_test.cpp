#include "camera_tab_rig.h"
#include "camera_ui/viewfinder/fill_layer.h"
#include "core/time_scale.h"
#include "support/media/synthetic_frames.h"
#include "support/spin_until.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tab's notice slot and view flags, over a capture core whose cameras the
// test connects and disconnects by hand.
class NoticeSlotTest : public ::testing::Test, protected CameraTabRig {
protected:
    NoticeSlotTest() {
        screen->resize(900, 600);
    }

    // Waits until the tab has begun to watch for devices. A change announced earlier would have no
    // watcher to reach.
    void showTab() {
        screen->show();
        ASSERT_TRUE(spinUntil([&] { return discovery->watchCalls > 0; })) << "the tab starts the device watcher";
    }
    // Sets the camera list before announcing the change, so that whoever reacts finds the phone in
    // it. The spy's wait counts only signals from that call on, so the arrival has to come through
    // the event loop.
    void connectPhone() {
        discovery->setCameras({liveTestCamera("phone", "Office iPhone Camera")});
        // Waits for the announcement itself, not a later turn of the loop: the notice ends on the next one.
        QSignalSpy arrived(capture.get(), &CaptureCore::arrivedPhoneChanged);
        discovery->announceChange();
        ASSERT_TRUE(arrived.wait(30000));
        ASSERT_EQ(capture->arrivedPhone(), QString("Office iPhone Camera"));
    }

};

TEST_F(NoticeSlotTest, AnArrivedPhoneIsAnnouncedUntilTheNoticeRunsOut) {
    showTab();
    connectPhone();
    EXPECT_EQ(screen->notice(), OrluneScreen::Notice::arrivedPhone);
    EXPECT_EQ(screen->arrivalNoticeName(), QString("Office iPhone Camera"));

    // Spins the loop until the notice has ended and cleared the phone, then expects the slot and
    // the name to be empty with it.
    ASSERT_TRUE(spinUntil([&] { return !capture->arrivedPhone(); }));
    EXPECT_EQ(screen->notice(), OrluneScreen::Notice::none);
    EXPECT_FALSE(screen->arrivalNoticeName());
}

TEST_F(NoticeSlotTest, WhileRecordingThePillHoldsTheSlotAndTheNoticeWaitsForTheEnd) {
    showTab();
    state.setIsRecording(true);
    connectPhone();
    EXPECT_EQ(screen->notice(), OrluneScreen::Notice::recording);
    EXPECT_FALSE(screen->arrivalNoticeName());
    // One turn of the loop would be enough to end a running notice, so a phone that is still there
    // shows none had started.
    QCoreApplication::processEvents();
    EXPECT_TRUE(capture->arrivedPhone()) << "no notice ran, so nothing cleared it";

    state.setIsRecording(false);
    EXPECT_EQ(screen->notice(), OrluneScreen::Notice::arrivedPhone);
    EXPECT_EQ(screen->arrivalNoticeName(), QString("Office iPhone Camera")) << "its notice starts now";
}

TEST_F(NoticeSlotTest, ARecordingStartedDuringTheNoticeEndsItForGood) {
    showTab();
    connectPhone();
    // Here the notice is already running when recording starts. It is dropped, not postponed, so
    // nothing comes back when recording stops.
    state.setIsRecording(true);
    EXPECT_FALSE(capture->arrivedPhone()) << "the cancelled notice clears the arrived phone at once";
    state.setIsRecording(false);
    EXPECT_EQ(screen->notice(), OrluneScreen::Notice::none);
}

TEST_F(NoticeSlotTest, LeavingTheTabEndsTheNotice) {
    showTab();
    connectPhone();
    // No turn of the loop follows: hiding has to clear the phone at once.
    screen->hide();
    EXPECT_FALSE(capture->arrivedPhone());
}

TEST_F(NoticeSlotTest, TheHelpNotificationOpensTheContinuityHelpAndKeepsItOpen) {
    EXPECT_FALSE(screen->showingContinuityHelp());
    commands.post(AppNotification::tamselShowContinuityHelp);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->showingContinuityHelp());
    // The same notification again must leave the help open, not toggle it. The loop turns after
    // each post so that the notification is delivered.
    commands.post(AppNotification::tamselShowContinuityHelp);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->showingContinuityHelp());
}

TEST_F(NoticeSlotTest, AClickOnThePictureClosesTheDial) {
    screen->show();
    EXPECT_FALSE(screen->dialDismissLayer()->isVisible());
    screen->setShowingDial(true);
    ASSERT_TRUE(screen->dialDismissLayer()->isVisible());
    // The layer exists all the time but is visible only while the dial is open. The click lands in
    // the middle of the 900 by 600 tab.
    QTest::mouseClick(screen->dialDismissLayer(), Qt::LeftButton, {}, QPoint(450, 300));
    EXPECT_FALSE(screen->showingDial());
    EXPECT_FALSE(screen->dialDismissLayer()->isVisible());
}

}  // namespace
