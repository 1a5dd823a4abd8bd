#include "camera/coordinator/coordinator_fixture.h"
#include "camera/engines/recording.h"
#include "camera/engines/video_engine.h"
#include "camera/stream/log_capture.h"
#include "core/capture_file_naming.h"
#include "media/memory/bgra_frame_copy.h"
#include "media/memory/frame_buffer_pool.h"
#include "media/memory/planar_picture.h"
#include "media/movies/movie_salvage.h"
#include "media/movies/movie_writer.h"
#include "support/block_until.h"
#include "support/file_size_limit.h"
#include "support/media/ffprobe.h"
#include "support/media/movie_probe.h"
#include "support/media/synthetic_frames.h"
#include "support/read_only_folder.h"
#include "support/refusing_folder.h"
#include "support/small_file_system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

#include <atomic>
#include <iostream>
#include <cmath>
#include <vector>

namespace {

using namespace std::chrono_literals;

CaptureContext contextFor(const SyntheticCamera& camera, const QString& folder = {}) {
    CaptureContext context;
    context.dimensions = QSizeF(camera.width, camera.height);
    context.frameRate = camera.rate;
    context.outputDirectory = folder;
    return context;
}

QStringList partFilesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".orlune-recording-*")}, QDir::Files | QDir::Hidden);
}

TEST(MovieWritingTest, AFolderThatRefusesFilesStopsTheRecordingBeforeItBegins) {
    const RefusingFolder folder;
    ASSERT_FALSE(folder.reason().isEmpty()) << folder.path().toStdString() << " takes files";

    SyntheticCamera camera;
    VideoEngine engine;
    const auto begun = engine.begin(contextFor(camera, folder.path()));
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error(), CaptureEngineError::cannotWrite(folder.path(), folder.reason()));
    EXPECT_EQ(begun.error().errorDescription(),
              QStringLiteral("The movie could not be written to %1: %2").arg(folder.path(), folder.reason()));
    EXPECT_FALSE(engine.isCapturing());
}

TEST(MovieWritingTest, AWriterThatFailsEndsTheRecordingOnceWithTheReason) {
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("captures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    LogCapture log(QStringLiteral("com.renholt.tamsel.video"));

    SyntheticCamera camera;
    std::atomic<int> failures = 0;
    std::optional<CaptureEngineError> failure;
    VideoEngine engine(CaptureMode::video, {}, {.onFailure = [&](const CaptureEngineError& error) {
                           failure = error;
                           ++failures;
                       }});
    // Without the camera's size the writer opens with the first picture.
    CaptureContext context = contextFor(camera, folder);
    context.dimensions = QSizeF();
    ASSERT_TRUE(engine.begin(context));
    // The folder goes between the start and the first picture.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    for (int i = 0; i < 20; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
    }
    const auto finished = [&] {
        QFuture<VideoEngine::FinishResult> future = engine.finish();
        future.waitForFinished();
        return future.result();
    }();
    ASSERT_EQ(failures.load(), 1);
    const CaptureEngineError expected = CaptureEngineError::cannotWrite(folder, QStringLiteral("No such file or directory"));
    EXPECT_EQ(*failure, expected);
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error(), expected);
    // Told once, not once per frame.
    int told = 0;
    for (const QString& message : log.messages()) {
        EXPECT_FALSE(message.startsWith(QStringLiteral("Writer already in state"))) << message.toStdString();
        told += message.startsWith(QStringLiteral("Recording ended")) ? 1 : 0;
    }
    EXPECT_EQ(told, 1);
}

