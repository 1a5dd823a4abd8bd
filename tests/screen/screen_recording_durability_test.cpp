// What a crash leaves of a screen recording of a still screen, and how the
// pictures of such a recording are timed: over a fake stream, read back with
// ffprobe and ffmpeg.
#include "media/movies/movie_salvage.h"
#include "screen/screen_capture_writer.h"
#include "screen/screen_recorder.h"
#include "support/media/ffprobe.h"
#include "support/screen/recorder_over_fakes.h"
#include "support/spin_until.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace {

class StillScreenRecording : public ::testing::Test {
protected:
    StillScreenRecording() { fakes_.pointer = std::nullopt; }

    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "ffprobe or ffmpeg is missing";
        auto started = fakes_.recorder->start();
        ASSERT_TRUE(spinUntil([&] { return started.isFinished(); }, 30s));
        ASSERT_TRUE(started.result());
    }

    std::optional<QString> partFile() const {
        for (const QString& name : QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden))
            if (ScreenCaptureWriter::isPartFile(name)) return QDir(folder_.path()).filePath(name);
        return std::nullopt;
    }

    // A still screen as the grabber gives it: the same picture once a
    // second, at the grabber's clock (off any frame grid), with sound along.
    void pushStillSeconds(int from, int to, std::chrono::nanoseconds jitter = 0ns) {
        for (int second = from; second < to; ++second) {
            const std::chrono::nanoseconds at = std::chrono::seconds(second) + (second > 0 ? jitter * second : 0ns);
            fakes_.streams->pushSound(at, 1000ms);
            fakes_.streams->pushFrame(at, Qt::darkCyan);
        }
    }

    static double frameRate(const QString& movie) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                                QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                                QStringLiteral("stream=r_frame_rate"), QStringLiteral("-of"),
                                                QStringLiteral("csv=p=0"), movie});
        if (!probe.waitForFinished(60000)) return 0;
        const QStringList rate = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(u'/');
        return rate.size() == 2 ? rate[0].toDouble() / rate[1].toDouble() : 0;
    }

    static QString decodingWarnings(const QString& movie) {
        QProcess decode;
        decode.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("warning"), QStringLiteral("-i"),
                                                movie, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        decode.waitForFinished(60000);
        return QString::fromUtf8(decode.readAllStandardError());
    }

    QTemporaryDir folder_;
    RecorderOverFakes fakes_{folder_.path()};
};

// A crash then loses at most the second since the last picture: the first
// fragment is on the disk as soon as the second picture came, not seconds later.
TEST_F(StillScreenRecording, ItsFirstFragmentReachesTheDiskWithinASecondAndAHalf) {
    pushStillSeconds(0, 2);
    std::optional<QString> part;
    EXPECT_TRUE(spinUntil([&] {
        part = partFile();
        const auto inspected = part ? MovieSalvage::inspect(*part) : std::unexpected(MovieError(MovieError::Kind::failed));
        return inspected && inspected->fragments >= 1;
    }, 1500ms)) << "no complete fragment on the disk";
    auto stopped = fakes_.recorder->stop();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }, 30s));
}

struct Jitter {
    const char* name;
    std::chrono::nanoseconds perSecond;
};

class StillScreenTiming : public StillScreenRecording, public ::testing::WithParamInterface<Jitter> {};

// Pictures sit on the frame grid, one interval apart at least, so players
// read the rate the movie was made at and time every picture as it rose.
TEST_P(StillScreenTiming, PicturesSitOnTheFrameGrid) {
    pushStillSeconds(0, 4, GetParam().perSecond);
    // Then the screen moves for a moment.
    for (int i = 0; i < 30; ++i)
        fakes_.streams->pushFrame(4s + std::chrono::nanoseconds(std::int64_t(std::llround(i * 1e9 / 60))) + 3ms,
                                  QColor::fromHsv(i * 11, 200, 200));
    auto stopped = fakes_.recorder->stop();
    ASSERT_TRUE(spinUntil([&] { return stopped.isFinished(); }, 30s));
    ASSERT_TRUE(stopped.result()) << stopped.result().error().errorDescription().toStdString();
    const QString movie = stopped.result()->movie.url;

    const auto probe = Ffprobe::read(movie);
    ASSERT_TRUE(probe);
    ASSERT_EQ(probe->videoTimes.size(), 34U);
    const double interval = 1.0 / 60;
    for (const double time : probe->videoTimes)
        EXPECT_NEAR(time / interval, std::round(time / interval), 1e-3) << time << " s is off the grid";
    EXPECT_TRUE(probe->timesRise());
    EXPECT_GE(probe->shortestInterval(), interval - 1e-6);
    EXPECT_NEAR(frameRate(movie), 60, 1e-9);
    EXPECT_FALSE(decodingWarnings(movie).contains(QStringLiteral("monoton")));
}

INSTANTIATE_TEST_SUITE_P(Durability, StillScreenTiming,
                         testing::Values(Jitter{"onTheSecond", 0ns}, Jitter{"late", 7'321'000ns},
                                         Jitter{"early", -4'987'000ns}),
                         [](const testing::TestParamInfo<Jitter>& info) { return info.param.name; });

}  // namespace
