#pragma once

#include "imaging/codecs/codec_error.h"

#include <opencv2/core/mat.hpp>

#include <QIODevice>
#include <QString>

#include <expected>

// Encodes a BGRA picture (CV_8UC4) as an HEVC-coded HEIF file in sRGB with a
// small embedded thumbnail, so galleries can show it without decoding the
// whole picture. Opaque unless asked to keep alpha.
class HeifEncoder {
public:
    struct Options {
        // x265's speed preset. libheif's own default ("slow") takes seconds
        // for one photo; "ultrafast" is the measured choice for the shutter.
        QString preset = QStringLiteral("ultrafast");
        int quality = 80;          // 0 … 100
        int thumbnailSize = 320;   // the longer side of the embedded thumbnail; 0 writes none, nor does a picture that fits
        // Writes an alpha plane when some pixel is not opaque. Off for
        // camera frames, which are opaque and whose alpha bytes mean nothing.
        bool keepAlpha = false;
    };

    static std::expected<void, CodecError> encode(const cv::Mat& bgra, QIODevice& output, const Options& options);
    static std::expected<void, CodecError> encode(const cv::Mat& bgra, QIODevice& output) {
        return encode(bgra, output, Options{});
    }
};
