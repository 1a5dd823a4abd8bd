#include "library/picture_loader.h"

#include "imaging/codecs/heif_thumbnail_reader.h"
#include "library/still_signature.h"
#include "media/movies/movie_frame_reader.h"

#include <QFileInfo>
#include <QImageReader>

namespace PictureLoader {
namespace {

constexpr int kCapturePhotoMaxSide = 1024;
constexpr QSize kCaptureMovieFrameSize(240, 240);
// The first frame, however far the first decodable frame lies from zero.
constexpr double kAnyTolerance = 1e9;

bool hasHeifExtension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QStringLiteral("heic"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QStringLiteral("heif"), Qt::CaseInsensitive) == 0;
}

// HEIF from its embedded thumbnail, however small, when it has one.
QImage readHeif(const QString& path, int maxSide) {
    QImage image = HeifThumbnailReader::read(path);
    if (image.isNull() || maxSide <= 0 || std::max(image.width(), image.height()) <= maxSide) return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage readWithQt(const QString& path, int maxSide) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (maxSide > 0 && size.isValid() && std::max(size.width(), size.height()) > maxSide)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

}  // namespace

QImage load(const QString& path, int maxSide) {
    if (hasHeifExtension(path)) {
        QImage image = readHeif(path, maxSide);
        if (!image.isNull()) return image;
    }
    QImage image = readWithQt(path, maxSide);
    if (image.isNull() && !hasHeifExtension(path) && HeifThumbnailReader::isHeif(path))
        image = readHeif(path, maxSide);
    return image;
}

QImage loadCapture(const QString& path) {
    QImage picture = load(path, kCapturePhotoMaxSide);
    if (!picture.isNull()) return picture;
    // A damaged photo stays a damaged photo: only what may be a movie is
    // opened as one.
    if (StillSignature::fileMatches(path)) return {};
    auto movie = MovieFrameReader::open(path);
    if (!movie) return {};
    return movie->frameAt(0, kCaptureMovieFrameSize, kAnyTolerance).value_or(QImage());
}

}  // namespace PictureLoader
