#pragma once

#include "platform/files/file_error.h"

#include <QString>

#include <expected>

// Folders only this user may enter, for short-lived files others must not
// read (a clip's sound on its way to a web service).
namespace PrivateFolder {

// Makes `path` a folder of mode 0700, reached as FolderHandle::reach does:
// below the application's top folder, no folder on the way may be a link
// (linkRefused), and missing ones are made 0700. The folder itself must be a
// real folder, not a symbolic link, and this user's; group and other bits it
// has are taken away.
std::expected<void, FileError> make(const QString& path);

// Creates the new, empty file `path` with mode 0600, failing (targetExists)
// rather than opening a file, or following a link, that is already there.
std::expected<void, FileError> createFile(const QString& path);

}  // namespace PrivateFolder
