// A HEIF photo exported unchanged as JPEG goes from the decoder's YCbCr
// planes straight into the JPEG. What it writes is the general path's
// picture (the same size, orientation and pixels within rounding) with the
// same header, profile and tables; a picture the planes cannot carry (deeper
// than 8 bits, with alpha, over a limited range) takes the general path.
#include "editing/batch_export.h"
#include "imaging/codecs/heif_encoder.h"

#include "support/media/test_picture.h"

#include <libheif/heif.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// How a test HEIC differs from what the camera writes.
struct HeicKind {
    int bitDepth = 8;
    bool alpha = false;
    bool fullRange = true;
    bool labelled = true;  // the colours named in the file, not only in the coded stream
    heif_orientation orientation = heif_orientation_normal;
};

template <typename T, auto Free>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

// `bgra` as the picture shown, stored with `kind`'s depth, alpha, range and
// orientation tag (libheif keeps the pixels as given and tags how to show them).
bool writeHeic(const QString& path, const cv::Mat& bgra, const HeicKind& kind) {
    const Owned<heif_context, &heif_context_free> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return false;
    const Owned<heif_encoder, &heif_encoder_release> encoder(rawEncoder);
    heif_encoder_set_parameter_string(encoder.get(), "preset", "ultrafast");
    heif_encoder_set_lossy_quality(encoder.get(), 90);

    const heif_chroma chroma = kind.bitDepth > 8 ? heif_chroma_interleaved_RRGGBB_LE
                               : kind.alpha      ? heif_chroma_interleaved_RGBA
                                                 : heif_chroma_interleaved_RGB;
    const int channels = kind.alpha ? 4 : 3;
    heif_image* rawImage = nullptr;
    if (heif_image_create(bgra.cols, bgra.rows, heif_colorspace_RGB, chroma, &rawImage).code != heif_error_Ok) return false;
    const Owned<heif_image, &heif_image_release> image(rawImage);
    heif_image_add_plane(image.get(), heif_channel_interleaved, bgra.cols, bgra.rows, kind.bitDepth);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    cv::Mat rgb;
    cv::cvtColor(bgra, rgb, kind.alpha ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGRA2RGB);
    if (kind.alpha) {
        // A transparent band down the left edge.
        for (int row = 0; row < rgb.rows; ++row)
            for (int column = 0; column < rgb.cols / 4; ++column) rgb.at<cv::Vec4b>(row, column)[3] = 0;
    }
    for (int row = 0; row < rgb.rows; ++row) {
        uint8_t* out = plane + std::ptrdiff_t(row) * stride;
        const uint8_t* in = rgb.ptr<uint8_t>(row);
        if (kind.bitDepth == 8) {
            std::memcpy(out, in, std::size_t(rgb.cols) * channels);
            continue;
        }
        for (int i = 0; i < rgb.cols * channels; ++i) {
            const uint16_t sample = uint16_t(in[i] << (kind.bitDepth - 8));
            std::memcpy(out + 2 * i, &sample, 2);
        }
    }

    const Owned<heif_color_profile_nclx, &heif_nclx_color_profile_free> nclx(heif_nclx_color_profile_alloc());
    heif_nclx_color_profile_set_color_primaries(nclx.get(), heif_color_primaries_ITU_R_BT_709_5);
    heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), heif_transfer_characteristic_IEC_61966_2_1);
    heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), heif_matrix_coefficients_ITU_R_BT_601_6);
    nclx->full_range_flag = kind.fullRange ? 1 : 0;
    const Owned<heif_encoding_options, &heif_encoding_options_free> options(heif_encoding_options_alloc());
    // The picture's own label, kept as it is (libheif's encoder sets the full range on a label it is handed).
    heif_image_set_nclx_color_profile(image.get(), nclx.get());
    options->output_nclx_profile = nullptr;
    options->macOS_compatibility_workaround_no_nclx_profile = kind.labelled ? 0 : 1;
    options->image_orientation = kind.orientation;
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr).code != heif_error_Ok)
        return false;
    return heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code == heif_error_Ok;
}

// Written as the camera writes its photos.
bool writeCameraHeic(const QString& path, const cv::Mat& bgra) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && HeifEncoder::encode(bgra, file).has_value();
}

// The standard encoders, counting which of the two JPEG ways wrote.
struct CountedEncoders {
    std::shared_ptr<std::atomic<int>> general = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> planes = std::make_shared<std::atomic<int>>(0);
    StillEncoders encoders = StillEncoders::standard();

    CountedEncoders() {
        encoders.jpeg = [count = general, write = encoders.jpeg](const cv::Mat& image, QIODevice& out) {
            ++*count;
            return write(image, out);
        };
        encoders.jpegPlanes = [count = planes, write = encoders.jpegPlanes](const YCbCr420& picture, QIODevice& out) {
            ++*count;
            return write(picture, out);
        };
    }
};

// The segments of a JPEG before its picture data (SOI to SOS): the header,
// profile, quantisation and Huffman tables and the frame's subsampling.
QList<QByteArray> headerSegments(const QByteArray& jpeg) {
    QList<QByteArray> segments;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xff) {
        const int marker = uint8_t(jpeg[at + 1]);
        const int length = (uint8_t(jpeg[at + 2]) << 8) | uint8_t(jpeg[at + 3]);
        segments.append(jpeg.mid(at, 2 + length));
        if (marker == 0xda) break;
        at += 2 + length;
    }
    return segments;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The picture as djpeg, libjpeg's own reader, decodes it; null when it refuses it.
