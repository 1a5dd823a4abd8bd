#include "imaging/codecs/png_encoder.h"

#include "imaging/codecs/bgra_image.h"

#include <QImageWriter>

std::expected<void, QString> PngEncoder::encode(const cv::Mat& bgra, QIODevice& output) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return std::unexpected(QStringLiteral("The picture is not a BGRA image."));
    QImageWriter writer(&output, QByteArrayLiteral("png"));
    writer.setQuality(kQuality);
    if (!writer.write(Codecs::bgraView(bgra))) return std::unexpected(writer.errorString());
    return {};
}
