#pragma once

#include <opencv2/core/mat.hpp>

#include <QColorSpace>
#include <QImage>

namespace Codecs {

// A QImage view of a BGRA frame (CV_8UC4), tagged sRGB. On little-endian
// machines Qt's ARGB32 has exactly the B, G, R, A byte order of the frame, so
// no pixel is copied; the view is valid only while `bgra` lives.
inline QImage bgraView(const cv::Mat& bgra) {
    QImage view(bgra.data, bgra.cols, bgra.rows, static_cast<qsizetype>(bgra.step), QImage::Format_ARGB32);
    view.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return view;
}
// A temporary frame is refused: the view would outlive the pixels.
QImage bgraView(cv::Mat&& bgra) = delete;

// The matrix type whose bytes are laid out as `format`'s: 8-bit grey, packed
// RGB888, or one of the 32-bit formats (B, G, R, A or X in memory on a
// little-endian machine). Any other format has no such type.
inline int matTypeOf(QImage::Format format) {
    switch (format) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8: return CV_8UC1;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: return CV_8UC3;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return CV_8UC4;
    default: return -1;
    }
}

// A matrix over `image`'s own pixels, row padding included, so OpenCV can
// work in place on a QImage. `bits()` detaches a shared picture first, so
// writing through the view never changes another copy. Valid while `image`
// lives and is not resized. A format with no matrix type gives an empty matrix.
inline cv::Mat matView(QImage& image) {
    const int type = matTypeOf(image.format());
    if (type < 0 || image.isNull()) return {};
    return cv::Mat(image.height(), image.width(), type, image.bits(), static_cast<size_t>(image.bytesPerLine()));
}

// The same over a picture that must not change: for reading only, since the
// view shares the pixels with every copy of `image`. A temporary picture is
// refused, since the matrix would outlive its memory.
inline cv::Mat constMatView(const QImage& image) {
    const int type = matTypeOf(image.format());
    if (type < 0 || image.isNull()) return {};
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}
cv::Mat constMatView(QImage&& image) = delete;

}  // namespace Codecs
