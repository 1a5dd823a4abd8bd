#include "editing/audio_cleanup_run.h"

#include "core/capture_file_naming.h"
#include "media/audio_buffer.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

namespace AudioCleanup {

namespace {

constexpr int kBitRate = 128000;
// What a stream that does not say its rate or channel count is taken for.
constexpr int kFallbackRate = 48000;
constexpr int kFallbackChannels = 1;

EditorError platform(int code) { return EditorError::platform(Ffmpeg::errorText(code)); }

EditorError readFailed(int code) {
    const QString text = Ffmpeg::errorText(code);
    return EditorError::readFailed(text.isEmpty() ? QStringLiteral("unknown") : text);
}

EditorError writeFailed(const MovieError& error) {
    const QString text = error.errorDescription();
    return EditorError::writeFailed(text.isEmpty() ? QStringLiteral("unknown") : text);
}

// The hidden file the movie is written to, removed unless it was published.
class TemporaryMovie {
public:
    explicit TemporaryMovie(const QString& folder)
        : path_(QDir(folder).filePath(QStringLiteral(".orlune-cleanup-%1.mov")
                                          .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))) {}
    ~TemporaryMovie() {
        if (!published_) QFile::remove(path_);
    }
    TemporaryMovie(const TemporaryMovie&) = delete;
    TemporaryMovie& operator=(const TemporaryMovie&) = delete;

    const QString& path() const { return path_; }
    void published() { published_ = true; }

private:
    QString path_;
    bool published_ = false;
};

}  // namespace

std::expected<QString, EditorError> CleanupRun::run(const QString& path, const Settings& settings,
                                                    const Progress& progress, const QString& folder) {
    CleanupRun cleanup(settings, progress);
    return cleanup.execute(path, folder);
}

void CleanupRun::report(double value) const {
    if (progress_) progress_(value);
}

std::expected<void, EditorError> CleanupRun::open(const QString& path) {
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (const int error = avformat_open_input(&raw, name.constData(), nullptr, nullptr); error < 0)
        return std::unexpected(platform(error));
    input_.reset(raw);
    if (const int error = avformat_find_stream_info(input_.get(), nullptr); error < 0)
        return std::unexpected(platform(error));
    for (unsigned index = 0; index < input_->nb_streams; ++index) {
        const AVStream& stream = *input_->streams[index];
        const AVMediaType type = stream.codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO) {
            if (soundIndex_ < 0) soundIndex_ = int(index);
            else otherSoundIndices_.push_back(int(index));
        } else if (type == AVMEDIA_TYPE_VIDEO && pictureIndex_ < 0 &&
                   !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            pictureIndex_ = int(index);
        }
    }
    if (soundIndex_ < 0) return std::unexpected(EditorError::noAudioTrack());
    return {};
}

std::expected<void, EditorError> CleanupRun::openDecoder() {
    const AVStream& stream = *input_->streams[soundIndex_];
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) return std::unexpected(readFailed(AVERROR_DECODER_NOT_FOUND));
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) return std::unexpected(readFailed(AVERROR(ENOMEM)));
    if (const int error = avcodec_parameters_to_context(decoder_.get(), stream.codecpar); error < 0)
        return std::unexpected(readFailed(error));
    decoder_->pkt_timebase = stream.time_base;
    if (const int error = avcodec_open2(decoder_.get(), codec, nullptr); error < 0)
        return std::unexpected(readFailed(error));

    sampleRate_ = stream.codecpar->sample_rate;
    channels_ = stream.codecpar->ch_layout.nb_channels;
    if (sampleRate_ <= 0 || channels_ <= 0) {
        sampleRate_ = kFallbackRate;
        channels_ = kFallbackChannels;
    }
    if (stream.start_time != AV_NOPTS_VALUE)
        startSample_ = std::max<std::int64_t>(0, av_rescale_q(stream.start_time, stream.time_base, {1, sampleRate_}));
    return {};
}

std::expected<void, EditorError> CleanupRun::prepareBuffers() {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels_);
    const bool described = layout.order == AV_CHANNEL_ORDER_NATIVE;
    av_channel_layout_uninit(&layout);
    if (!described) return std::unexpected(EditorError::writeFailed(QStringLiteral("Could not describe the audio format.")));

    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    chunkFrames_ = sampleRate_;  // a second
    try {
        if (!frame_ || !packet_) throw std::bad_alloc();
        planes_.assign(std::size_t(chunkFrames_) * std::size_t(channels_), 0.0f);
        interleaved_.resize(qsizetype(chunkFrames_) * channels_ * qsizetype(sizeof(float)));
        convertedPlanes_.resize(std::size_t(channels_));
        chains_.reserve(std::size_t(channels_));
        for (int channel = 0; channel < channels_; ++channel) chains_.emplace_back(settings_, float(sampleRate_));
    } catch (const std::bad_alloc&) {
        return std::unexpected(EditorError::writeFailed(QStringLiteral("Could not build the audio buffer.")));
    }
    return {};
}

