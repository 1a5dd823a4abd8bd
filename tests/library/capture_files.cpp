/*
 * Creates dummy capture files with a chosen size and time, and manages scratch folders in shared
 * memory for tests that need a second file system.
 */
#include "capture_files.h"

#include "core/capture_file_naming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

namespace CaptureFiles {

QString make(const QString& path, qint64 bytes, const QDateTime& modified) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QByteArray(bytes, 'x'));
    // Buffered bytes written after the time is set would move the modification time to now, so
    // they go out first.
    file.flush();
    if (modified.isValid()) file.setFileTime(modified, QFileDevice::FileModificationTime);
    return path;
}

QString outputFolder() { return CaptureFileNaming::outputDirectory(); }

QString sharedMemoryFolder() {
    const QString folder = QStringLiteral("/dev/shm/orlune-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkpath(folder)) return {};
    if (sameFileSystem(folder, QDir::homePath())) {
        removeShared(folder);
        return {};
    }
    return folder;
}

void removeShared(const QString& folder) {
    // The prefix check makes an empty string, as returned when no folder was available, remove
    // nothing; QDir would take it as the current directory.
    if (folder.startsWith(QStringLiteral("/dev/shm/orlune-test-"))) QDir(folder).removeRecursively();
}

// Compares device numbers; a path that cannot be read by stat also gives false.
bool sameFileSystem(const QString& a, const QString& b) {
    struct stat first {}, second {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &second) != 0) return false;
    return first.st_dev == second.st_dev;
}

}  // namespace CaptureFiles
