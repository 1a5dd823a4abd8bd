// A screen recording into a folder that does not take files fails at its
// start, before any stream runs, in the camera's words with the folder.
#include "screen/screen_recorder.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/screen/fake_screen_stream.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The system's reason for not making a file in `folder`; empty when it does.
QString refusalIn(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("attempt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        file.remove();
        return {};
    }
    return file.errorString();
}

TEST(ScreenRecorderFolderTest, AFolderThatRefusesFilesStopsTheStartWithTheFolderAndTheReason) {
    // Root may write anywhere it owns; the system's own folder still refuses it.
    QTemporaryDir scratch;
    QString folder = QStringLiteral("/sys");
    if (geteuid() != 0) {
        folder = scratch.filePath(QStringLiteral("read-only"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    const QString reason = refusalIn(folder);
    ASSERT_FALSE(reason.isEmpty()) << folder.toStdString() << " takes files";

    auto screen = std::make_shared<FakeScreenCaptureService>();
    screen->monitors = {{11, QStringLiteral("only"), QRect(0, 0, 640, 480), true}};
    auto source = std::make_unique<FakeScreenStreamSource>();
    FakeScreenStreamSource* streams = source.get();
    FakeClock clock;
    ScreenRecorder::Hooks hooks;
    hooks.capture = screen;
    hooks.streams = std::move(source);
    hooks.clock = &clock;
    hooks.pointer = [] { return std::optional<QPoint>(QPoint(10, 10)); };
    hooks.isWaylandSession = [] { return false; };
    ScreenRecorder recorder(std::move(hooks));
    recorder.recordingDirectory = folder;

    auto started = recorder.start();
    ASSERT_TRUE(spinUntil([&] { return started.isFinished(); }, 20s));
    const auto result = started.result();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ScreenRecorderError::cannotWrite(folder, reason));
    EXPECT_EQ(result.error().errorDescription(),
              QStringLiteral("The movie could not be written to %1: %2").arg(folder, reason));
    EXPECT_TRUE(streams->requests.empty()) << "no stream was started";
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(recorder.isStarting());
    if (geteuid() != 0) QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
