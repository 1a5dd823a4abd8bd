#pragma once

#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_error.h"

#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

// A movie opened once for reading and shared by the copies made of it
// (MovieTrimCopy, then MovieTranscoder when the copy declines): its first
// picture track (cover art is not one), its sound tracks, and how its
// display matrix turns the picture. Each copy seeks before it reads, so one
// may follow another on the same source. Used on one thread at a time.
class MovieSource {
public:
    // Opens and probes the file; FFmpeg's reason when it is not a movie.
    static std::expected<MovieSource, MovieError> open(const QString& path);

    AVFormatContext& input() { return *input_; }
    const AVFormatContext& input() const { return *input_; }
    AVStream& stream(int index) { return *input_->streams[index]; }
    const AVStream& stream(int index) const { return *input_->streams[index]; }

    // The picture track's index, -1 without one; the sound tracks' indices
    // in file order.
    int videoIndex() const { return video_; }
    const std::vector<int>& audioIndices() const { return audio_; }
    bool hasVideo() const { return video_ >= 0; }
    int audioTrackCount() const { return int(audio_.size()); }

    // The clip's length in seconds; 0 when the file does not say.
    double durationSeconds() const;
    // The picture as stored, and as shown after the display matrix's turn.
    QSize storedSize() const;
    QSize uprightSize() const;
    // Clockwise degrees (0, 90, 180, 270) the display matrix turns the stored
    // picture by; the matrix itself, when the track has one.
    int rotation() const { return rotation_; }
    const std::optional<std::array<std::int32_t, 9>>& displayMatrix() const { return matrix_; }
    // Frames a second as the track declares them (its average rate, else its
    // base rate); 0 when it declares none.
    double nominalFrameRate() const;
    // `end` (a time of the picture track), or where the track's pictures end
    // when the track says so and they end sooner.
    std::int64_t picturesEndBy(std::int64_t end) const;

    // The failure of a copy that found the source's data damaged or missing
    // at `timestamp` of stream `index` (its time base): `readFailed`, saying
    // from which moment of the clip on, since what comes before it reads.
    MovieError damagedFrom(int index, std::int64_t timestamp) const;

private:
    explicit MovieSource(Ffmpeg::InputContextPtr input) : input_(std::move(input)) {}

    Ffmpeg::InputContextPtr input_;
    int video_ = -1;
    std::vector<int> audio_;
    int rotation_ = 0;
    std::optional<std::array<std::int32_t, 9>> matrix_;
};
