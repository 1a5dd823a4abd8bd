#pragma once

#include "platform/files/file_error.h"

#include <QString>

#include <expected>

// The desktop entry that lets the desktop's launcher find an install.
namespace DesktopEntry {

// The entry `templateText` with its Exec line starting `executable` (quoted
// as the desktop entry format wants, so that any path is taken literally)
// and its Icon the file `icon`.
QByteArray forInstall(const QByteArray& templateText, const QString& executable, const QString& icon);

// Writes it as `folder`/orlune.desktop, whole or not at all.
std::expected<void, FileError> write(const QString& folder, const QByteArray& entry);

}  // namespace DesktopEntry