std::expected<void, EditorError> CleanupRun::copyStreams() {
    if (pictureIndex_ >= 0) {
        auto copied = CopiedStream::from(*input_->streams[pictureIndex_]);
        if (!copied) return std::unexpected(writeFailed(copied.error()));
        picture_ = std::move(*copied);
    }
    for (const int index : otherSoundIndices_) {
        auto copied = CopiedStream::from(*input_->streams[index]);
        if (!copied) return std::unexpected(writeFailed(copied.error()));
        otherSound_.push_back(std::move(*copied));
    }
    return {};
}

std::expected<MovieWriterSettings, EditorError> CleanupRun::writerSettings(const QString& target) const {
    MovieWriterSettings settings;
    settings.path = target;
    settings.container = MovieContainer::mov;
    settings.picture = pictureIndex_ >= 0 ? MovieWriterSettings::Picture::copied : MovieWriterSettings::Picture::none;
    settings.copiedPicture = picture_;
    const AudioTrackEncoder::Format format{sampleRate_, channels_, kBitRate};
    // An encoder that takes this sound at all; asked first, so its refusal
    // reads as such rather than as a failure of the file.
    if (!AudioTrackEncoder::open(true, format))
        return std::unexpected(EditorError::writeFailed(QStringLiteral("The writer rejected the audio input.")));
    settings.audioTracks.push_back({format, startSample_});
    settings.copiedStreams = otherSound_;
    settings.fragmented = false;
    return settings;
}

std::expected<QString, EditorError> CleanupRun::execute(const QString& path, const QString& folder) {
    if (auto opened = open(path); !opened) return std::unexpected(opened.error());
    if (auto opened = openDecoder(); !opened) return std::unexpected(opened.error());
    if (auto prepared = prepareBuffers(); !prepared) return std::unexpected(prepared.error());
    if (auto copied = copyStreams(); !copied) return std::unexpected(copied.error());

    // Declared before the writer, so the writer has closed the file when the
    // file is removed.
    const TemporaryMovie temporary(folder);
    auto settings = writerSettings(temporary.path());
    if (!settings) return std::unexpected(settings.error());
    auto writer = MovieWriter::create(*settings);
    if (!writer) return std::unexpected(writeFailed(writer.error()));
    writer_ = std::move(*writer);

    for (;;) {
        const int read = av_read_frame(input_.get(), packet_.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) return std::unexpected(readFailed(read));
        const int index = packet_->stream_index;
        std::expected<void, EditorError> done;
        if (index == soundIndex_) {
            done = decode(packet_.get());
        } else if (index == pictureIndex_) {
            if (auto copied = writer_->appendCopiedPicture(*packet_); !copied) done = std::unexpected(writeFailed(copied.error()));
        } else if (const auto other = std::ranges::find(otherSoundIndices_, index); other != otherSoundIndices_.end()) {
            if (auto copied = writer_->appendCopied(int(other - otherSoundIndices_.begin()), *packet_); !copied)
                done = std::unexpected(writeFailed(copied.error()));
        }
        av_packet_unref(packet_.get());
        if (!done) return std::unexpected(done.error());
    }
    if (auto drained = decode(nullptr); !drained) return std::unexpected(drained.error());
    if (resampler_) {
        // What the resampler still holds.
        if (auto taken = take(nullptr); !taken) return std::unexpected(taken.error());
    }
    if (filled_ > 0) {
        if (auto cleaned = cleanChunk(); !cleaned) return std::unexpected(cleaned.error());
    }
    if (samplesCleaned_ == 0) return std::unexpected(EditorError::noAudioTrack());
    report(0.7);

    if (auto finished = writer_->finish(); !finished) return std::unexpected(writeFailed(finished.error()));
    writer_.reset();
    auto published = CaptureFileNaming::publishCaptureFile(temporary.path(), QStringLiteral("mov"), folder);
    if (!published) return std::unexpected(EditorError::writeFailed(published.error().errorDescription()));
    report(1.0);
    return *published;
}

std::expected<void, EditorError> CleanupRun::decode(const AVPacket* packet) {
    const int sent = avcodec_send_packet(decoder_.get(), packet);
    // A damaged packet is skipped, as a player would; the rest still plays.
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR_EOF) return std::unexpected(readFailed(sent));
    for (;;) {
        const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
        if (received == AVERROR_INVALIDDATA) continue;
        if (received < 0) return std::unexpected(readFailed(received));
        auto taken = take(frame_.get());
        av_frame_unref(frame_.get());
        if (!taken) return taken;
    }
}

