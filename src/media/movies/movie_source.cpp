/*
 * Opens a movie, picks out its tracks and answers questions about its length, picture size, frame
 * rate and damage. open() finds the first video track, the audio tracks and the display matrix
 * once, and the other methods read what it stored. A movie without video still opens; its sizes
 * are then empty and its frame rate 0.
 */
#include "media/movies/movie_source.h"

#include "media/movies/movie_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Clockwise quarter turns in degrees from a display matrix.
int clockwiseDegrees(const std::int32_t* matrix) {
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise)) return 0;
    // FFmpeg gives the angle counter-clockwise, hence the minus: 90 becomes -90, and the line
    // below brings that to 270, since `%` keeps the sign in C++.
    const int clockwise = int(std::lround(-counterClockwise / 90.0)) * 90;
    return ((clockwise % 360) + 360) % 360;
}

// m:ss of the clip, as the trim strip counts its time, cut down to the
// second so that the moment named is never past the damage.
QString clipTime(double seconds) {
    // 75.9 gives 1:15 and 3725 gives 62:05, as hours aren't split off. Negative or non-finite
    // times give 0:00.
    const std::int64_t whole = std::isfinite(seconds) && seconds > 0 ? std::int64_t(std::floor(seconds)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

std::expected<MovieSource, MovieError> MovieSource::open(const QString& path) {
    auto input = openMovieInput(path);
    if (!input) return std::unexpected(input.error());
    MovieSource source(std::move(*input));
    const AVFormatContext& raw = *source.input_;
    for (unsigned i = 0; i < raw.nb_streams; ++i) {
        const AVStream& stream = *raw.streams[i];
        if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // cover art, not a track
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && source.video_ < 0) source.video_ = int(i);
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) source.audio_.push_back(int(i));
    }
    if (source.video_ >= 0) {
        std::size_t size = 0;
        const auto* matrix = reinterpret_cast<const std::int32_t*>(
            av_stream_get_side_data(raw.streams[source.video_], AV_PKT_DATA_DISPLAYMATRIX, &size));
        // A matrix is nine 32-bit values; shorter data is ignored, leaving matrix and rotation as
        // they were.
        if (matrix && size >= 9 * sizeof(std::int32_t)) {
            std::array<std::int32_t, 9> copy{};
            std::memcpy(copy.data(), matrix, sizeof copy);
            source.matrix_ = copy;
            source.rotation_ = clockwiseDegrees(matrix);
        }
    }
    return source;
}

double MovieSource::durationSeconds() const {
    if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0) return double(input_->duration) / AV_TIME_BASE;
    return 0;
}

QSize MovieSource::storedSize() const {
    if (video_ < 0) return {};
    const AVCodecParameters& parameters = *stream(video_).codecpar;
    return {parameters.width, parameters.height};
}

QSize MovieSource::uprightSize() const {
    const QSize stored = storedSize();
    // A quarter turn either way swaps the sides: 1920 × 1080 at 90 or 270 degrees becomes 1080 ×
    // 1920.
    return rotation_ % 180 != 0 ? stored.transposed() : stored;
}

double MovieSource::nominalFrameRate() const {
    if (video_ < 0) return 0;
    const AVStream& track = stream(video_);
    for (const AVRational rate : {track.avg_frame_rate, track.r_frame_rate})
        if (rate.num > 0 && rate.den > 0) return av_q2d(rate);
    return 0;
}

// Needs a video track, and counts in that track's time base. A start of 1000 and a duration of
// 9000 cap the end at 10000: 12000 comes down to it, 8000 stays.
std::int64_t MovieSource::picturesEndBy(std::int64_t end) const {
    const AVStream& video = stream(video_);
    if (video.duration > 0 && video.duration != AV_NOPTS_VALUE)
        return std::min(end, (video.start_time != AV_NOPTS_VALUE ? video.start_time : 0) + video.duration);
    return end;
}

MovieError MovieSource::damagedFrom(int index, std::int64_t timestamp) const {
    // Timestamps count in the track's own time base: 900000 at 1/90000 is 10 seconds, shown as
    // 0:10.
    const double seconds = timestamp == AV_NOPTS_VALUE ? 0 : double(timestamp) * av_q2d(stream(index).time_base);
    return MovieError(MovieError::Kind::readFailed,
                      QStringLiteral("its data is damaged or missing from %1 on; a range that ends before then can be saved.")
                          .arg(clipTime(seconds)));
}
