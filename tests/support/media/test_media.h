#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Writes small media files for the library's tests and benchmark.
namespace TestMedia {

// A picture of one colour with a contrasting block in its top-left corner.
QImage picture(QSize size, QColor colour);

// JPEG through Qt; with `exifOrientation` 1–8 an EXIF block saying how to
// turn the stored picture upright is added.
bool writeJpeg(const QString& path, const QImage& image, int exifOrientation = 0);

// HEIF through libheif (fastest x265 preset), with an embedded thumbnail
// whose longer side is `thumbnailSide` when that is positive.
bool writeHeif(const QString& path, const QImage& image, int thumbnailSide);

// A photo of `size` (picture()'s, dark cyan) at `path`, its kind by the
// extension: HEIF for .heic, PNG for .png, JPEG otherwise (with the EXIF
// orientation when it is 1–8).
bool writePhoto(const QString& path, QSize size, int exifOrientation = 0);

// A QuickTime movie of `frames` test frames at 30 fps (Motion JPEG). With
// `quarterTurns` 1–3 the track says to show it turned that many times 90°
// clockwise.
bool writeMovie(const QString& path, QSize size, int frames, int quarterTurns = 0);

}  // namespace TestMedia
