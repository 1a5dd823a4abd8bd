#include "platform/files/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace PrivateFolder {

std::expected<void, FileError> make(const QString& path) {
    const QString parent = QFileInfo(path).path();
    if (!QDir().mkpath(parent)) return std::unexpected(FileError::failed(QStringLiteral("“%1” cannot be made").arg(parent)));
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(FileError::fromErrno(errno));
    // The folder is opened without following a link, and checked and
    // narrowed through that descriptor: the one checked is the one changed.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat entry {};
        if (error == ELOOP || (error == ENOTDIR && ::lstat(encoded.constData(), &entry) == 0 && S_ISLNK(entry.st_mode)))
            return std::unexpected(FileError::linkRefused(path));
        return std::unexpected(FileError::fromErrno(error));
    }
    struct stat info {};
    std::expected<void, FileError> result;
    if (::fstat(fd, &info) != 0)
        result = std::unexpected(FileError::fromErrno(errno));
    else if (info.st_uid != ::getuid())
        result = std::unexpected(FileError::fromErrno(EACCES));
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        result = std::unexpected(FileError::fromErrno(errno));
    ::close(fd);
    return result;
}

std::expected<void, FileError> createFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(FileError::fromErrno(errno));
    ::close(fd);
    return {};
}

}  // namespace PrivateFolder
