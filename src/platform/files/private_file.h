#pragma once

#include "platform/files/private_file_error.h"

#include <QByteArray>
#include <QString>

#include <expected>

// Reads a small file that holds a secret (a token, a password) only when it
// is the user's alone: a regular file, not a symbolic link, owned by this
// user, with no permission bits for the group or others. The checks are made
// on the opened file itself, so the file cannot be swapped between check and
// read.
namespace PrivateFile {

inline constexpr qint64 kDefaultLimit = 64 * 1024;

std::expected<QByteArray, PrivateFileError> read(const QString& path, qint64 limit = kDefaultLimit);

}  // namespace PrivateFile
