#include "platform/files/folder_handle.h"

#include "platform/files/directory_handle.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// One entry of this folder: not empty, not "." or "..", no "/" (which would
// reach into another folder) and no NUL.
bool isEntryName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

}  // namespace

std::expected<FolderHandle, FileError> FolderHandle::open(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return FolderHandle(fd);
    const int error = errno;
    // O_NOFOLLOW answers ELOOP for a final link; say so plainly.
    struct stat status {};
    if (::lstat(encoded.constData(), &status) == 0 && S_ISLNK(status.st_mode))
        return std::unexpected(FileError::linkRefused(path));
    return std::unexpected(FileError::fromErrno(error));
}

std::expected<FolderHandle, FileError> FolderHandle::openPrivate(const QString& path) {
    auto opened = open(path);
    if (!opened) return opened;
    struct stat status {};
    if (::fstat(opened->fd_, &status) != 0) return std::unexpected(FileError::fromErrno(errno));
    if (status.st_uid != ::getuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::unexpected(FileError::failed(QStringLiteral("“%1” is not this user's private folder").arg(path)));
    return opened;
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

QList<QByteArray> FolderHandle::entryNames() const {
    QList<QByteArray> names;
    // The stream gets a duplicate, which it closes; the duplicate shares the
    // read position, so start from the top.
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return names;
    DIR* const stream = ::fdopendir(copy);
    if (!stream) {
        ::close(copy);
        return names;
    }
    const DirectoryHandle directory(stream);
    ::rewinddir(directory.get());
    while (const dirent* entry = ::readdir(directory.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.append(name);
    }
    return names;
}

std::optional<FolderHandle::EntryStatus> FolderHandle::status(const QByteArray& name) const {
    if (!isEntryName(name)) return std::nullopt;
    struct stat status {};
    if (::fstatat(fd_, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return EntryStatus{S_ISREG(status.st_mode), S_ISDIR(status.st_mode), status.st_uid == ::getuid(),
                       qint64(status.st_size),
                       QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000,
                                                      Qt::UTC)};
}

std::expected<void, FileError> FolderHandle::removeFile(const QByteArray& name) const {
    if (!isEntryName(name)) return std::unexpected(FileError::invalidName(QFile::decodeName(name)));
    // Without AT_REMOVEDIR a folder is refused (EISDIR), and a link is
    // removed itself.
    if (::unlinkat(fd_, name.constData(), 0) != 0) return std::unexpected(FileError::fromErrno(errno));
    return {};
}

void FolderHandle::removeAllFiles() const {
    // Listed first, removed after: removing while reading may skip entries.
    for (const QByteArray& name : entryNames()) (void)removeFile(name);
}

FolderHandle::Removal FolderHandle::removeOwnFiles(
    const std::function<bool(const QByteArray& name, const EntryStatus& status)>& isOurs) const {
    Removal removal;
    for (const QByteArray& name : entryNames()) {
        const std::optional<EntryStatus> entry = status(name);
        if (!entry || !entry->isRegularFile || !entry->isUsers || !isOurs(name, *entry)) continue;
        if (removeFile(name))
            removal.removed.append(name);
        else
            removal.failed.append(name);
    }
    return removal;
}

std::expected<void, FileError> FolderHandle::removeTree(const QByteArray& name) const {
    if (!isEntryName(name)) return std::unexpected(FileError::invalidName(QFile::decodeName(name)));
    const int fd = ::openat(fd_, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat status {};
        if (::fstatat(fd_, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
            return std::unexpected(FileError::linkRefused(QFile::decodeName(name)));
        return std::unexpected(FileError::fromErrno(error));
    }
    const FolderHandle inner(fd);
    for (const QByteArray& entry : inner.entryNames()) {
        const std::optional<EntryStatus> found = inner.status(entry);
        auto removed = found && found->isFolder ? inner.removeTree(entry) : inner.removeFile(entry);
        if (!removed) return removed;
    }
    if (::unlinkat(fd_, name.constData(), AT_REMOVEDIR) != 0) return std::unexpected(FileError::fromErrno(errno));
    return {};
}
