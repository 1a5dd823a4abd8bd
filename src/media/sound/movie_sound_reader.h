#pragma once

#include "media/movies/copied_stream.h"
#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_error.h"
#include "media/sound/audio_stream_decoder.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

class MovieWriter;

// A movie read for its first sound track, start to end: the track decoded
// stretch by stretch (next), or its packets copied unchanged into a writer. The
// movie's first picture track (cover art aside) and its further sound tracks
// can come along as packets to copy beside it. Used on one thread only.
class MovieSoundReader {
public:
    // A packet of a track read beside the sound, valid until the next call.
    class PassedPacket {
    public:
        // Appends it to the writer's copied picture, or to its copied stream
        // of the same place among the further sound tracks.
        std::expected<void, MovieError> copyInto(MovieWriter& writer) const;

    private:
        friend class MovieSoundReader;
        PassedPacket(AVPacket& packet, int otherSound) : packet_(&packet), otherSound_(otherSound) {}
        AVPacket* packet_;
        int otherSound_;  // -1: the picture's
    };
    using Item = std::variant<AudioStreamDecoder::Decoded, PassedPacket>;

    // Opens the movie; one without sound is noAudioTrack, one FFmpeg cannot
    // open fails with its reason (MovieError::fromAverror).
    static std::expected<MovieSoundReader, MovieError> open(const QString& path);

    // Whether the file has a sound track, read from its header alone; false
    // for a file FFmpeg cannot open.
    static bool hasSound(const QString& path);

    MovieSoundReader(MovieSoundReader&&) noexcept;
    MovieSoundReader& operator=(MovieSoundReader&&) noexcept;
    ~MovieSoundReader();

    // What the sound track's header says: its rate and channels (0 when it
    // does not say), and whether it is AAC.
    int declaredRate() const;
    int declaredChannels() const;
    bool soundIsAac() const;
    // Where the sound track starts, in samples at `rate`; 0 when the file
    // does not say or the start is before zero.
    std::int64_t startSample(int rate) const;
    bool hasPicture() const { return picture_ >= 0; }

    // The tracks as MovieWriter copies them.
    std::expected<CopiedStream, MovieError> copiedSound() const;
    std::expected<CopiedStream, MovieError> copiedPicture() const;
    std::expected<std::vector<CopiedStream>, MovieError> copiedOtherSounds() const;

    // Every packet of the sound track, unchanged, into the writer's copied
    // stream `stream`.
    std::expected<void, MovieError> copySoundInto(MovieWriter& writer, int stream);

    // Opens the sound track's decoder; `passOthers`: next() also hands out
    // the picture's and the further sound tracks' packets as they are read.
    std::expected<void, MovieError> startDecoding(const AudioStreamDecoder::Options& options, bool passOthers = false);
    const AudioStreamDecoder& decoder() const { return *decoder_; }
    // The next item in file order (after startDecoding), none at the end. A
    // read error is readFailed with FFmpeg's reason; decode errors go by the
    // decoder's options.
    std::expected<std::optional<Item>, MovieError> next();

private:
    MovieSoundReader() = default;

    Ffmpeg::InputContextPtr input_;
    Ffmpeg::PacketPtr packet_;
    int sound_ = -1;
    int picture_ = -1;
    std::vector<int> otherSounds_;  // in file order
    std::optional<AudioStreamDecoder> decoder_;
    bool passOthers_ = false;
    bool receiving_ = false;  // the decoder may have frames for the packet sent last
    bool ended_ = false;
};
