/*
 * Tracks the newest whole picture and the damage met while decoding, so that a later read failure
 * is reported from the damaged moment.
 */
#include "media/movies/picture_damage.h"

#include "media/movies/movie_source.h"

#include <algorithm>

bool PictureDamage::decodedWhole(const AVFrame& picture, std::int64_t pts) {
    if ((picture.flags & AV_FRAME_FLAG_CORRUPT) || picture.decode_error_flags != 0) {
        firstDamaged_ = pts != AV_NOPTS_VALUE ? pts : lastWhole_;
        return false;
    }
    if (pts != AV_NOPTS_VALUE) lastWhole_ = pts;
    return true;
}

MovieError PictureDamage::decoderFailed(int code, const AVPacket* packet) {
    const std::int64_t at = packet ? packet->pts : AV_NOPTS_VALUE;
    if (firstDamaged_ == AV_NOPTS_VALUE)
        firstDamaged_ = lastWhole_ == AV_NOPTS_VALUE ? at : at == AV_NOPTS_VALUE ? lastWhole_ : std::min(at, lastWhole_);
    return MovieError::readFailed(code);
}

MovieError PictureDamage::located(const MovieSource& source, const MovieError& error, int index,
                                  std::int64_t timestamp) const {
    if (error.kind() != MovieError::Kind::readFailed) return error;
    // The noted time is in the picture stream's time base, so that stream's index goes with it,
    // whichever stream failed.
    if (firstDamaged_ != AV_NOPTS_VALUE) return source.damagedFrom(source.videoIndex(), firstDamaged_);
    return source.damagedFrom(index, timestamp);
}
