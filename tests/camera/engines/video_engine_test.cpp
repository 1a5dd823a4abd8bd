/*
 * Takes VideoEngine through whole recordings: begin, then frames and tones from SyntheticCamera,
 * then finish, whose future gives the movie or an error. MovieProbe reads the result back, so
 * codec, size, packet count and length are judged from the file. waitForWriter comes before each
 * frame because the engine drops frames when its writer falls behind, which would upset the exact
 * counts. Tests that list the capture folder rely on it being empty when they start.
 */
#include "camera/engines/video_engine.h"

#include "core/capture_file_naming.h"
#include "recording.h"
#include "support/media/movie_probe.h"
#include "support/media/synthetic_frames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono_literals;

constexpr int kH264High = 100;  // FF_PROFILE_H264_HIGH

// The context's rate is passed apart from the camera's own rate, so a test can make the two
// disagree.
CaptureContext contextFor(const SyntheticCamera& camera, double frameRate = 30) {
    CaptureContext context;
    context.dimensions = QSizeF(camera.width, camera.height);
    context.frameRate = frameRate;
    return context;
}

// Hidden files are listed too, because an unfinished recording lies under a name that begins with
// a dot and would otherwise go unnoticed.
QStringList filesInCaptureFolder() {
    return QDir(CaptureFileNaming::outputDirectory()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Blocks until the movie is finished or has failed. A failure comes back inside the result, so
// callers check it before they touch the asset.
VideoEngine::FinishResult finishAndWait(VideoEngine& engine) {
    QFuture<VideoEngine::FinishResult> future = engine.finish();
    future.waitForFinished();
    return future.result();
}

class VideoEngineTest : public ::testing::Test {
protected:
    // Records `count` frames of the camera through `engine` and finishes.
    VideoEngine::FinishResult record(VideoEngine& engine, int count, double contextRate = 30) {
        // A failed begin is returned in the same form as a failed finish, so callers have one
        // result to check.
        if (auto begun = engine.begin(contextFor(camera, contextRate)); !begun) return std::unexpected(begun.error());
        for (int i = 0; i < count; ++i) {
            // Lets the writer catch up first, so that no frame is dropped and the packet count
            // equals `count`.
            waitForWriter(engine);
            engine.receive(camera.frame(i));
        }
        return finishAndWait(engine);
    }

    // The picture size of a three-frame movie recorded with `context`; empty
    // when recording or reading it back failed.
    QSize recordedSize(const CaptureContext& context) {
        VideoEngine engine;
        if (!engine.begin(context)) return {};
        for (int i = 0; i < 3; ++i) {
            waitForWriter(engine);
            engine.receive(camera.frame(i));
        }
        const auto asset = finishAndWait(engine);
        if (!asset) {
            // ADD_FAILURE is used because the ASSERT macros return without a value and so cannot
            // stand in a function that returns a QSize.
            ADD_FAILURE() << asset.error().errorDescription().toStdString();
            return {};
        }
        const auto probe = MovieProbe::read(asset->url);
        return probe ? QSize(probe->width, probe->height) : QSize();
    }

    // GoogleTest builds a new fixture for each test, so a size or rate changed here does not carry
    // over to the next one.
    SyntheticCamera camera;
};

TEST_F(VideoEngineTest, SixtyFramesAtThirtyGiveTwoSecondsOfH264High) {
    VideoEngine engine(CaptureMode::video, {.format = QStringLiteral("mp4")});
    const auto asset = record(engine, 60);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    EXPECT_EQ(asset->kind, CapturedAsset::Kind::movie);
    EXPECT_EQ(asset->mode, CaptureMode::video);
    EXPECT_TRUE(QFileInfo(asset->url).fileName().startsWith(QStringLiteral("Orlune-")));

    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(probe->videoProfile, kH264High);
    EXPECT_EQ(probe->videoPackets, 60);
    // The last picture starts at 59/30 s and is shown for 1/30 s, which makes 2.0 s.
    EXPECT_NEAR(probe->videoSeconds, 2.0, 0.001);
    EXPECT_EQ(probe->width, 320);
    EXPECT_EQ(probe->height, 240);
    EXPECT_FALSE(engine.isCapturing());
}

// One row: the format setting given to the engine, then the file extension and the container's
// major brand expected from it.
struct ContainerCase {
    const char* format;
    const char* extension;
    // A major brand has four characters, which is why "qt  " carries two trailing spaces.
    const char* brand;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ContainerCase. Failures then show the format instead of raw bytes.
void PrintTo(const ContainerCase& row, std::ostream* out) { *out << '"' << row.format << '"'; }

class ContainerTest : public VideoEngineTest, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(ContainerTest, FormatChoosesTheContainer) {
    VideoEngine engine(CaptureMode::video, {.format = QString::fromLatin1(GetParam().format)});
    const auto asset = record(engine, 3);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    EXPECT_EQ(QFileInfo(asset->url).suffix(), QString::fromLatin1(GetParam().extension));
    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->majorBrand, QString::fromLatin1(GetParam().brand));
}

// The match is exact and case-sensitive: "mp4" gives an MP4 file, while "MP4" and an empty format
// fall back to mov.
INSTANTIATE_TEST_SUITE_P(Formats, ContainerTest,
                         ::testing::Values(ContainerCase{"mp4", "mp4", "isom"}, ContainerCase{"mov", "mov", "qt  "},
                                           ContainerCase{"MP4", "mov", "qt  "}, ContainerCase{"", "mov", "qt  "}),
                         [](const ::testing::TestParamInfo<ContainerCase>& info) {
                             // The returned text becomes part of the test's name, which may not be
                             // empty, so the empty format needs a word of its own.
                             const std::string format = info.param.format;
                             return format.empty() ? std::string("empty") : format;
                         });

TEST(VideoEngineSettings, BitRateScalesWithPixelsAboveAFloor) {
    // 640 x 480 is 307,200 pixels; at 3.6 bits each that is 1,105,920, so the floor of 2,000,000
    // applies.
    EXPECT_EQ(VideoEngine::bitRate(640, 480), 2'000'000);
    // 2,073,600 pixels * 3.6 = 7,464,960. The square below follows the same rule: 1,166,400 * 3.6
    // = 4,199,040.
    EXPECT_EQ(VideoEngine::bitRate(1920, 1080), 7'464'960);
    EXPECT_EQ(VideoEngine::bitRate(1080, 1080), 4'199'040);
}

TEST(VideoEngineSettings, TimeScaleIsTheContextRateTruncated) {
    // 29.97 is the telling row: rounding would give 30, truncation gives 29.
    for (const auto& [rate, scale] : {std::pair{60.0, 60}, {29.97, 29}, {30.0, 30}}) {
        VideoEngine engine;
        CaptureContext context;
        context.dimensions = QSizeF(64, 64);
        context.frameRate = rate;
        ASSERT_TRUE(engine.begin(context));
        EXPECT_EQ(engine.timeScale(), scale) << rate;
    }
    // An engine that has not begun reports 30.
    EXPECT_EQ(VideoEngine().outputFrameRate(), 30.0);
}

TEST_F(VideoEngineTest, PausedFramesAreNeitherCountedNorWrittenAndLeaveNoGap) {
    VideoEngine engine;
    ASSERT_TRUE(engine.begin(contextFor(camera)));
    for (int i = 0; i < 10; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
    }
    // The pause is stamped with the camera's time, not the wall clock, because pictures are timed
    // by capture. From frame 10 to frame 40 it spans one second of camera time.
    engine.setPaused(true, camera.timeOf(10));
    for (int i = 10; i < 40; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
    }
    // Thirty frames arrived during the pause and the count still stands at ten.
    EXPECT_EQ(engine.sourceFrameCount(), 10);
    engine.setPaused(false, camera.timeOf(40));
    for (int i = 40; i < 50; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
    }
    EXPECT_EQ(engine.sourceFrameCount(), 20);

    const auto asset = finishAndWait(engine);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoPackets, 20);
    // Frames 0 to 9 and 40 to 49 are joined up: 20/30 s. Had the pause stayed in the timeline, the
    // movie would last 50/30 s.
    EXPECT_NEAR(probe->videoSeconds, 20 / 30.0, 0.001);
}

TEST_F(VideoEngineTest, PicturesAreTimedByCaptureNotByTheContextRate) {
    // The context promises 30 frames per second; the camera delivers 15.
    camera.rate = 15;
    VideoEngine engine;
    const auto asset = record(engine, 30, 30);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoPackets, 30);
    // The last picture starts 29/15 s after the first. No later picture tells how long it lasts,
    // so it gets one frame at the context's rate, 1/30 s, for about 1.967 s in total.
    EXPECT_NEAR(probe->videoSeconds, 29 / 15.0 + 1 / 30.0, 0.001);
}

