#include "imaging/codecs/heif_thumbnail_reader.h"

#include "imaging/codecs/heif_functions.h"
#include "imaging/codecs/heif_reader.h"

#include <QFile>

#include <algorithm>

namespace HeifThumbnailReader {
namespace {

// How far an embedded thumbnail may be scaled up before the whole picture is
// decoded instead: a wide thumbnail filling a 4:3 tile is scaled up a little.
constexpr double kMostUpscale = 1.5;

bool sharpEnough(const QImage& thumbnail, const QSize& shownAt) {
    if (shownAt.isEmpty()) return true;
    const double upscale = std::max(double(shownAt.width()) / thumbnail.width(),
                                    double(shownAt.height()) / thumbnail.height());
    return upscale <= kMostUpscale;
}

}  // namespace

bool isHeif(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(64);
    const heif_filetype_result type =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    return type == heif_filetype_yes_supported || type == heif_filetype_maybe;
}

QImage read(const QString& path, const QSize& shownAt) {
    if (auto embedded = HeifReader::thumbnail(path); embedded && !embedded->isNull() && sharpEnough(*embedded, shownAt))
        return std::move(*embedded);
    return HeifReader::decode(path).value_or(QImage());
}

}  // namespace HeifThumbnailReader
