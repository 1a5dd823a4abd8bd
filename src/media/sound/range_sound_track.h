#pragma once

#include "media/movies/movie_error.h"
#include "media/sound/audio_stream_decoder.h"

#include <cstdint>
#include <expected>

class MovieWriter;

// One sound track of a source movie cut to a time range, to the sample, and
// encoded again into one track of a copy: the source's packets go in, the
// samples inside the range go to the writer, moved back by the range's
// start. Sound that starts after the range does is placed with silence
// before it. A damaged packet, or a frame the decoder had to patch up, fails
// the copy. Used on one thread only.
class RangeSoundTrack {
public:
    // `stream` must outlive the track; the range is in 1/600 s of the clip.
    static std::expected<RangeSoundTrack, MovieError> open(const AVStream& stream, int track, std::int64_t start600,
                                                           std::int64_t end600);

    int streamIndex() const { return index_; }
    int rate() const { return decoder_.sourceRate(); }
    int channels() const { return decoder_.sourceChannels(); }
    // A stretch past the range's end was decoded: later packets are not needed.
    bool done() const { return done_; }

    // Decodes one packet of the track (null at its end) and writes what of it
    // lies inside the range into the writer's audio track `track`.
    std::expected<void, MovieError> decode(const AVPacket* packet, MovieWriter& writer);

private:
    RangeSoundTrack(AudioStreamDecoder decoder, int index, int track) :
        decoder_(std::move(decoder)), index_(index), track_(track) {}
    std::expected<void, MovieError> write(const AudioStreamDecoder::Decoded& decoded, MovieWriter& writer);

    AudioStreamDecoder decoder_;
    int index_ = -1;          // the source stream
    int track_ = 0;           // the copy's audio track
    std::int64_t start_ = 0;  // the range in the track's samples
    std::int64_t length_ = 0;
    bool done_ = false;
    bool started_ = false;    // sound was written
};
