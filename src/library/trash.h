#pragma once

#include "library/gallery_error.h"
#include "library/trash_entry.h"
#include "platform/files/folder_handle.h"

#include <QList>
#include <QObject>

#include <expected>
#include <functional>
#include <optional>

// Recently Deleted: the hidden ".Trash" folder inside the output folder, into
// which deleted captures are moved so they can be put back or removed for
// good. Lives on the main thread; `entries` is a reading of the folder taken
// by `refresh()`.
class Trash final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<TrashEntry> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY entriesChanged)

public:
    using Clock = std::function<QDateTime()>;

    // Starts with no entries and does not read the folder. `clock` gives the
    // current time (tests fix it); the system clock when empty.
    explicit Trash(Clock clock = {}, QObject* parent = nullptr);

    // The trash folder, created (with its parents) on every call.
    static QString directory();

    // "<seconds>__<name>", or "<seconds>-<n>__<name>" (n ≥ 2) for a later
    // deletion of the same name in the same second, so no clash loses a file.
    static QString storedName(qint64 seconds, const QString& fileName, int attempt = 1);

    // Splits a stored name; empty when the name is not one of ours.
    struct ParsedName {
        QDateTime deletedAt;
        QString originalName;
    };
    static std::optional<ParsedName> parseStoredName(const QString& storedName);

    const QList<TrashEntry>& entries() const { return entries_; }
    qint64 totalBytes() const;
    int daysRemaining(const TrashEntry& entry) const { return entry.daysRemaining(now()); }

    // Moves a capture file into the trash, across file systems too. On
    // failure (trashFailed) the file is still where it was.
    std::expected<void, GalleryError> trash(const QString& filePath);

    // Rereads the trash folder into `entries`, newest deletion first.
    void refresh();

    // Moves the entry back into the output folder under its old name, or
    // "<stem> n.<ext>" (n = 2 … 98) when that is taken. The error says why the
    // entry stayed: notInTrash, namesTaken, nameRefused or putBackFailed.
    std::expected<void, GalleryError> putBack(const TrashEntry& entry);

    // Deletes the entry's file for good. Only the entry itself is removed: a
    // folder is never recursed into and a link is removed, not followed.
    void destroy(const TrashEntry& entry);

    // Deletes every current entry's file for good, as `destroy` does.
    void empty();

Q_SIGNALS:
    void entriesChanged(const QList<TrashEntry>& entries);

private:
    QDateTime now() const;
    // The trash folder, refused (and logged) when it is a symbolic link.
    static std::expected<FolderHandle, FileError> openFolder();
    static void removeStoredFiles(const QList<TrashEntry>& entries);

    Clock clock_;
    QList<TrashEntry> entries_;
};
