/*
 * Moves files without overwriting, reads them whole, works out the mode of new files and builds
 * numbered names. The QString form of the move only encodes its paths for the byte form, which
 * does the work. giveNewFileMode() applies what newFileMode() computes, and failed system calls
 * come back as a FileError made from errno.
 */
#include "platform/files/file_ops.h"

#include <QFile>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace FileOps {

std::expected<void, FileError> renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return {};
    // Only these two codes lead to the fallback; others, such as EEXIST for a taken target, are
    // final.
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(FileError::fromErrno(errno));
    // The file system cannot rename without replacing: a hard link fails when
    // the target exists, which gives the same guarantee.
    if (::link(from.constData(), to.constData()) != 0) return std::unexpected(FileError::fromErrno(errno));
    ::unlink(from.constData());
    return {};
}

std::expected<void, FileError> renameNoReplace(const QString& from, const QString& to) {
    return renameNoReplace(QFile::encodeName(from), QFile::encodeName(to));
}

namespace {

// The umask, read without changing it ("Umask:" in /proc/self/status); none
// where the kernel does not say.
std::optional<unsigned> currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        if (!line.startsWith("Umask:")) continue;
        bool ok = false;
        const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok) return mask;
    }
    return std::nullopt;
}

}  // namespace

std::expected<QByteArray, FileError> readWhole(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(FileError::fromErrno(errno));
    struct stat info {};
    QByteArray content;
    // The size is only a hint that saves reallocations: the loop below reads until end of file, so
    // a file that reports 0 is still read.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) content.reserve(qsizetype(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // close() may change errno, so the error of the read is kept first.
            const int error = errno;
            ::close(fd);
            return std::unexpected(FileError::fromErrno(error));
        }
        if (got == 0) break;
        content.append(buffer, qsizetype(got));
    }
    ::close(fd);
    return content;
}

unsigned newFileMode() {
    std::optional<unsigned> mask = currentUmask();
    if (!mask) {
        // Reading the umask means setting it: put it straight back.
        const mode_t previous = ::umask(022);
        ::umask(previous);
        mask = previous;
    }
    // With umask 022 this is 0666 & ~022 = 0644, with 077 it is 0600.
    return 0666U & ~*mask;
}

std::expected<void, FileError> giveNewFileMode(const QString& path) {
    // chmod() does not apply the umask, so newFileMode() has to have taken it off already.
    if (::chmod(QFile::encodeName(path).constData(), newFileMode()) != 0)
        return std::unexpected(FileError::fromErrno(errno));
    return {};
}

QString numberedName(const QString& name, int attempt) {
    if (attempt <= 1) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral(" %1").arg(attempt);
    // Covers no dot (-1) and a leading one (0): “.profile”, 2 gives “.profile 2”. Otherwise the
    // last dot counts: “a.tar.gz”, 2 gives “a.tar 2.gz”.
    if (dot <= 0) return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

}  // namespace FileOps