// A recording whose folder turns read-only while it runs is written whole
// but cannot be named: it is kept under its hidden name for the next start,
// and the finish says so.
TEST(MovieWritingTest, AFolderThatTurnsReadOnlyKeepsTheWholeRecordingForTheNextStartAndSaysSo) {
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("captures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    SyntheticCamera camera;
    VideoEngine engine;
    ASSERT_TRUE(engine.begin(contextFor(camera, folder)));
    for (int i = 0; i < 45; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
    }
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.isHeld()) GTEST_SKIP() << "the folder cannot be made read-only here";
    QFuture<VideoEngine::FinishResult> future = engine.finish();
    future.waitForFinished();
    const VideoEngine::FinishResult finished = future.result();
    ASSERT_FALSE(finished) << "the movie was named in a read-only folder";
    EXPECT_EQ(finished.error().kind(), CaptureEngineError::Kind::keptUnnamed);
    const QString said = finished.error().errorDescription();
    EXPECT_TRUE(said.startsWith(QStringLiteral("The recording could not be named in ") + folder + QLatin1Char(':')))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral(". The recording is kept and joins your captures when Orlune next starts.")))
        << said.toStdString();
    readOnly.release();
    EXPECT_EQ(partFilesIn(folder).size(), 1) << "the recording was not kept";
}

// A recording's pictures reach the disk in fragments while it runs, also when
// a sound track waits for sound that never comes.
TEST(MovieWritingTest, FragmentsReachTheDiskWhileRecordingWithoutSound) {
    SyntheticCamera camera;
    VideoEngine engine(CaptureMode::video, {.soundExpected = true});
    ASSERT_TRUE(engine.begin(contextFor(camera)));
    const QString folder = CaptureFileNaming::outputDirectory();
    for (int i = 0; i < 120; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
    }
    ASSERT_TRUE(blockUntil([&engine] { return engine.framesInFlight() == 0; }, 20s));
    const QStringList parts = partFilesIn(folder);
    ASSERT_EQ(parts.size(), 1);
    const auto salvage = MovieSalvage::inspect(QDir(folder).filePath(parts.front()));
    ASSERT_TRUE(salvage);
    EXPECT_GE(salvage->fragments, 2) << "four seconds recorded, a fragment a second";
}

TEST(MovieWritingTest, AWriterThatFallsBehindDropsFramesInsteadOfQueueingThem) {
    SyntheticCamera camera;
    camera.width = 1920;
    camera.height = 1080;
    const std::vector<CameraFrame> frames = {camera.frame(0), camera.frame(1), camera.frame(2)};
    VideoEngine engine;
    ASSERT_TRUE(engine.begin(contextFor(camera)));
    int mostInFlight = 0;
    // Sixty 1080p frames as fast as the main thread can hand them over.
    for (int i = 0; i < 60; ++i) {
        CameraFrame frame = frames[std::size_t(i) % frames.size()];
        frame.capturedAt = camera.timeOf(i);
        engine.receive(frame);
        mostInFlight = std::max(mostInFlight, engine.framesInFlight());
    }
    EXPECT_LE(mostInFlight, VideoEngine::kMaxFramesInFlight);
    EXPECT_GT(engine.framesDropped(), 0);
    QFuture<VideoEngine::FinishResult> future = engine.finish();
    future.waitForFinished();
    ASSERT_TRUE(future.result()) << future.result().error().errorDescription().toStdString();
    const auto movie = MovieProbe::read(future.result()->url);
    ASSERT_TRUE(movie);
    EXPECT_GE(movie->videoPackets, 1);
    EXPECT_LE(movie->videoPackets + engine.framesDropped(), 60);
}

// Where the system hands out 2 MiB pages on first touch, each of the
// encoder's threads and partly used buffers would cost 2 MiB: ten megabytes
// or more for every 1080p recording.
TEST(MovieWritingTest, ARecordingsEncoderTakesOrdinaryPages) {
    const auto hugePagesKb = [] {
        QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
        if (!rollup.open(QIODevice::ReadOnly)) return -1LL;
        for (const QByteArray& line : rollup.readAll().split('\n'))
            if (line.startsWith("AnonHugePages:")) return line.mid(14).trimmed().split(' ').value(0).toLongLong();
        return -1LL;
    };
    const long long before = hugePagesKb();
    if (before < 0) GTEST_SKIP() << "The system does not tell how memory is paged.";
    QTemporaryDir folder;
    MovieWriterSettings settings;
    settings.path = folder.filePath(QStringLiteral("paged.mov"));
    settings.width = 1920;
    settings.height = 1080;
    settings.bitRate = VideoEngine::bitRate(settings.width, settings.height);
    auto writer = MovieWriter::create(settings);
    ASSERT_TRUE(writer) << writer.error().errorDescription().toStdString();
    const cv::Mat picture(settings.height, settings.width, CV_8UC4, cv::Scalar(40, 90, 160, 255));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE((*writer)->appendVideo(picture, i));
    const long long during = hugePagesKb();
    ASSERT_TRUE((*writer)->finish());
    EXPECT_LE(during, before);
}

