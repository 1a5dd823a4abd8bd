/*
 * Opens folders one component at a time and lists, replaces and removes their entries relative to
 * the descriptor held. open() refuses a link at the path itself and then goes through reach(), and
 * openPrivate() adds an owner and mode check. The path form of reach() only splits its path into a
 * starting folder and the rest; the other form walks it. Names given to the methods that replace,
 * inspect or remove an entry first pass isEntryName(), since a “/” or “..” would leave the folder.
 * The sweeping methods take a list from entryNames(), then handle each entry by name.
 */
#include "platform/files/folder_handle.h"

#include "platform/files/directory_handle.h"
#include "platform/files/file_ops.h"
#include "platform/files/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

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

// O_DIRECTORY refuses anything but a folder. O_NOFOLLOW is left out, as a starting folder may be a
// link; the steps below it add the flag.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The top folder `path` lies under, itself included; empty when none.
QString topFolderOf(const QString& path) {
    // The longest match wins: with “/a” and “/a/b” as top folders, “/a/b/c” lies under “/a/b”. The
    // added slash keeps “/a/bc” from counting as being under “/a/b”.
    QString found;
    for (const QString& top : XdgPaths::topFolders()) {
        const bool under = path == top || path.startsWith(top + QLatin1Char('/'));
        if (under && top.size() > found.size()) found = top;
    }
    return found;
}

// Why `name` in `folder` did not open as a folder: linkRefused (naming
// `shown`) when it is a link, else the system's `error`.
FileError refusalOf(int folder, const QByteArray& name, int error, const QString& shown) {
    // The error of the open does not say plainly that a link was in the way, so the entry itself
    // is looked at. `error` comes in as a value because fstatat() may change errno.
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        return FileError::linkRefused(shown);
    return FileError::fromErrno(error);
}

}  // namespace

std::expected<FolderHandle, FileError> FolderHandle::reach(const QString& path, Missing missing, mode_t mode) {
    const QString cleaned = QDir::cleanPath(path);
    QString top = topFolderOf(cleaned);
    if (top.isEmpty()) {
        // Outside the top folders the parent is the start: “/srv/x/y” splits into “/srv/x” and
        // “/y”, and “/x” into “/” and “x”. A path without a slash has no parent to start from and
        // is refused.
        const qsizetype slash = cleaned.lastIndexOf(QLatin1Char('/'));
        if (slash < 0) return std::unexpected(FileError::invalidName(path));
        top = slash == 0 ? QStringLiteral("/") : cleaned.left(slash);
    }
    const QStringView relative = QStringView(cleaned).mid(top.size());
    return reach(top, relative, missing, mode);
}

std::expected<FolderHandle, FileError> FolderHandle::reach(const QString& top, QStringView relative, Missing missing,
                                                           mode_t mode) {
    const QByteArray encodedTop = QFile::encodeName(top);
    FileDescriptor current(::open(encodedTop.constData(), kFolderFlags));
    if (!current.valid() && errno == ENOENT && missing == Missing::make && QDir().mkpath(top))
        current.reset(::open(encodedTop.constData(), kFolderFlags));
    if (!current.valid()) return std::unexpected(FileError::fromErrno(errno));
    QString walked = QDir::cleanPath(top);
    for (const QStringView part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray name = QFile::encodeName(part.toString());
        if (!isEntryName(name)) return std::unexpected(FileError::invalidName(part.toString()));
        walked += QLatin1Char('/') + part.toString();
        FileDescriptor next(::openat(current.get(), name.constData(), kFolderFlags | O_NOFOLLOW));
        if (!next.valid() && errno == ENOENT && missing == Missing::make) {
            // Made here, not through any link: mkdirat never follows one at
            // the name, and a link already there makes it fail.
            if (::mkdirat(current.get(), name.constData(), mode) != 0 && errno != EEXIST)
                return std::unexpected(FileError::fromErrno(errno));
            // Opened again whether mkdirat() made it or something was there first (EEXIST):
            // O_NOFOLLOW and O_DIRECTORY then decide whether that is a real folder.
            next.reset(::openat(current.get(), name.constData(), kFolderFlags | O_NOFOLLOW));
        }
        if (!next.valid()) return std::unexpected(refusalOf(current.get(), name, errno, walked));
        // The move closes the descriptor of the parent, so one folder is held between steps.
        current = std::move(next);
    }
    return FolderHandle(std::move(current), walked);
}

QString FolderHandle::filePath(const QByteArray& name) const {
    return path_ + QLatin1Char('/') + QFile::decodeName(name);
}

std::expected<void, FileError> FolderHandle::makeOwnerOnly() const {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return std::unexpected(FileError::fromErrno(errno));
    // The owner is checked before the mode, so a folder of another user is reported as
    // accessDenied and left unchanged.
    if (info.st_uid != ::getuid()) return std::unexpected(FileError::fromErrno(EACCES));
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd_.get(), 0700) != 0) return std::unexpected(FileError::fromErrno(errno));
    return {};
}