std::expected<void, EditorError> CleanupRun::take(const AVFrame* frame) {
    if (frame) {
        if (frame->nb_samples <= 0) return {};
        if (!resampler_) {
            // Every channel a plane of floats at the track's own rate: what
            // the chains run over.
            AVChannelLayout layout{};
            av_channel_layout_default(&layout, channels_);
            // A source that names no channels (raw PCM, say) is taken in
            // the usual order for its count.
            AVChannelLayout source{};
            int error = 0;
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
                av_channel_layout_default(&source, frame->ch_layout.nb_channels);
            else
                error = av_channel_layout_copy(&source, &frame->ch_layout);
            SwrContext* raw = nullptr;
            if (error >= 0)
                error = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLTP, sampleRate_, &source,
                                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&layout);
            av_channel_layout_uninit(&source);
            resampler_.reset(raw);
            if (error >= 0) error = swr_init(resampler_.get());
            if (error < 0) return std::unexpected(readFailed(error));
        }
        const std::int64_t time = frame->best_effort_timestamp;
        const std::optional<std::int64_t> placed =
            time == AV_NOPTS_VALUE
                ? std::nullopt
                : std::optional(av_rescale_q(time, input_->streams[soundIndex_]->time_base, {1, sampleRate_}));
        if (firstSample_ < 0) {
            firstSample_ = placed.value_or(startSample_);
        } else if (placed) {
            if (auto kept = keepInStep(*placed); !kept) return kept;
        }
    }
    const int input = frame ? frame->nb_samples : 0;
    const int capacity = swr_get_out_samples(resampler_.get(), input);
    if (capacity < 0) return std::unexpected(readFailed(capacity));
    if (capacity > convertedCapacity_) {
        // Only when a frame is longer than any before it.
        try {
            converted_.resize(std::size_t(capacity) * std::size_t(channels_));
        } catch (const std::bad_alloc&) {
            return std::unexpected(EditorError::writeFailed(QStringLiteral("Could not build the audio buffer.")));
        }
        convertedCapacity_ = capacity;
    }
    for (int channel = 0; channel < channels_; ++channel)
        convertedPlanes_[std::size_t(channel)] =
            reinterpret_cast<std::uint8_t*>(converted_.data() + std::size_t(channel) * std::size_t(convertedCapacity_));
    const int count = swr_convert(resampler_.get(), convertedPlanes_.data(), capacity,
                                  frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, input);
    if (count < 0) return std::unexpected(readFailed(count));
    if (count > 0 && !flowing_) {
        flowing_ = true;
        report(0.35);
    }

    for (int done = 0; done < count;) {
        const int step = std::min(count - done, chunkFrames_ - filled_);
        for (int channel = 0; channel < channels_; ++channel)
            std::memcpy(planes_.data() + std::size_t(channel) * std::size_t(chunkFrames_) + std::size_t(filled_),
                        converted_.data() + std::size_t(channel) * std::size_t(convertedCapacity_) + std::size_t(done),
                        std::size_t(step) * sizeof(float));
        filled_ += step;
        done += step;
        if (filled_ == chunkFrames_) {
            if (auto cleaned = cleanChunk(); !cleaned) return cleaned;
        }
    }
    return {};
}

std::expected<void, EditorError> CleanupRun::keepInStep(std::int64_t placed) {
    // Where this frame would land if the sound ran on unbroken.
    // What the resampler still holds (at most; all of it at the same rate).
    const std::int64_t delayed = std::max(0, swr_get_out_samples(resampler_.get(), 0));
    const std::int64_t expected = firstSample_ + shift_ + samplesCleaned_ + filled_ + delayed;
    const std::int64_t drift = placed - expected;
    // Up to 20 ms is the coders' own rounding, not a gap (the writer's own
    // measure); a lost packet of AAC is a little more.
    if (std::abs(drift) <= sampleRate_ / 50) return {};
    // The sound before the gap goes out where it belongs; the writer fills
    // the gap with silence, or drops what overlaps.
    if (filled_ > 0) {
        if (auto cleaned = cleanChunk(); !cleaned) return cleaned;
    }
    shift_ += drift;
    return {};
}

std::expected<void, EditorError> CleanupRun::cleanChunk() {
    for (int channel = 0; channel < channels_; ++channel)
        chains_[std::size_t(channel)].run(
            std::span<float>(planes_.data() + std::size_t(channel) * std::size_t(chunkFrames_), std::size_t(filled_)));
    // Back to interleaved, as the encoder takes it; the array keeps its
    // memory from chunk to chunk.
    interleaved_.resize(qsizetype(filled_) * channels_ * qsizetype(sizeof(float)));
    auto* out = reinterpret_cast<float*>(interleaved_.data());
    for (int channel = 0; channel < channels_; ++channel) {
        const float* plane = planes_.data() + std::size_t(channel) * std::size_t(chunkFrames_);
        for (int at = 0; at < filled_; ++at) out[std::size_t(at) * std::size_t(channels_) + std::size_t(channel)] = plane[at];
    }
    AudioBuffer buffer;
    buffer.format = AudioBuffer::SampleFormat::float32;
    buffer.sampleRate = sampleRate_;
    buffer.channels = channels_;
    buffer.samples = interleaved_;  // shares the array; released again below
    const std::int64_t at = firstSample_ + shift_ + samplesCleaned_;
    auto appended = writer_->appendAudio(0, buffer, at);
    buffer.samples.clear();
    samplesCleaned_ += filled_;
    filled_ = 0;
    if (!appended) return std::unexpected(writeFailed(appended.error()));
    return {};
}

}  // namespace AudioCleanup