TEST(FrameBufferPoolTest, CameraFramesReuseAFewBuffersAndGiveBackTheRest) {
    FrameBufferPool& pool = FrameBufferPool::instance();
    const std::vector<std::uint8_t> source(64 * 48 * 4, 7);
    const std::size_t inUse = pool.buffersInUse();
    std::vector<cv::Mat> held;
    for (int i = 0; i < 10; ++i) held.push_back(*copyBgraFrame(source.data(), 64 * 4, 64, 48));
    EXPECT_EQ(pool.buffersInUse(), inUse + 10);
    const std::uint8_t* lastReturned = held.back().data;
    held.clear();
    EXPECT_EQ(pool.buffersInUse(), inUse);
    EXPECT_LE(pool.buffersKept(), FrameBufferPool::kKeptBuffers);
    // The newest buffer given back is the next one handed out.
    const cv::Mat again = *copyBgraFrame(source.data(), 64 * 4, 64, 48);
    EXPECT_EQ(again.data, lastReturned);
    EXPECT_EQ(again.at<cv::Vec4b>(47, 63), cv::Vec4b(7, 7, 7, 7));

    // Once a recording is over, the frames it kept in flight are not kept
    // as spares; the newest spare stays for the camera.
    held.assign(6, cv::Mat());
    for (cv::Mat& frame : held) frame = *copyBgraFrame(source.data(), 64 * 4, 64, 48);
    const std::uint8_t* newest = held.back().data;
    for (cv::Mat& frame : held) frame.release();  // the last one given back last
    EXPECT_GT(pool.buffersKept(), FrameBufferPool::kKeptWhenIdle);
    pool.releaseSpare();
    EXPECT_EQ(pool.buffersKept(), FrameBufferPool::kKeptWhenIdle);
    EXPECT_EQ(pool.buffersInUse(), inUse + 1);
    EXPECT_EQ(copyBgraFrame(source.data(), 64 * 4, 64, 48)->data, newest);
}

// Pictures wait for the encoder in the movie's own 4:2:0, converted where
// they are made: a third of a camera frame's memory, and the same movie.
TEST(PlanarPictureTest, ConvertsToEvenSizesInOnePoolBuffer) {
    struct Case {
        int width, height;
        bool converted;
        int movieWidth, movieHeight;
    };
    const Case cases[] = {
        {64, 48, true, 64, 48},
        {1279, 721, true, 1278, 720},  // the odd last column and row are cut
        {2, 2, true, 2, 2},
        {1, 6, false, 0, 0},
        {6, 1, false, 0, 0},
    };
    FrameBufferPool& pool = FrameBufferPool::instance();
    PlanarConverter converter;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::size_t inUse = pool.buffersInUse();
        const cv::Mat bgra(c.height, c.width, CV_8UC4, cv::Scalar(255, 255, 255, 255));
        std::optional<PlanarPicture> picture = converter.convert(bgra);
        ASSERT_EQ(picture.has_value(), c.converted);
        if (!picture) continue;
        EXPECT_EQ(picture->luma.size(), cv::Size(c.movieWidth, c.movieHeight));
        EXPECT_EQ(picture->u.size(), cv::Size(c.movieWidth / 2, c.movieHeight / 2));
        EXPECT_EQ(picture->v.size(), picture->u.size());
        // White in limited range: luma 235, both chroma planes 128.
        EXPECT_EQ(picture->luma.at<std::uint8_t>(c.movieHeight - 1, c.movieWidth - 1), 235);
        EXPECT_EQ(picture->u.at<std::uint8_t>(0, 0), 128);
        EXPECT_EQ(picture->v.at<std::uint8_t>(c.movieHeight / 2 - 1, c.movieWidth / 2 - 1), 128);
        EXPECT_EQ(pool.buffersInUse(), inUse + 1) << "three planes, one buffer";
        // A plane kept alone keeps the buffer; it goes back with the last.
        const cv::Mat v = picture->v;
        picture.reset();
        EXPECT_EQ(pool.buffersInUse(), inUse + 1);
        EXPECT_EQ(v.at<std::uint8_t>(0, 0), 128);
    }
    EXPECT_FALSE(converter.convert(cv::Mat(8, 8, CV_8UC3)).has_value());
}

