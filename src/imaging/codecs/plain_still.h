#pragma once

#include <QSize>
#include <QString>

#include <optional>

// A still file that holds one 8-bit opaque picture and nothing that a fresh
// encoding of its pixels would leave out: no Exif, XMP or comment, no colour
// profile (sRGB is what a reader assumes), no alpha, depth or second picture.
// Such a file's own bytes are the same picture as its pixels written again,
// without a second loss. Safe on any thread.
struct PlainStill {
    enum class Codec { jpeg, heif };

    Codec codec;
    QSize size;  // upright, as a reader shows it

    // None for any other file, an unreadable one or one that is no picture.
    // Reads the JPEG markers up to the first scan, or the HEIF file's boxes.
    static std::optional<PlainStill> read(const QString& path);
};