TEST_F(VideoEngineTest, FinishingTwiceGivesNotCapturing) {
    VideoEngine engine;
    ASSERT_TRUE(record(engine, 2));
    // The first finish ended the capture, so a second one gives an error and not the same movie
    // again.
    const auto second = finishAndWait(engine);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), CaptureEngineError::notCapturing());
}

TEST_F(VideoEngineTest, FinishingWithoutBeginGivesNotCapturing) {
    VideoEngine engine;
    // A frame handed over before begin neither starts a recording nor counts.
    engine.receive(camera.frame(0));
    EXPECT_EQ(engine.sourceFrameCount(), 0);
    const auto result = finishAndWait(engine);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CaptureEngineError::notCapturing());
}

TEST_F(VideoEngineTest, StoppingBeforeTheFirstFrameLeavesNoFile) {
    VideoEngine engine;
    const auto result = record(engine, 0);
    ASSERT_FALSE(result);
    // The error differs from notCapturing because begin did succeed here; what is missing is a
    // picture.
    EXPECT_EQ(result.error(), CaptureEngineError::encodingFailed(QStringLiteral("No frames were recorded.")));
    EXPECT_EQ(result.error().errorDescription(),
              QStringLiteral("The capture could not be encoded: No frames were recorded."));
    EXPECT_TRUE(filesInCaptureFolder().isEmpty()) << filesInCaptureFolder().join(u',').toStdString();
}