TEST(MovieWritingTest, PicturesConvertedAheadMakeTheSameMovieAndAreLetGoAtOnce) {
    SyntheticCamera camera;
    camera.width = 320;
    camera.height = 240;
    QTemporaryDir folder;
    const auto write = [&](const QString& name, bool convertAhead) -> QByteArray {
        MovieWriterSettings settings;
        settings.path = folder.filePath(name);
        settings.width = camera.width;
        settings.height = camera.height;
        auto writer = MovieWriter::create(settings);
        EXPECT_TRUE(writer);
        if (!writer) return {};
        PlanarConverter converter;
        FrameBufferPool& pool = FrameBufferPool::instance();
        for (int i = 0; i < 20; ++i) {
            const cv::Mat bgra = camera.frame(i).pixels;
            if (!convertAhead) {
                EXPECT_TRUE((*writer)->appendVideo(bgra, i));
                continue;
            }
            const std::size_t inUse = pool.buffersInUse();
            {
                const std::optional<PlanarPicture> picture = converter.convert(bgra);
                EXPECT_TRUE(picture);
                if (!picture) return {};
                const cv::Mat before = picture->luma.clone();
                EXPECT_TRUE((*writer)->appendVideo(picture->luma, picture->u, picture->v, i));
                EXPECT_EQ(cv::norm(before, picture->luma, cv::NORM_INF), 0) << "the encoder only reads";
            }
            // The encoder copied the picture; it holds none of ours.
            EXPECT_EQ(pool.buffersInUse(), inUse);
        }
        EXPECT_TRUE((*writer)->finish());
        QFile file(settings.path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray converted = write(QStringLiteral("by-the-writer.mov"), false);
    const QByteArray ahead = write(QStringLiteral("converted-ahead.mov"), true);
    ASSERT_FALSE(converted.isEmpty());
    EXPECT_TRUE(converted == ahead) << "the same pictures give the same movie, byte for byte";
}

class FailingRecordingTest : public CoordinatorFixture {};

TEST_F(FailingRecordingTest, ARecordingThatCannotWriteEndsAtOnceWithTheReason) {
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::video);
    LogCapture log(QStringLiteral("com.renholt.tamsel.coordinator"));
    coordinator->trigger();
    ASSERT_TRUE(waitUntil([&] { return coordinator->isRecording(); }));
    const QString folder = CaptureFileNaming::outputDirectory();
    {
        // The disk fills up: not even the first second's fragment fits.
        const FileSizeLimit full(1024);
        ASSERT_TRUE(waitUntil([&] { return !coordinator->isRecording(); }, 10000ms)) << "the recording goes on";
        // What the file holds is looked at before the user is told.
        ASSERT_TRUE(waitUntil([&] { return !coordinator->isBusy(); }));
    }
    ASSERT_TRUE(coordinator->feedback());
    EXPECT_TRUE(coordinator->feedback()->isError);
    EXPECT_EQ(coordinator->feedback()->text,
              QStringLiteral("The movie could not be written to %1: File too large").arg(folder));
    EXPECT_EQ(coordinator->movieEngine(), nullptr);
    EXPECT_FALSE(coordinator->isBusy());
    EXPECT_FALSE(coordinator->lastAsset());
    EXPECT_TRUE(captureFiles(QStringLiteral("mov")).isEmpty());
    settle();
    EXPECT_EQ(log.messages().size(), 1) << log.messages().join(u'\n').toStdString();
}

// Fills what room is left on the disk of `folder` with a hidden file.
void fillDisk(const QString& folder) {
    QFile filler(QDir(folder).filePath(QStringLiteral(".filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // The last bytes that fit in a smaller piece.
    while (filler.write(block.left(512)) == 512 && filler.flush()) {
    }
}

// A recording whose disk fills up stops at once, keeps the fragments that
// reached the disk, publishes them and says how much was kept.
TEST_F(FailingRecordingTest, ARecordingWhoseDiskFillsUpKeepsWhatItWroteAndSaysHowMuch) {
    makeCoordinator();
    ASSERT_NO_FATAL_FAILURE(startCamera());
    state->setMode(CaptureMode::video);
    const QString folder = CaptureFileNaming::outputDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    // A small disk of its own over the captures folder where one can be
    // mounted; elsewhere files may not grow past a limit instead.
    const auto disk = SmallFileSystem::mount(folder, 64 * 1024 * 1024);
    coordinator->trigger();
    ASSERT_TRUE(waitUntil([&] { return coordinator->isRecording(); }));
    QString part;
    ASSERT_TRUE(waitUntil([&] {
        const QStringList parts = partFilesIn(folder);
        if (parts.size() != 1) return false;
        part = QDir(folder).filePath(parts.front());
        const auto salvage = MovieSalvage::inspect(part);
        return salvage && salvage->fragments >= 2;
    }, 60000ms)) << "two seconds reach the disk";
    std::optional<FileSizeLimit> limit;
    if (disk)
        fillDisk(folder);
    else
        limit.emplace(rlim_t(QFileInfo(part).size() + 1024));
    ASSERT_TRUE(waitUntil([&] { return !coordinator->isRecording(); }, 60000ms)) << "the recording goes on";
    ASSERT_TRUE(waitForStoredCapture(60000ms));
    limit.reset();

    ASSERT_TRUE(coordinator->lastAsset()) << "what was written is kept";
    const QString movie = coordinator->lastAsset()->url;
    EXPECT_TRUE(QFileInfo(movie).fileName().startsWith(QStringLiteral("Orlune-")));
    const auto probe = Ffprobe::read(movie);
    ASSERT_TRUE(probe) << "ffprobe reads the kept movie";
    const int kept = int(std::lround(probe->videoSeconds));
    EXPECT_GE(kept, 2);
    const QString cause = disk ? QStringLiteral("The disk is full.")
                               : QStringLiteral("The movie could not be written to %1: File too large.").arg(folder);
    ASSERT_TRUE(coordinator->feedback());
    EXPECT_TRUE(coordinator->feedback()->isError);
    EXPECT_EQ(coordinator->feedback()->text,
              cause + QStringLiteral(" The recording stopped and its first %1 seconds were saved.").arg(kept));
    EXPECT_TRUE(partFilesIn(folder).isEmpty());
    EXPECT_FALSE(coordinator->isBusy());
    EXPECT_EQ(coordinator->movieEngine(), nullptr);
    if (!disk) std::cout << "No small file system could be mounted: a file size limit stood in for it.\n";
}

// The movie's clock starts at its first picture: sound captured before it
// is left out, so a movie never opens on sound with no picture.
TEST(MovieClockTest, SoundCapturedBeforeTheFirstPictureIsLeftOut) {
    SyntheticCamera camera;
    VideoEngine engine;
    ASSERT_TRUE(engine.begin(contextFor(camera)));
    // A busy start: the first picture comes 0.8 s after sound began, and
    // the sound of those 0.8 s reaches the engine after it.
    CameraFrame first = camera.frame(24);
    engine.receive(first);
    for (int i = 0; i < 24; ++i) engine.receive(camera.tone(i, 1 / camera.rate));
    for (int i = 25; i < 60; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
        engine.receive(camera.tone(i, 1 / camera.rate));
    }
    QFuture<VideoEngine::FinishResult> future = engine.finish();
    future.waitForFinished();
    ASSERT_TRUE(future.result()) << future.result().error().errorDescription().toStdString();
    const auto probe = Ffprobe::read(future.result()->url);
    ASSERT_TRUE(probe);
    ASSERT_TRUE(probe->hasAudio);
    // The sound encoder's priming (1024 samples) is all that may come first.
    EXPECT_GE(probe->audioStart, probe->videoStart - 0.03) << "sound before the first picture";
    QFile::remove(future.result()->url);
}

}  // namespace
