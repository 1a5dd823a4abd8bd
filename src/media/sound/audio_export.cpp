#include "media/sound/audio_export.h"

#include "media/movies/movie_writer.h"
#include "media/sound/audio_buffer.h"
#include "media/sound/movie_sound_reader.h"
#include "platform/files/private_folder.h"

#include <QFile>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <variant>

namespace AudioExport {

namespace {

// The rates an AAC track can have; anything else is resampled to 48 kHz.
int aacRate(int rate) {
    for (const int usable : {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000})
        if (rate == usable) return rate;
    return AudioTrackEncoder::kSampleRate;
}

// Decodes the sound track and hands it, as interleaved float samples placed
// by their times, to the writer's AAC track. The sound keeps its place from
// the track's first sample on, so a gap in the source stays a gap.
std::expected<void, MovieError> reencode(MovieSoundReader& source, MovieWriter& writer) {
    std::optional<std::int64_t> firstSample;
    std::int64_t nextSample = 0;
    for (;;) {
        auto stretch = source.next();
        if (!stretch) return std::unexpected(stretch.error());
        if (!*stretch) return {};
        const auto& sound = std::get<AudioStreamDecoder::Decoded>(**stretch);
        AudioBuffer buffer;
        buffer.format = AudioBuffer::SampleFormat::float32;
        buffer.sampleRate = sound.sampleRate;
        buffer.channels = sound.channels;
        buffer.samples = QByteArray(reinterpret_cast<const char*>(sound.samples.data()),
                                    qsizetype(sound.samples.size_bytes()));
        std::int64_t at = nextSample;
        if (sound.at) {
            if (!firstSample) firstSample = *sound.at;
            at = *sound.at - *firstSample;
        }
        nextSample = at + sound.frames;
        if (auto appended = writer.appendAudio(0, buffer, at); !appended) return appended;
    }
}

std::expected<void, MovieError> write(MovieSoundReader& source, const QString& path) {
    MovieWriterSettings settings;
    settings.path = path;
    settings.container = MovieContainer::m4a;
    settings.picture = MovieWriterSettings::Picture::none;
    settings.fragmented = false;
    const bool copying = source.soundIsAac();
    if (copying) {
        auto copied = source.copiedSound();
        if (!copied) return std::unexpected(copied.error());
        settings.copiedStreams.push_back(std::move(*copied));
    } else {
        // A packet the decoder cannot read fails the export.
        AudioStreamDecoder::Options decoding;
        decoding.damage = AudioStreamDecoder::Damage::fail;
        if (auto started = source.startDecoding(decoding); !started) return started;
        // Speech needs no more than two channels.
        const int channels = source.decoder().sourceChannels() > 1 ? 2 : 1;
        settings.audioTracks.push_back({{aacRate(source.decoder().sourceRate()), channels, 64'000 * channels}, 0});
    }
    auto writer = MovieWriter::create(settings);
    if (!writer) return std::unexpected(writer.error());
    if (copying) {
        if (auto copied = source.copySoundInto(**writer, 0); !copied) return copied;
    } else {
        if (auto encoded = reencode(source, **writer); !encoded) return encoded;
    }
    return (*writer)->finish();
}

}  // namespace

std::expected<QString, MovieError> toM4a(const QString& clip, const QString& folder) {
    auto source = MovieSoundReader::open(clip);
    if (!source) return std::unexpected(source.error());
    const QString path = folder + QLatin1Char('/') + QLatin1String(kNamePrefix) +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') +
                         toRaw(MovieContainer::m4a);
    if (auto created = PrivateFolder::createFile(path); !created)
        return std::unexpected(MovieError(MovieError::Kind::failed, created.error().errorDescription()));
    auto written = write(*source, path);
    if (!written) {
        // Half an export is no use to anyone, and holds the clip's sound.
        QFile::remove(path);
        return std::unexpected(written.error());
    }
    return path;
}

}  // namespace AudioExport
