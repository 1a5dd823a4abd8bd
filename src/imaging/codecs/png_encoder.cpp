#include "imaging/codecs/png_encoder.h"

#include "imaging/codecs/bgra_image.h"

#include <QImageWriter>

#include <algorithm>

namespace {

// Qt takes the level as a quality and turns it back with
// (100 − quality) × 9 ÷ 91, rounding down: the highest quality that still
// gives `level` is the one that round trip keeps.
int qualityFor(int zlibLevel) {
    const int level = std::clamp(zlibLevel, 0, 9);
    return 100 - (level * 91 + 8) / 9;
}

}  // namespace

std::expected<void, CodecError> PngEncoder::encode(const cv::Mat& bgra, QIODevice& output, int zlibLevel) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return std::unexpected(CodecError::notBgra());
    return encode(Codecs::bgraView(bgra), output, zlibLevel);
}

std::expected<void, CodecError> PngEncoder::encode(const QImage& image, QIODevice& output, int zlibLevel) {
    if (image.isNull()) return std::unexpected(CodecError::emptyPicture());
    QImageWriter writer(&output, QByteArrayLiteral("png"));
    writer.setQuality(qualityFor(zlibLevel));
    if (!writer.write(image)) return std::unexpected(CodecError::encodingFailed(writer.errorString()));
    return {};
}
