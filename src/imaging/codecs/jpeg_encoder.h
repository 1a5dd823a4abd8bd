#pragma once

#include "imaging/codecs/codec_error.h"

#include <opencv2/core/mat.hpp>

#include <QIODevice>
#include <QString>

#include <expected>

// Encodes a BGRA picture (CV_8UC4) as a baseline JPEG tagged sRGB; alpha is
// dropped.
class JpegEncoder {
public:
    static constexpr double kDefaultQuality = 0.92;

    // `quality` from 0 (smallest) to 1 (best).
    static std::expected<void, CodecError> encode(const cv::Mat& bgra, QIODevice& output,
                                                  double quality = kDefaultQuality);
};
