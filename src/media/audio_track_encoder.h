#pragma once

#include "media/audio_buffer.h"
#include "media/ffmpeg_handles.h"
#include "media/movie_error.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

// The sound track of a movie: AAC at 48 kHz, mono at 96 kb/s unless asked
// for another channel count and bit rate. Takes captured
// buffers of any PCM layout, resamples them and keeps the track continuous:
// small jitter in the buffers' times is ignored, a real gap becomes silence
// and an overlap is dropped, so sound stays in step with the pictures.
// Used on one thread only.
class AudioTrackEncoder {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kBitRate = 96000;   // the default, for mono
    static constexpr int kChannels = 1;      // the default

    // Receives every finished packet, its times in the encoder's time base.
    using PacketSink = std::function<std::expected<void, MovieError>(AVPacket& packet)>;

    // Opens the encoder; `globalHeader` when the container wants codec
    // headers out of band (MP4, MOV). `channels` is 1 or 2; `bitRate` in
    // bits per second.
    static std::expected<std::unique_ptr<AudioTrackEncoder>, MovieError> open(bool globalHeader,
                                                                               int channels = kChannels,
                                                                               int bitRate = kBitRate);

    const AVCodecContext& codec() const { return *codec_; }
    int channels() const { return codec_->ch_layout.nb_channels; }

    // Appends a buffer whose first sample belongs at `startSample` of the
    // track (48 kHz samples from the movie's start; may be negative, then the
    // part before the start is cut).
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
};
