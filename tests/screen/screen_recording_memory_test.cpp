// Memory over a run of short screen recordings on the Xvfb server: a recorder
// that keeps something of every recording (pictures, a pool, an encoder, a
// pipeline) grows with each one. Each movie still plays: ffprobe decodes as
// many pictures as its track lists, at the region's size.
#include "screen/screen_recorder.h"
#include "support/await_future.h"
#include "support/screen/system_screen_recorder.h"
#include "support/spin_until.h"
#include "support/x11/x11_scene.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr int kRecordings = 10;
// The first recording sets up what a process sets up once (GStreamer's
// registry, the encoder's tables); the nine after it may add heap slack and
// nothing that scales with the recordings. One recording's worth of a kept
// encoder, pipeline and grab images is well over this at any size.
constexpr double kMostGrowthMiB = 12;

// AddressSanitizer's allocator keeps freed blocks in quarantine and its
// shadow memory grows with every block touched: resident memory then measures
// the sanitizer, so a sanitized build checks only that each movie plays.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryIsTheProgramsOwn = false;
#else
constexpr bool kResidentMemoryIsTheProgramsOwn = true;
#endif

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

struct VideoTrack {
    int width = 0;
    int height = 0;
    int storedPictures = 0;   // the pictures stored in the track
    int decodedPictures = 0;  // what ffprobe decoded
};

std::optional<VideoTrack> probeVideo(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"), QStringLiteral("-count_packets"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=width,height,nb_read_packets,nb_read_frames"), QStringLiteral("-of"),
                   QStringLiteral("json"), path});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return std::nullopt;
    const QJsonArray streams =
        QJsonDocument::fromJson(process.readAllStandardOutput()).object().value(QStringLiteral("streams")).toArray();
    if (streams.isEmpty()) return std::nullopt;
    const QJsonObject video = streams.first().toObject();
    return VideoTrack{video.value(QStringLiteral("width")).toInt(), video.value(QStringLiteral("height")).toInt(),
                      video.value(QStringLiteral("nb_read_packets")).toString().toInt(),
                      video.value(QStringLiteral("nb_read_frames")).toString().toInt()};
}

TEST(ScreenRecordingMemory, TenRecordingsGrowNoMoreThanHeapSlackAndEachPlays) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) GTEST_SKIP() << "ffprobe is missing";
    X11Scene scene;
    scene.addWindow({QRect(300, 200, 400, 300), QColor(40, 160, 60), QStringLiteral("Green"), std::nullopt});
    scene.sync();
    QTemporaryDir folder;
    SystemScreenRecorder systemScreen;
    ScreenRecorder& recorder = systemScreen.recorder;
    recorder.recordingDirectory = folder.path();
    recorder.setIncludesAudio(false);
    recorder.setShowsCursor(false);
    recorder.setTarget(ScreenRecorder::Target::region);
    recorder.regionRect = QRectF(340, 240, 320, 180);

    double afterFirst = 0;
    for (int index = 1; index <= kRecordings; ++index) {
        SCOPED_TRACE(index);
        const auto started = awaitFuture(recorder.start());
        ASSERT_TRUE(started.has_value()) << started.error().errorDescription().toStdString();
        EXPECT_TRUE(spinUntil([&] { return recorder.elapsed() >= 0.4; }, 30s));
        const auto stopped = awaitFuture(recorder.stop());
        ASSERT_TRUE(stopped.has_value()) << stopped.error().errorDescription().toStdString();
        const auto track = probeVideo(stopped->movie.url);
        ASSERT_TRUE(track.has_value());
        EXPECT_EQ(track->width, 320);
        EXPECT_EQ(track->height, 180);
        EXPECT_GT(track->decodedPictures, 0);
        EXPECT_EQ(track->decodedPictures, track->storedPictures);
        QFile::remove(stopped->movie.url);
        if (index == 1) afterFirst = residentMiB();
    }
    if (kResidentMemoryIsTheProgramsOwn) {
        EXPECT_LE(residentMiB() - afterFirst, kMostGrowthMiB)
            << "after the first " << afterFirst << " MiB, after the last " << residentMiB() << " MiB";
    }
}

}  // namespace
