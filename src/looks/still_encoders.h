#pragma once

#include "core/photo_format.h"
#include "core/still_writer.h"
#include "imaging/codecs/codec_error.h"
#include "imaging/codecs/ycbcr_planes.h"

#include <opencv2/core/mat.hpp>

#include <QIODevice>

#include <expected>
#include <functional>

// Writes a BGRA picture into an open device in one still format.
using StillEncoder = std::function<std::expected<void, CodecError>(const cv::Mat&, QIODevice&)>;
// Writes a picture already in JPEG's own 4:2:0 YCbCr as a JPEG, converting nothing.
using PlanesEncoder = std::function<std::expected<void, CodecError>(const YCbCr420&, QIODevice&)>;

// One encoder per photo format: what the camera, the editor's Save a Copy
// and the batch export write a rendered still with, each through
// StillWriter. Tests hand in encoders of their own.
struct StillEncoders {
    StillEncoder heif;
    StillEncoder png;
    StillEncoder jpeg;
    // A shortcut of `jpeg` for pictures decoded straight into its planes;
    // without it every JPEG goes through `jpeg`.
    PlanesEncoder jpegPlanes = {};

    const StillEncoder& of(PhotoFormat format) const;

    // The encoder of `format` bound to `image`, as StillWriter takes it; a
    // format without an encoder fails with "No writer for .<extension> files."
    StillWriter::Encode encoding(PhotoFormat format, const cv::Mat& image) const;

    // The camera's: libheif with its default options (an explicit x265
    // preset and an embedded thumbnail), Qt's PNG writer, and Qt's JPEG
    // writer at quality 0.92, which JpegPlanesEncoder matches.
    static StillEncoders standard();
};
