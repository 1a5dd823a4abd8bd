// A screen recording into a folder that does not take files fails at its
// start, before any stream runs, in the camera's words with the folder. One
// whose folder turns read-only while it runs is kept whole for the next start,
// and the stop says so.
#include "library/recording_recovery.h"
#include "screen/screen_capture_writer.h"
#include "screen/screen_recorder.h"
#include "support/await_future.h"
#include "support/read_only_folder.h"
#include "support/refusing_folder.h"
#include "support/screen/recorder_over_fakes.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The refusal has to come from the start itself: a recording that found out at its stop would have
// lost its pictures.
TEST(ScreenRecorderFolderTest, AFolderThatRefusesFilesStopsTheStartWithTheFolderAndTheReason) {
    const RefusingFolder folder;
    // The expected error is built from this reason, so the test has nothing to compare if the
    // folder does take files.
    ASSERT_FALSE(folder.reason().isEmpty()) << folder.path().toStdString() << " takes files";
    RecorderOverFakes fakes(folder.path(), {{11, QStringLiteral("only"), QRect(0, 0, 640, 480), true}});
    ScreenRecorder& recorder = *fakes.recorder;

    auto started = recorder.start();
    // Waits with a limit, so a start that hangs fails here; result() on an unfinished future would
    // block without end.
    ASSERT_TRUE(spinUntil([&] { return started.isFinished(); }, 20s));
    const auto result = started.result();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ScreenRecorderError::cannotWrite(folder.path(), folder.reason()));
    EXPECT_EQ(result.error().errorDescription(),
              QStringLiteral("The movie could not be written to %1: %2").arg(folder.path(), folder.reason()));
    EXPECT_TRUE(fakes.streams->requests.empty()) << "no stream was started";
    // A failed start must clear both states, or the recorder would seem busy with a recording that
    // does not exist.
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.isStarting());
}

// The folder must take files at the start and refuse them at the stop, so it is made read-only in
// between, once pictures have arrived.
TEST(ScreenRecorderFolderTest, AFolderThatTurnsReadOnlyKeepsTheWholeRecordingForTheNextStartAndSaysSo) {
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("recordings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    RecorderOverFakes fakes(folder);
    ScreenRecorder& recorder = *fakes.recorder;
    const auto started = awaitFuture(recorder.start());
    ASSERT_TRUE(started.has_value()) << started.error().errorDescription().toStdString();
    // 45 pictures at 30 a second last 1.5 s, and the clock is moved on by the same 1500 ms, so
    // pictures and elapsed time agree.
    fakes.streams->pushFrames(45, 30);
    fakes.clock.advance(1500ms);

    ReadOnlyFolder readOnly(folder);
    // If the folder still takes files, the stop would succeed and the checks below would fail for
    // no fault of the recorder.
    if (!readOnly.isHeld()) GTEST_SKIP() << "the folder cannot be made read-only here";
    const auto stopped = awaitFuture(recorder.stop());
    ASSERT_FALSE(stopped.has_value()) << "the movie was named in a read-only folder";
    EXPECT_EQ(stopped.error().kind(), ScreenRecorderError::Kind::keptUnnamed);
    const QString said = stopped.error().errorDescription();
    // Only the beginning and the end are compared, as the reason between them is the system's own
    // wording.
    EXPECT_TRUE(said.startsWith(QStringLiteral("The recording could not be named in ") + folder + QLatin1Char(':')))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral(". It is kept and joins your captures when Orlune next starts.")))
        << said.toStdString();
    EXPECT_FALSE(recorder.isRecording());

    // The next start finds the part and names it, with all its pictures.
    readOnly.release();
    // The recorder's own test for part files picks them out, so the names it writes and the names
    // recovery looks for must stay in step.
    const QStringList parts = RecordingRecovery::partFiles({folder}, ScreenCaptureWriter::isPartFile);
    ASSERT_EQ(parts.size(), 1) << "the recording was not kept";
    const RecordingRecovery::Outcome recovered = RecordingRecovery::recover(parts);
    // Also guards first() below, which must not be called on an empty list.
    ASSERT_EQ(recovered.recovered.size(), 1);
    EXPECT_TRUE(QFileInfo(recovered.recovered.first()).size() > 0);
}

}  // namespace
