#pragma once

#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_error.h"

#include <cstdint>

class MovieSource;

// Where a copy's picture decoder first met damaged data, so that a failure
// to read can say from which moment of the clip on the source is damaged.
// Decoding runs some pictures behind the packets read, so the newest picture
// decoded whole says it better than the packet that was read last.
class PictureDamage {
public:
    // A picture the decoder gave at `pts`: false, and the damage noted there,
    // when the decoder had to patch it up (a damaged file, not a copy).
    bool decodedWhole(const AVFrame& picture, std::int64_t pts);
    // The decoder's failure `code` on `packet` (null: as it was drained),
    // noted as damage after the newest whole picture, or at the packet.
    MovieError decoderFailed(int code, const AVPacket* packet);
    // `error`, when it is a failure to read stream `index` found at
    // `timestamp` (that stream's time base), said as the moment from which
    // the source is damaged: the first damaged picture when the decoder met
    // one. Other failures as they are.
    MovieError located(const MovieSource& source, const MovieError& error, int index, std::int64_t timestamp) const;

private:
    std::int64_t lastWhole_ = AV_NOPTS_VALUE;
    std::int64_t firstDamaged_ = AV_NOPTS_VALUE;
};
