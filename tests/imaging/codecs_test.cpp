/*
 * Sends small made-up pictures through the HEIF, JPEG and PNG encoders and checks what comes back:
 * size, colour, thumbnail, alpha, colour labels, buffer reuse and errors. The HEIF round trips
 * write to a temporary folder, close the file and read it again by its path, through HeifReader,
 * the heif-info tool or libheif itself, while JPEG and PNG stay in memory. Colours go in as blue,
 * green, red, alpha and are compared as red, green, blue, within a few steps because the coding is
 * lossy.
 */
#include "imaging/codecs/heif_encoder.h"
#include "imaging/codecs/heif_handles.h"
#include "imaging/codecs/heif_reader.h"
#include "imaging/codecs/jpeg_encoder.h"
#include "imaging/codecs/png_encoder.h"

#include <opencv2/core.hpp>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// cv::Mat takes rows before columns, so the height goes first. The scalar is in BGRA order: {40,
// 120, 200, 255} comes back as red 200, green 120, blue 40.
cv::Mat flatPicture(int width, int height, cv::Scalar bgra) { return cv::Mat(height, width, CV_8UC4, bgra); }

TEST(HeifCodec, RoundTripKeepsSizeColourAndThumbnail) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("flat.heic"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const auto written = HeifEncoder::encode(flatPicture(640, 480, {40, 120, 200, 255}), file);
    ASSERT_TRUE(written.has_value()) << written.error().errorDescription().toStdString();
    // Closed first, so that buffered bytes are on disk before the reader opens the path for
    // itself.
    file.close();

    const auto size = HeifReader::size(path);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, QSize(640, 480));

    const auto picture = HeifReader::decode(path);
    ASSERT_TRUE(picture.has_value());
    const QColor centre = picture->pixelColor(320, 240);
    EXPECT_NEAR(centre.red(), 200, 6);
    EXPECT_NEAR(centre.green(), 120, 6);
    EXPECT_NEAR(centre.blue(), 40, 6);

    const auto thumbnail = HeifReader::thumbnail(path);
    ASSERT_TRUE(thumbnail.has_value()) << thumbnail.error().errorDescription().toStdString();
    // The thumbnail keeps the picture's shape: both sides of 640 × 480 are halved.
    EXPECT_EQ(thumbnail->size(), QSize(320, 240));
}

// Opaque pictures reach the encoder as 4:2:0 YCbCr made here: every colour,
// and the last row and column of an odd-sized picture (chroma of one pixel
// wide or high), comes back as it went in.
TEST(HeifCodec, OpaqueColoursComeBackAtEvenAndOddSizes) {
    const cv::Scalar colours[] = {{40, 120, 200, 255}, {230, 30, 20, 255}, {10, 200, 60, 255}, {250, 250, 250, 255},
                                  {5, 5, 5, 255}};
    for (const cv::Size size : {cv::Size(640, 480), cv::Size(333, 211)}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        cv::Mat picture(size, CV_8UC4);
        // The 1 added makes five bands cover the whole width: 333 / 5 + 1 = 67, and 5 × 67 = 335
        // is cut back to 333 below. Bands of 66 would end at 330 and leave three columns with no
        // colour set.
        const int band = size.width / int(std::size(colours)) + 1;
        for (int i = 0; i < int(std::size(colours)); ++i)
            picture.colRange(i * band, std::min(size.width, (i + 1) * band)).setTo(colours[i]);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bands.heic"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(HeifEncoder::encode(picture, file, {QStringLiteral("ultrafast"), 90, 0, false}).has_value());
        file.close();

        const auto decoded = HeifReader::decode(path);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->size(), QSize(size.width, size.height));
        for (int i = 0; i < int(std::size(colours)); ++i) {
            // The middle of a band, away from its edges, where halved chroma mixes neighbouring
            // colours: for the last band of the 333 wide picture, 4 × 67 + 33 = 301.
            const int x = std::min(size.width - 1, i * band + band / 2);
            // With 211 rows the last chroma row covers a single row of pixels, so row 210 shows
            // whether that edge was handled.
            for (const int y : {0, size.height / 2, size.height - 1}) {
                const QColor shown = decoded->pixelColor(x, y);
                EXPECT_NEAR(shown.red(), colours[i][2], 8) << "band " << i << " row " << y;
                EXPECT_NEAR(shown.green(), colours[i][1], 8) << "band " << i << " row " << y;
                EXPECT_NEAR(shown.blue(), colours[i][0], 8) << "band " << i << " row " << y;
            }
        }
    }
}

