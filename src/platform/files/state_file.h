#pragma once

#include "platform/files/file_error.h"

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <expected>
#include <optional>

class QIODevice;

// The one way small state files (profiles, the desktop's remembered
// settings, the widget snapshot, the playable shutter sound) are written:
// whole or not at all. The new content goes to a hidden file beside the old
// one, unbuffered so that a full disk shows at the write that meets it, and
// is synced before it takes the old file's name. A write that fails leaves
// the old file as it was and is logged once, here; callers only decide what
// the failure means to them.
namespace StateFile {

// Replaces the file at `path` with `contents`; with `permissions`, the new
// file has those from the start (an owner-only file is never readable by
// others, not even under its hidden name).
std::expected<void, FileError> write(const QString& path, QByteArrayView contents,
                                     std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The writing step on its own: every byte of `contents` into `device`, and
// for a file onto the disk, or the reason it did not get there.
std::expected<void, FileError> writeThrough(QIODevice& device, QByteArrayView contents);

}  // namespace StateFile
