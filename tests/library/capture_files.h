#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>

// Small helpers that lay out capture folders for the library's tests.
namespace CaptureFiles {

// Writes `bytes` bytes to `path` (creating folders) and, when `modified` is
// valid, sets its modification time. Returns the path.
QString make(const QString& path, qint64 bytes = 16, const QDateTime& modified = {});

// The output folder, created.
QString outputFolder();

// A fresh folder on another file system than HOME (under /dev/shm), or an
// empty string when there is none. Removed with `removeShared`.
QString sharedMemoryFolder();
void removeShared(const QString& folder);

bool sameFileSystem(const QString& a, const QString& b);

}  // namespace CaptureFiles

// Readable gtest output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << list.join(QStringLiteral(" | ")).toStdString(); }
inline void PrintTo(const QDateTime& time, std::ostream* out) {
    *out << time.toString(Qt::ISODateWithMs).toStdString();
}
