#include "core/still_writer.h"

#include "platform/files/file_ops.h"

#include <QDir>
#include <QTemporaryFile>

namespace StillWriter {

std::expected<QString, StillWriteError> write(const Target& target, const Encode& encode) {
    if (!encode) return std::unexpected(StillWriteError::encodingFailed(QStringLiteral("No writer for this format.")));
    QTemporaryFile hidden(QDir(target.folder).filePath(target.hiddenName));
    const auto notWritten = [&hidden] { return std::unexpected(StillWriteError::notWritten(hidden.errorString())); };
    if (!hidden.open()) return notWritten();
    if (auto encoded = encode(hidden); !encoded) {
        // An encoder that failed because the device did (a full disk) is the folder's fault.
        if (hidden.error() != QFileDevice::NoError) return notWritten();
        return std::unexpected(encoded.error());
    }
    if (!hidden.flush()) return notWritten();
    hidden.close();
    if (hidden.error() != QFileDevice::NoError) return notWritten();

    // Private while written; readable like any other picture once published.
    // A file left private is still saved.
    (void)FileOps::giveNewFileMode(hidden.fileName());
    auto published = target.publish(hidden.fileName());
    if (!published) return std::unexpected(StillWriteError::notPublished(published.error().errorDescription()));
    hidden.setAutoRemove(false);
    return *published;
}

}  // namespace StillWriter
