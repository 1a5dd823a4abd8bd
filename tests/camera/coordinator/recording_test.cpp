/*
 * These tests record movies through the coordinator, where one trigger starts a recording and the
 * next ends it. The helpers wait on the coordinator's own state, that is its recording flag, its
 * clock or the engine's frame count, so a movie gets a known length or content on a slow machine
 * too. Finished files are probed for their real length and sound. Further tests cover pausing,
 * presses at awkward moments, a camera that stops, a recording without frames, the engine behind
 * each mode and the slide that starts a video.
 */
#include "coordinator_fixture.h"

#include "camera/devices/test_microphone.h"
#include "camera/engines/cinematic_engine.h"
#include "camera/engines/slo_mo_engine.h"
#include "camera/engines/time_lapse_engine.h"
#include "camera/engines/video_engine.h"
#include "support/media/movie_probe.h"

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;

class RecordingTest : public CoordinatorFixture {
protected:
    void SetUp() override {
        CoordinatorFixture::SetUp();
        makeCoordinator();
    }

    // The press only asks for a recording, which begins while the event loop runs. The timer has
    // to be off, or the press would start a countdown first.
    void startRecording() {
        coordinator->trigger();
        ASSERT_TRUE(waitUntil([&] { return coordinator->isRecording(); }));
    }

    // Returns once the movie is stored and the coordinator is idle, so lastAsset() and the files
    // can be read right after it.
    void stopRecording() {
        coordinator->trigger();
        ASSERT_TRUE(waitForStoredCapture());
    }

    // Waits until the movie engine has taken `count` camera frames in all.
    void recordFrames(std::int64_t count) {
        ASSERT_TRUE(waitUntil([&] {
            // The engine pointer is empty while no movie is being recorded, so it is checked on
            // every pass.
            const VideoEngine* movie = coordinator->movieEngine();
            return movie && movie->sourceFrameCount() >= count;
        }));
    }

    // Waits until the recording clock shows `seconds`.
    void recordUntil(double seconds) {
        // The recording clock keeps running through a pause, so this also works to let paused time
        // go by.
        ASSERT_TRUE(waitUntil([&] { return coordinator->recordingSeconds() >= seconds; }));
    }

    // The result is empty for a movie that could not be read, so callers assert it before they
    // look at the lengths.
    static std::optional<MovieProbe> probe(const CapturedAsset& asset) { return MovieProbe::read(asset.url); }
};

// The recording-length checks follow the recording clock: the movie's length
// is the time the camera was recording.
TEST_F(RecordingTest, VideoModeRecordsAsLongAsTheShutterWasOpen) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::video);

    startRecording();
    recordUntil(3.0);
    stopRecording();

    ASSERT_EQ(captureFiles(QStringLiteral("mov")).size(), 1);
    ASSERT_TRUE(coordinator->lastAsset());
    EXPECT_EQ(coordinator->lastAsset()->kind, CapturedAsset::Kind::movie);
    const auto movie = probe(*coordinator->lastAsset());
    ASSERT_TRUE(movie);
    // Anything from 2.7 to 3.3 s passes, which leaves room for the time between the clock check
    // and the stop.
    EXPECT_NEAR(movie->videoSeconds, 3.0, 0.3);
    // The clock keeps its last value after the recording has ended; it is not set back to zero
    // here.
    EXPECT_NEAR(coordinator->recordingSeconds(), 3.0, 0.3);
    EXPECT_EQ(storedCount("videoCount"), 1);
    EXPECT_EQ(storedCount("photoCount"), 0);
    EXPECT_EQ(coordinator->feedback()->text, QStringLiteral("Saved to Photos"));
    EXPECT_FALSE(coordinator->isRecording());
    EXPECT_EQ(coordinator->currentEngine(), nullptr);
}

