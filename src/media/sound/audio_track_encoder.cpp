/*
 * Turns PCM buffers into one continuous AAC track and hands the finished packets to the caller's
 * sink. append resamples a buffer to the track's format, compares its start with the end of the
 * track, fills or trims the difference and puts the result in a FIFO. From there encodeFromFifo
 * cuts frames of the codec's size and drain passes on the packets they give. Two counters keep
 * time: nextSample_ for what entered the FIFO and nextPts_ for what left it, so their difference
 * is what the FIFO holds. finish comes last and sends the remainder.
 */
#include "media/sound/audio_track_encoder.h"

#include <algorithm>
#include <vector>

namespace {

// Buffer times jitter by a few milliseconds; anything within 20 ms of where
// the track already is counts as continuous.
std::int64_t continuityTolerance(int sampleRate) { return sampleRate / 50; }

}  // namespace

AudioTrackEncoder::AudioTrackEncoder(Ffmpeg::CodecContextPtr codec, Ffmpeg::AudioFifoPtr fifo)
    : codec_(std::move(codec)), fifo_(std::move(fifo)), packet_(av_packet_alloc()) {}

std::expected<std::unique_ptr<AudioTrackEncoder>, MovieError> AudioTrackEncoder::open(bool globalHeader, int channels,
                                                                                      int bitRate) {
    // Captured sound: mono or stereo at 48 kHz.
    if (channels < 1 || channels > 2) return std::unexpected(MovieError(MovieError::Kind::audioTrackRejected));
    return open(globalHeader, Format{kSampleRate, channels, bitRate});
}

std::expected<std::unique_ptr<AudioTrackEncoder>, MovieError> AudioTrackEncoder::open(bool globalHeader,
                                                                                      const Format& format) {
    const int channels = format.channels;
    const int bitRate = format.bitRate;
    // Rejects values that are out of range before FFmpeg sees them; rates and channel counts
    // within these limits that the encoder does not support fail in avcodec_open2 instead.
    if (channels < 1 || channels > 8 || bitRate <= 0 || format.sampleRate <= 0)
        return std::unexpected(MovieError(MovieError::Kind::audioTrackRejected));
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder) return std::unexpected(MovieError(MovieError::Kind::noAudioEncoder));
    Ffmpeg::CodecContextPtr codec(avcodec_alloc_context3(encoder));
    if (!codec) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = format.sampleRate;
    codec->bit_rate = bitRate;
    // One tick is one sample, which lets encodeFromFifo use its sample counter directly as the
    // pts.
    codec->time_base = AVRational{1, format.sampleRate};
    av_channel_layout_default(&codec->ch_layout, channels);
    // Has to be set before avcodec_open2, which is where the encoder produces its headers.
    if (globalHeader) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int error = avcodec_open2(codec.get(), encoder, nullptr); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    // Allocated after opening, because the codec's frame size is known only then. The size is just
    // a start: the FIFO grows when more is written.
    Ffmpeg::AudioFifoPtr fifo(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, codec->frame_size > 0 ? codec->frame_size : 1024));
    if (!fifo) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    return std::unique_ptr<AudioTrackEncoder>(new AudioTrackEncoder(std::move(codec), std::move(fifo)));
}

void AudioTrackEncoder::startAt(std::int64_t sample) {
    // Moving the start later would break the timing of sound already placed. Both counters move
    // together: startAt(4800) at 48 kHz gives the first frame pts 4800, a tenth of a second in.
    if (begun_) return;
    nextSample_ = sample;
    nextPts_ = sample;
}

