/*
 * Lists the files directly inside several folders, in the order the folders are given, without
 * descending into subfolders.
 */
#include "library/folder_walk.h"

#include <QDir>
#include <QSet>

namespace FolderWalk {

QFileInfoList filesOfDistinctFolders(const QStringList& folders) {
    QFileInfoList files;
    QSet<QString> seen;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        const QDir directory(folder);
        const QString canonical = directory.canonicalPath();
        // The canonical path is empty for a folder that does not exist, and equal for two links to
        // one folder.
        if (canonical.isEmpty() || seen.contains(canonical)) continue;
        seen.insert(canonical);
        files += directory.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    }
    return files;
}

}  // namespace FolderWalk
