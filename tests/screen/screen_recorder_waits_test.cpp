// What the screen recorder waits on, and where: the listing and the start
// run on the recorder's own thread while the main loop keeps turning, and a
// stream that will not stop still gives its movie, with a warning beside it.
#include "screen/screen_recorder.h"
#include "support/await_future.h"
#include "support/error_sentences.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/media/movie_probe.h"
#include "support/screen/fake_screen_stream.h"
#include "support/spin_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// A gate a worker waits at until the test opens it; it remembers who came.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        arrivedOn_ = QThread::currentThread();
        arrived_ = true;
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool arrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    QThread* arrivedOn() {
        std::lock_guard lock(mutex_);
        return arrivedOn_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    bool arrived_ = false;
    QThread* arrivedOn_ = nullptr;
};

// The fake screen, with a listing that waits at a gate when one is set.
class GatedScreen final : public ScreenCaptureService {
public:
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override {
        if (gate) gate->pass();
        return screen.shareableContent();
    }
    std::expected<QImage, ScreenCaptureError> grab(uint32_t id, std::optional<QRect> pixels) override {
        return screen.grab(id, pixels);
    }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t id) override { return screen.grabWindow(id); }

    FakeScreenCaptureService screen;
    Gate* gate = nullptr;
};

// The fake stream, which can end by itself inside its own start, before the
// recorder has heard that it started.
class EndingSource final : public ScreenStreamSource {
public:
    std::expected<std::unique_ptr<ScreenStream>, ScreenRecorderError> start(const ScreenStreamRequest& request,
                                                                            ScreenStreamSink& sink) override {
        auto stream = fake.start(request, sink);
        if (stream && endsAtOnce) fake.stopByItself(QStringLiteral("The display went away."));
        return stream;
    }

    FakeScreenStreamSource fake;
    bool endsAtOnce = false;
};

class ScreenRecorderWaitsTest : public ::testing::Test {
protected:
    ScreenRecorderWaitsTest() {
        screen_ = std::make_shared<GatedScreen>();
        screen_->screen.monitors = {{11, QStringLiteral("left"), QRect(0, 0, 640, 480), true}};
        auto source = std::make_unique<EndingSource>();
        source_ = source.get();
        streams_ = &source->fake;
        ScreenRecorder::Hooks hooks;
        hooks.clock = &clock_;
        hooks.pointer = [] { return std::optional<QPoint>(QPoint(10, 10)); };
        hooks.isWaylandSession = [] { return false; };
        recorder_ = std::make_unique<ScreenRecorder>(*screen_, std::move(source), std::move(hooks));
        recorder_->recordingDirectory = folder_.path();
        recorder_->setIncludesAudio(false);
    }


    // Whether the main loop turns: a call queued on it now is run.
    static bool mainLoopTurns() {
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        return spinUntil([&] { return ran; }, 20s);
    }

    QTemporaryDir folder_;
    std::shared_ptr<GatedScreen> screen_;
    EndingSource* source_ = nullptr;
    FakeScreenStreamSource* streams_ = nullptr;
    FakeClock clock_;
    std::unique_ptr<ScreenRecorder> recorder_;
};