TEST(HeifCodec, DecodingIntoABufferGivesTheSamePixelsAndReusesItsMemory) {
    QTemporaryDir folder;
    const auto write = [&](const QString& name, cv::Size size) {
        cv::Mat picture(size, CV_8UC4);
        // The upper bound of randu is exclusive, so 256 lets 255 occur. Noise on the right and one
        // flat colour on the left make shifted or stale pixels show up in the comparison.
        cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
        picture.colRange(0, size.width / 2).setTo(cv::Scalar(40, 120, 200, 255));
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && HeifEncoder::encode(picture, file).has_value());
        return path;
    };
    const QString large = write(QStringLiteral("large.heic"), {640, 480});
    const QString small = write(QStringLiteral("small.heic"), {320, 200});

    QImage buffer;
    // The order tries each case: an empty buffer, one that already has the right size, one too
    // large and one too small.
    for (const QString& path : {large, large, small, large}) {
        // constBits does not detach the image; bits could copy shared pixels and so change the
        // very address being compared.
        const uchar* const before = buffer.constBits();
        const QSize sizeBefore = buffer.size();
        const auto decoded = HeifReader::decode(path, buffer);
        ASSERT_TRUE(decoded.has_value()) << decoded.error().errorDescription().toStdString();
        const auto expected = HeifReader::decode(path);
        ASSERT_TRUE(expected.has_value());
        // Images of different formats do not compare equal, so the plain decode is converted to
        // the buffer's format first.
        EXPECT_EQ(buffer, expected->convertToFormat(QImage::Format_RGB32)) << "not the pixels of a plain decode";
        EXPECT_EQ(buffer.colorSpace(), QColorSpace(QColorSpace::SRgb));
        // True only on the second pass, large after large; on the others the size changes and new
        // memory is allowed.
        if (sizeBefore == buffer.size()) {
            EXPECT_EQ(buffer.constBits(), before) << "a buffer of the right size was replaced";
        }
    }
}

TEST(HeifCodec, PictureSmallerThanTheThumbnailHasNone) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("small.heic"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const auto written = HeifEncoder::encode(flatPicture(200, 100, {0, 0, 0, 255}), file);
    ASSERT_TRUE(written.has_value()) << written.error().errorDescription().toStdString();
    file.close();
    const auto thumbnail = HeifReader::thumbnail(path);
    // Both sides are below the 320 × 240 thumbnail of the first test. The missing thumbnail is
    // reported as an error of its own, while the picture's size still reads normally.
    ASSERT_FALSE(thumbnail.has_value());
    EXPECT_EQ(thumbnail.error(), CodecError::noThumbnail());
    EXPECT_EQ(HeifReader::size(path).value_or(QSize()), QSize(200, 100));
}

