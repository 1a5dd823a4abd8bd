#include "platform/files/exclusive_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

std::expected<ExclusiveLock, FileError> ExclusiveLock::tryAcquire(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == ELOOP) return std::unexpected(FileError::linkRefused(path));
        return std::unexpected(FileError::fromErrno(errno));
    }
    ExclusiveLock lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return std::unexpected(FileError::fromErrno(errno));
    return lock;
}

ExclusiveLock::ExclusiveLock(ExclusiveLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ExclusiveLock& ExclusiveLock::operator=(ExclusiveLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ExclusiveLock::~ExclusiveLock() {
    if (fd_ >= 0) ::close(fd_);
}

void ExclusiveLock::holdUntilExit() && { fd_ = -1; }
