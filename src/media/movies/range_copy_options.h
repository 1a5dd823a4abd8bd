#pragma once

#include <QString>

#include <cstdint>

// What every copy of a time range of a movie is told, however it is made
// (MovieTrimCopy copying the stored pictures, MovieTranscoder encoding them
// all again): where it goes, which range, and how the pictures it encodes
// are encoded.
struct RangeCopyOptions {
    QString output;  // the movie file to create (QuickTime)
    // The range in 1/600 s of the clip's time: frames presented at or after
    // `start` and before `end` are kept and moved back by `start`; the
    // picture on show at `start` opens the copy.
    std::int64_t start600 = 0;
    std::int64_t end600 = 0;
    int constantQuality = 18;                     // libx264's crf
    QString preset = QStringLiteral("veryfast");  // and its speed preset
};
