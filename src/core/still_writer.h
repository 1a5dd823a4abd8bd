#pragma once

#include "core/still_write_error.h"
#include "platform/files/file_error.h"

#include <QIODevice>
#include <QString>

#include <expected>
#include <functional>

// The one way a still picture becomes a file: encoded into a hidden file in
// the destination folder, flushed and closed with every error checked, given
// the mode of a plain new file, and only then published under its visible
// name by the caller's rule. Whatever fails, the hidden file is removed and
// no existing file is replaced, so a half-written picture is never seen.
// Safe on any thread; blocks while it encodes.
namespace StillWriter {

// The caller's encoder, bound to its picture: writes it into the open hidden
// file. Its error is encodingFailed with the encoder's own sentence.
using Encoded = std::expected<void, StillWriteError>;
using Encode = std::function<Encoded(QIODevice& out)>;

// Moves the finished hidden file to its visible name without replacing a
// file; the path published.
using Publish = std::function<std::expected<QString, FileError>(const QString& hiddenPath)>;

struct Target {
    QString folder;
    // The hidden file's name, a QTemporaryFile template in `folder`
    // (".Orlune-XXXXXX.jpg.part"); the leftover sweep knows these names.
    QString hiddenName;
    Publish publish;
};

// The published path, or encodingFailed, notWritten or notPublished.
std::expected<QString, StillWriteError> write(const Target& target, const Encode& encode);

}  // namespace StillWriter
