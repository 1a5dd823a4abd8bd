/*
 * Turns one sound track's packets into float samples, interleaved or planar, each stretch marked
 * with its place in time where the source gives one. Callers alternate send with receive,
 * repeating receive until it gives none, since one packet may yield several frames or no frame.
 * Frames pass through a converter built from the first one that holds samples, into a single
 * buffer that the next conversion overwrites. A null packet begins the end: receive then gives the
 * frames still in the codec and, when resampling, the converter's own tail.
 */
#include "media/sound/audio_stream_decoder.h"

#include "media/movies/stream_decoder.h"

#include <algorithm>

std::expected<AudioStreamDecoder, MovieError> AudioStreamDecoder::open(const AVStream& stream, const Options& options) {
    AudioStreamDecoder decoder(stream, options);
    auto codec = openStreamDecoder(stream, options.threads);
    if (!codec) return std::unexpected(codec.error());
    decoder.codec_ = std::move(*codec);
    decoder.frame_.reset(av_frame_alloc());
    if (!decoder.frame_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    return decoder;
}

// FFmpeg gives a count that has no default layout an unspecified order instead of a native one; 2
// channels become native stereo and pass.
bool AudioStreamDecoder::hasUsualOrder(int channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    const bool usual = layout.order == AV_CHANNEL_ORDER_NATIVE;
    av_channel_layout_uninit(&layout);
    return usual;
}

std::expected<void, MovieError> AudioStreamDecoder::send(const AVPacket* packet) {
    const int sent = avcodec_send_packet(codec_.get(), packet);
    // AVERROR_EOF means the end was already sent, so a repeated null is ignored. A full decoder
    // answers EAGAIN, which counts as a failure here: receive has to be emptied before the next
    // send.
    if (sent >= 0 || sent == AVERROR_EOF) return {};
    if (sent == AVERROR_INVALIDDATA && options_.damage == Damage::skip) return {};
    return std::unexpected(MovieError::readFailed(sent));
}

std::expected<std::optional<AudioStreamDecoder::Decoded>, MovieError> AudioStreamDecoder::receive() {
    for (;;) {
        av_frame_unref(frame_.get());
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == AVERROR(EAGAIN)) return std::nullopt;
        if (received == AVERROR_EOF) {
            // What the resampler still holds, once.
            if (!converter_ || !resampling() || tailTaken_) return std::nullopt;
            // Set before converting, so the tail is asked for once even if that fails, and later
            // calls report none.
            tailTaken_ = true;
            auto tail = convert(nullptr, 0, options_.output->sampleRate);
            if (!tail) return std::unexpected(tail.error());
            if (tail->frames <= 0) return std::nullopt;
            return *tail;
        }
        if (received == AVERROR_INVALIDDATA && options_.damage == Damage::skip) continue;
        if (received < 0) return std::unexpected(MovieError::readFailed(received));

        const AVFrame& frame = *frame_;
        if (options_.damage == Damage::failIfMended &&
            ((frame.flags & AV_FRAME_FLAG_CORRUPT) || frame.decode_error_flags != 0))
            return std::unexpected(MovieError::readFailed(AVERROR_INVALIDDATA));
        // An empty frame has nothing to convert, and a rate of 0 would end up as the denominator
        // of the time base used for `at`.
        if (frame.nb_samples <= 0 || (!resampling() && frame.sample_rate <= 0)) continue;
        if (!converter_) {
            if (auto made = makeConverter(frame); !made) return std::unexpected(made.error());
        }
        const int rate = resampling() ? options_.output->sampleRate : frame.sample_rate;
        std::int64_t held = 0;
        // Has to be asked before convert feeds in the new frame, or that frame's own samples would
        // be counted too. FFmpeg's answer is an upper bound, not an exact count.
        if (resampling()) held = std::max(0, swr_get_out_samples(converter_.get(), 0));
        auto decoded = convert(frame.extended_data, frame.nb_samples, rate);
        if (!decoded) return std::unexpected(decoded.error());
        const std::int64_t time =
            frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
        // Counted at the output rate, not the source's: time 1024 in a 1/44100 time base becomes
        // sample 1115 at 48000.
        if (time != AV_NOPTS_VALUE) decoded->at = av_rescale_q(time, stream_->time_base, AVRational{1, rate});
        decoded->heldBefore = held;
        return *decoded;
    }
}

