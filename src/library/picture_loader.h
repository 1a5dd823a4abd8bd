#pragma once

#include <QImage>
#include <QString>

// Loads a photo for showing small: decoded at reduced size where the format
// allows it, turned upright by its orientation, HEIF from its embedded
// thumbnail when it has one. Safe to call from any thread.
namespace PictureLoader {

// The photo with its longer side at most `maxSide` (0 = whole size); a null
// image when the file is missing or cannot be decoded.
QImage load(const QString& path, int maxSide);

// The picture of any capture file: a photo at most 1024 px, upright; failing
// that a movie's first frame at most 240 × 240; else a null image. A file
// that begins as a photo does is never opened as a movie.
QImage loadCapture(const QString& path);

}  // namespace PictureLoader
