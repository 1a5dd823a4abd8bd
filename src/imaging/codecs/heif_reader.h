#pragma once

#include "imaging/codecs/codec_error.h"
#include "imaging/codecs/ycbcr_planes.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

struct heif_image;

// Reads HEIF files: the primary picture's size, its embedded thumbnail (cheap)
// or the whole picture (slow: HEVC decoding of a 12 MP photo takes a second).
class HeifReader {
public:
    static std::expected<QSize, CodecError> size(const QString& path);

    // The embedded thumbnail; an error when the file has none.
    static std::expected<QImage, CodecError> thumbnail(const QString& path);

    // The whole primary picture, decoded to 8-bit RGB.
    static std::expected<QImage, CodecError> decode(const QString& path);
    // The whole primary picture as RGB32 in `into`, written into its memory
    // when it already is an RGB32 picture of that size (the same pixels as
    // decode() converted to RGB32). Pictures sharing that memory keep theirs.
    static std::expected<void, CodecError> decode(const QString& path, QImage& into);

    // The primary picture, upright, in the decoder's own planes, when they
    // are what a JPEG stores: 8-bit 4:2:0 YCbCr with full-range BT.601
    // coefficients and no alpha. A file whose picture is anything else (deeper,
    // with alpha, other coefficients or a limited range) gives none, before
    // decoding where the file tells; it is then for decode().
    struct Planes {
        YCbCr420 view;                      // valid while `owner` lives
        std::shared_ptr<heif_image> owner;  // the decoded picture
    };
    static std::expected<std::optional<Planes>, CodecError> jpegPlanes(const QString& path);
};
