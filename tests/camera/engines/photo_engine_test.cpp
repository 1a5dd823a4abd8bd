/*
 * Feeds synthetic frames to a PhotoEngine and inspects the files it writes, by suffix, leading
 * bytes and decoded size. A frame must be received before a snap, and the snap then returns either
 * an asset or an error, directly or through a future. Replaceable encoders and a post-process
 * function let tests force failures at a chosen stage. The tests share the output folder, and
 * several expect it to hold nothing from elsewhere. The last two check the step that makes a
 * picture compact before encoding.
 */
#include "camera/engines/photo_engine.h"

#include "core/capture_file_naming.h"
#include "imaging/codecs/heif_reader.h"
#include "looks/normalise.h"

#include <opencv2/core.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each pixel encodes its own position, so a shifted crop shows up as a wrong value. The values
// wrap at 256: column 300 stores 44 in the first channel.
CameraFrame syntheticFrame(int width = 320, int height = 240) {
    cv::Mat pixels(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.at<cv::Vec4b>(y, x) = {static_cast<uchar>(x), static_cast<uchar>(y), static_cast<uchar>(x ^ y), 255};
        }
    }
    return {pixels, std::chrono::steady_clock::now()};
}

// Hidden files are listed too, so a leftover temporary file can't escape the checks that use this.
QStringList allEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// HEIC files go through the project's own reader, the others through Qt. An unreadable file gives
// a size that matches no expectation here, so the comparison fails instead of crashing.
QSize decodedSize(const QString& path) {
    if (path.endsWith(QStringLiteral(".heic"))) return HeifReader::size(path).value_or(QSize());
    return QImageReader(path).read().size();
}

// Returns fewer bytes when the file is shorter, and none when it can't be opened.
QByteArray head(const QString& path, int bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(bytes);
}

struct FormatCase {
    PhotoFormat format;
    QString extension;
    // Byte signature of the format. In HEIF it follows the four-byte length of the first box,
    // hence the offset of 4 there.
    QByteArray magic;      // expected at `magicOffset`
    int magicOffset;
};

class PhotoFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PhotoFormats, WritesTheFormatItsIdNamesAtTheFrameSize) {
    const FormatCase& c = GetParam();
    PhotoEngine engine(CaptureMode::photo);
    // The engine encodes the frame it holds, so this has to come before the snap.
    engine.receive(syntheticFrame());

    const auto asset = engine.snapNow(CaptureContext{}, c.format);

    ASSERT_TRUE(asset.has_value()) << asset.error().errorDescription().toStdString();
    EXPECT_EQ(QFileInfo(asset->url).suffix(), c.extension);
    EXPECT_EQ(QFileInfo(asset->url).absolutePath(), CaptureFileNaming::outputDirectory());
    EXPECT_TRUE(QFileInfo(asset->url).fileName().startsWith(QStringLiteral("Orlune-")));
    // For HEIF, 4 + 8 = 12 bytes are read and the first 4 dropped, which leaves "ftypheic".
    EXPECT_EQ(head(asset->url, c.magicOffset + c.magic.size()).mid(c.magicOffset), c.magic);
    EXPECT_EQ(decodedSize(asset->url), QSize(320, 240));
    EXPECT_EQ(asset->kind, CapturedAsset::Kind::still);
    EXPECT_EQ(asset->mode, CaptureMode::photo);
    // The folder must contain this one file and nothing else, so it has to be empty when each case
    // starts.
    EXPECT_EQ(allEntries(CaptureFileNaming::outputDirectory()), QStringList{QFileInfo(asset->url).fileName()})
        << "no temporary file is left behind";
}

