/*
 * These tests drive the self-timer through the coordinator and check what it shows, what it plays
 * and what ends up on disk. A press starts the count, the state sends each new value out through
 * countdownChanged, and the fixture here collects those values in order, so a test can compare the
 * whole sequence. One group lets the count run out and expects a photo, another calls it off
 * halfway and then waits long enough to see that nothing follows. The last test checks that the
 * timer has no say when a press ends a recording.
 */
#include "coordinator_fixture.h"

#include "core/time_scale.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Sound = EventSounds::Sound;

// The countdown runs on the time scale, 50 ms a step, so that no test waits
// whole seconds.
class CountdownTest : public CoordinatorFixture {
protected:
    void SetUp() override {
        CoordinatorFixture::SetUp();
        makeCoordinator();
        // Each change is kept, the empty value that ends a count included, so a full 3 s countdown
        // is recorded as 3, 2, 1, nullopt.
        QObject::connect(state.get(), &OrluneState::countdownChanged,
                         [this](std::optional<qint64> seconds) { shown.push_back(seconds); });
    }

    // Long enough for a countdown that was not stopped to tick and fire.
    static void waitOutTheCountdown() { waitOutDelay(3 * CaptureCoordinator::kCountdownStep); }

    // A member rather than a local in SetUp, so the short scale is in force before the coordinator
    // is built and stays until the test object goes.
    const ScopedTimeScale quick_{0.05};
    std::vector<std::optional<qint64>> shown;
};

// One timer length with the exact values and sounds it must produce. The last three seconds tick
// with tink and earlier ones with pop, so 5 s gives pop for 5 and 4, tink for 3, 2 and 1, and then
// glass.
struct CountdownCase {
    qint64 seconds;
    std::vector<std::optional<qint64>> shown;
    std::vector<Sound> sounds;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of CountdownCase.
void PrintTo(const CountdownCase& timer, std::ostream* out) { *out << timer.seconds << " s"; }

class CountdownLengthTest : public CountdownTest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(CountdownLengthTest, CountsDownWithTicksThenChimesAndTakesOnePhoto) {
    const CountdownCase& expected = GetParam();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setTimerSeconds(expected.seconds);

    coordinator->trigger();
    // One wait covers the countdown and the photo after it, because the coordinator is idle again
    // only once the capture is stored.
    ASSERT_TRUE(waitForStoredCapture());

    EXPECT_EQ(shown, expected.shown);
    EXPECT_EQ(sounds->sounds(), expected.sounds);
    EXPECT_EQ(captureFiles(QStringLiteral("heic")).size(), 1);
    EXPECT_FALSE(state->countdown());
}

// The generated names may hold only letters, digits and underscores, hence "seconds3" and
// "seconds5".
INSTANTIATE_TEST_SUITE_P(
    Timers, CountdownLengthTest,
    ::testing::Values(CountdownCase{3, {3, 2, 1, std::nullopt}, {Sound::tink, Sound::tink, Sound::tink, Sound::glass}},
                      CountdownCase{5,
                                    {5, 4, 3, 2, 1, std::nullopt},
                                    {Sound::pop, Sound::pop, Sound::tink, Sound::tink, Sound::tink, Sound::glass}}),
    [](const ::testing::TestParamInfo<CountdownCase>& info) { return "seconds" + std::to_string(info.param.seconds); });

TEST_F(CountdownTest, WithTimerSoundsOffItCountsSilently) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setTimerSeconds(3);
    state->setTimerSounds(false);

    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());

    EXPECT_EQ(shown, (std::vector<std::optional<qint64>>{3, 2, 1, std::nullopt}));
    // The list must be empty altogether: no tick, no chime and no shutter clip.
    EXPECT_TRUE(sounds->played.empty());
}

TEST_F(CountdownTest, CancellingLeavesNoPhotoAndNoChime) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setTimerSeconds(3);

    int cancelled = 0;
    QObject::connect(coordinator.get(), &CaptureCoordinator::countdownCancelled, [&cancelled] { ++cancelled; });
    coordinator->trigger();
    // Waiting for 2 puts the cancel in the middle of the count, after the first step has passed.
    ASSERT_TRUE(waitUntil([&] { return state->countdown() == 2; }));
    coordinator->cancelCountdown();
    // Checked without running the event loop in between, so the cancel has to clear the countdown
    // and send its signal before it returns.
    EXPECT_FALSE(state->countdown());
    EXPECT_EQ(cancelled, 1) << "whoever waits for the capture hears that none comes";
    // Two steps were left at 2 and this waits for three, so a timer that was still alive would
    // have fired by now.
    waitOutTheCountdown();

    EXPECT_EQ(shown, (std::vector<std::optional<qint64>>{3, 2, std::nullopt}));
    EXPECT_TRUE(captureFiles(QStringLiteral("*")).isEmpty());
    const std::vector<Sound> played = sounds->sounds();
    // Only the chime is counted, since the ticks for the seconds already shown may rightly have
    // been played.
    EXPECT_EQ(std::count(played.begin(), played.end(), Sound::glass), 0);
    EXPECT_EQ(hookCalls, 0);
}

TEST_F(CountdownTest, CancellingWhenNothingCountsIsHarmless) {
    int cancelled = 0;
    QObject::connect(coordinator.get(), &CaptureCoordinator::countdownCancelled, [&cancelled] { ++cancelled; });
    coordinator->cancelCountdown();
    EXPECT_FALSE(state->countdown());
    // The signal tells of a countdown that was called off, so with none running it must stay
    // silent.
    EXPECT_EQ(cancelled, 0);
}

// A second press calls the countdown off, as the photo key pressed twice
// from the tray does; the camera the first press started can then stop.
TEST_F(CountdownTest, APressDuringTheCountdownSaysItWasCalledOff) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setTimerSeconds(3);
    int cancelled = 0;
    QObject::connect(coordinator.get(), &CaptureCoordinator::countdownCancelled, [&cancelled] { ++cancelled; });
    coordinator->trigger();
    ASSERT_TRUE(waitUntil([&] { return state->countdown() == 2; }));
    // The same call that started the count ends it, and both results are checked before any
    // further event runs.
    coordinator->trigger();
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(state->countdown());
}

TEST_F(CountdownTest, APressWhileRecordingStopsTheRecordingEvenWithATimer) {
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::video);
    coordinator->trigger();
    ASSERT_TRUE(waitUntil([&] { return coordinator->isRecording(); }));
    ASSERT_TRUE(waitForCameraFrames(5));

    // The timer is set only once the movie is running; set earlier, it would have delayed the
    // press that starts it.
    state->setTimerSeconds(3);
    coordinator->trigger();
    ASSERT_TRUE(waitForStoredCapture());

    // No value was ever shown, so the second press went straight to stopping the movie.
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(coordinator->isRecording());
    EXPECT_EQ(captureFiles(QStringLiteral("mov")).size(), 1);
}

}  // namespace
