#include "editing/video_editor.h"
#include "media/movies/movie_frame_reader.h"
#include "media/movies/movie_writer.h"

#include "support/media/ffprobe.h"
#include "support/media/movie_probe.h"
#include "support/media/test_clips.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kFrame = 1.0 / 30;

// What a player's decoder makes of a whole movie.
struct Playback {
    int frames = 0;
    QString complaints;  // anything the decoder said at the error level
};

// ffprobe decoding every picture (-count_frames): their count, and what it said on -v error.
std::optional<Playback> ffprobeFrames(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                              QStringLiteral("v:0"), QStringLiteral("-count_frames"),
                                              QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                                              QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) return std::nullopt;
    Playback playback;
    playback.frames = process.readAllStandardOutput().trimmed().toInt();
    playback.complaints = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return playback;
}

// GStreamer's own demuxer and decoder over the picture track, each decoded
// picture counted at the sink; warnings and errors come back as complaints.
std::optional<Playback> gstreamerFrames(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-v"), QStringLiteral("filesrc"), QStringLiteral("location=") + path, QStringLiteral("!"),
                   QStringLiteral("qtdemux"), QStringLiteral("name=demuxer"), QStringLiteral("demuxer.video_0"),
                   QStringLiteral("!"), QStringLiteral("queue"), QStringLiteral("!"), QStringLiteral("decodebin"),
                   QStringLiteral("!"), QStringLiteral("fakesink"), QStringLiteral("silent=false")});
    if (!process.waitForFinished(120000)) return std::nullopt;
    const QString said = QString::fromUtf8(process.readAllStandardOutput());
    Playback playback;
    playback.frames = int(said.count(QStringLiteral("last-message = chain")));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : (said + u'\n' + errors).split(u'\n'))
        if (line.startsWith(QStringLiteral("ERROR")) || line.startsWith(QStringLiteral("WARNING")))
            playback.complaints += line + u'\n';
    if (process.exitCode() != 0) playback.complaints += QStringLiteral("exit %1").arg(process.exitCode());
    return playback;
}

// How close two pictures are, in dB of peak signal to noise.
double psnr(const QImage& a, const QImage& b) {
    const QImage first = a.convertToFormat(QImage::Format_RGB888);
    const QImage second = b.convertToFormat(QImage::Format_RGB888);
    if (first.size() != second.size()) return 0;
    const cv::Mat one(first.height(), first.width(), CV_8UC3, const_cast<uchar*>(first.constBits()),
                      std::size_t(first.bytesPerLine()));
    const cv::Mat two(second.height(), second.width(), CV_8UC3, const_cast<uchar*>(second.constBits()),
                      std::size_t(second.bytesPerLine()));
    return cv::PSNR(one, two);
}

std::optional<QImage> frameShownAt(const QString& path, double seconds) {
    auto reader = MovieFrameReader::open(path);
    if (!reader) return std::nullopt;
    auto frame = reader->frameShownAt(seconds, QSize(4096, 4096));
    if (!frame) return std::nullopt;
    return *frame;
}

class VideoTrimCopyTest : public ::testing::Test {
protected:
    // Four seconds at 30 a second with a key picture each second, with sound.
    QString clip(const QString& name, bool bPictures) const {
        TestClips::Plan plan;
        plan.size = QSize(320, 240);
        plan.seconds = 4;
        plan.bPictures = bPictures;
        plan.audioChannels = 2;
        plan.clicks = {1.5};
        plan.paint = [](cv::Mat& bgra, int index) {
            // Fine detail, and a band that grows, so a picture from the wrong
            // moment shows; the detail stays, so the encoder adds no key pictures.
            cv::RNG noise(7);
            noise.fill(bgra, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
            bgra.colRange(0, std::min(bgra.cols, index * 2 + 1)).setTo(cv::Scalar(40, 160, 90, 255));
        };
        const QString path = QDir(sources.path()).filePath(name);
        EXPECT_TRUE(TestClips::make(path, plan)) << qPrintable(name);
        const auto probe = Ffprobe::read(path);
        EXPECT_TRUE(probe);
        if (probe) {
            EXPECT_EQ(probe->keyTimes, (std::vector<double>{0, 1, 2, 3}));
        }
        return path;
    }
    std::expected<QString, EditorError> trim(const QString& path, double start, std::optional<double> end) const {
        VideoEditor::Edit edit;
        edit.start = start;
        edit.end = end;
        return VideoEditor::exportClipNow(path, edit, {}, output.path());
    }

    QTemporaryDir sources;
    QTemporaryDir output;
};

// Cut points against the key pictures at 0, 1, 2 and 3 s: on one, just after,
// just before the next, and a range with none inside; the kept pictures are
// exactly the source's, and every player decodes all of them.
TEST_F(VideoTrimCopyTest, EveryCutIsExactToTheFrameAndThePlayersDecodeEveryPicture) {
    struct Case {
        const char* name;
        double start;
        std::optional<double> end;
        int first;  // the source frames kept, first and last
        int last;
    };
    const Case cases[] = {
        {"on key pictures", 1.0, 3.0, 30, 89},
        {"just after a key picture", 1.0 + kFrame, 2.0 + kFrame, 31, 60},
        {"just before the next key picture", 2.0 - kFrame, 3.0 - kFrame, 59, 88},
        {"between frames, to the clip's end", 0.5 + kFrame / 2, std::nullopt, 15, 119},
        {"no key picture inside", 1.2, 1.8, 36, 53},
    };
    for (const bool bPictures : {false, true}) {
        const QString source = clip(bPictures ? QStringLiteral("reordered.mov") : QStringLiteral("camera.mov"), bPictures);
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.name) + (bPictures ? ", B-pictures" : ", camera"));
            const auto result = trim(source, test.start, test.end);
            ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
            const int count = test.last - test.first + 1;

