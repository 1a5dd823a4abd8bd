#pragma once

#include "media/movies/movie_error.h"

#include <QString>

#include <cstdint>
#include <expected>

// A trim of a movie whose pictures pass unchanged, written without encoding
// it all again: the stored H.264 pictures from the first key picture inside
// the range to the last one are copied as they are, and only the pictures
// around the cuts (from the cut-in to that first key picture, and from the
// last key picture inside the range to the cut-out) are decoded and encoded
// again, with the clip's own profile, level, size, colours and time base.
// The copy is exact to the frame at both ends. Every sound track is cut to
// the sample and encoded again as AAC at its own rate and channels, as
// MovieTranscoder does. The copy keeps the source's display matrix and is
// one ordinary QuickTime movie.
//
// The encoded stretches carry their own parameter sets at their first
// picture, and the copied stretch after an encoded one is given the source's
// again, so a decoder has the right ones at each stretch's key picture
// whatever the track's header holds.
//
// Only clips that can be copied soundly are taken: H.264 in 8-bit 4:2:0
// with four-byte NAL lengths, whose key pictures in the range are IDR
// pictures closing their groups. For any other the answer is
// `needsTranscode`, and nothing is written.
class MovieTrimCopy {
public:
    struct Options {
        QString output;  // the movie file to create (QuickTime)
        // The range in 1/600 s of the clip's time: frames presented at or
        // after `start` and before `end` are kept and moved back by `start`;
        // the picture on show at `start` opens the copy.
        std::int64_t start600 = 0;
        std::int64_t end600 = 0;
        int constantQuality = 18;                     // libx264's crf for the encoded stretches
        QString preset = QStringLiteral("veryfast");  // and its speed preset
    };

    enum class Outcome { written, needsTranscode };

    // Writes the copy of `source`; on failure the output file is gone, and a
    // clip that needs a transcode leaves it as it found it.
    static std::expected<Outcome, MovieError> write(const QString& source, const Options& options);
};
