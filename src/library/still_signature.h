#pragma once

#include <QByteArrayView>
#include <QString>

// Whether a file's first bytes say it is a still picture (PNG, JPEG or a HEIF
// image), whatever its name: such a file that does not decode is a broken
// photo, not a movie, and is never handed to the movie demuxers, whose probe
// of a few damaged bytes can take seconds.
namespace StillSignature {

// How many leading bytes `matches` looks at.
inline constexpr qsizetype kHeadSize = 12;

bool matches(QByteArrayView head);

// Reads the head of the file at `path`; false when it cannot be read.
bool fileMatches(const QString& path);

}  // namespace StillSignature
