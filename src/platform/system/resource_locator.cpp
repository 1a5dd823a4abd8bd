/*
 * Looks a relative path up under an ordered list of root folders and returns the first regular
 * file found.
 */
#include "platform/system/resource_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString resourcePath(const QString& relativePath) {
    // The ".." test is a plain substring match, so it refuses "a..b.png" as well as "../x".
    if (relativePath.isEmpty() || QDir::isAbsolutePath(relativePath) || relativePath.contains(QLatin1String("..")))
        return {};
    QStringList roots;
    // Without an application object the executable's folder is unknown, and only the last root is
    // tried.
    if (QCoreApplication::instance()) {
        const QString executableDir = QCoreApplication::applicationDirPath();
        roots << executableDir + QStringLiteral("/resources")
              << executableDir + QStringLiteral("/../share/tamsel/resources");
    }
    roots << QStringLiteral(ORLUNE_RESOURCE_DIR);
    for (const QString& root : roots) {
        const QFileInfo file(QDir(root).filePath(relativePath));
        if (file.isFile()) return file.absoluteFilePath();
    }
    return {};
}
