#pragma once

#include "media/movies/movie_error.h"
#include "media/movies/range_copy_options.h"

#include <expected>

class MovieSource;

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
    enum class Outcome { written, needsTranscode };

    // Writes the copy of `source`, read from before the range's start
    // whatever was read of it before; on failure the output file is gone,
    // and a clip that needs a transcode leaves it as it found it. A read
    // failure says from which moment of the clip on the data is damaged.
    static std::expected<Outcome, MovieError> write(MovieSource& source, const RangeCopyOptions& options);
};
