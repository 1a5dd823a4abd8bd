#include "library/widget_bridge.h"

#include "library/capture_admission.h"
#include "library/gallery.h"
#include "library/picture_loader.h"
#include "media/movies/movie_frame_reader.h"
#include "platform/files/file_ops.h"
#include "platform/files/folder_handle.h"
#include "platform/files/state_file.h"
#include "platform/files/xdg_paths.h"

#include <QColorSpace>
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

const QString kSnapshotFolder = QStringLiteral("Tamsel");
const QString kThumbnailsFolder = QStringLiteral("Thumbnails");
const QByteArray kSnapshotName("widget-snapshot.json");

// A folder of the group container, made as needed and reached one folder at
// a time from the data folder: a link at the container or anywhere below it
// is refused (and said once, here), so nothing is written or removed
// through it.
std::optional<FolderHandle> groupFolder(const QString& name) {
    auto folder = FolderHandle::reach(XdgPaths::groupContainer() + QLatin1Char('/') + name);
    if (folder) return std::move(*folder);
    qCCritical(lcWidgets, "The widgets are not updated: %s", qUtf8Printable(folder.error().errorDescription()));
    return std::nullopt;
}

// Whether `name` is one the thumbnails are written under: a capture's name
// with ".jpg" (" 2" and on for a second capture of one stem), or such a
// name's hidden file of a write that was cut short. Nothing else in the
// folder is ours to remove.
bool isThumbnailName(const QByteArray& raw, const FolderHandle::EntryStatus&) {
    QString name = QFile::decodeName(raw);
    if (name.startsWith(QLatin1Char('.'))) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        name = name.mid(1, dot - 1);
    }
    return name.endsWith(QStringLiteral(".jpg")) && CaptureAdmission::classify(name) == CaptureAdmission::Kind::photo;
}

QImage captureImage(const QString& path) {
    if (!CaptureAdmission::isMovieFile(path)) return PictureLoader::load(path, kThumbnailSide);
    auto movie = MovieFrameReader::open(path);
    if (!movie) return {};
    return movie->frameAt(kMovieFrameSeconds, kMovieFrameBox, kAnyTolerance).value_or(QImage());
}

// False when the thumbnail could not be made; either failure is logged once.
bool writeJpeg(const QImage& source, const FolderHandle& folder, const QByteArray& name) {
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
    return StateFile::write(folder, name, jpeg).has_value();  // StateFile logs its own failure
}

}  // namespace

QString snapshotPath() {
    const auto folder = groupFolder(kSnapshotFolder);
    return folder ? folder->filePath(kSnapshotName) : QString();
}

QString thumbnailsFolder() {
    const auto folder = groupFolder(kThumbnailsFolder);
    return folder ? folder->path() : QString();
}

QStringList copyThumbnails(const QStringList& captures) {
    const auto folder = groupFolder(kThumbnailsFolder);
    if (!folder) return {};
    // Only the thumbnails written before go, each by its name in the folder
    // held: a file of anyone else's that found its way in stays.
    (void)folder->removeOwnFiles(isThumbnailName);
    QStringList written;
    for (const QString& capture : captures) {
        QImage image = captureImage(capture);
        if (image.isNull() || image.width() <= 0 || image.height() <= 0) continue;
        if (std::max(image.width(), image.height()) > kThumbnailSide)
            image = image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A photo and a movie of the same second share a base name; each
        // still gets a thumbnail of its own.
        QByteArray name;
        for (int attempt = 1; name.isEmpty() || written.contains(folder->filePath(name)); ++attempt)
            name = QFile::encodeName(
                FileOps::numberedName(QFileInfo(capture).completeBaseName() + QStringLiteral(".jpg"), attempt));
        if (!writeJpeg(image, *folder, name)) continue;
        written.append(folder->filePath(name));
    }
    return written;
}

void publish(const std::optional<WidgetCounts>& profile, const Gallery& gallery) {
    publish(profile, gallery.items());
}

void publish(const std::optional<WidgetCounts>& profile, const QList<GalleryItem>& newestFirst) {
    const auto folder = groupFolder(kSnapshotFolder);
    if (!folder) return;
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
    (void)StateFile::write(*folder, kSnapshotName, snapshot.toJson());
}

}  // namespace WidgetBridge