TEST(HeifCodec, AlphaIsWrittenOnlyWhenAskedForAndSomePixelIsNotOpaque) {
    if (QStandardPaths::findExecutable(QStringLiteral("heif-info")).isEmpty()) GTEST_SKIP() << "no heif-info";
    cv::Mat halfClear = flatPicture(64, 48, {40, 120, 200, 255});
    // The left 32 of 64 columns become fully transparent and keep their colour, so the two
    // pictures differ in alpha alone.
    halfClear.colRange(0, 32).setTo(cv::Scalar(40, 120, 200, 0));
    const struct {
        const char* name;
        cv::Mat picture;
        bool keepAlpha;
        const char* alpha;
    } table[] = {
        {"half clear, camera settings", halfClear, false, "alpha channel: no"},
        {"half clear, alpha kept", halfClear, true, "alpha channel: yes"},
        {"opaque, alpha kept", flatPicture(64, 48, {40, 120, 200, 255}), true, "alpha channel: no"},
    };
    QTemporaryDir folder;
    for (const auto& row : table) {
        // Each row writes to the same path; opening for writing alone empties the file, so nothing
        // is left over from the row before.
        const QString path = folder.filePath(QStringLiteral("alpha.heic"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        HeifEncoder::Options options;
        options.keepAlpha = row.keepAlpha;
        ASSERT_TRUE(HeifEncoder::encode(row.picture, file, options).has_value()) << row.name;
        file.close();
        QProcess info;
        info.start(QStringLiteral("heif-info"), {path});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(info.readAllStandardOutput().contains(row.alpha)) << row.name;
        EXPECT_EQ(HeifReader::size(path).value_or(QSize()), QSize(64, 48)) << row.name;
    }
}

// Every photo names its colours in the file (an nclx "colr" box), so no
// reader has to guess them: sRGB primaries and curve, full range, and the
// matrix its pixels were converted with; a transparent one too.
TEST(HeifCodec, PhotosAreLabelledSrgb) {
    if (QStandardPaths::findExecutable(QStringLiteral("heif-info")).isEmpty()) GTEST_SKIP() << "no heif-info";
    cv::Mat halfClear = flatPicture(64, 48, {40, 120, 200, 255});
    halfClear.colRange(0, 32).setTo(cv::Scalar(40, 120, 200, 0));
    const struct {
        const char* name;
        cv::Mat picture;
        bool keepAlpha;
    } table[] = {
        {"opaque", flatPicture(640, 480, {40, 120, 200, 255}), false},
        {"half clear, alpha kept", halfClear, true},
    };
    QTemporaryDir folder;
    for (const auto& row : table) {
        const QString path = folder.filePath(QStringLiteral("labelled.heic"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        HeifEncoder::Options options;
        options.keepAlpha = row.keepAlpha;
        ASSERT_TRUE(HeifEncoder::encode(row.picture, file, options).has_value()) << row.name;
        file.close();

        QProcess info;
        info.start(QStringLiteral("heif-info"), {path});
        ASSERT_TRUE(info.waitForFinished(30000)) << row.name;
        // The tool's output tells only which kind of profile the file holds; its values are read
        // through libheif below.
        EXPECT_TRUE(info.readAllStandardOutput().contains("color profile: nclx")) << row.name;

        const Heif::ContextPtr context(heif_context_alloc());
        ASSERT_EQ(heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code,
                  heif_error_Ok)
            << row.name;
        heif_image_handle* rawHandle = nullptr;
        ASSERT_EQ(heif_context_get_primary_image_handle(context.get(), &rawHandle).code, heif_error_Ok) << row.name;
        // Each raw pointer gets its owner as soon as the call has succeeded, so a later failed
        // assertion still frees it. The context is declared first and is released last.
        const Heif::HandlePtr primary(rawHandle);
        heif_color_profile_nclx* rawNclx = nullptr;
        ASSERT_EQ(heif_image_handle_get_nclx_color_profile(primary.get(), &rawNclx).code, heif_error_Ok) << row.name;
        const Heif::NclxPtr nclx(rawNclx);
        // sRGB shares its primaries with BT.709, and IEC 61966-2-1 is its curve. The matrix is
        // BT.601 all the same, since it must match the conversion of the pixels: a reader that
        // applied the BT.709 one would shift the colours.
        EXPECT_EQ(nclx->color_primaries, heif_color_primaries_ITU_R_BT_709_5) << row.name;
        EXPECT_EQ(nclx->transfer_characteristics, heif_transfer_characteristic_IEC_61966_2_1) << row.name;
        EXPECT_EQ(nclx->matrix_coefficients, heif_matrix_coefficients_ITU_R_BT_601_6) << row.name;
        EXPECT_EQ(nclx->full_range_flag, 1) << row.name;
    }
}

TEST(HeifCodec, UnknownPresetAndNonBgraInputAreErrors) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    HeifEncoder::Options options;
    options.preset = QStringLiteral("warp-speed");
    const auto unknownPreset = HeifEncoder::encode(flatPicture(64, 64, {0, 0, 0, 255}), buffer, options);
    ASSERT_FALSE(unknownPreset.has_value());
    // Only the kind is compared, because the text comes from libheif and may differ between its
    // versions.
    EXPECT_EQ(unknownPreset.error().kind(), CodecError::Kind::encodingFailed);
    EXPECT_FALSE(unknownPreset.error().errorDescription().isEmpty()) << "libheif's own words";
    // Three channels instead of four, with default options, so the pixel format is the only thing
    // wrong; this error carries no outside text and can be compared whole.
    const auto notBgra = HeifEncoder::encode(cv::Mat(64, 64, CV_8UC3), buffer);
    ASSERT_FALSE(notBgra.has_value());
    EXPECT_EQ(notBgra.error(), CodecError::notBgra());
    const auto missing = HeifReader::size(QStringLiteral("/nonexistent.heic"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind(), CodecError::Kind::decodingFailed);
}

TEST(QtStillCodecs, JpegAndPngAreTaggedSrgbAndKeepColour) {
    const cv::Mat picture = flatPicture(64, 32, {40, 120, 200, 255});
    // Both formats share the checks, and the tolerance of 3 is there for JPEG's loss.
    for (const bool png : {false, true}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const auto written = png ? PngEncoder::encode(picture, buffer) : JpegEncoder::encode(picture, buffer);
        ASSERT_TRUE(written.has_value());
        const QImage decoded = QImage::fromData(buffer.data());
        EXPECT_EQ(decoded.size(), QSize(64, 32));
        EXPECT_EQ(decoded.colorSpace(), QColorSpace(QColorSpace::SRgb)) << (png ? "png" : "jpeg");
        EXPECT_NEAR(decoded.pixelColor(10, 10).red(), 200, 3);
        EXPECT_NEAR(decoded.pixelColor(10, 10).blue(), 40, 3);
    }
}

TEST(QtStillCodecs, JpegQualityChangesTheSize) {
    // Noise fills every block with detail that a lower quality throws away; a flat picture would
    // come out at nearly the same size either way.
    cv::Mat noise(240, 320, CV_8UC4);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
    QBuffer low;
    QBuffer high;
    low.open(QIODevice::WriteOnly);
    high.open(QIODevice::WriteOnly);
    ASSERT_TRUE(JpegEncoder::encode(noise, low, 0.3).has_value());
    ASSERT_TRUE(JpegEncoder::encode(noise, high, 0.92).has_value());
    EXPECT_LT(low.size(), high.size());
}

}  // namespace
