/*
 * Takes a file lock by opening the file and locking its descriptor, which the returned object then
 * owns.
 */
#include "platform/files/exclusive_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

std::expected<ExclusiveLock, FileError> ExclusiveLock::tryAcquire(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    FileDescriptor fd(::open(encoded.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        if (errno == ELOOP) return std::unexpected(FileError::linkRefused(path));
        return std::unexpected(FileError::fromErrno(errno));
    }
    // LOCK_NB makes a lock held elsewhere fail with EWOULDBLOCK, which fromErrno() reports as
    // Kind::failed.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return std::unexpected(FileError::fromErrno(errno));
    return ExclusiveLock(std::move(fd));
}

void ExclusiveLock::holdUntilExit() && { (void)fd_.release(); }
