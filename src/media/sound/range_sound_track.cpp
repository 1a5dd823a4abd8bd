/*
 * Turns the packets of one source sound track into the samples of a time range and appends them to
 * a track of the writer. open() sets up the decoder and converts the range to samples; decode()
 * then feeds it packets in order and passes each stretch that comes out to write(), which cuts it
 * against the range. The range's start and length, in the track's own rate, are what every cut is
 * measured by.
 */
#include "media/sound/range_sound_track.h"

#include "media/movies/movie_writer.h"
#include "media/movies/stream_decoder.h"

#include <algorithm>

std::expected<RangeSoundTrack, MovieError> RangeSoundTrack::open(const AVStream& stream, int track,
                                                                 std::int64_t start600, std::int64_t end600) {
    AudioStreamDecoder::Options decoding;
    decoding.damage = AudioStreamDecoder::Damage::failIfMended;
    decoding.threads = kThreadsTheDecoderChooses;
    auto decoder = AudioStreamDecoder::open(stream, decoding);
    if (!decoder) return std::unexpected(decoder.error());
    RangeSoundTrack sound(std::move(*decoder), stream.index, track);
    // Both ends are rescaled from zero and then subtracted, so the length carries no rounding of
    // its own: 300 to 900 at 48000 Hz gives start 24000 and length 48000.
    const AVRational samples{1, sound.rate()};
    sound.start_ = av_rescale_q(start600, AVRational{1, 600}, samples);
    sound.length_ = av_rescale_q(end600, AVRational{1, 600}, samples) - sound.start_;
    return sound;
}

std::expected<void, MovieError> RangeSoundTrack::decode(const AVPacket* packet, MovieWriter& writer) {
    // One packet may give no stretch or several, so the decoder is emptied before the next packet
    // is sent.
    if (auto sent = decoder_.send(packet); !sent) return sent;
    for (;;) {
        auto received = decoder_.receive();
        if (!received) return std::unexpected(received.error());
        if (!*received) return {};
        if (auto written = write(**received, writer); !written) return written;
    }
}

std::expected<void, MovieError> RangeSoundTrack::write(const AudioStreamDecoder::Decoded& decoded,
                                                       MovieWriter& writer) {
    if (!decoded.at) return {};
    // Where the stretch's first sample lands in the copy, in the track's samples.
    const std::int64_t first = *decoded.at - start_;
    // Only a stretch that begins at or past the end sets done_; one that merely crosses the end is
    // still cut and written below.
    if (first >= length_) {
        done_ = true;
        return {};
    }
    if (first + decoded.frames <= 0) return {};

    // Cut to the sample at both ends of the range. The encoder would take
    // a small offset for jitter and keep it, so the cut is made here.
    const int channels = decoded.channels;
    // With a length of 48000, a stretch of 1024 frames at -500 skips 500 and keeps 524, landing at
    // 0; one at 47500 skips none and keeps 500.
    const int skip = int(std::max<std::int64_t>(0, -first));
    const int count = std::max(0, int(std::min<std::int64_t>(decoded.frames, length_ - first)) - skip);
    AudioBuffer buffer;
    buffer.format = AudioBuffer::SampleFormat::float32;
    buffer.sampleRate = decoded.sampleRate;
    buffer.channels = channels;
    const auto kept = decoded.samples.subspan(std::size_t(skip) * std::size_t(channels),
                                              std::size_t(count) * std::size_t(channels));
    buffer.samples = QByteArray(reinterpret_cast<const char*>(kept.data()), qsizetype(kept.size_bytes()));
    // A late first stretch is written at 0 behind zero samples that fill the gap: starting at 480
    // in stereo, it gets 480 * 8 = 3840 zero bytes.
    if (!started_ && first + skip > 0) {
        const qsizetype frameBytes = channels * qsizetype(sizeof(float));
        buffer.samples.prepend(QByteArray(qsizetype(first + skip) * frameBytes, '\0'));
        started_ = true;
        return writer.appendAudio(track_, buffer, 0);
    }
    started_ = true;
    return writer.appendAudio(track_, buffer, first + skip);
}
