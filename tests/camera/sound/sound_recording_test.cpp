#include "camera/coordinator/coordinator_fixture.h"
#include "camera/devices/test_microphone.h"
#include "camera/engines/video_engine.h"
#include "support/media/movie_probe.h"

#include <cmath>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;

// The test camera with the test microphone, a 440 Hz tone; no sound server is
// reachable, so nothing else can be heard.
class SoundRecordingTest : public CoordinatorFixture {
protected:
    virtual QString microphone() const { return QStringLiteral("audiotestsrc is-live=true wave=sine freq=440"); }

    void SetUp() override {
        qputenv("PULSE_SERVER", "unix:/nonexistent/orlune-test-sound-server");
        if (microphone().isEmpty())
            qunsetenv(TestMicrophone::kEnvironmentVariable);
        else
            qputenv(TestMicrophone::kEnvironmentVariable, microphone().toUtf8());
        CoordinatorFixture::SetUp();
        makeCoordinator();
        ASSERT_NO_FATAL_FAILURE(startCamera());
    }
    void TearDown() override {
        CoordinatorFixture::TearDown();
        qunsetenv(TestMicrophone::kEnvironmentVariable);
    }

    void waitForSound() { ASSERT_TRUE(waitUntil([this] { return capture->hasAudio(); })) << "the test microphone is silent"; }

    void startRecording() {
        coordinator->trigger();
        ASSERT_TRUE(waitUntil([&] { return coordinator->isRecording(); }));
    }
    void recordUntil(double seconds) {
        ASSERT_TRUE(waitUntil([&] { return coordinator->recordingSeconds() >= seconds; }));
    }
    std::optional<MovieProbe> stopRecording() {
        coordinator->trigger();
        if (!waitForStoredCapture() || !coordinator->lastAsset()) return std::nullopt;
        return MovieProbe::read(coordinator->lastAsset()->url);
    }
};

// Where sound and pictures end: within two pictures at 30 per second, as a
// busy machine may drop the last picture or two before the stop.
constexpr double kEndsInStep = 2.0 / 30;

TEST_F(SoundRecordingTest, AVideoHasTheMicrophonesToneInStepWithThePictures) {
    waitForSound();
    state->setMode(CaptureMode::video);
    startRecording();
    recordUntil(3.0);
    const auto movie = stopRecording();
    ASSERT_TRUE(movie);

    EXPECT_EQ(movie->videoStreams, 1);
    EXPECT_EQ(movie->videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(movie->audioStreams, 1);
    EXPECT_EQ(movie->audioCodec, QStringLiteral("aac"));
    EXPECT_EQ(movie->audioSampleRate, 48000);
    // As long as the recording clock ran (three seconds, or a little more on a busy machine).
    EXPECT_NEAR(movie->videoEnd - movie->videoStart, coordinator->recordingSeconds(), 0.3);
    EXPECT_NEAR(movie->audioEnd - movie->audioStart, coordinator->recordingSeconds(), 0.3);
    EXPECT_NEAR(movie->audioStart, movie->videoStart, 0.04);
    EXPECT_NEAR(movie->audioEnd, movie->videoEnd, kEndsInStep);

    const std::vector<float> sound = MovieProbe::decodeSound(coordinator->lastAsset()->url);
    ASSERT_GT(sound.size(), 48000u * 2);
    EXPECT_NEAR(MovieProbe::toneFrequency(sound, 48000), 440.0, 440.0 * 0.02);
}

TEST_F(SoundRecordingTest, APauseIsCutFromSoundAndPicturesAlike) {
    waitForSound();
    state->setMode(CaptureMode::video);
    startRecording();
    recordUntil(1.0);
    // The pause as long as it really was: on a busy machine the waits below
    // end later than asked.
    const double pausedAt = coordinator->recordingSeconds();
    coordinator->togglePause();
    recordUntil(pausedAt + 1.0);
    const double paused = coordinator->recordingSeconds() - pausedAt;
    coordinator->togglePause();
    recordUntil(pausedAt + paused + 1.0);
    const auto movie = stopRecording();
    ASSERT_TRUE(movie);
    // The clock ran on through the pause; the movie holds the time it was not paused.
    EXPECT_NEAR(movie->videoEnd - movie->videoStart, coordinator->recordingSeconds() - paused, 0.3);
    EXPECT_NEAR(movie->audioEnd - movie->audioStart, coordinator->recordingSeconds() - paused, 0.3);
    // Still in step at the end.
    EXPECT_NEAR(movie->audioEnd, movie->videoEnd, kEndsInStep);
}

struct ModeCase {
    CaptureMode mode;
    int soundTracks;
};

void PrintTo(const ModeCase& row, std::ostream* out) { *out << toRaw(row.mode).toStdString(); }

class SoundByModeTest : public SoundRecordingTest, public ::testing::WithParamInterface<ModeCase> {};

// Slo-mo and time lapse change the speed of time: their movies stay silent.
TEST_P(SoundByModeTest, OnlyRealTimeMoviesGetSound) {
    waitForSound();
    state->setMode(GetParam().mode);
    startRecording();
    recordUntil(1.5);
    const auto movie = stopRecording();
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->videoStreams, 1);
    EXPECT_EQ(movie->audioStreams, GetParam().soundTracks);
}

INSTANTIATE_TEST_SUITE_P(Modes, SoundByModeTest,
                         ::testing::Values(ModeCase{CaptureMode::video, 1}, ModeCase{CaptureMode::cinematic, 1},
                                           ModeCase{CaptureMode::sloMo, 0}, ModeCase{CaptureMode::timeLapse, 0}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                             return toRaw(info.param.mode).toStdString();
                         });

// What CI has: no sound server and no test microphone.
class SilentRecordingTest : public SoundRecordingTest {
protected:
    QString microphone() const override { return {}; }
};

TEST_F(SilentRecordingTest, WithoutAMicrophoneTheMovieHasOnlyPictures) {
    state->setMode(CaptureMode::video);
    startRecording();
    recordUntil(1.0);
    EXPECT_FALSE(capture->hasAudio());
    const auto movie = stopRecording();
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->videoStreams, 1);
    EXPECT_EQ(movie->audioStreams, 0);
}

}  // namespace
