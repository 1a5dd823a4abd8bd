#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads HEIF pictures for showing small, preferring the thumbnail that most
// HEIF writers embed over decoding the whole HEVC picture (which takes about
// a second for 12 MP). Safe to call from any thread.
namespace HeifThumbnailReader {

// True when the file's first bytes are those of a HEIF file.
bool isHeif(const QString& path);

// The primary picture's embedded thumbnail when it has one fit to fill
// `shownAt` (scaled up by at most half again: more would look soft), or any
// embedded thumbnail when `shownAt` is empty; else the whole primary picture.
// Upright and unscaled; a null image when the file cannot be read.
QImage read(const QString& path, const QSize& shownAt = {});

}  // namespace HeifThumbnailReader
