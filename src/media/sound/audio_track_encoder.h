#pragma once

#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_error.h"
#include "media/sound/audio_buffer.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

// The sound track of a movie: AAC, by default at 48 kHz, mono at 96 kb/s; a
// track made from another movie's sound keeps that sound's own rate and
// channel count (Format). Takes buffers of any PCM layout, resamples them to
// the track's and keeps the track continuous:
// small jitter in the buffers' times is ignored, a real gap becomes silence
// and an overlap is dropped, so sound stays in step with the pictures.
// Used on one thread only.
class AudioTrackEncoder {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kBitRate = 96000;   // the default, for mono
    static constexpr int kChannels = 1;      // the default

    // What the track holds. AAC takes the usual rates from 8 to 96 kHz and
    // 1 to 8 channels (not 7); others fail to open.
    struct Format {
        int sampleRate = kSampleRate;
        int channels = kChannels;
        int bitRate = kBitRate;  // bits per second, all channels together
        friend bool operator==(const Format&, const Format&) = default;
    };

    // Receives every finished packet, its times in the encoder's time base.
    using PacketSink = std::function<std::expected<void, MovieError>(AVPacket& packet)>;

    // Opens the encoder; `globalHeader` when the container wants codec
    // headers out of band (MP4, MOV). `channels` is 1 or 2; `bitRate` in
    // bits per second.
    static std::expected<std::unique_ptr<AudioTrackEncoder>, MovieError> open(bool globalHeader,
                                                                               int channels = kChannels,
                                                                               int bitRate = kBitRate);
    // The same for a track of any rate and channel count AAC can carry, say
    // the source's own when a movie's sound is re-encoded.
    static std::expected<std::unique_ptr<AudioTrackEncoder>, MovieError> open(bool globalHeader, const Format& format);

    const AVCodecContext& codec() const { return *codec_; }
    int channels() const { return codec_->ch_layout.nb_channels; }
    int sampleRate() const { return codec_->sample_rate; }

    // Places the track's first sample at `sample` (in the track's rate from
    // the movie's start) instead of 0, so sound that began after the picture
    // keeps its place rather than starting with silence. Only before the
    // first append.
    void startAt(std::int64_t sample);

    // Appends a buffer whose first sample belongs at `startSample` of the
    // track (samples at the track's rate from the movie's start; may be
    // before the track's start, then that part is cut).
    std::expected<void, MovieError> append(const AudioBuffer& buffer, std::int64_t startSample, const PacketSink& sink);

    // Encodes what is left and drains the encoder.
    std::expected<void, MovieError> finish(const PacketSink& sink);

    // Samples placed on the track so far, silence included.
    std::int64_t samplesWritten() const { return nextSample_; }

private:
    explicit AudioTrackEncoder(Ffmpeg::CodecContextPtr codec, Ffmpeg::AudioFifoPtr fifo);

    std::expected<void, MovieError> configureResampler(const AudioBuffer& buffer);
    std::expected<void, MovieError> encodeFromFifo(bool flush, const PacketSink& sink);
    std::expected<void, MovieError> drain(const PacketSink& sink);

    Ffmpeg::CodecContextPtr codec_;
    Ffmpeg::AudioFifoPtr fifo_;
    Ffmpeg::SwrContextPtr resampler_;
    Ffmpeg::PacketPtr packet_;
    AudioBuffer::SampleFormat inputFormat_ = AudioBuffer::SampleFormat::float32;
    int inputRate_ = 0;
    int inputChannels_ = 0;
    std::int64_t nextSample_ = 0;  // where the next appended sample lands
    std::int64_t nextPts_ = 0;     // pts of the next encoded frame
    bool begun_ = false;           // sound has been appended (or the track finished)
};
