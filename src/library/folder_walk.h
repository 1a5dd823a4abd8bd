#pragma once

#include <QFileInfoList>
#include <QStringList>

namespace FolderWalk {

// The files (hidden ones included) of each folder, visiting a folder once by its
// real path: the captures folder and the fallback may be the same place under two
// names, and a file must not be handled twice. Empty and missing folders are skipped.
QFileInfoList filesOfDistinctFolders(const QStringList& folders);

}  // namespace FolderWalk
