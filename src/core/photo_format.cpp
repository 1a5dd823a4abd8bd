/*
 * Turns photo formats into stored text and file extensions; reading back compares against toRaw,
 * so each stored spelling is written once.
 */
#include "core/photo_format.h"

QString toRaw(PhotoFormat format) {
    switch (format) {
    case PhotoFormat::heif: return QStringLiteral("heif");
    case PhotoFormat::png: return QStringLiteral("png");
    case PhotoFormat::jpeg: return QStringLiteral("jpeg");
    }
    // Reached only by a value outside the enumerators, which then counts as jpeg.
    return QStringLiteral("jpeg");
}

std::optional<PhotoFormat> photoFormatFromRaw(const QString& raw) {
    for (const PhotoFormat format : kAllPhotoFormats) {
        if (toRaw(format) == raw) return format;
    }
    return std::nullopt;
}

QString fileExtension(PhotoFormat format) {
    switch (format) {
    case PhotoFormat::heif: return QStringLiteral("heic");
    case PhotoFormat::png: return QStringLiteral("png");
    case PhotoFormat::jpeg: return QStringLiteral("jpg");
    }
    return QStringLiteral("jpg");
}
