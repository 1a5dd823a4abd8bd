#include "editing/audio_cleanup_run.h"

#include "core/capture_file_naming.h"
#include "media/sound/audio_buffer.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <variant>

namespace AudioCleanup {

namespace {

constexpr int kBitRate = 128000;
// What a stream that does not say its rate or channel count is taken for.
constexpr int kFallbackRate = 48000;
constexpr int kFallbackChannels = 1;

// FFmpeg's reason where it gave one, else the media layer's sentence.
QString reason(const MovieError& error) { return error.detail().isEmpty() ? error.errorDescription() : error.detail(); }

EditorError readFailed(const MovieError& error) { return EditorError::readFailed(reason(error)); }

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
    auto opened = MovieSoundReader::open(path);
    if (!opened) {
        if (opened.error().kind() == MovieError::Kind::noAudioTrack) return std::unexpected(EditorError::noAudioTrack());
        return std::unexpected(EditorError::platform(reason(opened.error())));
    }
    source_.emplace(std::move(*opened));
    return {};
}

std::expected<void, EditorError> CleanupRun::openDecoder() {
    sampleRate_ = source_->declaredRate();
    channels_ = source_->declaredChannels();
    if (sampleRate_ <= 0 || channels_ <= 0) {
        sampleRate_ = kFallbackRate;
        channels_ = kFallbackChannels;
    }
    startSample_ = source_->startSample(sampleRate_);
    // Every channel a plane of floats at the track's own rate: what the
    // chains run over. A damaged packet is skipped, as a player would; the
    // rest still plays.
    AudioStreamDecoder::Options options;
    options.damage = AudioStreamDecoder::Damage::skip;
    options.layout = AudioStreamDecoder::Layout::planar;
    options.output = AudioStreamDecoder::Format{sampleRate_, channels_};
    if (auto started = source_->startDecoding(options, true); !started)
        return std::unexpected(readFailed(started.error()));
    return {};
}

std::expected<void, EditorError> CleanupRun::prepareBuffers() {
    if (!AudioStreamDecoder::hasUsualOrder(channels_))
        return std::unexpected(EditorError::writeFailed(QStringLiteral("Could not describe the audio format.")));
    chunkFrames_ = sampleRate_;  // a second
    try {
        planes_.assign(std::size_t(chunkFrames_) * std::size_t(channels_), 0.0f);
        interleaved_.resize(qsizetype(chunkFrames_) * channels_ * qsizetype(sizeof(float)));
        chains_.reserve(std::size_t(channels_));
        for (int channel = 0; channel < channels_; ++channel) chains_.emplace_back(settings_, float(sampleRate_));
    } catch (const std::bad_alloc&) {
        return std::unexpected(EditorError::writeFailed(QStringLiteral("Could not build the audio buffer.")));
    }
    return {};
}

std::expected<void, EditorError> CleanupRun::copyStreams() {
    auto picture = source_->copiedPicture();
    if (!picture) return std::unexpected(writeFailed(picture.error()));
    picture_ = std::move(*picture);
    auto others = source_->copiedOtherSounds();
    if (!others) return std::unexpected(writeFailed(others.error()));
    otherSound_ = std::move(*others);
    return {};
}

std::expected<MovieWriterSettings, EditorError> CleanupRun::writerSettings(const QString& target) const {
    MovieWriterSettings settings;
    settings.path = target;
    settings.container = MovieContainer::mov;
    settings.picture = source_->hasPicture() ? MovieWriterSettings::Picture::copied : MovieWriterSettings::Picture::none;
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
        auto item = source_->next();
        if (!item) return std::unexpected(readFailed(item.error()));
        if (!*item) break;
        std::expected<void, EditorError> done;
        if (const auto* passed = std::get_if<MovieSoundReader::PassedPacket>(&**item)) {
            if (auto copied = passed->copyInto(*writer_); !copied) done = std::unexpected(writeFailed(copied.error()));
        } else {
            done = take(std::get<AudioStreamDecoder::Decoded>(**item));
        }
        if (!done) return std::unexpected(done.error());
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

std::expected<void, EditorError> CleanupRun::take(const AudioStreamDecoder::Decoded& sound) {
    // What the resampler gives back at the end has no time of its own.
    if (firstSample_ < 0) {
        firstSample_ = sound.at.value_or(startSample_);
    } else if (sound.at) {
        if (auto kept = keepInStep(*sound.at, sound.heldBefore); !kept) return kept;
    }
    const int count = sound.frames;
    if (count > 0 && !flowing_) {
        flowing_ = true;
        report(0.35);
    }

    for (int done = 0; done < count;) {
        const int step = std::min(count - done, chunkFrames_ - filled_);
        for (int channel = 0; channel < channels_; ++channel)
            std::memcpy(planes_.data() + std::size_t(channel) * std::size_t(chunkFrames_) + std::size_t(filled_),
                        sound.plane(channel).data() + done, std::size_t(step) * sizeof(float));
        filled_ += step;
        done += step;
        if (filled_ == chunkFrames_) {
            if (auto cleaned = cleanChunk(); !cleaned) return cleaned;
        }
    }
    return {};
}

std::expected<void, EditorError> CleanupRun::keepInStep(std::int64_t placed, std::int64_t held) {
    // Where this frame would land if the sound ran on unbroken, the
    // resampler's held samples (at most; all at the same rate) before it.
    const std::int64_t expected = firstSample_ + shift_ + samplesCleaned_ + filled_ + held;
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
