#pragma once

#include "imaging/codecs/codec_error.h"

#include <opencv2/core/mat.hpp>

#include <QImage>
#include <QIODevice>
#include <QString>

#include <expected>

// Writes PNG files at a chosen zlib level: 0 stores, 9 packs tightest, each
// step slower than the one before.
class PngEncoder {
public:
    // Level 1 is about seven times faster than zlib's default 6 on camera
    // pictures, for files about a fifth larger.
    static constexpr int kCameraLevel = 1;

    // A BGRA picture (CV_8UC4) as an 8-bit RGBA PNG tagged sRGB.
    static std::expected<void, CodecError> encode(const cv::Mat& bgra, QIODevice& output, int zlibLevel = kCameraLevel);
    // A picture as it is: RGB or RGBA as its format has alpha, with its own
    // colour space and dots per metre.
    static std::expected<void, CodecError> encode(const QImage& image, QIODevice& output, int zlibLevel);
};