std::expected<void, MovieError> AudioStreamDecoder::makeConverter(const AVFrame& frame) {
    const AVSampleFormat format = options_.layout == Layout::planar ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
    AVChannelLayout source{};
    AVChannelLayout target{};
    int error = 0;
    int targetRate = frame.sample_rate;
    if (resampling()) {
        av_channel_layout_default(&target, options_.output->channels);
        targetRate = options_.output->sampleRate;
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC && frame.ch_layout.nb_channels > 0)
            av_channel_layout_default(&source, frame.ch_layout.nb_channels);
        else
            error = av_channel_layout_copy(&source, &frame.ch_layout);
    } else {
        // The frame's own channels, as they are.
        error = av_channel_layout_copy(&source, &frame.ch_layout);
        if (error >= 0) error = av_channel_layout_copy(&target, &frame.ch_layout);
    }
    SwrContext* raw = nullptr;
    if (error >= 0)
        error = swr_alloc_set_opts2(&raw, &target, format, targetRate, &source, AVSampleFormat(frame.format),
                                    frame.sample_rate, 0, nullptr);
    // Read before the layouts are released, as releasing one clears its channel count. The
    // converter keeps its own copies of both.
    channels_ = target.nb_channels;
    av_channel_layout_uninit(&source);
    av_channel_layout_uninit(&target);
    // Owned before swr_init, so a failure there frees it. The reset below then leaves converter_
    // null, which receive takes as not made yet.
    converter_.reset(raw);
    if (error >= 0) error = swr_init(converter_.get());
    if (error < 0) {
        converter_.reset();
        return std::unexpected(MovieError::fromAverror(error));
    }
    planes_.resize(std::size_t(std::max(channels_, 1)));
    return {};
}

std::expected<AudioStreamDecoder::Decoded, MovieError> AudioStreamDecoder::convert(const std::uint8_t* const* data,
                                                                                  int input, int sampleRate) {
    const int capacity = swr_get_out_samples(converter_.get(), input);
    if (capacity < 0) return std::unexpected(MovieError::fromAverror(capacity));
    // The buffer only grows: a frame longer than any before it.
    const std::size_t stride = std::max(converted_.size() / std::size_t(std::max(channels_, 1)), std::size_t(capacity));
    // With two channels and 4096 floats the stride is 2048. A capacity of 1024 keeps it and the
    // buffer; a capacity of 3000 makes the stride 3000 and the buffer 6000.
    if (stride * std::size_t(channels_) > converted_.size()) {
        try {
            converted_.resize(stride * std::size_t(channels_));
        } catch (const std::bad_alloc&) {
            return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        }
    }
    const bool planar = options_.layout == Layout::planar;
    // Pointed anew on each call, after the resize that may have moved the buffer. Interleaved
    // output uses the first pointer alone.
    for (int channel = 0; channel < int(planes_.size()); ++channel)
        planes_[std::size_t(channel)] = reinterpret_cast<std::uint8_t*>(
            converted_.data() + (planar ? std::size_t(channel) * stride : std::size_t(0)));
    const int count = swr_convert(converter_.get(), planes_.data(), capacity,
                                  const_cast<const std::uint8_t**>(data), input);
    if (count < 0) return std::unexpected(MovieError::fromAverror(count));
    Decoded decoded;
    decoded.frames = count;
    decoded.channels = channels_;
    decoded.sampleRate = sampleRate;
    decoded.layout = options_.layout;
    decoded.planeStride = planar ? int(stride) : 0;
    // Planar samples span the whole buffer, as Decoded::plane finds a channel by the stride and
    // cuts it to `frames`; interleaved ones end at the last converted sample.
    decoded.samples = planar ? std::span<const float>(converted_)
                             : std::span<const float>(converted_.data(), std::size_t(count) * std::size_t(channels_));
    return decoded;
}
