#pragma once

#include <QString>
#include <QStringView>

// Which files in the capture folders are captures: an admitted extension
// (compared lower-cased) and an admitted name prefix (compared exactly).
namespace CaptureAdmission {

enum class Kind { notACapture, photo, movie };

// "Orlune-", "Orlune " and "Tamsel-".
const QStringList& namePrefixes();

// The prefix `fileName` begins with, or an empty string.
QString prefixOf(QStringView fileName);

// `title` as the start of a capture's file name: as it is when it begins
// with an admitted prefix, else after "Orlune ", so that a capture renamed
// to it stays a capture.
QString admittedTitle(const QString& title);

// The kind of a directory entry, judged by its name alone.
Kind classify(QStringView fileName);

// Whether a file is a movie, by its extension alone: "mov", "mp4" or "m4v",
// in any case. The one rule for every list that tells movies from photos;
// the capture folders admit only the two the camera writes (classify).
bool isMovieExtension(QStringView extension);
// The same for a file name or path.
bool isMovieFile(QStringView fileName);

// The text after the last "." of a file name, or empty: a view into
// `fileName`, which must outlive it. A temporary name is refused, since the
// view would outlive it.
QStringView extensionOf(QStringView fileName);
QStringView extensionOf(QString&& fileName) = delete;

}  // namespace CaptureAdmission
