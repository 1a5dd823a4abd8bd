#pragma once

#include "media/movies/movie_error.h"

#include <QString>

#include <expected>

// A clip's sound as an M4A file of its own, for sending elsewhere: the first
// sound track, no picture. AAC is copied packet for packet; any other codec
// is decoded and encoded as AAC at the source's rate (or 48 kHz where AAC
// has no such rate), mono or stereo. Runs on the caller's thread, which it
// blocks for the length of the work.
namespace AudioExport {

// The file's name before its random part: "tamsel-audio-<UUID>.m4a".
inline constexpr char kNamePrefix[] = "tamsel-audio-";

// Writes the sound of `clip` into a new file in `folder`, named
// "tamsel-audio-" with a fresh upper-case UUID and ".m4a", created with mode
// 0600 and never over an existing file, and returns its path. A clip without
// sound fails with noAudioTrack before anything is created; on any other
// failure the file is gone.
std::expected<QString, MovieError> toM4a(const QString& clip, const QString& folder);

}  // namespace AudioExport
