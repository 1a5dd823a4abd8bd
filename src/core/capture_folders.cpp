/*
 * Resolves the chosen folder afresh on each call: home shorthand is expanded first, then relative
 * paths and paths that are no folder give way to the captures folder.
 */
#include "core/capture_folders.h"

#include "core/capture_file_naming.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCaptureFolders, "com.renholt.tamsel.preferences")

QString CaptureFolders::folderFor(const QString& chosenPath) const {
    if (chosenPath.isEmpty()) return CaptureFileNaming::outputDirectory();
    QString path = chosenPath;
    // Only the tilde is replaced, so "~/Shots" becomes "/home/u/Shots" when home is "/home/u";
    // "~u/Shots" stays relative and is turned down below.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path.replace(0, 1, QDir::homePath());
    if (QDir::isRelativePath(path)) {
        if (!reportedRelativePaths_.contains(chosenPath)) {
            reportedRelativePaths_.insert(chosenPath);
            qCWarning(lcCaptureFolders).noquote() << "The folder" << chosenPath
                                                  << "in the settings is not a full path; the captures folder is used";
        }
        return CaptureFileNaming::outputDirectory();
    }
    if (QFileInfo(path).isDir()) return QDir::cleanPath(path);
    return CaptureFileNaming::outputDirectory();
}
