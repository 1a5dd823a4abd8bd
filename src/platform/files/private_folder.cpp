#include "platform/files/private_folder.h"

#include "platform/files/folder_handle.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace PrivateFolder {

std::expected<void, FileError> make(const QString& path) {
    // A link at the folder itself is refused even where it is a top folder
    // (the runtime one): a private folder is never someone else's narrowed.
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISLNK(entry.st_mode))
        return std::unexpected(FileError::linkRefused(path));
    // Reached one folder at a time, never through a link below the top
    // folder, then checked and narrowed through the descriptor held: the
    // one checked is the one changed.
    const auto folder = FolderHandle::reach(path, FolderHandle::Missing::make, 0700);
    if (!folder) return std::unexpected(folder.error());
    return folder->makeOwnerOnly();
}

std::expected<void, FileError> createFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(FileError::fromErrno(errno));
    ::close(fd);
    return {};
}

}  // namespace PrivateFolder
