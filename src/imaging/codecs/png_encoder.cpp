#include "imaging/codecs/png_encoder.h"

#include "imaging/codecs/bgra_image.h"

#include <QImageWriter>

std::expected<void, CodecError> PngEncoder::encode(const cv::Mat& bgra, QIODevice& output) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return std::unexpected(CodecError::notBgra());
    QImageWriter writer(&output, QByteArrayLiteral("png"));
    writer.setQuality(kQuality);
    if (!writer.write(Codecs::bgraView(bgra))) return std::unexpected(CodecError::encodingFailed(writer.errorString()));
    return {};
}
