#pragma once

#include "platform/files/file_error.h"

#include <QString>

#include <expected>

// Moves a file to a new path without ever replacing a file already there,
// also when the two paths lie on different file systems.
namespace NoReplaceMove {

// Renames `from` to `to`; across file systems, copies the bytes (keeping the
// modification time) to a hidden file beside `to`, publishes it under `to`
// without replacing, and only then removes `from`. On failure `from` is left
// where it was and nothing is left at `to`. The error says why.
std::expected<void, FileError> move(const QString& from, const QString& to);

// True when the error came from a target that already exists.
bool isTargetTaken(const QString& to);

// Moves `from` into `folder` under `fileName` or, when that is taken, under
// its first free numbered variant (FileOps::numberedName) up to attempt
// `lastAttempt`, never replacing a file. Returns the final path; the error
// says why not: noFreeName when every name is taken, invalidName when a
// candidate does not name one entry (SafeFileName::isEntryName; text from
// outside is cleaned by the caller).
std::expected<QString, FileError> moveToFreeName(const QString& from, const QString& folder, const QString& fileName,
                                                 int lastAttempt = 10000);

}  // namespace NoReplaceMove
