// The pictures of a screen recording on the Xvfb server, from the grab to the
// movie: grabs of any size, odd ones included, are converted whole, reach the
// encoder and come back out of the movie in their own colours.
#include "screen/screen_recorder.h"
#include "support/await_future.h"
#include "support/log_record.h"
#include "support/screen/system_screen_recorder.h"
#include "support/spin_until.h"
#include "support/x11/x11_scene.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The movie's picture track as ffprobe reads it, every picture decoded.
QJsonObject probedVideo(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_streams"),
                   QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    const QJsonArray streams =
        QJsonDocument::fromJson(process.readAllStandardOutput()).object().value(QStringLiteral("streams")).toArray();
    return streams.isEmpty() ? QJsonObject() : streams.first().toObject();
}

// The colour at the middle of the movie's picture at `seconds`, as ffmpeg
// decodes it with the matrix and range the track is tagged with.
std::optional<QColor> centreColour(const QString& path, double seconds) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-ss"),
                   QString::number(seconds), QStringLiteral("-i"), path, QStringLiteral("-frames:v"),
                   QStringLiteral("1"), QStringLiteral("-vf"),
                   QStringLiteral("crop=16:16,scale=in_color_matrix=auto:in_range=auto,format=rgb24"),
                   QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return std::nullopt;
    const QByteArray pixels = process.readAllStandardOutput();
    if (pixels.size() != 16 * 16 * 3) return std::nullopt;
    const qsizetype middle = (8 * 16 + 8) * 3;
    return QColor(quint8(pixels[middle]), quint8(pixels[middle + 1]), quint8(pixels[middle + 2]));
}

// A flat colour survives BT.709 4:2:0 and the encoder within a few levels;
// a wrong matrix or range moves saturated colours by far more.
bool close(const QColor& a, const QColor& b) {
    constexpr int kLevels = 10;
    return std::abs(a.red() - b.red()) <= kLevels && std::abs(a.green() - b.green()) <= kLevels &&
           std::abs(a.blue() - b.blue()) <= kLevels;
}

// "…: N frames written, N dropped, N incomplete" of the recorder's log.
std::optional<int> incompleteOf(const LogRecord& log) {
    static const QRegularExpression pattern(QStringLiteral("(\\d+) frames written, \\d+ dropped, (\\d+) incomplete"));
    for (const QString& line : log.lines()) {
        const auto match = pattern.match(line);
        if (match.hasMatch() && match.captured(1).toInt() > 0) return match.captured(2).toInt();
    }
    return std::nullopt;
}

struct GrabCase {
    const char* name;
    ScreenRecorder::Target target;
    QRect window;        // of the scene's one window
    QRectF region;       // for a region recording, in the display's points
    QColor colour;
    QSize moviePixels;   // even: an odd last column or row is cut
};

class ScreenRecordingGrabX11Test : public ::testing::TestWithParam<GrabCase> {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) GTEST_SKIP() << "ffprobe is missing";
        recorder_.recordingDirectory = folder_.path();
        recorder_.setIncludesAudio(false);
        recorder_.setShowsCursor(false);
    }

    QTemporaryDir folder_;
    SystemScreenRecorder systemScreen_;
    ScreenRecorder& recorder_ = systemScreen_.recorder;
};

TEST_P(ScreenRecordingGrabX11Test, EveryGrabIsConvertedWholeAndKeepsItsColours) {
    const GrabCase& grab = GetParam();
    X11Scene scene;
    const uint32_t id = scene.addWindow({grab.window, grab.colour, QStringLiteral("Grabbed"), QStringLiteral("Grabbed")});
    scene.sync();
    awaitFuture(recorder_.refreshDisplays());
    recorder_.setTarget(grab.target);
    if (grab.target == ScreenRecorder::Target::window) recorder_.setSelectedWindowID(id);
    if (grab.target == ScreenRecorder::Target::region) recorder_.regionRect = grab.region;

    const LogRecord log;
    ASSERT_TRUE(awaitFuture(recorder_.start()).has_value());
    ASSERT_TRUE(spinUntil([&] { return recorder_.elapsed() >= 0.8; }, 30s));
    const auto stopped = awaitFuture(recorder_.stop());
    ASSERT_TRUE(stopped.has_value()) << stopped.error().errorDescription().toStdString();

    // No grab was lost to its size or its conversion.
    EXPECT_EQ(incompleteOf(log), std::optional<int>(0)) << log.lines().join(u'\n').toStdString();
    const QJsonObject video = probedVideo(stopped->movie.url);
    ASSERT_FALSE(video.isEmpty());
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(video.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    EXPECT_EQ(video.value(QStringLiteral("color_space")).toString(), QStringLiteral("bt709"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), grab.moviePixels.width());
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), grab.moviePixels.height());
    EXPECT_GE(video.value(QStringLiteral("nb_read_frames")).toString().toInt(), 1);

    const std::optional<QColor> seen = centreColour(stopped->movie.url, 0.3);
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(close(*seen, grab.colour)) << seen->name().toStdString() << " for " << grab.colour.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Grabs, ScreenRecordingGrabX11Test,
    ::testing::Values(
        GrabCase{"OddWindow", ScreenRecorder::Target::window, QRect(500, 300, 331, 247), {}, QColor(220, 50, 30),
                 QSize(330, 246)},
        GrabCase{"EvenWindow", ScreenRecorder::Target::window, QRect(400, 200, 320, 240), {}, QColor(30, 90, 210),
                 QSize(320, 240)},
        GrabCase{"OddRegion", ScreenRecorder::Target::region, QRect(200, 150, 600, 400), QRectF(260, 210, 301, 151),
                 QColor(40, 190, 70), QSize(300, 150)}),
    [](const ::testing::TestParamInfo<GrabCase>& info) { return std::string(info.param.name); });

}  // namespace
