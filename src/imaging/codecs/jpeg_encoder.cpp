/*
 * Accepts only a non-empty CV_8UC4 matrix and has Qt's JPEG writer encode a BGRA view of it
 * straight to the device.
 */
#include "imaging/codecs/jpeg_encoder.h"

#include "imaging/codecs/bgra_image.h"

#include <QImageWriter>

#include <algorithm>
#include <cmath>

std::expected<void, CodecError> JpegEncoder::encode(const cv::Mat& bgra, QIODevice& output, double quality) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return std::unexpected(CodecError::notBgra());
    QImageWriter writer(&output, QByteArrayLiteral("jpeg"));
    // The default 0.92 becomes 92 on Qt's scale; values outside 0 to 1 are clamped first.
    writer.setQuality(static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
    if (!writer.write(Codecs::bgraView(bgra))) {
        return std::unexpected(CodecError::encodingFailed(writer.errorString()));
    }
    return {};
}