std::expected<void, MovieError> AudioTrackEncoder::configureResampler(const AudioBuffer& buffer) {
    // The same resampler serves buffers of the same format, rate and channel count, so the samples
    // it holds between calls carry over from one buffer to the next.
    if (resampler_ && buffer.format == inputFormat_ && buffer.sampleRate == inputRate_ &&
        buffer.channels == inputChannels_)
        return {};
    AVChannelLayout inputLayout{};
    av_channel_layout_default(&inputLayout, buffer.channels);
    SwrContext* raw = nullptr;
    const AVSampleFormat inputFormat =
        buffer.format == AudioBuffer::SampleFormat::float32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    int error = swr_alloc_set_opts2(&raw, &codec_->ch_layout, AV_SAMPLE_FMT_FLTP, codec_->sample_rate, &inputLayout,
                                    inputFormat, buffer.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    Ffmpeg::SwrContextPtr resampler(raw);
    if (error < 0) return std::unexpected(MovieError::fromAverror(error));
    if ((error = swr_init(resampler.get())) < 0) return std::unexpected(MovieError::fromAverror(error));
    // Stored only once it is ready, together with the input it was made for; after a failure the
    // earlier resampler and its description still match.
    resampler_ = std::move(resampler);
    inputFormat_ = buffer.format;
    inputRate_ = buffer.sampleRate;
    inputChannels_ = buffer.channels;
    return {};
}

std::expected<void, MovieError> AudioTrackEncoder::append(const AudioBuffer& buffer, std::int64_t startSample,
                                                       const PacketSink& sink) {
    // An empty or malformed buffer is no error and leaves begun_ alone, so startAt still works
    // after it.
    if (!buffer.isValid()) return {};
    begun_ = true;
    if (auto configured = configureResampler(buffer); !configured) return configured;

    const int inputCount = buffer.frameCount();
    const int capacity = swr_get_out_samples(resampler_.get(), inputCount);
    if (capacity < 0) return std::unexpected(MovieError::fromAverror(capacity));
    // One plane per channel: the encoder takes planar float.
    const int planeCount = channels();
    // The extra float keeps each plane from being empty when the capacity is 0, so its pointer can
    // still be used.
    std::vector<std::vector<float>> resampled(std::size_t(planeCount), std::vector<float>(std::size_t(capacity) + 1));
    std::vector<std::uint8_t*> output;
    for (auto& plane : resampled) output.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
    const auto* input = reinterpret_cast<const std::uint8_t*>(buffer.samples.constData());
    const int converted = swr_convert(resampler_.get(), output.data(), capacity, &input, inputCount);
    if (converted < 0) return std::unexpected(MovieError::fromAverror(converted));

    std::int64_t skip = 0;
    // Positive when the buffer starts after the track's end, negative when it starts before. At 48
    // kHz the tolerance is 960 samples: a buffer for 10000 on a track that ends at 9500 is off by
    // 500 and simply joins on at 9500.
    const std::int64_t drift = startSample - nextSample_;
    const std::int64_t tolerance = continuityTolerance(codec_->sample_rate);
    if (drift > tolerance) {
        // A gap in the capture: fill it with silence so later sound stays in
        // step, encoding as it goes so a long gap costs no memory.
        std::vector<float> silence(std::size_t(codec_->sample_rate / 10), 0.0f);
        // All channels share one block of zeros, which works because the FIFO only reads from it.
        std::vector<void*> silent(std::size_t(planeCount), silence.data());
        // A gap of 12000 samples at 48 kHz goes in as 4800, 4800 and 2400. Whatever is short of a
        // full frame stays in the FIFO, and the new sound follows it there.
        for (std::int64_t left = drift; left > 0;) {
            const int chunk = int(std::min<std::int64_t>(left, std::int64_t(silence.size())));
            if (av_audio_fifo_write(fifo_.get(), silent.data(), chunk) < chunk)
                return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
            nextSample_ += chunk;
            left -= chunk;
            if (auto encoded = encodeFromFifo(false, sink); !encoded) return encoded;
        }
    } else if (drift < -tolerance) {
        // Sound that overlaps what the track already holds (or precedes the start).
        skip = std::min<std::int64_t>(-drift, converted);
    }
    // With the track at 10000, a buffer for 8000 overlaps by 2000: of 4800 converted samples the
    // last 2800 are kept, while one of 1024 is dropped whole and nextSample_ stays put.
    const int count = int(converted - skip);
    if (count > 0) {
        std::vector<void*> samples;
        for (auto& plane : resampled) samples.push_back(plane.data() + skip);
        if (av_audio_fifo_write(fifo_.get(), samples.data(), count) < count)
            return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        nextSample_ += count;
    }
    return encodeFromFifo(false, sink);
}

std::expected<void, MovieError> AudioTrackEncoder::encodeFromFifo(bool flush, const PacketSink& sink) {
    const int frameSize = codec_->frame_size > 0 ? codec_->frame_size : 1024;
    // With frames of 1024, 2500 samples give two frames and leave 452 for later. Flushing sends
    // those as a short frame, which the encoder accepts only as the last one, so only finish
    // flushes.
    while (av_audio_fifo_size(fifo_.get()) >= frameSize || (flush && av_audio_fifo_size(fifo_.get()) > 0)) {
        // A new frame each time, since the encoder may keep a reference to the samples of the one
        // before.
        Ffmpeg::FramePtr frame(av_frame_alloc());
        if (!frame) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        frame->nb_samples = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
        frame->format = codec_->sample_fmt;
        frame->sample_rate = codec_->sample_rate;
        if (int error = av_channel_layout_copy(&frame->ch_layout, &codec_->ch_layout); error < 0)
            return std::unexpected(MovieError::fromAverror(error));
        // Sizes the planes from the sample count, format and layout, which therefore have to be
        // set first.
        if (int error = av_frame_get_buffer(frame.get(), 0); error < 0)
            return std::unexpected(MovieError::fromAverror(error));
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), frame->nb_samples) <
            frame->nb_samples)
            return std::unexpected(MovieError(MovieError::Kind::soundUnreadable));
        frame->pts = nextPts_;
        nextPts_ += frame->nb_samples;
        if (int error = avcodec_send_frame(codec_.get(), frame.get()); error < 0)
            return std::unexpected(MovieError::fromAverror(error));
        // Emptying the encoder after each frame leaves it ready to accept the next.
        if (auto drained = drain(sink); !drained) return drained;
    }
    return {};
}

std::expected<void, MovieError> AudioTrackEncoder::drain(const PacketSink& sink) {
    for (;;) {
        const int error = avcodec_receive_packet(codec_.get(), packet_.get());
        // EAGAIN means the encoder wants another frame, EOF that it has been flushed completely;
        // either way there is no packet left for now.
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return {};
        if (error < 0) return std::unexpected(MovieError::fromAverror(error));
        auto written = sink(*packet_);
        // Released before the sink's result is looked at, so a failed write frees it too. The
        // packet is reused, so the sink has to finish with it before returning.
        av_packet_unref(packet_.get());
        if (!written) return written;
    }
}

std::expected<void, MovieError> AudioTrackEncoder::finish(const PacketSink& sink) {
    begun_ = true;
    if (auto encoded = encodeFromFifo(true, sink); !encoded) return encoded;
    // A null frame tells the encoder to give up what it still holds. AVERROR_EOF means that was
    // done before, so a second finish adds nothing.
    if (int error = avcodec_send_frame(codec_.get(), nullptr); error < 0 && error != AVERROR_EOF)
        return std::unexpected(MovieError::fromAverror(error));
    return drain(sink);
}
