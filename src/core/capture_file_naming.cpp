#include "core/capture_file_naming.h"

#include "platform/files/file_ops.h"
#include "platform/files/no_replace_move.h"
#include "platform/files/xdg_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace CaptureFileNaming {
namespace {

constexpr int kMaxNameAttempts = 10000;

QString folderOrOutput(const QString& folder) { return folder.isEmpty() ? outputDirectory() : folder; }

}  // namespace

QString outputDirectory() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty()) {
        const QString folder = QDir(pictures).filePath(QStringLiteral("Tamsel"));
        if (QDir().mkpath(folder) && QFileInfo(folder).isDir()) return folder;
    }
    const QString fallback = fallbackOutputDirectory();
    QDir().mkpath(fallback);
    return fallback;
}

QString fallbackOutputDirectory() { return XdgPaths::appData() + QStringLiteral("/Captures"); }

bool isInFallbackOutput(const QString& filePath) {
    return QDir::cleanPath(QFileInfo(filePath).absolutePath()) == QDir::cleanPath(fallbackOutputDirectory());
}

QString captureFileName(const QDateTime& time, const QString& extension, int attempt) {
    const qint64 seconds = time.toSecsSinceEpoch();
    return FileOps::numberedName(QStringLiteral("Orlune-%1.%2").arg(seconds).arg(extension), attempt);
}

QString newCaptureURL(const QString& extension, const QString& folder, const QDateTime& time) {
    const QDir directory(folderOrOutput(folder));
    for (int attempt = 1; attempt < kMaxNameAttempts; ++attempt) {
        const QString path = directory.filePath(captureFileName(time, extension, attempt));
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return path;
    }
    return directory.filePath(captureFileName(time, extension, kMaxNameAttempts));
}

std::expected<std::unique_ptr<QFile>, FileError> createCaptureFile(const QString& extension, const QString& folder,
                                                                   const QDateTime& time) {
    const QDir directory(folderOrOutput(folder));
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        auto file = std::make_unique<QFile>(directory.filePath(captureFileName(time, extension, attempt)));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file;
        // Only a name taken meanwhile is worth another try.
        if (!file->exists() && !QFileInfo(file->fileName()).isSymLink())
            return std::unexpected(FileError::failed(file->errorString()));
    }
    return std::unexpected(FileError::noFreeName(directory.filePath(captureFileName(time, extension))));
}

std::expected<QString, FileError> publishCaptureFile(const QString& temporaryPath, const QString& extension,
                                                     const QString& folder, const QDateTime& time) {
    // Written privately under its temporary name; published, it is readable
    // like any other picture in the folder. A file left private is still saved.
    (void)FileOps::giveNewFileMode(temporaryPath);
    return NoReplaceMove::moveToFreeName(temporaryPath, folderOrOutput(folder), captureFileName(time, extension));
}

}  // namespace CaptureFileNaming
