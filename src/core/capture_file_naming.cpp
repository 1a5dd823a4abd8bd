#include "core/capture_file_naming.h"

#include "platform/files/file_ops.h"
#include "platform/files/folder_handle.h"
#include "platform/files/no_replace_move.h"
#include "platform/files/xdg_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcCaptureNaming, "com.renholt.tamsel.captures")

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
    // Reached without following a link below the data folder. Captures have
    // to go somewhere, so a link found there is set aside (as a linked photo
    // index is): what it points at is left as it was, and a folder of our
    // own takes its place.
    auto folder = FolderHandle::reach(fallback);
    if (!folder && folder.error().kind() == FileError::Kind::linkRefused && folder.error().detail() == fallback) {
        const QString aside = fallback + QStringLiteral(".link-%1").arg(QDateTime::currentSecsSinceEpoch());
        if (FileOps::renameNoReplace(fallback, aside)) {
            qCWarning(lcCaptureNaming).noquote()
                << QStringLiteral("%1 was a symbolic link, which is never followed: the link is kept as %2 and what "
                                  "it points at is left as it was.")
                       .arg(fallback, QFileInfo(aside).fileName());
            folder = FolderHandle::reach(fallback);
        }
    }
    if (!folder) qCWarning(lcCaptureNaming).noquote() << "The captures folder cannot be made:" << folder.error().errorDescription();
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
