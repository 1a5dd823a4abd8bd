// What the tray panel's rows do, with every model behind a recording port.
#include "core/profile_store.h"
#include "menubar/menu_bar_actions.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"

#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

// The ports record their calls in order; the camera and the recorder answer
// as the test says.
struct ActionsRig {
    // Declared ahead of the profile store, which takes its path, so the folder exists before the
    // store is built and is removed only after the store is gone.
    QTemporaryDir home;
    ProfileStore profiles{home.path()};
    QStringList calls;
    bool cameraRunning = false;
    bool cameraComesUp = true;  // what a start of the camera ends in
    bool cameraOnScreen = false;
    int selfTimer = 0;
    bool recording = false;
    FileManagerReveal::Shown revealAnswer;  // what the file manager answers
    // Holds the callback until the test runs it, which leaves time to change the state between the
    // shot and its settling. It stays empty if nobody asked to wait.
    std::optional<std::function<void()>> settles;
    // Set once a region has been asked for. Calling it with a selection or with nullopt plays the
    // part of the user drawing or cancelling.
    std::optional<RegionPicking::Completion> pendingPick;
    std::optional<std::function<void()>> pendingCameraStart;
    // Empty until the port is called, so has_value also tells whether a start was requested. Each
    // call puts in a new promise, and the test decides when and how it ends.
    std::optional<QPromise<MenuBarActions::StartResult>> startPromise;
    std::optional<QPromise<MenuBarActions::StopResult>> stopPromise;
    // Declared last, so it is destroyed first, while the members its ports refer to still exist.
    // The rig must not be copied or moved, because the ports hold its address.
    std::unique_ptr<MenuBarActions> actions;

    ActionsRig() {
        MenuBarActions::Ports p;
        p.cameraRunning = [this] { return cameraRunning; };
        // Only the request is logged here. Running the stored function ends the start: the camera
        // is then on or off as cameraComesUp says, and the caller is called back in both cases, so
        // it has to check the state itself.
        p.startCamera = [this](std::function<void()> then) {
            calls << "startCamera";
            pendingCameraStart = [this, then = std::move(then)] {
                cameraRunning = cameraComesUp;
                then();
            };
        };
        p.cameraProblem = [] { return QStringLiteral("No camera is connected."); };
        p.cameraOnScreen = [this] { return cameraOnScreen; };
        p.stopCamera = [this] {
            calls << "stopCamera";
            cameraRunning = false;
        };
        // Replaces a callback stored earlier and adds nothing to the log, so the expected call
        // lists never mention the wait.
        p.whenCaptureSettles = [this](std::function<void()> then) { settles = std::move(then); };
        p.timerSeconds = [this] { return selfTimer; };
        p.pickRegion = [this](RegionPicking::Completion done) {
            calls << "pick";
            pendingPick = std::move(done);
        };
        p.recordRegion = [this](const QRectF& rect, uint32_t display) {
            calls << QStringLiteral("target region %1,%2 %3x%4 on %5")
                         .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).arg(display);
        };
        p.setTimerSeconds = [this](int s) { calls << QStringLiteral("timer %1").arg(s); };
        p.beginCountdown = [this](int s) { calls << QStringLiteral("begin %1").arg(s); };
        p.trigger = [this] { calls << "trigger"; };
        p.setMode = [this](CaptureMode mode) { calls << "mode " + toRaw(mode); };
        p.isRecording = [this] { return recording; };
        p.recordDisplayUnderPointer = [this] { calls << "target display, no selected display"; };
        p.startRecording = [this] {
            calls << "start";
            startPromise.emplace();
            // The future handed out stays unfinished until the test adds a result and calls
            // finish. That gap is what keeps the actions busy.
            startPromise->start();
            return startPromise->future();
        };
        p.stopRecording = [this] {
            calls << "stop";
            stopPromise.emplace();
            stopPromise->start();
            return stopPromise->future();
        };
        p.save = [this](const CapturedAsset& movie) { calls << "save " + movie.url; };
        p.refreshGallery = [this] { calls << "refresh"; };
        p.publish = [this] { calls << "publish"; };
        p.closePanel = [this] { calls << "closePanel"; };
        p.takeShot = [this](Screenshot::Shape shape) { calls << QStringLiteral("take %1").arg(int(shape)); };
        p.reveal = [this](const QString& file) {
            calls << "reveal " + file;
            // The future is already finished and carries the answer as it stands at the call, so
            // revealAnswer has to be set before reveal.
            return QtFuture::makeReadyFuture(revealAnswer);
        };
        p.activate = [this] { calls << "activate"; };
        p.setLastTab = [this](NavTab tab) { calls << "lastTab " + toRaw(tab); };
        p.postOpenSettings = [this] { calls << "post tamselOpenSettings"; };
        p.quit = [this] { calls << "quit"; };
        p.notify = [this](const QString& text) { calls << "notify " + text; };
        actions = std::make_unique<MenuBarActions>(std::move(p), profiles);
    }

    // Call it only after a stop has been requested, since stopPromise is empty before that. The
    // result is handled through the event loop, so it spins until the actions are no longer busy,
    // and the calls can be checked right after it returns.
    void finishStop(MenuBarActions::StopResult result) {
        stopPromise->addResult(std::move(result));
        stopPromise->finish();
        spinUntil([this] { return !actions->recordingBusy(); });
    }
};

