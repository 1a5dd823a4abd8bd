#pragma once

#include "platform/files/file_error.h"

#include <QByteArray>
#include <QString>

#include <expected>

// File-system operations that must never replace an existing file.
namespace FileOps {

// Moves `from` to `to` atomically, failing (targetExists) rather than
// replacing an existing `to`. Works only within one file system (crossDevice
// otherwise).
std::expected<void, FileError> renameNoReplace(const QString& from, const QString& to);
// The same on paths already encoded for the file system.
std::expected<void, FileError> renameNoReplace(const QByteArray& from, const QByteArray& to);

// The permission bits a plain new file gets in this process: 0666 less the
// umask (so usually 0644).
unsigned newFileMode();

// Gives the file at `path` those bits: for a file written privately under a
// temporary name that is published for other programs (and other users'
// media servers or backups) to read, like every other file of its folder.
std::expected<void, FileError> giveNewFileMode(const QString& path);

// The whole content of the file at `path`.
std::expected<QByteArray, FileError> readWhole(const QString& path);

// `name` with " 2", " 3", … put before its extension for attempt 2, 3, …;
// attempt 1 gives `name` itself. "Orlune-17.png", 3 → "Orlune-17 3.png".
QString numberedName(const QString& name, int attempt);

}  // namespace FileOps
