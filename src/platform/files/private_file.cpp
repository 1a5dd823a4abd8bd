/*
 * Reads a whole file into memory after checking that it is private to the user. The path is used
 * once, to open the file; fstat and the reads then work on that descriptor. The checks run from
 * file type through owner and mode to size, and the first that fails decides the error kind.
 */
#include "platform/files/private_file.h"

#include "platform/files/file_descriptor.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace PrivateFile {

namespace {

PrivateFileError systemError(int error) {
    return {PrivateFileError::Kind::unreadable, QString::fromLocal8Bit(std::strerror(error))};
}

}  // namespace

std::expected<QByteArray, PrivateFileError> read(const QString& path, qint64 limit) {
    const QByteArray encoded = QFile::encodeName(path);
    // O_NONBLOCK: opening a pipe put in the file's place must not hang.
    const FileDescriptor file(::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return std::unexpected(PrivateFileError(PrivateFileError::Kind::missing));
        // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a symbolic link.
        if (error == ELOOP) return std::unexpected(PrivateFileError(PrivateFileError::Kind::link));
        return std::unexpected(systemError(error));
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(systemError(errno));
    if (!S_ISREG(info.st_mode)) return std::unexpected(PrivateFileError(PrivateFileError::Kind::notRegular));
    if (info.st_uid != ::getuid()) return std::unexpected(PrivateFileError(PrivateFileError::Kind::foreignOwner));
    // Mode 0640 leaves 040 under this mask and is refused with the detail "0640"; 0600 leaves 0
    // and passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::unexpected(PrivateFileError(PrivateFileError::Kind::openToOthers,
                                                QStringLiteral("%1").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'))));
    if (info.st_size > limit) return std::unexpected(PrivateFileError(PrivateFileError::Kind::tooLarge));

    QByteArray content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(systemError(errno));
        }
        if (got == 0) break;
        content.append(buffer, qsizetype(got));
        // The file can grow after fstat, so the limit is enforced on the bytes actually read too.
        // Content of exactly `limit` bytes is accepted.
        if (content.size() > limit) return std::unexpected(PrivateFileError(PrivateFileError::Kind::tooLarge));
    }
    return content;
}

}  // namespace PrivateFile
