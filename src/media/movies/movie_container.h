#pragma once

#include <QString>

// The kinds of file a movie or a clip's sound is written as. The raw value
// of each is its file name's extension.
enum class MovieContainer {
    mov,  // QuickTime
    mp4,  // MPEG-4
    m4a,  // MPEG-4 sound alone, as players of sound files expect it
};

QString toRaw(MovieContainer container);  // "mov", "mp4", "m4a"
// FFmpeg's name of the muxer that writes it.
const char* muxerName(MovieContainer container);

// The container a recording is written as for a stored movie format:
// "mp4" exactly gives MPEG-4, any other format QuickTime.
MovieContainer movieContainerFor(const QString& format);
