#pragma once

#include "platform/files/file_descriptor.h"
#include "platform/files/file_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <expected>
#include <functional>
#include <optional>
#include <utility>

#include <sys/types.h>

// A folder held open by its descriptor, for listing and removing its entries
// without ever going through a symbolic link. The folder is opened one
// component at a time with O_NOFOLLOW | O_DIRECTORY below the application's
// top folder (its parent elsewhere), so a link on the way is refused;
// every entry is then named relative to that descriptor, so a folder
// replaced by a link after it was opened changes nothing. Names are the raw
// bytes the folder holds, never decoded and encoded again. Closed when its
// owner goes.
class FolderHandle {
public:
    struct EntryStatus {
        bool isRegularFile = false;
        bool isFolder = false;  // a real folder, never a link to one
        bool isUsers = false;   // owned by this user
        bool isLink = false;    // a symbolic link itself
        qint64 bytes = 0;
        QDateTime modified;  // UTC
    };

    // What a sweep did: the names removed and those that would not go.
    struct Removal {
        QList<QByteArray> removed;
        QList<QByteArray> failed;
    };

    // Whether reach() makes a folder that is missing on the way.
    enum class Missing { fail, make };

    // Opens the folder `path` one folder at a time. The application's own top
    // folder it lies under (XdgPaths::topFolders) is opened as named, made
    // when missing; a link the user made there, or above, is followed. Every
    // folder below it is opened from the one above without following a link,
    // and made there (with `mode`, less the umask) when missing and asked to:
    // a link at any depth, dangling or not, is linkRefused naming that folder,
    // and nothing is made or written through it. A path under none of the top
    // folders is reached the same way from its parent, which is taken as
    // named. The handle names itself by `path`.
    static std::expected<FolderHandle, FileError> reach(const QString& path, Missing missing = Missing::make,
                                                        mode_t mode = 0777);
    // The same from `top`, taken as named, to `relative` below it ("a/b").
    static std::expected<FolderHandle, FileError> reach(const QString& top, QStringView relative,
                                                        Missing missing = Missing::make, mode_t mode = 0777);

    // Opens the folder `path` as reach() does, making nothing: linkRefused
    // when a folder on its way below the top folder, or the folder itself
    // (even a top folder), is a symbolic link, otherwise the system's reason
    // when it cannot be opened as a folder.
    static std::expected<FolderHandle, FileError> open(const QString& path);
    // The same, for a folder that must also be this user's and closed to
    // everyone else (a folder the application made private for itself).
    static std::expected<FolderHandle, FileError> openPrivate(const QString& path);

    // The path the folder was opened by, for messages and for the programs
    // and libraries that take a path; the folder itself is the one held.
    const QString& path() const { return path_; }
    // `name` in this folder, by the path the folder was opened by.
    QString filePath(const QByteArray& name) const;

    // Takes group and other access away: the folder must be this user's, and
    // its mode becomes 0700 (changed through the descriptor held).
    std::expected<void, FileError> makeOwnerOnly() const;

    // Replaces the regular file `name` with `contents`, whole or not at all: a
    // new hidden file of this folder, synced, then renamed onto `name` (a link
    // there is replaced itself, never written through). The file keeps the
    // mode of the one it replaces, a new one a new file's.
    std::expected<void, FileError> replaceFile(const QByteArray& name, QByteArrayView contents) const;

    // The names of the entries, hidden ones included, without "." and "..",
    // in the order the folder lists them.
    QList<QByteArray> entryNames() const;

    // The entry itself, never what a link points at; nothing when it cannot
    // be read.
    std::optional<EntryStatus> status(const QByteArray& name) const;

    // Removes one entry that is a file or a link (the link itself). A folder
    // is refused, and so is a name that is not one entry of this folder.
    std::expected<void, FileError> removeFile(const QByteArray& name) const;

    // Removes every entry that is not a folder; what cannot be removed stays.
    void removeAllFiles() const;

    // Removes the regular files of this user that `isOurs` accepts, each by
    // its name relative to the held folder: never a link, a folder or another
    // user's file, whatever it is named.
    Removal removeOwnFiles(const std::function<bool(const QByteArray& name, const EntryStatus& status)>& isOurs) const;

    // Removes the subfolder `name` and everything in it, each level opened
    // from the one above without following a link: a link met anywhere is
    // removed itself, its target untouched. A `name` that is not a real
    // folder is refused (linkRefused for a link).
    std::expected<void, FileError> removeTree(const QByteArray& name) const;

private:
    FolderHandle(FileDescriptor fd, QString path) : fd_(std::move(fd)), path_(std::move(path)) {}

    FileDescriptor fd_;
    QString path_;
};
