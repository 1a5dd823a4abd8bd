#pragma once

#include "core/editor_error.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <expected>

// A photo decoded once for editing: the picture upright in sRGB, scaled down
// (never up) so that its longer side is at most `maxDimension`, and the size
// of the whole upright picture it came from. The editor keeps one for each
// photo it opens, so a live preview never decodes the file again: a 12 MP
// HEIC takes about a second to decode. A value; safe to hand between threads.
class PhotoProxy {
public:
    static constexpr int kDefaultMaxDimension = 1400;

    // Reads the file with the photo reader; readFailed when it holds no picture.
    static std::expected<PhotoProxy, EditorError> load(const QString& path,
                                                       int maxDimension = kDefaultMaxDimension);

    // The scaled picture, RGB32 (opaque source) or non-premultiplied ARGB32.
    const QImage& image() const { return image_; }
    // The whole upright picture's size in pixels, which a crop refers to.
    QSize sourceSize() const { return sourceSize_; }
    int maxDimension() const { return maxDimension_; }

private:
    PhotoProxy(QImage image, QSize sourceSize, int maxDimension)
        : image_(std::move(image)), sourceSize_(sourceSize), maxDimension_(maxDimension) {}

    QImage image_;
    QSize sourceSize_;
    int maxDimension_;
};