QImage decodedByDjpeg(const QString& path) {
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), path});
    if (!djpeg.waitForFinished(60000) || djpeg.exitStatus() != QProcess::NormalExit || djpeg.exitCode() != 0)
        return {};
    return QImage::fromData(djpeg.readAllStandardOutput(), "PPM");
}

cv::Mat bgrOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// The picture shown for a file storing `stored` with EXIF-numbered `orientation`.
cv::Mat shown(const cv::Mat& stored, heif_orientation orientation) {
    cv::Mat out = stored.clone();
    switch (orientation) {
    case heif_orientation_rotate_90_cw: cv::rotate(stored, out, cv::ROTATE_90_CLOCKWISE); break;
    case heif_orientation_rotate_90_cw_then_flip_horizontally:
        cv::rotate(stored, out, cv::ROTATE_90_CLOCKWISE);
        cv::flip(out, out, 1);
        break;
    default: break;
    }
    return out;
}

class BatchExportHeifToJpeg : public ::testing::Test {
protected:
    // One export of `path` as JPEG into a folder of its own.
    QString exportJpeg(const QString& path, const StillEncoders& encoders) {
        BatchExport::Options options;
        options.format = BatchExport::Format::jpeg;
        options.destination = folder_.filePath(QString::number(++exports_));
        QDir().mkpath(*options.destination);
        auto written = BatchExport::exportPhoto(path, options, encoders);
        EXPECT_TRUE(written.has_value()) << (written ? "" : qPrintable(written.error().errorDescription()));
        return written.value_or(QString());
    }
    QString source(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder_;
    int exports_ = 0;
};

TEST_F(BatchExportHeifToJpeg, ThePlanesWriteTheGeneralPathsPictureAndHeader) {
    const struct {
        const char* what;
        cv::Size size;
        bool camera;  // written by the camera's encoder; else as `kind` says
        HeicKind kind;
    } table[] = {
        {"a 1080p photo as the camera writes it", {1920, 1080}, true, {}},
        {"an odd size, its edge blocks padded", {333, 201}, true, {}},
        {"a photo without a colour label", {640, 360}, false, {.labelled = false}},
        {"a photo to be turned a quarter", {640, 480}, false, {.orientation = heif_orientation_rotate_90_cw}},
        {"a photo to be turned and mirrored", {480, 320}, false,
         {.orientation = heif_orientation_rotate_90_cw_then_flip_horizontally}},
    };
    StillEncoders general = StillEncoders::standard();
    general.jpegPlanes = {};
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        const cv::Mat picture = LooksTest::testPicture(row.size, true);
        const QString heic = source(row.what) + QStringLiteral(".heic");
        ASSERT_TRUE(row.camera ? writeCameraHeic(heic, picture) : writeHeic(heic, picture, row.kind));

        CountedEncoders counted;
        const QString fast = exportJpeg(heic, counted.encoders);
        EXPECT_EQ(counted.planes->load(), 1) << "the planes were written as they are";
        EXPECT_EQ(counted.general->load(), 0);
        const QString reference = exportJpeg(heic, general);

        const QImage fastPicture = decodedByDjpeg(fast);
        const QImage referencePicture = decodedByDjpeg(reference);
        ASSERT_FALSE(fastPicture.isNull()) << "djpeg reads the file";
        ASSERT_EQ(fastPicture.size(), referencePicture.size());
        const cv::Mat upright = shown(picture, row.kind.orientation);
        EXPECT_EQ(fastPicture.size(), QSize(upright.cols, upright.rows)) << "turned upright";
        EXPECT_LT(meanDifference(bgrOf(fastPicture), bgrOf(referencePicture)), 1.5);
        cv::Mat uprightBgr;
        cv::cvtColor(upright, uprightBgr, cv::COLOR_BGRA2BGR);
        EXPECT_LT(meanDifference(bgrOf(fastPicture), uprightBgr), 6.0) << "the picture shown, not its stored turn";

        EXPECT_EQ(headerSegments(contents(fast)), headerSegments(contents(reference)))
            << "the same JFIF header, profile, tables and subsampling";
    }
}

TEST_F(BatchExportHeifToJpeg, APictureThePlanesCannotCarryTakesTheGeneralPath) {
    const struct {
        const char* what;
        HeicKind kind;
    } table[] = {
        {"10-bit", {.bitDepth = 10}},
        {"with alpha", {.alpha = true}},
        {"over a limited range", {.fullRange = false}},
    };
    const cv::Mat picture = LooksTest::testPicture({320, 240}, false);
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        const QString heic = source(row.what) + QStringLiteral(".heic");
        ASSERT_TRUE(writeHeic(heic, picture, row.kind));
        CountedEncoders counted;
        const QString written = exportJpeg(heic, counted.encoders);
        EXPECT_EQ(counted.planes->load(), 0);
        EXPECT_EQ(counted.general->load(), 1);
        const QImage decoded = decodedByDjpeg(written);
        EXPECT_EQ(decoded.size(), QSize(picture.cols, picture.rows));
    }
}

}  // namespace
