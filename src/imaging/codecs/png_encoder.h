#pragma once

#include <opencv2/core/mat.hpp>

#include <QIODevice>
#include <QString>

#include <expected>

// Encodes a BGRA picture (CV_8UC4) as an 8-bit RGBA PNG tagged sRGB.
class PngEncoder {
public:
    static std::expected<void, QString> encode(const cv::Mat& bgra, QIODevice& output);
};
