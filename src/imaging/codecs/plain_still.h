#pragma once

#include <QSize>
#include <QString>

#include <optional>

// A still file that holds one 8-bit opaque picture in sRGB, labelled as the
// codecs here label what they write (a JPEG with an sRGB ICC profile, a HEIF
// with no colour box or an sRGB one), and nothing that a fresh encoding of
// its pixels would leave out: no Exif, XMP or comment, no other colour
// profile, no alpha, depth or second picture. Such a file's own bytes are the
// same picture as its pixels written again, without a second loss. The
// camera's own photos are plain. Safe on any thread.
struct PlainStill {
    enum class Codec { jpeg, heif };

    Codec codec;
    QSize size;  // upright, as a reader shows it

    // None for any other file, an unreadable one or one that is no picture.
    // Reads the JPEG markers up to the first scan, or the HEIF file's boxes.
    static std::optional<PlainStill> read(const QString& path);
};
