#pragma once

#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_error.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

// One sound track's decoder: the track's packets go in (send), float samples
// come out (receive), with where each stretch belongs on the track's time line.
// Owns the codec and the converter from the decoder's own sample format;
// used on one thread only.
class AudioStreamDecoder {
public:
    // What a packet the decoder cannot read does.
    enum class Damage {
        fail,          // the decode fails with FFmpeg's reason
        failIfMended,  // that, and a frame the decoder marks as patched up fails too
        skip,          // it is left out, as a player would; the rest still plays
    };
    enum class Layout {
        interleaved,  // sample by sample, the channels side by side
        planar,       // a plane per channel (see Decoded::plane)
    };
    struct Format {
        int sampleRate = 48000;
        int channels = 1;  // in the usual order for the count
    };
    struct Options {
        Damage damage = Damage::fail;
        Layout layout = Layout::interleaved;
        // None: each frame at its own rate and in its own channels. Given: the
        // sound resampled and remixed to it (a source that names no channels
        // is taken in the usual order for its count), and what the resampler
        // holds at the end comes out last.
        std::optional<Format> output;
        int threads = 1;  // kThreadsTheDecoderChooses (stream_decoder.h): as many as it finds useful
    };

    // One stretch of decoded sound. Its samples are the decoder's: valid until
    // the next call.
    struct Decoded {
        std::span<const float> samples;
        int frames = 0;  // samples per channel
        int channels = 0;
        int sampleRate = 0;
        // Where the source frame's first sample belongs, in samples at
        // sampleRate on the track's time line; none when the file does not
        // say, and for what the resampler gave back at the end.
        std::optional<std::int64_t> at;
        // Samples of earlier frames the resampler held and put before this
        // frame's own (0 without resampling).
        std::int64_t heldBefore = 0;
        Layout layout = Layout::interleaved;
        int planeStride = 0;  // floats from one plane to the next

        std::span<const float> plane(int channel) const {
            return samples.subspan(std::size_t(channel) * std::size_t(planeStride), std::size_t(frames));
        }
    };

    // Opens a decoder for `stream`, which must outlive it. A missing decoder
    // is noDecoder, one that refuses the stream noDecoder with FFmpeg's reason.
    static std::expected<AudioStreamDecoder, MovieError> open(const AVStream& stream, const Options& options);

    // Whether `channels` has a usual order that output can be remixed to.
    static bool hasUsualOrder(int channels);

    AudioStreamDecoder(AudioStreamDecoder&&) noexcept = default;
    AudioStreamDecoder& operator=(AudioStreamDecoder&&) noexcept = default;
    ~AudioStreamDecoder() = default;

    // The opened decoder's rate and channel count, before any frame.
    int sourceRate() const { return codec_->sample_rate; }
    int sourceChannels() const { return codec_->ch_layout.nb_channels; }

    // Hands over one packet of the track; null at the track's end.
    std::expected<void, MovieError> send(const AVPacket* packet);
    // The next stretch, or none until the next packet (and for good once the
    // end was sent and everything came out).
    std::expected<std::optional<Decoded>, MovieError> receive();

private:
    AudioStreamDecoder(const AVStream& stream, const Options& options) : stream_(&stream), options_(options) {}

    std::expected<void, MovieError> makeConverter(const AVFrame& frame);
    // Converts `input` frames of `data` (none: what the converter holds).
    std::expected<Decoded, MovieError> convert(const std::uint8_t* const* data, int input, int sampleRate);
    bool resampling() const { return options_.output.has_value(); }

    const AVStream* stream_;
    Options options_;
    Ffmpeg::CodecContextPtr codec_;
    Ffmpeg::FramePtr frame_;
    Ffmpeg::SwrContextPtr converter_;
    int channels_ = 0;  // of the converter's output
    std::vector<float> converted_;
    std::vector<std::uint8_t*> planes_;
    bool tailTaken_ = false;
};