// The clock runs from 0 to 3 s with a pause from 1 to 2 s, so the movie holds two recorded seconds
// while the clock still says three.
TEST_F(RecordingTest, PausedTimeIsLeftOutOfTheMovieButNotOffTheClock) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::video);
    QSignalSpy paused(coordinator.get(), &CaptureCoordinator::isPausedChanged);

    startRecording();
    recordUntil(1.0);
    coordinator->togglePause();
    EXPECT_TRUE(coordinator->isPaused());
    recordUntil(2.0);
    coordinator->togglePause();
    EXPECT_FALSE(coordinator->isPaused());
    recordUntil(3.0);
    stopRecording();

    const auto movie = probe(*coordinator->lastAsset());
    ASSERT_TRUE(movie);
    EXPECT_NEAR(movie->videoSeconds, 2.0, 0.3);
    EXPECT_NEAR(coordinator->recordingSeconds(), 3.0, 0.3);
    // Only the first two changes matter, on and then off; a further signal when the recording ends
    // is not ruled out.
    ASSERT_GE(paused.count(), 2);
    EXPECT_TRUE(paused.at(0).at(0).toBool());
    EXPECT_FALSE(paused.at(1).at(0).toBool());
}

TEST_F(RecordingTest, PressesWhileTheMovieIsFinishingStartNoSecondRecording) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::video);

    startRecording();
    recordFrames(10);
    coordinator->trigger();
    // The first press has ended the recording and the movie is still being finished, which is the
    // moment the next two presses must hit.
    ASSERT_TRUE(waitUntil([&] { return coordinator->isBusy(); }));
    coordinator->trigger();
    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());
    // A recording that the extra presses had queued would start here and show up in the checks
    // below.
    settle();

    EXPECT_FALSE(coordinator->isRecording());
    EXPECT_FALSE(coordinator->isBusy());
    EXPECT_EQ(coordinator->currentEngine(), nullptr);
    EXPECT_EQ(captureFiles(QStringLiteral("mov")).size(), 1);
    EXPECT_EQ(hookCalls, 1);
}

TEST_F(RecordingTest, ARecordingCanBeEndedAfterTheCameraStopped) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::video);

    startRecording();
    recordFrames(10);
    // The ten frames already taken are what the movie is made of; ending it must not depend on
    // another frame arriving.
    capture->stop();
    stopRecording();

    EXPECT_FALSE(coordinator->isRecording());
    EXPECT_EQ(captureFiles(QStringLiteral("mov")).size(), 1);
    EXPECT_EQ(coordinator->feedback()->text, QStringLiteral("Saved to Photos"));
}

TEST_F(RecordingTest, ARecordingWithoutAnyFrameEndsInAnErrorAndStoresNothing) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::video);
    // Paused before the first frame can arrive, so none is ever written.
    QObject::connect(coordinator.get(), &CaptureCoordinator::isRecordingChanged, [this](bool recording) {
        // Reacts to the start only. The signal also fires when the recording ends, and toggling
        // then would start from the wrong state.
        if (recording) coordinator->togglePause();
    });

    startRecording();
    // Frames do keep coming from the camera, so an empty movie is the result of the pause and not
    // of a silent camera.
    ASSERT_TRUE(waitForCameraFrames(5));
    coordinator->trigger();
    // Nothing is stored in this case, so the end is recognised by a message together with an idle
    // coordinator.
    ASSERT_TRUE(waitUntil([&] { return coordinator->feedback() && !coordinator->isBusy(); }));

    EXPECT_EQ(coordinator->feedback()->text,
              QStringLiteral("The capture could not be encoded: No frames were recorded."));
    EXPECT_TRUE(coordinator->feedback()->isError);
    EXPECT_FALSE(coordinator->lastAsset());
    EXPECT_EQ(hookCalls, 0);
    EXPECT_FALSE(coordinator->isRecording());
    // The recording ended while paused, and the pause must not carry over to the next one.
    EXPECT_FALSE(coordinator->isPaused());
    EXPECT_TRUE(captureFiles(QStringLiteral("*")).isEmpty());
}

