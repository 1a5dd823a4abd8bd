// What a screen recording keeps when its disk fills up, where its clock
// starts, and how its pictures are spaced: over a fake stream, read back with
// ffprobe.
#include "media/movies/movie_salvage.h"
#include "screen/screen_capture_writer.h"
#include "screen/screen_recorder.h"
#include "support/await_future.h"
#include "support/file_size_limit.h"
#include "support/media/ffprobe.h"
#include "support/screen/recorder_over_fakes.h"
#include "support/small_file_system.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

using namespace std::chrono_literals;

namespace {

class ScreenRecordingSafetyTest : public ::testing::Test {
protected:
    ScreenRecordingSafetyTest() { fakes_.pointer = std::nullopt; }

    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty()) GTEST_SKIP() << "ffprobe is missing";
    }


    QStringList partFiles() const {
        QStringList parts;
        for (const QString& name : QDir(fakes_.recorder->recordingDirectory).entryList(QDir::Files | QDir::Hidden))
            if (ScreenCaptureWriter::isPartFile(name)) parts << name;
        return parts;
    }

    QTemporaryDir folder_;
    RecorderOverFakes fakes_{folder_.path()};
};

void fillDisk(const QString& folder) {
    QFile filler(QDir(folder).filePath(QStringLiteral(".filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    while (filler.write(block.left(512)) == 512 && filler.flush()) {
    }
}

QColor colourOf(int index) { return QColor::fromHsv((index * 7) % 360, 200, 200); }

TEST_F(ScreenRecordingSafetyTest, AFullDiskStopsTheRecordingAtOnceAndKeepsWhatReachedIt) {
    const QString folder = folder_.filePath(QStringLiteral("Recordings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto disk = SmallFileSystem::mount(folder, 32 * 1024 * 1024);
    fakes_.recorder->recordingDirectory = folder;
    std::vector<std::pair<ScreenRecorderError, std::optional<CapturedAsset>>> cutShort;
    QObject::connect(fakes_.recorder.get(), &ScreenRecorder::cutShort,
                     [&](const ScreenRecorderError& why, const std::optional<CapturedAsset>& movie) {
                         cutShort.emplace_back(why, movie);
                     });
    QSignalSpy ended(fakes_.recorder.get(), &ScreenRecorder::recordingEnded);
    ASSERT_TRUE(awaitFuture(fakes_.recorder->start()));
    // Three seconds of changing pictures and sound reach the disk.
    int index = 0;
    for (; index < 90; ++index) {
        const auto at = std::chrono::nanoseconds(std::int64_t(std::llround(index * 1e9 / 30)));
        fakes_.streams->pushSound(at, 34ms);
        fakes_.streams->pushFrame(at, colourOf(index));
    }
    QString part;
    ASSERT_TRUE(spinUntil([&] {
        const QStringList parts = partFiles();
        if (parts.size() != 1) return false;
        part = QDir(folder).filePath(parts.front());
        const auto salvage = MovieSalvage::inspect(part);
        return salvage && salvage->fragments >= 2;
    }, 30s));
    std::optional<FileSizeLimit> limit;
    if (disk)
        fillDisk(folder);
    else
        limit.emplace(rlim_t(QFileInfo(part).size() + 1024));
    // The recording goes on until the next fragment finds no room; then it
    // stops by itself, with no stop asked for.
    ASSERT_TRUE(spinUntil([&] {
        const auto at = std::chrono::nanoseconds(std::int64_t(std::llround(index * 1e9 / 30)));
        fakes_.streams->pushFrame(at, colourOf(index));
        ++index;
        return !fakes_.recorder->isRecording();
    }, 30s)) << "the recording goes on";
    ASSERT_TRUE(spinUntil([&] { return cutShort.size() == 1 && ended.count() == 1; }, 30s));
    limit.reset();
    EXPECT_FALSE(fakes_.streams->isRunning());

    const auto& [why, movie] = cutShort.front();
    ASSERT_TRUE(movie) << why.errorDescription().toStdString();
    const auto probe = Ffprobe::read(movie->url);
    ASSERT_TRUE(probe) << "ffprobe reads the kept movie";
    const int kept = int(std::lround(probe->videoSeconds));
    EXPECT_GE(kept, 2);
    EXPECT_EQ(why.kind(), ScreenRecorderError::Kind::cutShort);
    const QString cause = disk ? QStringLiteral("The disk is full.")
                               : QStringLiteral("The recording could not be saved: File too large.");
    EXPECT_EQ(why.errorDescription(),
              cause + QStringLiteral(" The recording was saved up to 0:%1.").arg(kept, 2, 10, QLatin1Char('0')));
    EXPECT_TRUE(QFileInfo(movie->url).fileName().startsWith(QStringLiteral("Orlune-")));
    EXPECT_TRUE(partFiles().isEmpty());
    if (!disk) std::cout << "No small file system could be mounted: a file size limit stood in for it.\n";
}

// A stop asked for while the disk is full keeps what reached it, and says
// how much beside the saved movie.
TEST_F(ScreenRecordingSafetyTest, AStopThatMeetsAFullDiskSaysUpToWhenTheRecordingWasSaved) {
    const QString folder = folder_.filePath(QStringLiteral("Recordings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto disk = SmallFileSystem::mount(folder, 32 * 1024 * 1024);
    if (!disk) GTEST_SKIP() << "no small file system can be mounted here";
    fakes_.recorder->recordingDirectory = folder;
    ASSERT_TRUE(awaitFuture(fakes_.recorder->start()));
    int index = 0;
    const auto push = [&](int count) {
        for (const int end = index + count; index < end; ++index) {
            const auto at = std::chrono::nanoseconds(std::int64_t(std::llround(index * 1e9 / 30)));
            fakes_.streams->pushSound(at, 34ms);
            fakes_.streams->pushFrame(at, colourOf(index));
        }
    };
    push(90);
    ASSERT_TRUE(spinUntil([&] {
        const QStringList parts = partFiles();
        if (parts.size() != 1) return false;
        const auto salvage = MovieSalvage::inspect(QDir(folder).filePath(parts.front()));
        return salvage && salvage->fragments >= 2;
    }, 30s));
    fillDisk(folder);
    push(10);  // held for the next fragment, which finds no room
    const auto stopped = awaitFuture(fakes_.recorder->stop());
    ASSERT_TRUE(stopped) << stopped.error().errorDescription().toStdString();
    ASSERT_TRUE(stopped->warning);
    const auto probe = Ffprobe::read(stopped->movie.url);
    ASSERT_TRUE(probe) << "ffprobe reads the kept movie";
    EXPECT_EQ(stopped->warning->errorDescription(),
              QStringLiteral("The disk is full. The recording was saved up to 0:%1.")
                  .arg(std::max(1, int(std::lround(probe->videoSeconds))), 2, 10, QLatin1Char('0')));
    EXPECT_TRUE(partFiles().isEmpty());
}

// What the user is told of a recording a write failure cut short: up to
// where it was saved, as a clock shows it, or where it will be found.
TEST(ScreenRecordingKeptLength, TheMessageSaysUpToWhereTheRecordingWasKept) {
    const ScreenRecorderError full = ScreenRecorderError::diskFull();
    const struct {
        ScreenRecorderError error;
        const char* said;
    } cases[] = {
        {ScreenRecorderError::cutShort(full, 3), "The disk is full. The recording was saved up to 0:03."},
        {ScreenRecorderError::cutShort(full, 75), "The disk is full. The recording was saved up to 1:15."},
        {ScreenRecorderError::cutShort(full, 3, false),
         "The disk is full. The recording up to 0:03 is kept and joins your captures when Orlune next starts."},
    };
    for (const auto& row : cases) EXPECT_EQ(row.error.errorDescription(), QString::fromUtf8(row.said));
}

// Under load the sound can start well before the first picture; the movie
// starts at that picture all the same.
TEST_F(ScreenRecordingSafetyTest, TheMovieStartsAtItsFirstPictureAndEarlierSoundIsLeftOut) {
    ASSERT_TRUE(awaitFuture(fakes_.recorder->start()));
    fakes_.streams->pushSound(0ns, 770ms);
    for (int i = 0; i < 60; ++i) {
        const auto at = 770ms + std::chrono::nanoseconds(std::int64_t(std::llround(i * 1e9 / 30)));
        fakes_.streams->pushSound(at, 34ms);
        fakes_.streams->pushFrame(at, colourOf(i));
    }
    const auto movie = awaitFuture(fakes_.recorder->stop());
    ASSERT_TRUE(movie) << movie.error().errorDescription().toStdString();
    const auto probe = Ffprobe::read(movie->movie.url);
    ASSERT_TRUE(probe);
    ASSERT_TRUE(probe->hasAudio);
    EXPECT_NEAR(probe->videoStart, 0, 0.001);
    // The sound encoder's priming (1024 samples) is all that may come first.
    EXPECT_GE(probe->audioStart, probe->videoStart - 0.03) << "the movie opens on sound without a picture";
    EXPECT_NEAR(probe->videoSeconds, 2.0, 0.1);
}

// Pictures that come in a burst keep their capture times, and none lands
// closer than a frame to the one before: the movie's times always rise.
TEST_F(ScreenRecordingSafetyTest, PicturesKeepTheirTimesAndNoneIsCloserThanAFrame) {
    ASSERT_TRUE(awaitFuture(fakes_.recorder->start()));
    const double frame = 1.0 / 60;
    std::vector<double> pushed;
    for (int i = 0; i < 120; ++i) {
        const double at = i * frame;
        pushed.push_back(at);
        fakes_.streams->pushFrame(std::chrono::nanoseconds(std::int64_t(std::llround(at * 1e9))), colourOf(i));
        // Every fifth picture is followed by a late grab 1.7 ms after it.
        if (i % 5 == 0)
            fakes_.streams->pushFrame(std::chrono::nanoseconds(std::int64_t(std::llround((at + 0.0017) * 1e9))),
                                colourOf(i + 1000));
    }
    const auto movie = awaitFuture(fakes_.recorder->stop());
    ASSERT_TRUE(movie) << movie.error().errorDescription().toStdString();
    const auto probe = Ffprobe::read(movie->movie.url);
    ASSERT_TRUE(probe);
    ASSERT_EQ(probe->videoTimes.size(), pushed.size()) << "the burst's extra pictures are left out";
    EXPECT_TRUE(probe->timesRise());
    EXPECT_GE(probe->shortestInterval(), frame - 1e-5);
    for (std::size_t i = 0; i < pushed.size(); ++i) EXPECT_NEAR(probe->videoTimes[i], pushed[i], 1e-4) << i;
    EXPECT_FALSE(probe->warnings.contains(QStringLiteral("onotonic"))) << probe->warnings.toStdString();
}

}  // namespace