TEST(MenuBarActions, PhotoRowsSetTheSelfTimerCountDownAndTrigger) {
    const struct {
        const char* what;
        bool cameraRunning;
        int timer;
        QStringList calls;
    } cases[] = {
        {"camera off, take a photo", false, 0, {"startCamera", "timer 0", "trigger"}},
        {"timed row with the self-timer off", true, 5, {"timer 5", "begin 5", "trigger"}},
        {"take a photo with the self-timer at 10", true, 0, {"timer 0", "trigger"}},
        {"timed row at 10", true, 10, {"timer 10", "begin 10", "trigger"}},
    };
    for (const auto& each : cases) {
        ActionsRig rig;
        rig.cameraRunning = each.cameraRunning;
        // The timer is set before the countdown begins, and the countdown comes before the
        // trigger. With 5 seconds the log reads timer 5, begin 5, trigger; with 0 there is no
        // begin.
        rig.actions->takePhoto(each.timer);
        // A camera being started is waited for, whatever comes of it.
        if (rig.pendingCameraStart) (*rig.pendingCameraStart)();
        // The settling callback is not run in this test, so the case that starts the camera ends
        // with the trigger and shows no stopCamera.
        EXPECT_EQ(rig.calls, each.calls) << each.what;
    }
}

// A photo from the tray or the shortcut: the camera it had to start goes off
// again unless the camera tab is on screen; a camera that does not come up
// is told once, and nothing counts down.
TEST(MenuBarActions, APhotoStartsTheCameraItNeedsAndStopsItAgainWhenTheTabIsHidden) {
    const struct {
        const char* what;
        bool shortcut;  // the shortcut keeps the self-timer; the tray's timed row sets 5
        bool cameraRunning;
        bool comesUp;
        bool onScreenAfterwards;
        QStringList calls;
    } cases[] = {
        {"tray, camera off, tab hidden", false, false, true, false,
         {"startCamera", "timer 5", "begin 5", "trigger", "stopCamera"}},
        {"tray, camera off, tab shown meanwhile", false, false, true, true, {"startCamera", "timer 5", "begin 5", "trigger"}},
        {"tray, camera already on", false, true, true, false, {"timer 5", "begin 5", "trigger"}},
        {"tray, camera fails", false, false, false, false, {"startCamera", "notify The photo was not taken: No camera is connected."}},
        {"shortcut, camera off, tab hidden", true, false, true, false, {"startCamera", "begin 3", "trigger", "stopCamera"}},
        {"shortcut, camera on", true, true, true, false, {"begin 3", "trigger"}},
        {"shortcut, camera fails", true, false, false, false, {"startCamera", "notify The photo was not taken: No camera is connected."}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        ActionsRig rig;
        rig.cameraRunning = each.cameraRunning;
        rig.cameraComesUp = each.comesUp;
        // Differs from the 5 the tray passes, so the log tells which value was used: the shortcut
        // begins 3 and never sets the timer, the tray sets and begins 5.
        rig.selfTimer = 3;
        if (each.shortcut) {
            rig.actions->takePhotoWithSelfTimer();
        } else {
            rig.actions->takePhoto(5);
        }
        if (rig.pendingCameraStart) (*rig.pendingCameraStart)();
        // Changed only after the shot was triggered and before it settles. Whether the camera goes
        // off must therefore be decided at the settling: a tab shown in between keeps it on.
        rig.cameraOnScreen = each.onScreenAfterwards;
        // Without a callback there is nothing to settle. A camera that was running before the
        // photo stays on, so its log has no stopCamera.
        if (rig.settles) (*rig.settles)();
        EXPECT_EQ(rig.calls, each.calls);
    }
}

TEST(MenuBarActions, ARegionIsDrawnThenRecordedAndACancelledPickRecordsNothing) {
    ActionsRig rig;
    rig.actions->recordRegion();
    rig.actions->recordRegion();  // while drawing: ignored
    ASSERT_TRUE(rig.pendingPick.has_value());
    (*rig.pendingPick)(std::nullopt);
    // One pick for two requests: the second came while the first was still open. The cancelled
    // pick leaves the actions idle, so a new one can begin below.
    EXPECT_EQ(rig.calls, QStringList{"pick"});
    EXPECT_FALSE(rig.actions->recordingBusy());

    rig.calls.clear();
    rig.actions->recordRegion();
    (*rig.pendingPick)(RegionPicking::Selection{QRectF(10, 20, 300, 200), 2, std::nullopt});
    // The start may need a turn of the event loop after the pick. Waiting for the promise also
    // keeps the lines below from using an empty optional.
    ASSERT_TRUE(spinUntil([&] { return rig.startPromise.has_value(); }));
    // The chosen rectangle and display are set as the target before the start, so the recorder
    // begins with the right region: x 10, y 20, 300 by 200, on display 2.
    EXPECT_EQ(rig.calls, (QStringList{"pick", "target region 10,20 300x200 on 2", "start"}));
    rig.startPromise->addResult(MenuBarActions::StartResult{});
    rig.startPromise->finish();
    // Has to be idle again, or the next request would be ignored as a click while busy and no stop
    // would be logged.
    ASSERT_TRUE(spinUntil([&] { return !rig.actions->recordingBusy(); }));

    rig.recording = true;
    rig.calls.clear();
    rig.actions->recordRegion();
    EXPECT_EQ(rig.calls, QStringList{"stop"}) << "a running recording is stopped, not a region drawn";
}

TEST(MenuBarActions, AStopThatSucceedsSavesCountsAndPublishesOnce) {
    ActionsRig rig;
    rig.recording = true;
    // Remembered so that the check below is on the difference, whatever count the new profile
    // begins with.
    const qint64 videosBefore = rig.profiles.current()->stats.videoCount;
    rig.actions->toggleRecording();
    // Busy from the request on, while the recorder has not yet answered.
    EXPECT_TRUE(rig.actions->recordingBusy());
    // One second early, so a capture time stored without its fraction of a second would still
    // pass.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    CapturedAsset movie;
    movie.url = QStringLiteral("/tmp/Orlune-1.mov");
    rig.finishStop(ScreenRecorder::SavedRecording{movie, std::nullopt});
    // The movie is saved before the gallery is refreshed and the change published, so both come
    // when the file has already been handed over. Nothing is notified, as there was no warning.
    EXPECT_EQ(rig.calls, (QStringList{"stop", "save /tmp/Orlune-1.mov", "refresh", "publish"}));
    EXPECT_EQ(rig.profiles.current()->stats.videoCount, videosBefore + 1);
    ASSERT_TRUE(rig.profiles.current()->stats.lastCapture);
    EXPECT_GE(*rig.profiles.current()->stats.lastCapture, before);
}

// A movie kept in spite of trouble is saved and counted, and the trouble is
// told as the screen tab tells it: a recording cut short says up to when.
TEST(MenuBarActions, AStopThatKeptACutShortMovieSaysHowMuchWasSaved) {
    // The first two wrap a cause together with the seconds that were saved. The third has no such
    // length, yet its movie is kept and its warning told in the same way.
    const ScreenRecorderError warnings[] = {
        ScreenRecorderError::cutShort(ScreenRecorderError::diskFull(), 83),
        ScreenRecorderError::cutShort(ScreenRecorderError::writeFailed(QStringLiteral("Input/output error")), 7),
        ScreenRecorderError::streamNotClosed(QStringLiteral("timed out")),
    };
    for (const ScreenRecorderError& warning : warnings) {
        ActionsRig rig;
        rig.recording = true;
        const qint64 videosBefore = rig.profiles.current()->stats.videoCount;
        rig.actions->toggleRecording();
        CapturedAsset movie;
        movie.url = QStringLiteral("/tmp/Orlune-2.mov");
        // The second value is the warning. With it the result still counts as a success, unlike an
        // unexpected error, so the movie goes through the same steps as one without trouble.
        rig.finishStop(ScreenRecorder::SavedRecording{movie, warning});
        EXPECT_EQ(rig.calls, (QStringList{"stop", "save /tmp/Orlune-2.mov", "refresh", "publish",
                                          "notify " + warning.errorDescription()}));
        EXPECT_EQ(rig.profiles.current()->stats.videoCount, videosBefore + 1);
    }
    // The 83 seconds passed to cutShort are one minute and 23 seconds, shown as 1:23 after the
    // cause.
    EXPECT_EQ(warnings[0].errorDescription(), QStringLiteral("The disk is full. The recording was saved up to 1:23."));
}

TEST(MenuBarActions, AFailedStopIsToldNotCounted) {
    ActionsRig rig;
    rig.recording = true;
    const qint64 videosBefore = rig.profiles.current()->stats.videoCount;
    rig.actions->toggleRecording();
    // Begun before the stop is finished, because the line is written while the result is being
    // handled inside finishStop.
    testing::internal::CaptureStderr();
    rig.finishStop(std::unexpected(ScreenRecorderError::noFrames()));
    const std::string err = testing::internal::GetCapturedStderr();
    const QString description = ScreenRecorderError::noFrames().errorDescription();
    // One line on stderr and one notification; no saving, counting or refreshing.
    EXPECT_EQ(QString::fromStdString(err), MenuBarActions::failureLine(ScreenRecorderError::noFrames()) + "\n");
    // The log ends with the notification: there is no movie to save, so refresh and publish are
    // left out as well.
    EXPECT_EQ(rig.calls, (QStringList{"stop", "notify " + description}));
    EXPECT_EQ(rig.profiles.current()->stats.videoCount, videosBefore);
}

TEST(MenuBarActions, AStartRecordsTheDisplayUnderThePointer) {
    ActionsRig rig;
    rig.actions->toggleRecording();
    // The target is chosen before the recorder starts, so the start already applies to the display
    // under the pointer.
    EXPECT_EQ(rig.calls, (QStringList{"target display, no selected display", "start"}));
    rig.startPromise->addResult(MenuBarActions::StartResult{});
    rig.startPromise->finish();
    spinUntil([&] { return !rig.actions->recordingBusy(); });
    // A start that succeeds is silent: the two calls from the click remain the only ones.
    EXPECT_EQ(rig.calls.size(), 2);
}

TEST(MenuBarActions, AFailedStartIsToldToo) {
    ActionsRig rig;
    rig.actions->toggleRecording();
    // The capture has to be in place before the promise ends, since handling the error is what
    // writes the line.
    testing::internal::CaptureStderr();
    rig.startPromise->addResult(std::unexpected(ScreenRecorderError::noDisplay()));
    rig.startPromise->finish();
    spinUntil([&] { return !rig.actions->recordingBusy(); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(QString::fromStdString(err), MenuBarActions::failureLine(ScreenRecorderError::noDisplay()) + "\n");
    EXPECT_EQ(rig.calls.last(), "notify " + ScreenRecorderError::noDisplay().errorDescription());
}

TEST(MenuBarActions, ASecondClickWhileBusyIsIgnored) {
    ActionsRig rig;
    rig.actions->toggleRecording();
    rig.recording = true;  // the recorder says so already, but the start has not finished
    rig.actions->toggleRecording();
    // The recorder already reports a recording, so a check of that alone would have logged a stop.
    // The unfinished start keeps the actions busy, and that is what holds the second click back.
    EXPECT_EQ(rig.calls, (QStringList{"target display, no selected display", "start"}));
    rig.startPromise->addResult(MenuBarActions::StartResult{});
    rig.startPromise->finish();
    spinUntil([&] { return !rig.actions->recordingBusy(); });
    rig.actions->toggleRecording();
    // The same click counts once the start has finished, and with a recording running it means
    // stop.
    EXPECT_EQ(rig.calls.last(), "stop");
}

TEST(MenuBarActions, TheOtherRowsCallTheirPortsInOrder) {
    const struct {
        const char* what;
        std::function<void(MenuBarActions&)> click;
        QStringList calls;
    } cases[] = {
        {"a shot row closes the panel first", [](MenuBarActions& a) { a.takeShot(Screenshot::Shape::region); },
         {"closePanel", QStringLiteral("take %1").arg(int(Screenshot::Shape::region))}},
        {"settings", [](MenuBarActions& a) { a.openSettings(); },
         {"activate", "lastTab settings", "post tamselOpenSettings"}},
        {"open", [](MenuBarActions& a) { a.activate(); }, {"activate"}},
        {"mode", [](MenuBarActions& a) { a.selectMode(CaptureMode::portrait); }, {"mode portrait"}},
        {"reveal", [](MenuBarActions& a) { a.reveal(QStringLiteral("/x/y.png")); }, {"reveal /x/y.png"}},
        {"quit", [](MenuBarActions& a) { a.quit(); }, {"quit"}},
    };
    for (const auto& each : cases) {
        ActionsRig rig;
        each.click(*rig.actions);
        // The whole list is compared, so the order counts too. For the settings the app is
        // activated and the tab stored before the message to open them is posted.
        EXPECT_EQ(rig.calls, each.calls) << each.what;
    }
}

// The panel has closed by the time the file manager answers: a file nothing
// showed is told in a notification, with its folder, and nothing else.
TEST(MenuBarActions, ARevealNothingShowsIsToldInANotification) {
    // Built once, so the answer given and the notification expected come from the same error.
    const FileManagerError failure{QStringLiteral("/x"), QStringLiteral("xdg-open: no method available")};
    const struct {
        const char* what;
        FileManagerReveal::Shown answer;
        QStringList calls;
    } cases[] = {
        {"shown", {}, {"reveal /x/y.png"}},
        {"not shown", std::unexpected(failure), {"reveal /x/y.png", "notify " + failure.errorDescription()}},
    };
    for (const auto& each : cases) {
        ActionsRig rig;
        rig.revealAnswer = each.answer;
        rig.actions->reveal(QStringLiteral("/x/y.png"));
        // A call that should not come cannot be waited for, so the shown case watches for 200 ms
        // that no second entry appears. The failing case spins until both of its entries are
        // there.
        if (each.answer)
            EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(200), [&] { return rig.calls.size() > 1; }));
        else
            ASSERT_TRUE(spinUntil([&] { return rig.calls.size() == each.calls.size(); })) << each.what;
        EXPECT_EQ(rig.calls, each.calls) << each.what;
    }
}

}  // namespace
