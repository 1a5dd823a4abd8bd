// Quit (and the last window closing, SIGTERM, SIGHUP) while something
// records: the recording is finished and published first, the application
// then ends, and when that takes a while the window says so.
#include "core/capture_file_naming.h"
#include "screen_quit_fixture.h"
#include "support/media/movie_probe.h"
#include "unfinished_recordings.h"

#include <QDir>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Puts an OrderlyQuit on top of the screen fixture and replaces its effects with counters: ending
// the application adds to quits_, and each change of the saving notice is appended to notices_.
// The test process itself keeps running, so the files can be inspected afterwards.
class OrderlyQuitTest : public ScreenQuitFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the coordinator and the recorder are dereferenced in
        // the next statement.
        ScreenQuitFixture::SetUp();
        quit_ = std::make_unique<OrderlyQuit>(*coordinator, *fakes_.recorder,
                                              OrderlyQuit::Hooks{[this] { ++quits_; },
                                                                 [this](bool shown) { notices_ << shown; },
                                                                 {}});
    }

    void recordTheCamera() {
        // A fatal check inside a helper returns from that helper alone. The failure is therefore
        // passed on here, and callers wrap this function in ASSERT_NO_FATAL_FAILURE in turn.
        ASSERT_NO_FATAL_FAILURE(startCamera());
        state->setMode(CaptureMode::video);
        coordinator->trigger();
        ASSERT_TRUE(waitUntil([&] { return coordinator->isRecording(); }));
        // The recording counts as started before it has much footage. Waiting for 45 source frames
        // gives the movie enough to reach the 1.0 second its callers ask for, so the two numbers
        // belong together. The engine pointer may be null and is tested first.
        ASSERT_TRUE(waitUntil([&] {
            const VideoEngine* movie = coordinator->movieEngine();
            return movie && movie->sourceFrameCount() >= 45;
        }));
    }

    // A published recording leaves no unfinished part in the folder and exactly one movie, which
    // must be readable, H.264 and long enough. The fatal checks guard movies.front() and the
    // dereference of movie.
    static void expectOneMovieIn(const QString& folder, double atLeastSeconds) {
        EXPECT_TRUE(UnfinishedRecordings::partsIn(folder).isEmpty());
        const QStringList movies = QDir(folder).entryList({QStringLiteral("Orlune-*.mov")}, QDir::Files);
        ASSERT_EQ(movies.size(), 1);
        const auto movie = MovieProbe::read(QDir(folder).filePath(movies.front()));
        ASSERT_TRUE(movie) << "ffprobe cannot read " << movies.front().toStdString();
        EXPECT_EQ(movie->videoCodec, QStringLiteral("h264"));
        EXPECT_GE(movie->videoSeconds, atLeastSeconds);
    }

    int quits_ = 0;
    QList<bool> notices_;
};

TEST_F(OrderlyQuitTest, WithNothingRecordingItQuitsAtOnceWithoutANotice) {
    quit_->request();
    // Read before any events are processed, so with nothing to save the quit happens inside
    // request() itself. settle() then gives a late notice the chance to show up.
    EXPECT_EQ(quits_, 1);
    settle();
    EXPECT_TRUE(notices_.isEmpty());
}

TEST_F(OrderlyQuitTest, AScreenRecordingIsFinishedAndPublishedBeforeTheApplicationEnds) {
    recordTheScreen(60);
    quit_->request();
    quit_->request();  // a second Ctrl+Q while it saves changes nothing
    ASSERT_TRUE(spinUntil([&] { return quits_ > 0; }, 20s));
    EXPECT_FALSE(fakes_.recorder->isRecording());
    // Checked as soon as the quit is seen, with no settling in between, because the file must
    // already be in place by then.
    expectOneMovieIn(screenFolder_.path(), 1.5);
    settle();
    // Looked at again after settling, so that a second quit caused by the repeated request would
    // be counted.
    EXPECT_EQ(quits_, 1);
}

