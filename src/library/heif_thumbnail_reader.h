#pragma once

#include <QImage>
#include <QString>

// Reads HEIF pictures with libheif, preferring the small thumbnail that most
// HEIF writers embed over decoding the whole HEVC picture (which takes about
// a second for 12 MP). Safe to call from any thread.
namespace HeifThumbnailReader {

// True when the file's first bytes are those of a HEIF file.
bool isHeif(const QString& path);

// The primary picture's embedded thumbnail when it has one, else the whole
// primary picture; scaled down so its longer side is at most `maxSide`
// (0 = no limit), upright. A null image when the file cannot be read.
QImage read(const QString& path, int maxSide);

// The whole primary picture, upright and unscaled.
QImage readPrimary(const QString& path);

}  // namespace HeifThumbnailReader
