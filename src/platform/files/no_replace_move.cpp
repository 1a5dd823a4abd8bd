/*
 * Moves files so that an existing target is never overwritten. A plain no-replace rename is tried
 * first; only a cross-device error leads to copyThenRemove, which fills a temporary file beside
 * the target, publishes it with the same no-replace rename and then unlinks the source.
 * moveToFreeName builds on move, trying numbered names until one is free. Failures travel back as
 * FileError values, and descriptors are held by FileDescriptor objects.
 */
#include "platform/files/no_replace_move.h"

#include "platform/files/file_descriptor.h"
#include "platform/files/file_ops.h"
#include "platform/files/safe_file_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace NoReplaceMove {
namespace {

std::unexpected<FileError> failure(int error) { return std::unexpected(FileError::fromErrno(error)); }

// Returns 0 once the source is at its end, otherwise the errno. The kernel copy is tried first,
// with plain reads and writes as the fallback.
int copyContents(int source, int target) {
    for (;;) {
        const ssize_t copied = ::copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0);
        if (copied == 0) return 0;
        if (copied > 0) continue;
        if (errno == EINTR) continue;
        // These four errors mean the kernel cannot copy between this pair of files, so the loop
        // below takes over. Null offsets made copy_file_range advance both file positions, so that
        // loop continues where this one stopped.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
        break;
    }
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write may take fewer bytes than asked: if 65536 were read and 40000 written, the next
        // round sends the remaining 25536.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(target, buffer.data() + written, static_cast<size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            written += put;
        }
    }
}

std::expected<void, FileError> copyThenRemove(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // With O_NOFOLLOW a symbolic link as source fails here, so its target's contents are not
    // copied in its place.
    const FileDescriptor input(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!input.valid()) return failure(errno);
    struct stat status {};
    if (::fstat(input.get(), &status) != 0) return failure(errno);
    if (!S_ISREG(status.st_mode)) return failure(EISDIR);

    const QFileInfo targetInfo(to);
    // The temporary lies in the target's own folder because the final rename must stay on one file
    // system. mkostemp writes the chosen name into this buffer, which the later unlink and rename
    // rely on.
    QByteArray temporary = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.moving-XXXXXX"));
    const FileDescriptor output(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!output.valid()) return failure(errno);

    const auto discard = [&](FileError error) {
        ::unlink(temporary.constData());
        return std::unexpected(std::move(error));
    };
    if (const int error = copyContents(input.get(), output.get()); error != 0)
        return discard(FileError::fromErrno(error));
    // Set after the copy, since writing would move the modification time again.
    const std::array<timespec, 2> times{status.st_atim, status.st_mtim};
    ::futimens(output.get(), times.data());
    ::fchmod(output.get(), status.st_mode & 07777);
    // The data must reach the disk before the source is unlinked, or a crash could lose both
    // copies.
    if (::fsync(output.get()) != 0) return discard(FileError::fromErrno(errno));
    if (auto published = FileOps::renameNoReplace(temporary, target); !published) return discard(published.error());
    if (::unlink(source.constData()) != 0) {
        // The original cannot go: take the copy back so the file exists once.
        const int error = errno;
        ::unlink(target.constData());
        return failure(error);
    }
    return {};
}

}  // namespace

std::expected<void, FileError> move(const QString& from, const QString& to) {
    auto renamed = FileOps::renameNoReplace(from, to);
    // Success and every error other than crossDevice are final; a taken target therefore never
    // leads to a copy.
    if (renamed || renamed.error().kind() != FileError::Kind::crossDevice) return renamed;
    return copyThenRemove(from, to);
}

bool isTargetTaken(const QString& to) {
    struct stat status {};
    // lstat does not follow links, so even a dangling symbolic link counts as taken.
    return ::lstat(QFile::encodeName(to).constData(), &status) == 0;
}

std::expected<QString, FileError> moveToFreeName(const QString& from, const QString& folder, const QString& fileName,
                                                 int lastAttempt) {
    const QDir directory(folder);
    for (int attempt = 1; attempt <= lastAttempt; ++attempt) {
        const QString candidate = FileOps::numberedName(fileName, attempt);
        if (!SafeFileName::isEntryName(candidate)) return std::unexpected(FileError::invalidName(candidate));
        const QString target = directory.filePath(candidate);
        if (isTargetTaken(target)) continue;
        const auto moved = move(from, target);
        if (moved) return target;
        // The earlier check only saves a pointless move; another process can still create the
        // target in between. A failure with the target now present moves on to the next name, any
        // other ends the search.
        if (isTargetTaken(target)) continue;  // taken meanwhile: try the next name
        return std::unexpected(moved.error());
    }
    return std::unexpected(FileError::noFreeName(directory.filePath(fileName)));
}

}  // namespace NoReplaceMove