TEST_F(VideoEngineTest, AFinishedMovieNeverReplacesAnExistingFile) {
    // Occupy the names of this second and the next.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList occupied;
    for (const qint64 second : {now, now + 1}) {
        // Names carry whole seconds, so a recording finished within an occupied second would get
        // the same name.
        QFile file(QDir(CaptureFileNaming::outputDirectory()).filePath(QStringLiteral("Orlune-%1.mov").arg(second)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        occupied << file.fileName();
    }
    VideoEngine engine;
    const auto asset = record(engine, 2);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    EXPECT_FALSE(occupied.contains(asset->url)) << asset->url.toStdString();
    // A taken name gets a number before its suffix: "Orlune-1000.mov" would become "Orlune-1000
    // 2.mov".
    EXPECT_TRUE(asset->url.endsWith(QStringLiteral(" 2.mov"))) << asset->url.toStdString();
    for (const QString& path : occupied) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("keep me"));
    }
    // The two occupied files and the new movie make three; hidden files would be counted as well.
    EXPECT_EQ(filesInCaptureFolder().size(), 3) << "no temporary file is left";
}

TEST_F(VideoEngineTest, AnEngineDroppedMidRecordingLeavesNoFile) {
    {
        // The inner scope destroys the engine without a finish, so its destructor has done its
        // cleaning up before the folder is listed.
        VideoEngine engine;
        ASSERT_TRUE(engine.begin(contextFor(camera)));
        for (int i = 0; i < 5; ++i) {
            waitForWriter(engine);
            engine.receive(camera.frame(i));
        }
    }
    EXPECT_TRUE(filesInCaptureFolder().isEmpty()) << filesInCaptureFolder().join(u',').toStdString();
}

TEST_F(VideoEngineTest, FramesAfterFinishAreIgnored) {
    VideoEngine engine;
    ASSERT_TRUE(engine.begin(contextFor(camera)));
    for (int i = 0; i < 4; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
    }
    // The future is deliberately not waited for yet: the next frames arrive while the movie may
    // still be closing.
    QFuture<VideoEngine::FinishResult> future = engine.finish();
    for (int i = 4; i < 8; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
    }
    future.waitForFinished();
    ASSERT_TRUE(future.result());
    // Frames 4 to 7 are neither counted nor written, so the counter and the file agree on four.
    EXPECT_EQ(engine.sourceFrameCount(), 4);
    EXPECT_EQ(MovieProbe::read(future.result()->url)->videoPackets, 4);
}

TEST_F(VideoEngineTest, TheMovieTakesTheSizeOfTheRenderedPicture) {
    // Odd sizes are cut to even ones for 4:2:0 pictures.
    camera.width = 321;
    camera.height = 181;
    VideoEngine engine;
    const auto asset = record(engine, 3);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    // 321 x 181 loses one column and one row, since 4:2:0 stores colour at half the width and
    // height.
    EXPECT_EQ(probe->width, 320);
    EXPECT_EQ(probe->height, 180);
}

