/*
 * Picks the encoder of a photo format and binds it to a picture, giving StillWriter a function to
 * run on an open device.
 */
#include "looks/still_encoders.h"

#include "imaging/codecs/heif_encoder.h"
#include "imaging/codecs/jpeg_encoder.h"
#include "imaging/codecs/jpeg_planes_encoder.h"
#include "imaging/codecs/png_encoder.h"

const StillEncoder& StillEncoders::of(PhotoFormat format) const {
    switch (format) {
    case PhotoFormat::heif: return heif;
    case PhotoFormat::png: return png;
    case PhotoFormat::jpeg: break;
    }
    return jpeg;
}

StillWriter::Encode StillEncoders::encoding(PhotoFormat format, const cv::Mat& image) const {
    // The encoder is copied in, so the function may outlive this object. Copying the cv::Mat
    // shares its pixels, so they must not change before the function has run.
    return [encoder = of(format), image, format](QIODevice& out) -> StillWriter::Encoded {
        // Calling an empty std::function would throw, so a missing encoder is reported as an error
        // first.
        if (!encoder)
            return std::unexpected(
                StillWriteError::encodingFailed(QStringLiteral("No writer for .%1 files.").arg(fileExtension(format))));
        if (auto encoded = encoder(image, out); !encoded)
            return std::unexpected(StillWriteError::encodingFailed(encoded.error().errorDescription()));
        return {};
    };
}

StillEncoders StillEncoders::standard() {
    // The order follows the fields: heif, png, jpeg, jpegPlanes. The first three share one type,
    // so swapped entries would still compile.
    return {
        [](const cv::Mat& image, QIODevice& out) { return HeifEncoder::encode(image, out); },
        [](const cv::Mat& image, QIODevice& out) { return PngEncoder::encode(image, out); },
        [](const cv::Mat& image, QIODevice& out) { return JpegEncoder::encode(image, out, JpegEncoder::kDefaultQuality); },
        [](const YCbCr420& planes, QIODevice& out) {
            return JpegPlanesEncoder::encode(planes, out, JpegEncoder::kDefaultQuality);
        },
    };
}
