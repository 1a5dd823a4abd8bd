#pragma once

#include "platform/files/file_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

// A folder held open by its descriptor, for listing and removing its entries
// without ever going through a symbolic link. The folder is opened with
// O_NOFOLLOW | O_DIRECTORY, so a folder that is itself a link is refused;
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
        qint64 bytes = 0;
        QDateTime modified;  // UTC
    };

    // What a sweep did: the names removed and those that would not go.
    struct Removal {
        QList<QByteArray> removed;
        QList<QByteArray> failed;
    };

    // Opens `path`. linkRefused when its last component is a symbolic link,
    // otherwise the system's reason when it cannot be opened as a folder.
    static std::expected<FolderHandle, FileError> open(const QString& path);
    // The same, for a folder that must also be this user's and closed to
    // everyone else (a folder the application made private for itself).
    static std::expected<FolderHandle, FileError> openPrivate(const QString& path);

    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle();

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
    explicit FolderHandle(int fd) : fd_(fd) {}

    int fd_ = -1;
};
