#include "platform/files/state_file.h"

#include "platform/files/file_ops.h"
#include "platform/files/folder_handle.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

Q_LOGGING_CATEGORY(lcStateFile, "com.renholt.tamsel.files")

namespace {

// The system's reason when it left one, else the device's own words.
FileError failureOf(const QIODevice& device, int error) {
    if (error != 0) return FileError::fromErrno(error);
    const QString said = device.errorString();
    return FileError::failed(said.isEmpty() ? QStringLiteral("The file could not be written.") : said);
}

// The most a link's target may hold to be copied in its place.
constexpr qint64 kMostCopiedBytes = 4 * 1024 * 1024;

}  // namespace

namespace StateFile {

std::expected<void, FileError> writeThrough(QIODevice& device, QByteArrayView contents) {
    qsizetype done = 0;
    while (done < contents.size()) {
        errno = 0;
        const qint64 written = device.write(contents.data() + done, contents.size() - done);
        if (written <= 0) return std::unexpected(failureOf(device, errno));
        done += qsizetype(written);
    }
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (!file) return {};
    errno = 0;
    if (!file->flush()) return std::unexpected(failureOf(device, errno));
    // A file system that takes the bytes may still fail to store them (no
    // room for the blocks it delayed, an I/O error): only a sync tells.
    if (file->handle() >= 0 && ::fdatasync(file->handle()) != 0) return std::unexpected(FileError::fromErrno(errno));
    return {};
}

std::expected<void, FileError> write(const QString& path, QByteArrayView contents, Readers readers) {
    const auto failed = [&path](const FileError& error) {
        qCWarning(lcStateFile).noquote() << "Could not write" << path
                                         << "(" + error.errorDescription() + "); what it held is kept";
        return std::unexpected(error);
    };
    const QByteArray encoded = QFile::encodeName(path);
    // The mode the file has (a link's target never counts), else a new file's.
    struct stat existing {};
    const bool isLink = ::lstat(encoded.constData(), &existing) == 0 && S_ISLNK(existing.st_mode);
    const bool isFile = !isLink && S_ISREG(existing.st_mode);
    const mode_t mode = readers == Readers::ownerOnly ? mode_t(S_IRUSR | S_IWUSR)
                        : isFile                      ? mode_t(existing.st_mode & 07777)
                                                      : mode_t(FileOps::newFileMode());
    // A hidden file beside the old one, made new (a link or file already at
    // that name is never opened), owner-only until it is complete.
    QTemporaryFile file(QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() +
                        QStringLiteral(".XXXXXX"));
    errno = 0;
    if (!file.open()) return failed(failureOf(file, errno));
    // A full disk shows at the latest in writeThrough's flush and sync, before
    // the new file takes the old one's place.
    if (auto written = writeThrough(file, contents); !written) return failed(written.error());
    if (::fchmod(file.handle(), mode) != 0) return failed(FileError::fromErrno(errno));
    // A rename puts the new file in the place of whatever lies at `path`: a
    // link there is replaced itself, and what it pointed at stays as it was.
    if (::rename(QFile::encodeName(file.fileName()).constData(), encoded.constData()) != 0)
        return failed(FileError::fromErrno(errno));
    file.setAutoRemove(false);
    if (isLink)
        qCWarning(lcStateFile).noquote() << path << "was a symbolic link; it is now a file of its own, and what it "
                                                    "pointed at is left as it was";
    return {};
}

std::expected<void, FileError> write(const FolderHandle& folder, const QByteArray& name, QByteArrayView contents) {
    const QString path = folder.filePath(name);
    const std::optional<FolderHandle::EntryStatus> before = folder.status(name);
    const bool isLink = before && before->isLink;
    if (auto written = folder.replaceFile(name, contents); !written) {
        qCWarning(lcStateFile).noquote() << "Could not write" << path
                                         << "(" + written.error().errorDescription() + "); what it held is kept";
        return written;
    }
    if (isLink)
        qCWarning(lcStateFile).noquote() << path << "was a symbolic link; it is now a file of its own, and what it "
                                                    "pointed at is left as it was";
    return {};
}

void replaceLink(const QString& path) {
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return;
    // What a link reaches may be anything (a device, a huge file): only a
    // regular file of a state file's size is copied.
    const QFileInfo reached(path);
    const bool copied = reached.isFile() && reached.size() <= kMostCopiedBytes;
    (void)write(path, copied ? FileOps::readWhole(path).value_or(QByteArray()) : QByteArray());
}

}  // namespace StateFile
