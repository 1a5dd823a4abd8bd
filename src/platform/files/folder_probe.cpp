/*
 * Settles whether a folder accepts files by creating an empty one there and deleting it, so the
 * answer comes from the file system itself, not from permission bits.
 */
#include "platform/files/folder_probe.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace FolderProbe {

std::expected<void, FileError> takesNewFile(const QString& folder, const QString& prefix) {
    QFile probe(QDir(folder).filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                      QStringLiteral(".probe")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return std::unexpected(FileError::failed(probe.errorString()));
    probe.close();
    probe.remove();
    return {};
}

}  // namespace FolderProbe
