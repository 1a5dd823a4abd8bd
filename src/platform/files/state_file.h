#pragma once

#include "platform/files/file_error.h"

#include <QByteArrayView>
#include <QString>

#include <expected>

class FolderHandle;
class QByteArray;
class QIODevice;

// The one way small state files (profiles, the desktop's remembered
// settings, the widget snapshot, the playable shutter sound) are written:
// whole or not at all. The new content goes to a new hidden file beside the
// old one and is synced before it is renamed to the old file's name: a
// symbolic link found there is replaced itself (and said in the log), never
// written through. A write that fails leaves
// the old file as it was and is logged once, here; callers only decide what
// the failure means to them.
namespace StateFile {

// Who may read the file.
enum class Readers { anyone, ownerOnly };

// Replaces the file at `path` with `contents`. An owner-only file (a token)
// has mode 0600 from before its first byte, whatever mode the old one had.
std::expected<void, FileError> write(const QString& path, QByteArrayView contents, Readers readers = Readers::anyone);

// The same for the file `name` of a folder held open: written and renamed
// relative to that folder, whatever its path leads to meanwhile.
std::expected<void, FileError> write(const FolderHandle& folder, const QByteArray& name, QByteArrayView contents);

// When `path` is a symbolic link, puts a file of its own in its place
// holding what the link reached (empty when it reached nothing readable, or
// more than a state file's few megabytes),
// for a store that writes through its own means (QSettings follows links).
// What the link pointed at is left as it was; the replacement is logged.
void replaceLink(const QString& path);

// The writing step on its own: every byte of `contents` into `device`, and
// for a file onto the disk, or the reason it did not get there.
std::expected<void, FileError> writeThrough(QIODevice& device, QByteArrayView contents);

}  // namespace StateFile
