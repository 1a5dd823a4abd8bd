/*
 * Copies a folder tree by recursion and offers path checks that look at an entry itself, not at
 * what it links to. copy() accepts only a folder, then copyEntry() examines each entry with lstat
 * and makes a link, a file through copyFile(), or a folder whose entries it visits in turn. The
 * first failure stops the walk and passes up through each level to the caller.
 */
#include "platform/files/tree_copy.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

// To be called straight after the failed call, since a later one may overwrite errno.
std::unexpected<FileError> lastError() { return std::unexpected(FileError::fromErrno(errno)); }

std::expected<void, FileError> copyFile(const std::string& from, const std::string& to, mode_t mode) {
    // Should the entry have become a link since copyEntry() looked at it, O_NOFOLLOW makes this
    // open fail.
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return lastError();
    // Written owner-only and given its bits at the end, so that no one reads
    // it half copied.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        // close() may change errno, so the reason the open failed is kept first.
        const int error = errno;
        ::close(in);
        return std::unexpected(FileError::fromErrno(error));
    }
    std::expected<void, FileError> result;
    char buffer[64 * 1024];
    while (result) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) result = lastError();
        if (got <= 0) break;
        // write() may take less than it is offered: if 40000 of 65536 bytes go out, the next round
        // sends the remaining 25536 from offset 40000.
        for (ssize_t written = 0; result && written < got;) {
            const ssize_t put = ::write(out, buffer + written, size_t(got - written));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) result = lastError();
            else written += put;
        }
    }
    // The mask drops the file type and keeps the permission bits, so 0100644 becomes 0644; fchmod,
    // unlike open, ignores the umask.
    if (result && ::fchmod(out, mode & 07777) != 0) result = lastError();
    // close() stands first in the condition so that it runs after a failure too; its own error
    // counts only when nothing failed before it.
    if (::close(out) != 0 && result) result = lastError();
    ::close(in);
    return result;
}

std::expected<void, FileError> copyEntry(const std::string& from, const std::string& to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) return lastError();
    if (S_ISLNK(info.st_mode)) {
        // Some file systems report a link's size as 0; 4096 bytes are then set aside.
        std::vector<char> target(size_t(info.st_size > 0 ? info.st_size : 4095) + 1);
        const ssize_t length = ::readlink(from.c_str(), target.data(), target.size());
        if (length < 0) return lastError();
        // readlink() adds no terminating null, so the text is cut by the returned length.
        if (::symlink(std::string(target.data(), size_t(length)).c_str(), to.c_str()) != 0) return lastError();
        return {};
    }
    if (S_ISREG(info.st_mode)) return copyFile(from, to, info.st_mode);
    if (!S_ISDIR(info.st_mode)) return {};
    // Made owner-writable while it fills, then given its own bits.
    if (::mkdir(to.c_str(), 0700) != 0) return lastError();
    // Closes the folder on every return below; one stays open for each level of the recursion.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(from.c_str()), &::closedir);
    if (!folder) return lastError();
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (auto copied = copyEntry(from + '/' + name, to + '/' + name); !copied) return copied;
    }
    if (::chmod(to.c_str(), info.st_mode & 07777) != 0) return lastError();
    return {};
}

}  // namespace

namespace TreeCopy {

std::expected<void, FileError> copy(const QString& from, const QString& to) {
    struct stat info {};
    const QByteArray source = QFile::encodeName(from);
    if (::lstat(source.constData(), &info) != 0) return lastError();
    // lstat does not follow links, so a link to a folder is refused here as well.
    if (!S_ISDIR(info.st_mode)) return std::unexpected(FileError::linkRefused(from));
    return copyEntry(source.toStdString(), QFile::encodeName(to).toStdString());
}

std::expected<void, FileError> remove(const QString& path) {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error) return std::unexpected(FileError::fromErrno(error.value()));
    return {};
}

bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isLink(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace TreeCopy
