// The screen tab's flows without widgets: what a finished recording saves,
// counts and shows, failed starts, the region flow, the commands, the card's
// timer and the tidying around a start.
#include "screen_tab_rig.h"
#include "support/spin_until.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<QString>;

// Each TEST_F gets its own object, so the rig's members begin afresh per test. Inside one test,
// makeController() swaps only the controller and its picker. The recorder, profiles, gallery and
// the publications counter carry on, which is why the tests compare counts with a value read just
// before the step.
class ScreenTabControllerTest : public ::testing::Test, public ScreenTabRig {
protected:
    // A finished movie handed over as the recorder does when its stream ends
    // by itself; waits until the card or the message shows.
    void endByItself(const std::optional<CapturedAsset>& movie) {
        // The signal is emitted by hand and no stream runs, so this drives the controller's part
        // alone: the save, the count, the message and the card.
        Q_EMIT recorder.stoppedByItself(QStringLiteral("The window closed."), movie);
        // A message left from an earlier save would already satisfy this wait, so call it on a
        // controller without one or wait on something else. An ASSERT in a helper ends the helper,
        // not the test that called it.
        ASSERT_TRUE(spinUntil([this] { return !controller->isBusy() && controller->message(); }));
    }
};

TEST_F(ScreenTabControllerTest, AStopSavesCountsAndShowsTheNewMovie) {
    struct Case {
        const char* name;
        PhotosAuthorization access;
        QString message;
    };
    const std::vector<Case> cases{
        {"with Photos access", PhotosAuthorization::authorized, "Saved to Photos"},
        {"without", PhotosAuthorization::denied, "Saved to your captures folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller gives the second case a clean message and card. The profile is shared,
        // so if the first pass starts at n videos, the second starts at n + 1.
        makeController();
        photos.status[PhotosAccessLevel::addOnly] = c.access;
        const qint64 videosBefore = profiles.current()->stats.videoCount;
        record();
        EXPECT_FALSE(controller->message()) << "a start clears the message";
        controller->toggle();
        settle();
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(controller->message(), c.message);
        EXPECT_EQ(profiles.current()->stats.videoCount, videosBefore + 1);
        EXPECT_TRUE(profiles.current()->stats.lastCapture.has_value());
        ASSERT_TRUE(controller->justRecorded());
        // This holds in both cases: with Photos access the message names Photos, yet the file
        // still exists in the captures folder and the card points at it.
        EXPECT_TRUE(controller->justRecorded()->url.startsWith(CaptureFileNaming::outputDirectory()));
        EXPECT_TRUE(controller->justRecorded()->url.endsWith(QStringLiteral(".mov")));
        EXPECT_TRUE(QFileInfo::exists(controller->justRecorded()->url));
        EXPECT_TRUE(gallery.items().contains(*controller->justRecorded())) << "the card shows the gallery's entry";
        EXPECT_TRUE(controller->isCardTimerRunning());
    }
}

TEST_F(ScreenTabControllerTest, AFailedStopShowsOnlyItsMessage) {
    const qint64 videosBefore = profiles.current()->stats.videoCount;
    // Toggled directly instead of through record(), because record() pushes 15 frames and this
    // stop must find none.
    controller->toggle();
    settle();
    ASSERT_TRUE(recorder.isRecording());
    controller->toggle();  // nothing was recorded
    settle();
    EXPECT_EQ(controller->message(), ScreenRecorderError::noFrames().errorDescription());
    EXPECT_EQ(profiles.current()->stats.videoCount, videosBefore);
    EXPECT_FALSE(controller->justRecorded());
    // publications counts the controller's recordingStored signals, so zero means that nothing was
    // announced as saved.
    EXPECT_EQ(publications, 0);
}

TEST_F(ScreenTabControllerTest, TidyingIsUndoneOnceAfterTheNextStop) {
    // The fake runner looks up its answer by the argument line. The 2 is the icon style in force
    // before the recording, the value a restore has to write back. It must be planted before the
    // start, since the start reads it.
    runner.outputs.insert(QStringLiteral("-c xfce4-desktop -p /desktop-icons/style -l -v"), "/desktop-icons/style  2");
    preferences.setHidesDesktopIcons(true);
    preferences.setSilencesDuringRecording(true);
    record();
    // take() also empties the list, so the next take() holds just what the stop ran.
    EXPECT_EQ(runner.take().size(), 4u) << "read and hide, read and silence";
    controller->toggle();
    settle();
    const Calls restored = runner.take();
    ASSERT_EQ(restored.size(), 2u) << "icons and Do Not Disturb, once each";
    // With nothing remembered any more, a later stop has no old value left to write back.
    EXPECT_FALSE(hygiene.rememberedIcons());
    EXPECT_FALSE(hygiene.rememberedQuiet());
}

TEST_F(ScreenTabControllerTest, AStreamThatEndsByItselfIsSavedLikeAStop) {
    const qint64 videosBefore = profiles.current()->stats.videoCount;
    record();
    // Unlike endByItself(), this ends the fake stream beneath the recorder, so the recorder itself
    // has to finish the file and emit the signal. That is why the wait below allows 30 seconds.
    streams->stopByItself();
    ASSERT_TRUE(spinUntil([this] { return controller->justRecorded().has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(controller->message(), QStringLiteral("The recording stopped by itself. Saved to your captures folder"));
    EXPECT_EQ(profiles.current()->stats.videoCount, videosBefore + 1);
}

// A full disk stopped the recording: the tab says so, and how much was kept,
// before where it went; the kept movie is saved, counted and shown.
TEST_F(ScreenTabControllerTest, ARecordingCutShortSaysWhyAndHowMuchWasKept) {
    photos.status[PhotosAccessLevel::addOnly] = PhotosAuthorization::denied;
    const qint64 videosBefore = profiles.current()->stats.videoCount;
    // The wrapped error carries the reason and the seconds kept: 10 becomes "0:10" in the message,
    // after the reason's own sentence.
    const ScreenRecorderError why = ScreenRecorderError::cutShort(ScreenRecorderError::diskFull(), 10);
    Q_EMIT recorder.cutShort(why, writeMovie());
    ASSERT_TRUE(spinUntil([this] { return !controller->isBusy() && controller->justRecorded(); }));
    EXPECT_EQ(controller->message(),
              QStringLiteral("The disk is full. The recording was saved up to 0:10. Saved to your captures folder"));
    EXPECT_EQ(profiles.current()->stats.videoCount, videosBefore + 1);

    // Kept, but not yet named: where it will be found.
    Q_EMIT recorder.cutShort(ScreenRecorderError::cutShort(ScreenRecorderError::diskFull(), 3, false), std::nullopt);
    // There is no spin before this check: without a movie to save, the message is set while the
    // signal is being emitted. The false passed above selects the text for a recording that is
    // kept but has no final name yet.
    EXPECT_EQ(controller->message(), QStringLiteral("The disk is full. The recording up to 0:03 is kept and joins your "
                                                    "captures when Orlune next starts."));
    EXPECT_EQ(profiles.current()->stats.videoCount, videosBefore + 1);

    // Nothing could be kept: the reason alone.
    Q_EMIT recorder.cutShort(ScreenRecorderError::diskFull(), std::nullopt);
    EXPECT_EQ(controller->message(), QStringLiteral("The disk is full."));
    // Still one more than at the start: of the three signals, the first alone brought a movie, so
    // it alone counts.
    EXPECT_EQ(profiles.current()->stats.videoCount, videosBefore + 1);
}

TEST_F(ScreenTabControllerTest, AFinishedMovieIsSavedCountedAndShownOnTheCard) {
    struct Case {
        const char* name;
        PhotosAuthorization access;
        QString message;
    };
    const std::vector<Case> cases{
        {"with Photos access", PhotosAuthorization::authorized, "The recording stopped by itself. Saved to Photos"},
        {"without", PhotosAuthorization::denied, "The recording stopped by itself. Saved to your captures folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeController();
        photos.status[PhotosAccessLevel::addOnly] = c.access;
        const qint64 videosBefore = profiles.current()->stats.videoCount;
        // makeController() connects the new controller to the same counter and does not reset it,
        // so the second pass starts above zero.
        const int publishedBefore = publications;
        // Both passes use the default name, so the second write replaces the first file with the
        // same 2048 bytes.
        const CapturedAsset movie = writeMovie();
        endByItself(movie);

        EXPECT_EQ(controller->message(), c.message);
        EXPECT_EQ(profiles.current()->stats.videoCount, videosBefore + 1);
        EXPECT_TRUE(profiles.current()->stats.lastCapture.has_value());
        EXPECT_EQ(publications, publishedBefore + 1);
        ASSERT_TRUE(controller->justRecorded());
        EXPECT_EQ(controller->justRecorded()->url, movie.url) << "the card shows the new file after the refresh";
        EXPECT_EQ(controller->justRecorded()->bytes, 2048);
        EXPECT_TRUE(controller->isCardTimerRunning());
    }
}

TEST_F(ScreenTabControllerTest, TheCardShowsTheSavedMovieEvenWhenTheGalleryDoesNotListIt) {
    // Another capture is listed; the movie lies outside the gallery's folders.
    writeMovie(QStringLiteral("Orlune-1600000000.mov"));
    // This folder is not the one writeMovie() uses, so a card built purely from the gallery's list
    // would show the other capture or none.
    const QString elsewhere = QDir::homePath() + QStringLiteral("/Videos");
    QDir().mkpath(elsewhere);
    QFile file(elsewhere + QStringLiteral("/Orlune-1700000001.mov"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("movie");
    file.close();
    endByItself(CapturedAsset::make(file.fileName(), CapturedAsset::Kind::movie, CaptureMode::video));
    ASSERT_TRUE(controller->justRecorded());
    EXPECT_EQ(controller->justRecorded()->url, QFileInfo(file).absoluteFilePath());
    EXPECT_TRUE(controller->justRecorded()->isVideo);

    // A movie that is gone shows no card; the message still says where it went.
    makeController();
    // The path is never created. The new controller above matters too: the old one's message would
    // end the wait inside endByItself() at once.
    endByItself(CapturedAsset::make(elsewhere + QStringLiteral("/gone.mov"), CapturedAsset::Kind::movie, CaptureMode::video));
    EXPECT_FALSE(controller->justRecorded());
}

TEST_F(ScreenTabControllerTest, AStreamThatEndsWithNothingRecordedOnlySaysSo) {
    const qint64 videosBefore = profiles.current()->stats.videoCount;
    // Without a movie the message is the first sentence alone, with no "Saved to" part, and the
    // video count stays as it was.
    endByItself(std::nullopt);
    EXPECT_EQ(controller->message(), QStringLiteral("The recording stopped by itself."));
    EXPECT_FALSE(controller->justRecorded());
    EXPECT_EQ(profiles.current()->stats.videoCount, videosBefore);
}

TEST_F(ScreenTabControllerTest, AFailedStartShowsItsMessageAndUndoesOnlyWhatItChanged) {
    runner.outputs.insert(QStringLiteral("-c xfce4-desktop -p /desktop-icons/style -l -v"), "/desktop-icons/style  2");
    preferences.setHidesDesktopIcons(true);
    preferences.setSilencesDuringRecording(true);
    // The failure comes from the stream, after the tidying has run, so there are changes to take
    // back.
    streams->startFailure = QStringLiteral("The display server said no.");

    controller->toggle();
    // Busy is set within toggle() itself, before any event is handled; this is what lets a second
    // press be turned away.
    EXPECT_TRUE(controller->isBusy());
    settle();
    EXPECT_EQ(controller->message(), QStringLiteral("The display server said no."));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(hygiene.rememberedIcons());
    EXPECT_FALSE(hygiene.rememberedQuiet());
    EXPECT_FALSE(controller->justRecorded());
    const Calls all = runner.take();
    ASSERT_EQ(all.size(), 6u) << "read, hide, read, silence, then both restores";
    // Calls 0 to 3 are read, hide, read, silence, so 4 and 5 are the restores. The icons get back
    // the 2 that was read. No earlier value was planted for Do Not Disturb, and its property is
    // reset with -r instead of being set.
    EXPECT_TRUE(all[4].endsWith(QStringLiteral("-s 2")));
    EXPECT_TRUE(all[5].endsWith(QStringLiteral("/do-not-disturb -r")));

    // An earlier hide made by the options switch stays after a failed start.
    controller->setHidesDesktopIcons(true);
    controller->toggle();
    settle();
    // The icons were hidden before this start, so they are not its change to undo. Do Not Disturb
    // was switched on by the start and is put back.
    EXPECT_TRUE(hygiene.rememberedIcons());
    EXPECT_FALSE(hygiene.rememberedQuiet());
}

TEST_F(ScreenTabControllerTest, PressesWhileAStartIsUnderWayAreIgnored) {
    controller->toggle();
    ASSERT_TRUE(controller->isBusy());
    controller->recordRegion();
    EXPECT_TRUE(picker->picks.empty());
    // Lets the start finish before the rig's members are destroyed.
    ASSERT_TRUE(spinUntil([this] { return !controller->isBusy(); }));
}

TEST_F(ScreenTabControllerTest, AConfirmedRegionIsRecordedAfterTheOverlaysHaveGone) {
    controller->recordRegion();
    ASSERT_EQ(picker->picks.size(), 1u);
    EXPECT_FALSE(picker->picks[0].frozen);
    EXPECT_EQ(picker->picks[0].confirm, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Record")));

    QElapsedTimer clock;
    clock.start();
    picker->finish(RegionPicking::Selection{QRectF(10, 20, 300, 200), 1, std::nullopt});
    // finish() returns before the target changes. The controller first waits kAfterPickSeconds, so
    // that the picking overlays are off the screen and not in the first pictures.
    EXPECT_EQ(recorder.target(), ScreenRecorder::Target::display) << "nothing changes before the wait";
    ASSERT_TRUE(spinUntil([this] { return recorder.target() == ScreenRecorder::Target::region; }));
    // The wait runs on the rig's scaled time, and the one millisecond off allows for rounding
    // between the timer and this clock.
    EXPECT_GE(clock.elapsed(), TimeScale::milliseconds(ScreenTabController::kAfterPickSeconds) - 1);
    EXPECT_EQ(recorder.regionRect, QRectF(10, 20, 300, 200));
    EXPECT_EQ(recorder.regionDisplayID, 1u);
    EXPECT_EQ(recorder.selectedDisplayID(), 1u);
    EXPECT_TRUE(controller->isBusy()) << "the recording is starting";
    ASSERT_TRUE(spinUntil([this] { return !controller->isBusy(); }));
    EXPECT_TRUE(recorder.isRecording());
    ASSERT_EQ(streams->requests.size(), 1u);
    EXPECT_EQ(streams->lastRequest().area.size(), QSize(300, 200)) << "just that rectangle";
}

// The region is the target of one recording: afterwards the tab shows the
// choice made before it again.
TEST_F(ScreenTabControllerTest, AfterARegionRecordingTheTargetChosenBeforeIsBack) {
    controller->recordRegion();
    picker->finish(RegionPicking::Selection{QRectF(10, 20, 300, 200), 1, std::nullopt});
    // Both conditions are needed: before the wait after the pick is over, the controller may not
    // be busy yet although nothing is recording.
    ASSERT_TRUE(spinUntil([this] { return recorder.isRecording() && !controller->isBusy(); }));
    EXPECT_EQ(recorder.target(), ScreenRecorder::Target::region) << "while it records";
    // No frames were pushed, so this stop has no movie to save; the earlier target must come back
    // all the same.
    controller->toggle();
    ASSERT_TRUE(spinUntil([this] { return !recorder.isRecording() && !controller->isBusy(); }));
    EXPECT_EQ(recorder.target(), ScreenRecorder::Target::display);
}

TEST_F(ScreenTabControllerTest, ACancelledPickChangesNothing) {
    controller->recordRegion();
    QElapsedTimer clock;
    clock.start();
    picker->finish(std::nullopt);
    // Well past the wait a confirmed pick would have.
    spinUntil([&] { return clock.elapsed() >= TimeScale::milliseconds(0.5); });
    EXPECT_EQ(recorder.target(), ScreenRecorder::Target::display);
    EXPECT_FALSE(recorder.regionRect);
    EXPECT_FALSE(recorder.regionDisplayID);
    EXPECT_FALSE(recorder.selectedDisplayID());
    EXPECT_FALSE(controller->isBusy());
    EXPECT_FALSE(controller->message());
}

TEST_F(ScreenTabControllerTest, CommandsActOnlyWhileTheTabLives) {
    controller->observeCommands(commands);
    commands.post(AppNotification::orluneToggleRecording);
    settle();
    EXPECT_TRUE(recorder.isRecording());
    // Gives the coming stop something to save.
    streams->pushFrames(3, 30);
    commands.post(AppNotification::orluneRecordRegion);  // stops, as toggling does
    settle();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_TRUE(picker->picks.empty());
    // The same command opened no picker while recording; now that the recorder is idle, it does.
    commands.post(AppNotification::orluneRecordRegion);
    EXPECT_EQ(picker->picks.size(), 1u);

    // With this on, a start would run desktop commands, so a start that should not happen would
    // show up in the runner's list.
    preferences.setHidesDesktopIcons(true);
    controller.reset();
    commands.post(AppNotification::orluneToggleRecording);
    commands.post(AppNotification::orluneRecordRegion);
    QCoreApplication::processEvents();
    ASSERT_TRUE(spinUntil([this] { return !hygiene.isBusy(); }));
    EXPECT_TRUE(runner.take().empty()) << "no start without a tab";
    EXPECT_FALSE(recorder.isRecording());
}

TEST_F(ScreenTabControllerTest, TheCardHidesSevenSecondsAfterTheLastSave) {
    // kCardSeconds is 7, which the rig's scale turns into about 70 ms.
    const int card = TimeScale::milliseconds(ScreenTabController::kCardSeconds);
    QElapsedTimer clock;
    clock.start();
    endByItself(writeMovie(QStringLiteral("Orlune-1700000010.mov")));
    ASSERT_TRUE(spinUntil([this] { return !controller->justRecorded(); }));
    EXPECT_GE(clock.elapsed(), card);

    // Closed by hand at 3 s, a new save at 5 s: the new card stays its full 7 s.
    endByItself(writeMovie(QStringLiteral("Orlune-1700000011.mov")));
    // Zero is the moment the second card is seen; the 3, 5 and 12 second marks below count from
    // here.
    clock.restart();
    spinUntil([&] { return clock.elapsed() >= TimeScale::milliseconds(3); });
    controller->closeCard();
    EXPECT_FALSE(controller->justRecorded());
    EXPECT_FALSE(controller->isCardTimerRunning());
    spinUntil([&] { return clock.elapsed() >= TimeScale::milliseconds(5); });
    // Timed from before the save, so a slow turn of this loop cannot make the
    // card look shorter than it was.
    const CapturedAsset third = writeMovie(QStringLiteral("Orlune-1700000012.mov"));
    QElapsedTimer second;
    second.start();
    Q_EMIT recorder.stoppedByItself({}, third);
    // Waits for the card and not the message, since the previous save's message may still stand.
    ASSERT_TRUE(spinUntil([this] { return controller->justRecorded().has_value(); }));
    ASSERT_TRUE(spinUntil([this] { return !controller->justRecorded(); }));
    EXPECT_GE(second.elapsed(), card - 1) << "the first timer did not hide the second card";
    // 5 s until the new save plus the card's full 7 s make 12, or 120 ms scaled. A leftover timer
    // from the second card would have ended it near 7.
    EXPECT_GE(clock.elapsed(), TimeScale::milliseconds(12) - 2);
}

TEST_F(ScreenTabControllerTest, ATabOpenedAgainStartsWithoutCardOrMessage) {
    endByItself(writeMovie());
    ASSERT_TRUE(controller->justRecorded());
    // The recorder, gallery and profile live on, so this shows that card, message and sheet belong
    // to the controller alone.
    makeController();
    EXPECT_FALSE(controller->justRecorded());
    EXPECT_FALSE(controller->message());
    EXPECT_FALSE(controller->sheet());
}

TEST_F(ScreenTabControllerTest, EditOpensTheEditorOnTheSavedMovie) {
    const CapturedAsset movie = writeMovie();
    endByItself(movie);
    controller->editJustRecorded();
    ASSERT_TRUE(controller->sheet());
    EXPECT_EQ(controller->sheet()->kind, ScreenTabController::Sheet::Kind::editor);
    // The sheet carries the item itself, so the editor opens on the movie from the card.
    EXPECT_EQ(controller->sheet()->item.url, movie.url);
    controller->dismissSheet();
    EXPECT_FALSE(controller->sheet());
}

TEST_F(ScreenTabControllerTest, TheRecordingFolderFollowsTheSetting) {
    EXPECT_EQ(recorder.recordingDirectory, preferences.recordingDirectory());
    const QString chosen = QDir::homePath() + QStringLiteral("/Movies");
    QDir().mkpath(chosen);
    preferences.setRecordingPath(chosen);
    // The running recorder takes the new folder as soon as the setting changes, with no new
    // controller and no event loop turn.
    EXPECT_EQ(recorder.recordingDirectory, chosen);
}

}  // namespace