            const auto frames = TestClips::decodeFrames(*result);
            ASSERT_EQ(int(frames.size()), count);
            for (int i = 0; i < count; ++i) EXPECT_EQ(frames[std::size_t(i)].code, test.first + i) << i;
            EXPECT_NEAR(frames.front().seconds, 0, 0.001);
            const auto probe = MovieProbe::read(*result);
            ASSERT_TRUE(probe);
            const double seconds = test.end.value_or(4.0) - test.start;
            EXPECT_NEAR(probe->videoEnd, seconds, kFrame + 0.001);
            EXPECT_NEAR(probe->audioEnd, seconds, 0.01);

            // The first and last pictures are the source's at the cuts.
            const auto firstKept = frameShownAt(*result, 0);
            const auto firstSource = frameShownAt(source, test.first * kFrame);
            const auto lastKept = frameShownAt(*result, (count - 1) * kFrame);
            const auto lastSource = frameShownAt(source, test.last * kFrame);
            ASSERT_TRUE(firstKept && firstSource && lastKept && lastSource);
            EXPECT_GT(psnr(*firstKept, *firstSource), 30);
            EXPECT_GT(psnr(*lastKept, *lastSource), 30);

            const auto ffprobe = ffprobeFrames(*result);
            ASSERT_TRUE(ffprobe);
            EXPECT_EQ(ffprobe->frames, count);
            EXPECT_EQ(ffprobe->complaints, QString());
            const auto gstreamer = gstreamerFrames(*result);
            ASSERT_TRUE(gstreamer);
            EXPECT_EQ(gstreamer->frames, count);
            EXPECT_EQ(gstreamer->complaints, QString());
        }
    }
}

// Between the key pictures inside the range the stored pictures are the
// source's own bytes; only those around the cuts are encoded again.
TEST_F(VideoTrimCopyTest, ThePicturesBetweenTheKeyPicturesAreCopiedAsStored) {
    const QString source = clip(QStringLiteral("camera.mov"), false);
    const auto result = trim(source, 0.5, 3.5);
    ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
    const QStringList stored = ffprobePictureHashes(source);
    const QStringList kept = ffprobePictureHashes(*result);
    ASSERT_EQ(stored.size(), 120);
    ASSERT_EQ(kept.size(), 90);
    // Source pictures 30 to 89 are kept pictures 15 to 74, the first with the
    // source's parameter sets put before it.
    EXPECT_EQ(kept.mid(16, 59).join(u' '), stored.mid(31, 59).join(u' '));
    EXPECT_NE(kept.mid(0, 15).join(u' '), stored.mid(15, 15).join(u' '));
    EXPECT_NE(kept.mid(75).join(u' '), stored.mid(90, 15).join(u' '));
}

// A movie as the camera writes it: fragments, a key picture each second,
// capture times, sound from the microphone.
TEST_F(VideoTrimCopyTest, ACameraMovieTrimmedBetweenKeyPicturesPlaysWholeAndExact) {
    MovieWriterSettings settings;
    settings.path = QDir(sources.path()).filePath(QStringLiteral("recording.mov"));
    settings.width = 320;
    settings.height = 240;
    settings.frameRate = 30;
    settings.timeBase = AVRational{1, 90000};
    settings.withAudio = true;
    auto writer = MovieWriter::create(settings);
    ASSERT_TRUE(writer);
    AudioBuffer sound;
    sound.channels = 1;
    sound.samples = QByteArray(1600 * qsizetype(sizeof(float)), '\0');
    for (int index = 0; index < 120; ++index) {
        cv::Mat picture(240, 320, CV_8UC4, cv::Scalar(90, 90, 90, 255));
        picture.colRange(0, index * 2 + 1).setTo(cv::Scalar(40, 160, 90, 255));
        TestClips::drawCode(picture, index);
        ASSERT_TRUE((*writer)->appendVideo(picture, std::int64_t(index) * 3000));
        ASSERT_TRUE((*writer)->appendAudio(sound, std::int64_t(index) * 1600));
    }
    ASSERT_TRUE((*writer)->finish());

    const auto result = trim(settings.path, 0.5 + kFrame / 2, 3.5);
    ASSERT_TRUE(result) << qPrintable(result.error().errorDescription());
    const auto frames = TestClips::decodeFrames(*result);
    ASSERT_EQ(frames.size(), 90u);
    for (int i = 0; i < 90; ++i) EXPECT_EQ(frames[std::size_t(i)].code, 15 + i) << i;
    // Copied, not encoded again: source pictures 31 to 89 are kept as stored.
    EXPECT_EQ(ffprobePictureHashes(*result).mid(16, 59).join(u' '),
              ffprobePictureHashes(settings.path).mid(31, 59).join(u' '));
    const auto probe = MovieProbe::read(*result);
    ASSERT_TRUE(probe);
    EXPECT_NEAR(probe->videoEnd, 3.0 - kFrame / 2, kFrame + 0.001);
    EXPECT_NEAR(probe->audioEnd, 3.0 - kFrame / 2, 0.01);
    const auto ffprobe = ffprobeFrames(*result);
    ASSERT_TRUE(ffprobe);
    EXPECT_EQ(ffprobe->frames, 90);
    EXPECT_EQ(ffprobe->complaints, QString());
    const auto gstreamer = gstreamerFrames(*result);
    ASSERT_TRUE(gstreamer);
    EXPECT_EQ(gstreamer->frames, 90);
    EXPECT_EQ(gstreamer->complaints, QString());
}

}  // namespace