// A text naming no format is turned into JPEG where it is read
// (OrluneState::apply), so the engine only ever sees the three.
INSTANTIATE_TEST_SUITE_P(
    FormatIds, PhotoFormats,
    ::testing::Values(FormatCase{PhotoFormat::heif, QStringLiteral("heic"), QByteArrayLiteral("ftypheic"), 4},
                      FormatCase{PhotoFormat::png, QStringLiteral("png"), QByteArrayLiteral("\x89PNG"), 0},
                      FormatCase{PhotoFormat::jpeg, QStringLiteral("jpg"), QByteArrayLiteral("\xFF\xD8\xFF"), 0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        // GoogleTest allows only letters, digits and underscores in these names and needs them to
        // be unique; the index sees to the second.
        return QStringLiteral("%1_%2").arg(info.index).arg(toRaw(info.param.format)).toStdString();
    });

// The frame is larger than the thumbnail, so real scaling is needed. With its proportions kept,
// 1280 by 720 becomes 320 by 180; only the longer side is checked.
TEST(PhotoEngine, HeifPhotoCarriesAThumbnail) {
    PhotoEngine engine(CaptureMode::portrait);
    engine.receive(syntheticFrame(1280, 720));
    const auto asset = engine.snapNow(CaptureContext{}, PhotoFormat::heif);
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->mode, CaptureMode::portrait);

    const auto thumbnail = HeifReader::thumbnail(asset->url);
    ASSERT_TRUE(thumbnail.has_value()) << thumbnail.error().errorDescription().toStdString();
    EXPECT_EQ(std::max(thumbnail->width(), thumbnail->height()), 320);
}

// A snap without a frame must fail before it creates any file.
TEST(PhotoEngine, NoFrameGivesNoFrameAvailableAndNoFile) {
    PhotoEngine engine(CaptureMode::photo);
    const auto asset = engine.snapNow(CaptureContext{}, PhotoFormat::heif);
    ASSERT_FALSE(asset.has_value());
    EXPECT_EQ(asset.error(), CaptureEngineError::noFrameAvailable());
    EXPECT_TRUE(allEntries(CaptureFileNaming::outputDirectory()).isEmpty());
}

TEST(PhotoEngine, FailedHeifOrPngWriteFallsBackToJpeg) {
    for (const PhotoFormat format : {PhotoFormat::heif, PhotoFormat::png}) {
        auto encoders = StillEncoders::standard();
        const auto refuse = [](const cv::Mat&, QIODevice&) -> std::expected<void, CodecError> {
            return std::unexpected(CodecError::encodingFailed(QStringLiteral("refused")));
        };
        // Both encoders refuse, so neither format can stand in for the other and JPEG is the one
        // left.
        encoders.heif = refuse;
        encoders.png = refuse;
        PhotoEngine engine(CaptureMode::photo, encoders);
        engine.receive(syntheticFrame());

        const auto asset = engine.snapNow(CaptureContext{}, format);

        ASSERT_TRUE(asset.has_value()) << toRaw(format).toStdString();
        EXPECT_EQ(QFileInfo(asset->url).suffix(), QStringLiteral("jpg"));
        EXPECT_EQ(head(asset->url, 3), QByteArrayLiteral("\xFF\xD8\xFF"));
        // The refused attempt must have cleaned up its partial file as well.
        EXPECT_TRUE(allEntries(CaptureFileNaming::outputDirectory()).filter(QStringLiteral(".part")).isEmpty());
        QFile::remove(asset->url);
    }
}

// JPEG is the last resort, so its failure is final and the codec's own reason is passed on.
TEST(PhotoEngine, FailedJpegWriteIsEncodingFailedWithTheReason) {
    auto encoders = StillEncoders::standard();
    encoders.jpeg = [](const cv::Mat&, QIODevice&) -> std::expected<void, CodecError> {
        return std::unexpected(CodecError::encodingFailed(QStringLiteral("disk full")));
    };
    PhotoEngine engine(CaptureMode::photo, encoders);
    engine.receive(syntheticFrame());

    const auto asset = engine.snapNow(CaptureContext{}, PhotoFormat::jpeg);

    ASSERT_FALSE(asset.has_value());
    EXPECT_EQ(asset.error(), CaptureEngineError::encodingFailed(QStringLiteral("disk full")));
    EXPECT_TRUE(allEntries(CaptureFileNaming::outputDirectory()).isEmpty());
}

TEST(PhotoEngine, EmptyRenderedImageIsEncodingFailed) {
    // The post-process function hands back an empty picture, which must end as an error, not as a
    // file or a crash.
    PhotoEngine engine(CaptureMode::photo, StillEncoders::standard(), [](const cv::Mat&) { return cv::Mat(); });
    engine.receive(syntheticFrame());

    const auto asset = engine.snapNow(CaptureContext{}, PhotoFormat::png);

    ASSERT_FALSE(asset.has_value());
    EXPECT_EQ(asset.error().errorDescription(),
              QStringLiteral("The capture could not be encoded: The processed frame was empty."));
}