TEST_F(VideoEngineTest, SmallMoviesGetTheFloorBitRate) {
    camera.width = 640;
    camera.height = 480;
    VideoEngine engine(CaptureMode::video, {.format = QStringLiteral("mp4")});
    const auto asset = record(engine, 2);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    // x264 writes its settings into the stream; the rate is in kb/s.
    QFile movie(asset->url);
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    const QByteArray bytes = movie.readAll();
    // The spaces on both sides are part of the match; without the last one, a rate such as 20000
    // would pass too.
    EXPECT_TRUE(bytes.contains(" bitrate=2000 ")) << "average bit rate of 2,000,000";
    EXPECT_TRUE(bytes.contains(" rc=abr ")) << "average bit rate control";
}

TEST_F(VideoEngineTest, TheWriterIsSizedFromTheRenderedPictureNotTheContext) {
    // What an aspect crop does: the pictures are smaller than the camera's size.
    camera.width = 240;
    camera.height = 240;
    CaptureContext context = contextFor(camera);
    // The context claims a width of 320 while the frames are 240 wide; the movie has to follow the
    // frames.
    context.dimensions = QSizeF(320, 240);
    EXPECT_EQ(recordedSize(context), QSize(240, 240));
}

TEST_F(VideoEngineTest, ASquareCropOfFullHdGivesASquareMovie) {
    camera.width = 1920;
    camera.height = 1080;
    CaptureContext context = contextFor(camera);
    // Here the frames arrive at full size and the engine does the cropping: a ratio of 1.0 keeps
    // the height of 1080 and cuts the width from 1920 to 1080.
    context.aspectRatio = 1.0;
    EXPECT_EQ(recordedSize(context), QSize(1080, 1080));
}

TEST_F(VideoEngineTest, SoundBecomesAnAacTrackInStepWithThePictures) {
    VideoEngine engine;
    ASSERT_TRUE(engine.begin(contextFor(camera)));
    // Sound before the first picture is dropped.
    engine.receive(camera.tone(-3, 0.1));
    for (int i = 0; i < 60; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
        // Three frames at 30 per second last 0.1 s, the length of one tone, so the 20 tones join
        // without gaps into 2.0 s.
        if (i % 3 == 0) engine.receive(camera.tone(i, 0.1));
    }
    const auto asset = finishAndWait(engine);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->audioCodec, QStringLiteral("aac"));
    EXPECT_EQ(probe->audioSampleRate, 48000);
    EXPECT_EQ(probe->audioChannels, 1);
    // The tolerance leaves room for AAC, which codes sound in blocks of 1024 samples, about 21 ms
    // at 48 kHz.
    EXPECT_NEAR(probe->durationSeconds, 2.0, 0.05);
}

TEST_F(VideoEngineTest, AGapInTheSoundBecomesSilenceSoLaterSoundStaysInStep) {
    VideoEngine engine;
    ASSERT_TRUE(engine.begin(contextFor(camera)));
    for (int i = 0; i < 60; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
        // Frames 20 to 39 come without sound, a gap of 20/30 s in the middle.
        if (i < 20 || i >= 40) engine.receive(camera.tone(i, 1 / 30.0));
    }
    const auto asset = finishAndWait(engine);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    // The tones alone add up to 40/30 s, about 1.33 s. Reaching 2.0 s shows that the gap was
    // filled, not closed up.
    EXPECT_NEAR(probe->audioSeconds, 2.0, 0.05);
}

TEST_F(VideoEngineTest, PauseGatesSoundToo) {
    VideoEngine engine;
    ASSERT_TRUE(engine.begin(contextFor(camera)));
    for (int i = 0; i < 30; ++i) {
        // The pause begins before frame 15 is handed over, so that frame and its tone already fall
        // inside it.
        if (i == 15) engine.setPaused(true, camera.timeOf(15));
        waitForWriter(engine);
        engine.receive(camera.frame(i));
        engine.receive(camera.tone(i, 1 / 30.0));
    }
    engine.setPaused(false, camera.timeOf(30));
    for (int i = 30; i < 45; ++i) {
        waitForWriter(engine);
        engine.receive(camera.frame(i));
        engine.receive(camera.tone(i, 1 / 30.0));
    }
    const auto asset = finishAndWait(engine);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoPackets, 30);
    // Sound from 15 frames before the pause and 15 after it makes 1.0 s; tones let through during
    // the pause would bring it to 1.5 s.
    EXPECT_NEAR(probe->audioSeconds, 1.0, 0.05);
}

}  // namespace
