#pragma once

#include "imaging/codecs/codec_error.h"

#include <opencv2/core/mat.hpp>

#include <QIODevice>
#include <QString>

#include <expected>

// Encodes a BGRA picture (CV_8UC4) as an 8-bit RGBA PNG tagged sRGB.
class PngEncoder {
public:
    // Qt maps quality to zlib's level, (100 − quality) × 9 ÷ 91: 80 is level 1,
    // about seven times faster than the default level 6 on camera pictures,
    // for files about a fifth larger.
    static constexpr int kQuality = 80;

    static std::expected<void, CodecError> encode(const cv::Mat& bgra, QIODevice& output);
};