TEST(PhotoEngine, PostProcessRunsAfterThePipeline) {
    // The result is a view into the larger picture, not a compact copy. Its file measuring 100 by
    // 50 proves that the function's output is what gets encoded.
    PhotoEngine engine(CaptureMode::portrait, StillEncoders::standard(),
                       [](const cv::Mat& image) { return cv::Mat(image, cv::Rect(0, 0, 100, 50)); });
    engine.receive(syntheticFrame());
    const auto asset = engine.snapNow(CaptureContext{}, PhotoFormat::png);
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(decodedSize(asset->url), QSize(100, 50));
}

// The two frames differ in size, so the size of the file tells which one was used.
TEST(PhotoEngine, KeepsOnlyTheNewestFrameAndStoresTheContext) {
    PhotoEngine engine(CaptureMode::photo);
    engine.receive(syntheticFrame(64, 48));
    engine.receive(syntheticFrame(96, 64));
    CaptureContext context;
    context.exposureBias = 0.5;

    const auto asset = engine.snapNow(context, PhotoFormat::png);

    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(decodedSize(asset->url), QSize(96, 64));
    ASSERT_TRUE(engine.context().has_value());
    EXPECT_EQ(engine.context()->exposureBias, 0.5);
}

// Both snaps use the same received frame, so a snap must not use it up. File names have to differ
// even when the time in them is the same.
TEST(PhotoEngine, TwoPhotosInOneSecondKeepBothFiles) {
    PhotoEngine engine(CaptureMode::photo);
    engine.receive(syntheticFrame());
    const auto first = engine.snapNow(CaptureContext{}, PhotoFormat::png);
    const auto second = engine.snapNow(CaptureContext{}, PhotoFormat::png);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->url, second->url);
    EXPECT_TRUE(QFileInfo::exists(first->url));
    EXPECT_TRUE(QFileInfo::exists(second->url));
}

TEST(PhotoEngine, SnapFinishesOffTheMainThreadEvenWhenTheEngineIsGone) {
    auto engine = std::make_unique<PhotoEngine>(CaptureMode::photo);
    engine->receive(syntheticFrame());
    QFutureWatcher<PhotoEngine::Snapped> watcher;
    // The spy is attached before the future is set, so the finished signal can't be missed.
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(engine->snap(CaptureContext{}, PhotoFormat::jpeg));
    // The engine goes away while the work may still be running, so that work must own everything
    // it touches.
    engine.reset();

    ASSERT_TRUE(finished.wait(10000));
    const auto asset = watcher.result();
    ASSERT_TRUE(asset.has_value());
    EXPECT_TRUE(QFileInfo::exists(asset->url));
}

// With no frame there is nothing to wait for: the future is already finished when it is returned,
// without an event loop.
TEST(PhotoEngine, AsyncSnapWithoutFrameIsReadyWithTheError) {
    PhotoEngine engine(CaptureMode::photo);
    const auto future = engine.snap(CaptureContext{}, PhotoFormat::heif);
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result().error(), CaptureEngineError::noFrameAvailable());
}

TEST(NormaliseBeforeEncoding, ViewBecomesACompactPictureAtTheOrigin) {
    const cv::Mat whole = syntheticFrame().pixels;
    const cv::Mat view(whole, cv::Rect(10, 20, 100, 50));

    const cv::Mat normal = Looks::normalise(view);

    EXPECT_EQ(normal.size(), cv::Size(100, 50));
    EXPECT_FALSE(normal.isSubmatrix());
    // Rect takes x then y while at() takes row then column, so the view's origin (10, 20) is read
    // at (20, 10) in the whole picture.
    EXPECT_EQ(normal.at<cv::Vec4b>(0, 0), whole.at<cv::Vec4b>(20, 10));
}

TEST(NormaliseBeforeEncoding, PictureAtTheOriginIsUnmovedAndEmptyStaysEmpty) {
    const cv::Mat whole = syntheticFrame().pixels;
    // The same data pointer means no copy was made, so writing into the result would change the
    // input too.
    EXPECT_EQ(Looks::normalise(whole).data, whole.data);
    EXPECT_TRUE(Looks::normalise(cv::Mat()).empty());
}

}  // namespace
