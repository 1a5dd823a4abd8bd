#pragma once

#include "platform/files/file_error.h"

#include <QString>

#include <expected>

// Whole folder trees copied and removed without ever following a link.
namespace TreeCopy {

// Copies the folder `from` to `to`, which must not exist: files with their
// bytes and permission bits, folders with theirs, symbolic links as links
// with their targets unchanged. Anything else (a FIFO, a device) is left out.
// A copy that fails part way leaves what it made; the caller removes it.
std::expected<void, FileError> copy(const QString& from, const QString& to);

// Removes `path` and, when it is a folder, all it holds; a link is removed
// itself, its target untouched. Nothing there is success.
std::expected<void, FileError> remove(const QString& path);

// Whether anything, a dangling link included, lies at `path`.
bool exists(const QString& path);

// Whether `path` is itself a symbolic link.
bool isLink(const QString& path);

}  // namespace TreeCopy
