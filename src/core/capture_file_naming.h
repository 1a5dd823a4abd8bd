#pragma once

#include "platform/files/file_error.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <expected>
#include <memory>

// Where capture files go and what they are called.
namespace CaptureFileNaming {

// The output folder of all captures: "Tamsel" in the user's Pictures folder,
// created when missing; when that cannot be had, the fallback below. Looked
// up afresh on every call, so a deleted folder comes back.
QString outputDirectory();

// "Captures" in the application's data folder, where captures go when the
// Pictures folder cannot take them: a place kept as user data, never one
// that cache cleaners may empty.
QString fallbackOutputDirectory();

// True when `filePath` lies directly in the fallback output folder.
bool isInFallbackOutput(const QString& filePath);

// "Orlune-<unix seconds>.<extension>", with " 2", " 3", … before the
// extension for later attempts.
QString captureFileName(const QDateTime& time, const QString& extension, int attempt = 1);

// The path for a new capture in `folder` (the output folder when empty): the
// first name of the naming rule that no file holds yet. Names have one-second
// resolution, so a second capture in the same second gets " 2".
QString newCaptureURL(const QString& extension, const QString& folder = {},
                      const QDateTime& time = QDateTime::currentDateTimeUtc());

// Creates a new capture file exclusively and opens it for writing, so two
// writers can never share (or overwrite) a name.
std::expected<std::unique_ptr<QFile>, FileError> createCaptureFile(
    const QString& extension, const QString& folder = {}, const QDateTime& time = QDateTime::currentDateTimeUtc());

// Moves a finished file written under a temporary name in the destination
// folder to its capture name, never replacing an existing file. The published
// file gets the mode of a plain new file (0666 less the umask).
std::expected<QString, FileError> publishCaptureFile(const QString& temporaryPath, const QString& extension,
                                                     const QString& folder = {},
                                                     const QDateTime& time = QDateTime::currentDateTimeUtc());

}  // namespace CaptureFileNaming
