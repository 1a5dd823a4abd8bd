/*
 * Turns a picture file into upright sRGB pixels of four bytes, and flattens transparent pixels
 * over white. Qt's reader goes first and the HEIF reader second, both into the same buffer; format
 * and colour are converted afterwards.
 */
#include "editing/photo_reader.h"

#include "imaging/codecs/heif_reader.h"

#include <opencv2/core.hpp>

#include <QColorSpace>
#include <QImageReader>

namespace PhotoReader {

namespace {

EditorError unreadable() {
    return EditorError::readFailed(QStringLiteral("The image could not be opened."), EditorError::Subject::photo);
}

}  // namespace

std::expected<QImage, EditorError> readUpright(const QString& path) {
    QImage fresh;
    return readUpright(path, fresh);
}

std::expected<QImage, EditorError> readUpright(const QString& path, QImage& buffer) {
    bool read = false;
    {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        read = reader.read(&buffer);
    }
    // HEIF has no Qt reader here; libheif applies the file's own turns.
    if (!read && !HeifReader::decode(path, buffer)) return std::unexpected(unreadable());
    // Shares the buffer's pixels until a conversion below detaches it, so `buffer` keeps the
    // picture as decoded.
    QImage image = buffer;
    if (image.isNull()) return std::unexpected(unreadable());
    const QColorSpace space = image.colorSpace();
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A picture without a valid colour space keeps its values unchanged.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

cv::Mat overWhite(const cv::Mat& bgra) {
    cv::Mat alpha;
    cv::extractChannel(bgra, alpha, 3);
    double lowest = 255;
    cv::minMaxLoc(alpha, &lowest);
    // One pixel below 255 is enough to need the blend; otherwise the result shares the input's
    // pixels.
    if (lowest >= 255) return bgra;
    cv::Mat out(bgra.size(), CV_8UC4);
    for (int row = 0; row < bgra.rows; ++row) {
        const auto* in = bgra.ptr<cv::Vec4b>(row);
        auto* put = out.ptr<cv::Vec4b>(row);
        for (int column = 0; column < bgra.cols; ++column) {
            const int a = in[column][3];
            // Adding 127 rounds the division to nearest: black at alpha 128 gives (0 + 255 * 127 +
            // 127) / 255 = 127.
            for (int channel = 0; channel < 3; ++channel)
                put[column][channel] = static_cast<uchar>((in[column][channel] * a + 255 * (255 - a) + 127) / 255);
            put[column][3] = 255;
        }
    }
    return out;
}

}  // namespace PhotoReader