// Which engine each mode records with, and what it takes from the state.
struct EngineCase {
    CaptureMode mode;
    // Takes the base class, so that each row can look for its own engine type and read that
    // engine's settings.
    std::function<bool(const CaptureEngine&)> matches;
};

// Names the mode in failure messages; it has to share the namespace of EngineCase to be found.
void PrintTo(const EngineCase& engine, std::ostream* out) { *out << toRaw(engine.mode).toStdString(); }

class RecordingEngineTest : public RecordingTest, public ::testing::WithParamInterface<EngineCase> {};

// Each row sets all the settings, but its matcher reads only the one its own engine uses. They are
// set before the press, as the engine is examined as soon as the recording runs.
TEST_P(RecordingEngineTest, EachModeRecordsWithItsEngineAndItsSettings) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(GetParam().mode);
    state->setVideoFormat(QStringLiteral("mp4"));
    state->setSloMoFactor(2);
    state->setTimeLapseStride(3);
    state->setPortraitBlur(9);
    state->setFocusPullSeconds(0.8F);

    startRecording();
    // Read while the recording runs, since the coordinator lets go of its engine when the movie is
    // done. The pointer must not be used after stopRecording().
    const CaptureEngine* engine = coordinator->currentEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(GetParam().matches(*engine));
    ASSERT_NE(coordinator->movieEngine(), nullptr);
    EXPECT_EQ(coordinator->movieEngine()->format(), QStringLiteral("mp4"));
    recordFrames(15);
    stopRecording();

    EXPECT_EQ(captureFiles(QStringLiteral("mp4")).size(), 1);
    EXPECT_EQ(storedCount("videoCount"), 1);
    ASSERT_TRUE(coordinator->feedback());
    // Slow motion reports its factor in place of the usual text. Only the beginning is compared,
    // as the part after the dot is not fixed by this test.
    if (GetParam().mode == CaptureMode::sloMo) {
        EXPECT_TRUE(coordinator->feedback()->text.startsWith(QStringLiteral("2× slow motion · ")))
            << coordinator->feedback()->text.toStdString();
    } else {
        EXPECT_EQ(coordinator->feedback()->text, QStringLiteral("Saved to Photos"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RecordingEngineTest,
    ::testing::Values(
        EngineCase{CaptureMode::video,
                   [](const CaptureEngine& engine) {
                       // Asks for exactly this class: a dynamic_cast would also accept an engine
                       // derived from VideoEngine.
                       return typeid(engine) == typeid(VideoEngine) && engine.mode() == CaptureMode::video;
                   }},
        EngineCase{CaptureMode::sloMo,
                   [](const CaptureEngine& engine) {
                       const auto* sloMo = dynamic_cast<const SloMoEngine*>(&engine);
                       // The cast gives null for any other engine, and the first half of the
                       // condition then stops before the factor is read.
                       return sloMo && sloMo->factor() == 2;
                   }},
        EngineCase{CaptureMode::timeLapse,
                   [](const CaptureEngine& engine) {
                       const auto* lapse = dynamic_cast<const TimeLapseEngine*>(&engine);
                       return lapse && lapse->stride() == 3;
                   }},
        EngineCase{CaptureMode::cinematic,
                   [](const CaptureEngine& engine) {
                       const auto* cinematic = dynamic_cast<const CinematicEngine*>(&engine);
                       // Exact comparison works because 9 and the literal 0.8F are handed through
                       // unchanged, with no arithmetic that could round them.
                       return cinematic && cinematic->blurRadius() == 9.0F && cinematic->pullSeconds() == 0.8F;
                   }}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return toRaw(info.param.mode).toStdString(); });

TEST_F(RecordingTest, SlidingInPortraitSwitchesToVideoAndRecordsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::portrait);
    // The timer is set to show that the slide passes over it: recording starts with no countdown.
    state->setTimerSeconds(3);

    coordinator->startRecordingFromSlide();
    // The mode has changed by the time the call returns, even though the recording itself begins
    // later.
    EXPECT_EQ(state->mode(), CaptureMode::video);
    ASSERT_TRUE(waitUntil([&] { return coordinator->isRecording(); }));
    ASSERT_NE(coordinator->currentEngine(), nullptr);
    EXPECT_EQ(typeid(*coordinator->currentEngine()), typeid(VideoEngine));
    EXPECT_FALSE(state->countdown());
}

// A situation in which the slide must leave mode, recording and engine as they were. A row that
// records needs the camera running as well.
struct IgnoredSlideCase {
    const char* name;
    CaptureMode mode;
    bool cameraRunning;
    bool recording;
};

void PrintTo(const IgnoredSlideCase& slide, std::ostream* out) { *out << slide.name; }

class IgnoredSlideTest : public RecordingTest, public ::testing::WithParamInterface<IgnoredSlideCase> {};

TEST_P(IgnoredSlideTest, TheSlideDoesNothing) {
    const IgnoredSlideCase& slide = GetParam();
    if (slide.cameraRunning) startCamera();
    state->setMode(slide.mode);
    if (slide.recording) startRecording();
    // Empty in the rows that do not record. In the recording row it is the running engine, and
    // finding the same pointer afterwards shows that the movie was not replaced by a new one.
    const CaptureEngine* before = coordinator->currentEngine();

    coordinator->startRecordingFromSlide();
    // Lets anything the slide may have queued run first, so a late start would be caught.
    settle();

    EXPECT_EQ(state->mode(), slide.mode);
    EXPECT_EQ(coordinator->isRecording(), slide.recording);
    EXPECT_EQ(coordinator->currentEngine(), before);
}

INSTANTIATE_TEST_SUITE_P(Situations, IgnoredSlideTest,
                         ::testing::Values(IgnoredSlideCase{"inVideoMode", CaptureMode::video, true, false},
                                           IgnoredSlideCase{"withTheCameraStopped", CaptureMode::photo, false, false},
                                           IgnoredSlideCase{"whileRecording", CaptureMode::video, true, true}),
                         [](const ::testing::TestParamInfo<IgnoredSlideCase>& info) { return std::string(info.param.name); });

TEST_F(RecordingTest, SoundReachesTheMovieEngine) {
    // The test microphone speaks for the camera: a tone, from the camera's start.
    qputenv(TestMicrophone::kEnvironmentVariable, "audiotestsrc is-live=true wave=sine freq=440");
    ASSERT_NO_FATAL_FAILURE(startCamera());
    // Taken back once the camera has started, so that later tests in this process do not get the
    // tone as well.
    qunsetenv(TestMicrophone::kEnvironmentVariable);
    // Sound may arrive later than the first picture; recording waits for it, so the movie has an
    // audio source from its beginning.
    ASSERT_TRUE(waitUntil([&] { return capture->hasAudio(); }));
    state->setMode(CaptureMode::video);

    startRecording();
    recordUntil(0.8);
    stopRecording();

    const auto movie = probe(*coordinator->lastAsset());
    ASSERT_TRUE(movie);
    EXPECT_FALSE(movie->audioCodec.isEmpty());
    // Just a lower bound: of about 0.8 s recorded, more than 0.2 s must carry sound, which tells a
    // real track from an empty one.
    EXPECT_GT(movie->audioSeconds, 0.2);
}

// No camera is started, so there is nothing to pause: the flag stays off and no signal is sent.
TEST_F(RecordingTest, PauseWithoutARecordingChangesNothing) {
    QSignalSpy paused(coordinator.get(), &CaptureCoordinator::isPausedChanged);
    coordinator->togglePause();
    EXPECT_FALSE(coordinator->isPaused());
    EXPECT_EQ(paused.count(), 0);
}

}  // namespace
