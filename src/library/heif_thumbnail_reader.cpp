/*
 * Serves a HEIF picture at a bounded size: read() tries the embedded thumbnail, falls back to
 * readPrimary(), and passes either through limited().
 */
#include "library/heif_thumbnail_reader.h"

#include "imaging/codecs/heif_reader.h"

#include <QFile>

#include <libheif/heif.h>

#include <algorithm>

namespace HeifThumbnailReader {
namespace {

QImage limited(QImage image, int maxSide) {
    // Pictures are never enlarged: with maxSide 512, 4000 × 3000 becomes 512 × 384, but 320 × 240
    // stays.
    if (image.isNull() || maxSide <= 0 || std::max(image.width(), image.height()) <= maxSide) return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

bool isHeif(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(64);
    const heif_filetype_result type =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    // A HEIF file that libheif recognises but does not support counts as no.
    return type == heif_filetype_yes_supported || type == heif_filetype_maybe;
}

QImage read(const QString& path, int maxSide) {
    if (auto embedded = HeifReader::thumbnail(path); embedded && !embedded->isNull())
        return limited(std::move(*embedded), maxSide);
    return limited(readPrimary(path), maxSide);
}

// A failed decode becomes a null image, which limited() passes through.
QImage readPrimary(const QString& path) { return HeifReader::decode(path).value_or(QImage()); }

}  // namespace HeifThumbnailReader
