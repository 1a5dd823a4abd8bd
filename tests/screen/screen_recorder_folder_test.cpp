// A screen recording into a folder that does not take files fails at its
// start, before any stream runs, in the camera's words with the folder.
#include "screen/screen_recorder.h"
#include "support/refusing_folder.h"
#include "support/screen/recorder_over_fakes.h"
#include "support/spin_until.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(ScreenRecorderFolderTest, AFolderThatRefusesFilesStopsTheStartWithTheFolderAndTheReason) {
    const RefusingFolder folder;
    ASSERT_FALSE(folder.reason().isEmpty()) << folder.path().toStdString() << " takes files";
    RecorderOverFakes fakes(folder.path(), {{11, QStringLiteral("only"), QRect(0, 0, 640, 480), true}});
    ScreenRecorder& recorder = *fakes.recorder;

    auto started = recorder.start();
    ASSERT_TRUE(spinUntil([&] { return started.isFinished(); }, 20s));
    const auto result = started.result();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ScreenRecorderError::cannotWrite(folder.path(), folder.reason()));
    EXPECT_EQ(result.error().errorDescription(),
              QStringLiteral("The movie could not be written to %1: %2").arg(folder.path(), folder.reason()));
    EXPECT_TRUE(fakes.streams->requests.empty()) << "no stream was started";
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.isStarting());
}

}  // namespace
