#pragma once

#include "imaging/codecs/codec_error.h"
#include "imaging/codecs/ycbcr_planes.h"

#include <QIODevice>

#include <expected>

// Writes a picture that already is what a JPEG stores, 8-bit 4:2:0 YCbCr
// with full-range BT.601 coefficients, as a baseline JPEG without converting
// a pixel: libjpeg takes the planes as they are. The file is laid out like
// JpegEncoder's (the same JFIF header at 72 dpi, sRGB profile, quality
// tables and subsampling), so a picture reads the same whichever wrote it.
class JpegPlanesEncoder {
public:
    // `quality` from 0 (smallest) to 1 (best), as JpegEncoder takes it.
    static std::expected<void, CodecError> encode(const YCbCr420& picture, QIODevice& output, double quality);
};
