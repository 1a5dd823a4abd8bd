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

}  // namespace Codecs
