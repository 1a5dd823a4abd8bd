#include "library/widget_bridge.h"

#include "library/capture_admission.h"
#include "library/gallery.h"
#include "library/picture_loader.h"
#include "media/movie_frame_reader.h"
#include "platform/files/file_ops.h"
#include "platform/files/folder_handle.h"
#include "platform/files/state_file.h"
#include "platform/files/xdg_paths.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QBuffer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWidgets, "com.renholt.tamsel.widgets")

namespace WidgetBridge {
namespace {

constexpr QSize kMovieFrameBox(480, 480);
constexpr double kMovieFrameSeconds = 0.1;
constexpr double kAnyTolerance = 1e9;
constexpr int kJpegQuality = 80;

QString groupContainer() {
    const QString container = XdgPaths::groupContainer();
    return QDir().mkpath(container) ? container : QString();
}

QImage captureImage(const QString& path) {
    if (!CaptureAdmission::isMovieFile(path)) return PictureLoader::load(path, kThumbnailSide);
    auto movie = MovieFrameReader::open(path);
    if (!movie) return {};
    return movie->frameAt(kMovieFrameSeconds, kMovieFrameBox, kAnyTolerance).value_or(QImage());
}

// False when the thumbnail could not be made; either failure is logged once.
bool writeJpeg(const QImage& source, const QString& path) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    QByteArray jpeg;
    QBuffer encoded(&jpeg);
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image)) {
        qCCritical(lcWidgets, "Could not encode a widget thumbnail: %s", qUtf8Printable(writer.errorString()));
        return false;
    }
    return StateFile::write(path, jpeg).has_value();  // StateFile logs its own failure
}

}  // namespace

QString snapshotPath() {
    const QString container = groupContainer();
    if (container.isEmpty()) return {};
    const QString folder = QDir(container).filePath(QStringLiteral("Tamsel"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("widget-snapshot.json"));
}

QString thumbnailsFolder() {
    const QString container = groupContainer();
    if (container.isEmpty()) return {};
    const QString folder = QDir(container).filePath(QStringLiteral("Thumbnails"));
    QDir().mkpath(folder);
    return folder;
}

QStringList copyThumbnails(const QStringList& captures) {
    const QString folder = thumbnailsFolder();
    if (folder.isEmpty()) return {};
    // Emptied through a descriptor that never follows a link: a thumbnails
    // folder that is a link would otherwise have us empty (and write into)
    // whatever folder it points at. Only the entries themselves go, never
    // what a folder among them holds; a folder that cannot be listed counts
    // as empty.
    if (const auto opened = FolderHandle::open(folder)) {
        opened->removeAllFiles();
    } else if (opened.error().kind() == FileError::Kind::linkRefused) {
        qCCritical(lcWidgets, "Widget thumbnails are not written: %s", qUtf8Printable(opened.error().errorDescription()));
        return {};
    }
    QStringList written;
    for (const QString& capture : captures) {
        QImage image = captureImage(capture);
        if (image.isNull() || image.width() <= 0 || image.height() <= 0) continue;
        if (std::max(image.width(), image.height()) > kThumbnailSide)
            image = image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A photo and a movie of the same second share a base name; each
        // still gets a thumbnail of its own.
        QString target;
        for (int attempt = 1; target.isEmpty() || written.contains(target); ++attempt)
            target = QDir(folder).filePath(
                FileOps::numberedName(QFileInfo(capture).completeBaseName() + QStringLiteral(".jpg"), attempt));
        if (!writeJpeg(image, target)) continue;
        written.append(target);
    }
    return written;
}

void publish(const std::optional<WidgetCounts>& profile, const Gallery& gallery) {
    publish(profile, gallery.items());
}

void publish(const std::optional<WidgetCounts>& profile, const QList<GalleryItem>& newestFirst) {
    const QString path = snapshotPath();
    if (path.isEmpty()) return;
    WidgetSnapshot snapshot;
    if (profile) {
        snapshot.photoCount = profile->photoCount;
        snapshot.videoCount = profile->videoCount;
        snapshot.lastCapture = profile->lastCapture;
    }
    QStringList captures;
    for (const GalleryItem& item : newestFirst.first(std::min<qsizetype>(kMaxRecent, newestFirst.size())))
        captures.append(item.url);
    snapshot.recentPaths = copyThumbnails(captures);

    // A write that fails keeps the last snapshot published (and says so in the log).
    (void)StateFile::write(path, snapshot.toJson());
}

}  // namespace WidgetBridge