TEST_F(OrderlyQuitTest, ACameraRecordingIsFinishedAndPublishedBeforeTheApplicationEnds) {
    ASSERT_NO_FATAL_FAILURE(recordTheCamera());
    quit_->request();
    ASSERT_TRUE(waitUntil([&] { return quits_ > 0; }));
    EXPECT_FALSE(coordinator->isRecording());
    expectOneMovieIn(CaptureFileNaming::outputDirectory(), 1.0);
}

TEST_F(OrderlyQuitTest, BothRecordingsAreFinishedBeforeTheApplicationEnds) {
    ASSERT_NO_FATAL_FAILURE(recordTheCamera());
    recordTheScreen(60);
    quit_->request();
    ASSERT_TRUE(waitUntil([&] { return quits_ > 0; }));
    // The two recordings go to different folders, so each is expected to hold exactly one movie.
    expectOneMovieIn(screenFolder_.path(), 1.5);
    expectOneMovieIn(CaptureFileNaming::outputDirectory(), 1.0);
}

TEST_F(OrderlyQuitTest, SavingThatTakesLongerThanHalfASecondIsShown) {
    recordTheScreen(30);
    // The stream takes its time to stop: the notice comes while it does.
    fakes_.streams->duringStop = [this] { spinUntil([&] { return !notices_.isEmpty(); }, 20s); };
    quit_->request();
    ASSERT_TRUE(spinUntil([&] { return quits_ > 0; }, 20s));
    // Exactly one entry: the notice appears once and is not taken down before the application
    // ends. If it never came, the stop would go on after 20 seconds and the empty list would fail
    // here.
    ASSERT_EQ(notices_, QList<bool>{true});
    expectOneMovieIn(screenFolder_.path(), 0.5);
}

TEST_F(OrderlyQuitTest, AScreenRecordingStillStartingIsLetStartThenFinished) {
    // The semaphore starts at zero, so the stream's start blocks in acquire() until the test
    // releases it. start() returns meanwhile, which leaves the recorder in its starting state when
    // quit is requested.
    QSemaphore streamMayStart;
    fakes_.streams->duringStart = [&] { streamMayStart.acquire(); };
    auto started = fakes_.recorder->start();
    ASSERT_TRUE(fakes_.recorder->isStarting());
    quit_->request();
    EXPECT_EQ(quits_, 0) << "the application ended while a recording was starting";
    streamMayStart.release();
    ASSERT_TRUE(spinUntil([&] { return quits_ > 0; }, 20s));
    // Made sure of first, so that reading the result below does not have to wait.
    ASSERT_TRUE(started.isFinished());
    EXPECT_TRUE(started.result()) << "the start was thrown away";
    EXPECT_FALSE(fakes_.recorder->isRecording()) << "the recording outlived the application";
    EXPECT_FALSE(fakes_.streams->isRunning());
    EXPECT_TRUE(UnfinishedRecordings::partsIn(screenFolder_.path()).isEmpty());
    settle();
    EXPECT_EQ(quits_, 1);
}

// A start waiting for the desktop's sharing dialog is abandoned rather than
// waited out: the application ends without a recording.
TEST_F(OrderlyQuitTest, AScreenRecordingWaitingForTheDesktopGivesUpAndTheApplicationEnds) {
    // Here the waiting start is released by whenAbandoned alone, so the test gets on only if
    // quitting really abandons the start. The failure text is set before the release, so the woken
    // start finds it and reports false.
    QSemaphore desktopAnswered;
    fakes_.streams->duringStart = [&] { desktopAnswered.acquire(); };
    fakes_.streams->whenAbandoned = [&] {
        fakes_.streams->startFailure = QStringLiteral("The screen sharing was cancelled.");
        desktopAnswered.release();
    };
    auto started = fakes_.recorder->start();
    ASSERT_TRUE(fakes_.recorder->isStarting());
    quit_->request();
    ASSERT_TRUE(spinUntil([&] { return quits_ > 0; }, 20s));
    ASSERT_TRUE(started.isFinished());
    EXPECT_FALSE(started.result()) << "a recording started after the user quit";
    EXPECT_FALSE(fakes_.recorder->isRecording());
    EXPECT_FALSE(fakes_.streams->isRunning());
    EXPECT_TRUE(UnfinishedRecordings::partsIn(screenFolder_.path()).isEmpty());
}

}  // namespace