// Both waits would hold the main thread at a closed gate for good if they ran
// there: each test reaches its next line only because they do not.
TEST_F(ScreenRecorderWaitsTest, TheListingRunsOnTheRecordersThreadWhileTheMainLoopTurns) {
    Gate gate;
    screen_->gate = &gate;
    auto listed = recorder_->refreshDisplays();
    ASSERT_TRUE(spinUntil([&] { return gate.arrived(); }, 20s));
    EXPECT_NE(gate.arrivedOn(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(mainLoopTurns()) << "while the listing is held";
    EXPECT_FALSE(listed.isFinished());
    EXPECT_TRUE(recorder_->availableDisplays().empty());
    gate.open();
    ASSERT_TRUE(spinUntil([&] { return listed.isFinished(); }, 20s));
    EXPECT_EQ(recorder_->availableDisplays().size(), 1u) << "filled in on the main thread before the future finished";
}

TEST_F(ScreenRecorderWaitsTest, TheStartWaitsForTheStreamOffTheMainThreadAndSaysItIsStarting) {
    // A start before any listing lists first, on the same thread.
    Gate listing;
    screen_->gate = &listing;
    Gate stream;
    streams_->duringStart = [&] { stream.pass(); };
    std::vector<bool> starting;
    QObject::connect(recorder_.get(), &ScreenRecorder::isStartingChanged, [&](bool now) { starting.push_back(now); });

    auto started = recorder_->start();
    EXPECT_TRUE(recorder_->isStarting());
    EXPECT_FALSE(recorder_->isRecording());
    ASSERT_TRUE(spinUntil([&] { return listing.arrived(); }, 20s));
    EXPECT_TRUE(mainLoopTurns()) << "while the listing is held";
    listing.open();
    ASSERT_TRUE(spinUntil([&] { return stream.arrived(); }, 20s));
    EXPECT_TRUE(mainLoopTurns()) << "while the stream is starting";
    EXPECT_EQ(stream.arrivedOn(), listing.arrivedOn()) << "one thread for both";
    EXPECT_NE(stream.arrivedOn(), QCoreApplication::instance()->thread());

    // While the stream starts, a second start does nothing and there is nothing to stop.
    auto again = recorder_->start();
    ASSERT_TRUE(again.isFinished());
    EXPECT_TRUE(again.result().has_value());
    auto early = recorder_->stop();
    ASSERT_TRUE(early.isFinished());
    EXPECT_EQ(early.result().error(), ScreenRecorderError::notRecording());
    EXPECT_TRUE(recorder_->isStarting());
    EXPECT_FALSE(started.isFinished());

    stream.open();
    ASSERT_TRUE(awaitFuture(started).has_value());
    EXPECT_TRUE(recorder_->isRecording());
    EXPECT_FALSE(recorder_->isStarting());
    EXPECT_EQ(starting, (std::vector<bool>{true, false}));
    EXPECT_EQ(streams_->requests.size(), 1u);
}

TEST_F(ScreenRecorderWaitsTest, AStreamThatEndsBeforeItsStartIsReportedStillEndsTheRecording) {
    source_->endsAtOnce = true;
    QSignalSpy stopped(recorder_.get(), &ScreenRecorder::stoppedByItself);
    ASSERT_TRUE(awaitFuture(recorder_->start()).has_value());
    ASSERT_TRUE(spinUntil([&] { return stopped.count() == 1; }, 20s)) << "the recording does not run on";
    EXPECT_FALSE(recorder_->isRecording());
    EXPECT_EQ(stopped.at(0).at(0).toString(), QStringLiteral("The display went away."));
    EXPECT_EQ(awaitFuture(recorder_->stop()).error(), ScreenRecorderError::notRecording());
}

TEST_F(ScreenRecorderWaitsTest, AStreamThatWillNotStopStillGivesItsMovieWithAWarning) {
    ASSERT_TRUE(awaitFuture(recorder_->start()).has_value());
    streams_->pushFrames(10, 30);
    streams_->stopFailure = QStringLiteral("the server hung");
    const auto stopped = awaitFuture(recorder_->stop());
    ASSERT_TRUE(stopped.has_value()) << stopped.error().errorDescription().toStdString();
    ASSERT_TRUE(stopped->warning.has_value());
    EXPECT_EQ(stopped->warning->kind(), ScreenRecorderError::Kind::streamNotClosed);
    EXPECT_EQ(stopped->warning->errorDescription(),
              QStringLiteral("The recording was saved, but the screen stream did not close cleanly."));
    EXPECT_TRUE(QFileInfo(stopped->movie.url).fileName().startsWith(QStringLiteral("Orlune-")));
    const auto probe = MovieProbe::read(stopped->movie.url);
    ASSERT_TRUE(probe.has_value());
    EXPECT_NEAR(probe->videoSeconds, 10 / 30.0, 0.1);
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(stopped->movie.url).fileName()});
    EXPECT_FALSE(recorder_->isRecording());
    EXPECT_EQ(awaitFuture(recorder_->stop()).error(), ScreenRecorderError::notRecording());

    // A stop that goes well has no warning.
    streams_->stopFailure.reset();
    ASSERT_TRUE(awaitFuture(recorder_->start()).has_value());
    streams_->pushFrames(5, 30);
    const auto clean = awaitFuture(recorder_->stop());
    ASSERT_TRUE(clean.has_value());
    EXPECT_FALSE(clean->warning.has_value());
}

TEST(ScreenRecorderSentencesTest, TheWarningAndTheRefusalsReadAsTheyShould) {
    expectOwnSentences<ScreenRecorderError>({
        {ScreenRecorderError::streamNotClosed(QStringLiteral("The screen stream did not stop.")),
         "The recording was saved, but the screen stream did not close cleanly."},
        {ScreenRecorderError::cannotWrite(QStringLiteral("/media/card"), QStringLiteral("Permission denied")),
         "The movie could not be written to /media/card: Permission denied"},
        {ScreenRecorderError::noScreenTab(),
         "The recording did not start. Open the Screen tab in Orlune, then ask again."},
        {ScreenRecorderError::notRecording(), "There is no screen recording in progress."},
    });
}

}  // namespace
