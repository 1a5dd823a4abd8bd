#pragma once

#include "platform/file_error.h"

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

// `name` with " 2", " 3", … put before its extension for attempt 2, 3, …;
// attempt 1 gives `name` itself. "Orlune-17.png", 3 → "Orlune-17 3.png".
QString numberedName(const QString& name, int attempt);

}  // namespace FileOps
