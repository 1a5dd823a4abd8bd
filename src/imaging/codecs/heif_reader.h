#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <expected>

// Reads HEIF files: the primary picture's size, its embedded thumbnail (cheap)
// or the whole picture (slow: HEVC decoding of a 12 MP photo takes a second).
class HeifReader {
public:
    static std::expected<QSize, QString> size(const QString& path);

    // The embedded thumbnail; an error when the file has none.
    static std::expected<QImage, QString> thumbnail(const QString& path);

    // The whole primary picture, decoded to 8-bit RGB.
    static std::expected<QImage, QString> decode(const QString& path);
};