std::expected<void, FileError> FolderHandle::replaceFile(const QByteArray& name, QByteArrayView contents) const {
    if (!isEntryName(name)) return std::unexpected(FileError::invalidName(QFile::decodeName(name)));
    // A hidden name of its own beside the old file, made new: a file or link
    // already at that name is never opened. Owner-only until it is complete.
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray hidden;
    FileDescriptor file;
    // A name already taken (EEXIST) is tried again with new letters, at most 100 times in all;
    // another error ends it at once.
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        hidden = '.' + name + '.';
        // sizeof counts the closing NUL, so the bound is 63 - 1 = 62 and the index runs from 0 to
        // 61.
        for (int letter = 0; letter < 6; ++letter)
            hidden += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        file.reset(::openat(fd_.get(), hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.valid() && errno != EEXIST) return std::unexpected(FileError::fromErrno(errno));
    }
    if (!file.valid()) return std::unexpected(FileError::fromErrno(EEXIST));
    // `error` is passed by value, read before unlinkat() can change errno.
    const auto failed = [&](int error) {
        ::unlinkat(fd_.get(), hidden.constData(), 0);
        return std::unexpected(FileError::fromErrno(error));
    };
    for (qsizetype done = 0; done < contents.size();) {
        const ssize_t written = ::write(file.get(), contents.data() + done, size_t(contents.size() - done));
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno and could repeat forever, so it counts as a full disk.
        if (written <= 0) return failed(written < 0 ? errno : ENOSPC);
        done += written;
    }
    struct stat existing {};
    const bool isFile = ::fstatat(fd_.get(), name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode);
    const mode_t mode = isFile ? mode_t(existing.st_mode & 07777) : mode_t(FileOps::newFileMode());
    // The data is synced before the rename, so that `name` does not come to stand for contents not
    // yet on the disk. The mode is set before it too, so the file has its final bits when it
    // appears.
    if (::fdatasync(file.get()) != 0 || ::fchmod(file.get(), mode) != 0) return failed(errno);
    if (::renameat(fd_.get(), hidden.constData(), fd_.get(), name.constData()) != 0) return failed(errno);
    return {};
}

std::expected<FolderHandle, FileError> FolderHandle::open(const QString& path) {
    // A folder opened to be listed or swept is never a link itself, even a
    // top folder: its entries would be someone else's.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode))
        return std::unexpected(FileError::linkRefused(path));
    auto opened = reach(path, Missing::fail);
    if (opened) opened->path_ = path;
    return opened;
}

std::expected<FolderHandle, FileError> FolderHandle::openPrivate(const QString& path) {
    auto opened = open(path);
    if (!opened) return opened;
    struct stat status {};
    // Asked of the held descriptor, so the answer is about the folder that was opened, even if the
    // path now leads elsewhere.
    if (::fstat(opened->fd_.get(), &status) != 0) return std::unexpected(FileError::fromErrno(errno));
    if (status.st_uid != ::getuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::unexpected(FileError::failed(QStringLiteral("“%1” is not this user's private folder").arg(path)));
    return opened;
}

QList<QByteArray> FolderHandle::entryNames() const {
    QList<QByteArray> names;
    // The stream gets a duplicate, which it closes; the duplicate shares the
    // read position, so start from the top.
    const int copy = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    // An empty list stands for a folder that could not be listed as well as for an empty one.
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
    if (::fstatat(fd_.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    // Filled by position: the four flags in a row must keep the order of EntryStatus, as a swap
    // would still compile. The time is cut to milliseconds: 5 s and 250000000 ns give 5250.
    return EntryStatus{S_ISREG(status.st_mode), S_ISDIR(status.st_mode), status.st_uid == ::getuid(),
                       S_ISLNK(status.st_mode), qint64(status.st_size),
                       QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000,
                                                      Qt::UTC)};
}

std::expected<void, FileError> FolderHandle::removeFile(const QByteArray& name) const {
    if (!isEntryName(name)) return std::unexpected(FileError::invalidName(QFile::decodeName(name)));
    // Without AT_REMOVEDIR a folder is refused (EISDIR), and a link is
    // removed itself.
    if (::unlinkat(fd_.get(), name.constData(), 0) != 0) return std::unexpected(FileError::fromErrno(errno));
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
        // `isOurs` is asked last, so it sees regular files of this user and nothing else. Entries
        // skipped here appear in neither list.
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
    FileDescriptor fd(::openat(fd_.get(), name.constData(), kFolderFlags | O_NOFOLLOW));
    if (!fd.valid()) return std::unexpected(refusalOf(fd_.get(), name, errno, QFile::decodeName(name)));
    const FolderHandle inner(std::move(fd), filePath(name));
    // Depth first, because the folder must be empty before it can go. The first failure stops the
    // work, and what was removed by then stays removed.
    for (const QByteArray& entry : inner.entryNames()) {
        const std::optional<EntryStatus> found = inner.status(entry);
        auto removed = found && found->isFolder ? inner.removeTree(entry) : inner.removeFile(entry);
        if (!removed) return removed;
    }
    // An entry added since the listing makes this fail with ENOTEMPTY.
    if (::unlinkat(fd_.get(), name.constData(), AT_REMOVEDIR) != 0) return std::unexpected(FileError::fromErrno(errno));
    return {};
}
