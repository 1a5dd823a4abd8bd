#pragma once

#include "platform/files/file_error.h"

#include <QString>

#include <expected>

namespace FolderProbe {

// Whether `folder` takes a new file now, tried with a hidden file named
// `prefix`, a fresh UUID and ".probe", created exclusively and removed again:
// a writer that learns it here fails before it begins, not at its end.
// Fails with the system's own words as the detail.
std::expected<void, FileError> takesNewFile(const QString& folder, const QString& prefix);

}  // namespace FolderProbe
