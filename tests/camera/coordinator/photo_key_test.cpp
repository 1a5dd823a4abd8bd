// The photo shortcut and the tray's photo rows take a photo whatever the
// camera's mode: a still file, never a movie, and the mode left as chosen.
#include "coordinator_fixture.h"

#include "core/time_scale.h"

namespace {

using PhotoKeyTest = CoordinatorFixture;

// All rows share one coordinator and one folder, so files and counters add up: the third row
// expects three photos, the sixth six.
TEST_F(PhotoKeyTest, TakesAPhotoInEveryModeAndStartsNoMovie) {
    const ScopedTimeScale quick(0.05);  // the self-timer's seconds
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    // The last row adds a timer to a movie mode, so the photo must also come through a countdown
    // without turning into a recording.
    const struct {
        CaptureMode mode;
        int timerSeconds;
    } table[] = {
        {CaptureMode::photo, 0},     {CaptureMode::video, 0},     {CaptureMode::sloMo, 0},
        {CaptureMode::timeLapse, 0}, {CaptureMode::cinematic, 0}, {CaptureMode::video, 3},
    };
    int taken = 0;
    for (const auto& row : table) {
        const std::string name = "mode " + std::to_string(static_cast<int>(row.mode)) + ", timer " +
                                 std::to_string(row.timerSeconds);
        state->setMode(row.mode);
        state->setTimerSeconds(row.timerSeconds);
        coordinator->triggerPhoto();
        // Looked at straight after the press, before events run; the check for mov files further
        // down covers a recording that would start later.
        EXPECT_FALSE(coordinator->isRecording()) << name;
        ASSERT_TRUE(waitForStoredCapture()) << name;
        ++taken;
        EXPECT_EQ(captureFiles(QStringLiteral("heic")).size(), taken) << name;
        EXPECT_TRUE(captureFiles(QStringLiteral("mov")).isEmpty()) << name;
        ASSERT_TRUE(coordinator->lastAsset()) << name;
        EXPECT_EQ(coordinator->lastAsset()->kind, CapturedAsset::Kind::still) << name;
        EXPECT_EQ(state->mode(), row.mode) << name << ": the chosen mode stays";
        EXPECT_EQ(storedCount("photoCount"), taken) << name;
        EXPECT_EQ(storedCount("videoCount"), 0) << name;
    }
}

// While a movie runs, the photo key acts as the stop button: one movie is stored and no still is
// added.
TEST_F(PhotoKeyTest, StopsARunningCameraMovieAndTakesNoPhoto) {
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::video);
    coordinator->trigger();
    ASSERT_TRUE(waitUntil([&] { return coordinator->isRecording(); }));
    // A few frames must be in the movie first, as a recording without frames has nothing to store.
    ASSERT_TRUE(waitForCameraFrames(3));

    coordinator->triggerPhoto();
    ASSERT_TRUE(waitForStoredCapture());

    EXPECT_FALSE(coordinator->isRecording());
    EXPECT_EQ(captureFiles(QStringLiteral("mov")).size(), 1);
    EXPECT_TRUE(captureFiles(QStringLiteral("heic")).isEmpty());
    EXPECT_EQ(state->mode(), CaptureMode::video);
}

}  // namespace
