// Faults a new user met with the self-timer: a press during the countdown
// restarted it instead of calling it off, and with a timer set a movie came
// out longer than its recording clock said.
#include "coordinator_fixture.h"

#include "camera/devices/test_microphone.h"
#include "camera/engines/video_engine.h"
#include "core/time_scale.h"
#include "support/media/movie_probe.h"

#include <QElapsedTimer>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Sound = EventSounds::Sound;

class SelfTimer : public CoordinatorFixture {
protected:
    void SetUp() override {
        CoordinatorFixture::SetUp();
        makeCoordinator();
        QObject::connect(state.get(), &OrluneState::countdownChanged,
                         [this](std::optional<qint64> seconds) { shown.push_back(seconds); });
    }

    // Long enough for a countdown that was not called off to tick and fire.
    static void waitOutTheCountdown() { waitOutDelay(4 * CaptureCoordinator::kCountdownStep); }

    std::vector<std::optional<qint64>> shown;
};

struct PressCase {
    const char* name;
    CaptureMode mode;
    bool timerSwitchedOff;  // the timer set to off before the second press
};

class APressDuringTheCountdown : public SelfTimer, public ::testing::WithParamInterface<PressCase> {
protected:
    const ScopedTimeScale quick_{0.05};
};

TEST_P(APressDuringTheCountdown, CallsItOffWithNothingTaken) {
    const PressCase& press = GetParam();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(press.mode);
    state->setTimerSeconds(3);

    coordinator->trigger();
    ASSERT_TRUE(waitUntil([&] { return state->countdown() == 2; }));
    if (press.timerSwitchedOff) state->setTimerSeconds(0);
    coordinator->trigger();
    EXPECT_FALSE(state->countdown()) << "called off at once";
    waitOutTheCountdown();

    EXPECT_EQ(shown, (std::vector<std::optional<qint64>>{3, 2, std::nullopt}));
    EXPECT_FALSE(coordinator->isRecording());
    EXPECT_EQ(coordinator->currentEngine(), nullptr);
    EXPECT_TRUE(captureFiles(QStringLiteral("*")).isEmpty());
    const std::vector<Sound> played = sounds->sounds();
    EXPECT_EQ(std::count(played.begin(), played.end(), Sound::glass), 0);
    EXPECT_EQ(hookCalls, 0);

    // The next press starts afresh.
    state->setTimerSeconds(3);
    shown.clear();
    coordinator->trigger();
    ASSERT_TRUE(waitUntil([&] { return state->countdown() == 3; }));
    coordinator->cancelCountdown();
}

INSTANTIATE_TEST_SUITE_P(Modes, APressDuringTheCountdown,
                         ::testing::Values(PressCase{"photo", CaptureMode::photo, false},
                                           PressCase{"video", CaptureMode::video, false},
                                           PressCase{"photoTimerOff", CaptureMode::photo, true},
                                           PressCase{"videoTimerOff", CaptureMode::video, true}),
                         [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

// The countdown at a quarter of real time, so that a second and a half of it
// passes before the recording, against the second the movie records.
class SelfTimerMovie : public SelfTimer {
protected:
    void SetUp() override {
        // The test microphone speaks for the camera, so the movie has sound
        // too: neither track may begin before the countdown ended.
        qputenv(TestMicrophone::kEnvironmentVariable, "audiotestsrc is-live=true wave=sine freq=440");
        SelfTimer::SetUp();
    }
    void TearDown() override {
        qunsetenv(TestMicrophone::kEnvironmentVariable);
        SelfTimer::TearDown();
    }
    const ScopedTimeScale half_{0.5};
};

TEST_F(SelfTimerMovie, TheRecordingAndItsClockBeginWhenTheCountdownEnds) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    ASSERT_TRUE(waitUntil([&] { return capture->hasAudio(); }));
    state->setMode(CaptureMode::video);
    state->setTimerSeconds(3);

    coordinator->trigger();
    bool engineDuringCountdown = false;
    bool recordingDuringCountdown = false;
    double clockDuringCountdown = 0;
    ASSERT_TRUE(waitUntil([&] {
        if (state->countdown()) {
            engineDuringCountdown = engineDuringCountdown || coordinator->currentEngine() != nullptr;
            recordingDuringCountdown = recordingDuringCountdown || coordinator->isRecording();
            clockDuringCountdown = std::max(clockDuringCountdown, coordinator->recordingSeconds());
        }
        return coordinator->isRecording();
    }));
    EXPECT_FALSE(engineDuringCountdown) << "nothing records while the countdown runs";
    EXPECT_FALSE(recordingDuringCountdown);
    EXPECT_EQ(clockDuringCountdown, 0.0);
    EXPECT_EQ(shown, (std::vector<std::optional<qint64>>{3, 2, 1, std::nullopt}));
    EXPECT_LT(coordinator->recordingSeconds(), 0.5) << "the clock counts from the end of the countdown";

    ASSERT_TRUE(waitUntil([&] { return coordinator->recordingSeconds() >= 1.0; }));
    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());
    const double clock = coordinator->recordingSeconds();

    ASSERT_TRUE(coordinator->lastAsset());
    const auto movie = MovieProbe::read(coordinator->lastAsset()->url);
    ASSERT_TRUE(movie);
    EXPECT_NEAR(movie->videoSeconds, clock, 0.35) << "clock " << clock;
    EXPECT_NEAR(movie->durationSeconds, clock, 0.35) << "clock " << clock;
    if (movie->audioStreams > 0) {
        EXPECT_LT(movie->audioEnd, clock + 0.35) << "clock " << clock;
    }
}

}  // namespace
