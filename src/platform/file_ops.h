#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// File-system operations that must never replace an existing file.
namespace FileOps {

// Moves `from` to `to` atomically, failing (EEXIST) rather than replacing an
// existing `to`. Works only within one file system.
std::expected<void, QString> renameNoReplace(const QString& from, const QString& to);

// renameNoReplace on encoded paths for callers that act on the error number:
// 0 when moved, else the errno value (EEXIST when `to` exists, EXDEV across
// file systems).
int renameNoReplaceErrno(const QByteArray& from, const QByteArray& to);

// `name` with " 2", " 3", … put before its extension for attempt 2, 3, …;
// attempt 1 gives `name` itself. "Orlune-17.png", 3 → "Orlune-17 3.png".
QString numberedName(const QString& name, int attempt);

}  // namespace FileOps
