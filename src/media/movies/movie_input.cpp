/*
 * Opens a movie's container with FFmpeg and, when asked for the streams, probes them too, giving
 * back an owned input or FFmpeg's error.
 */
#include "media/movies/movie_input.h"

#include <QFile>

std::expected<Ffmpeg::InputContextPtr, MovieError> openMovieInput(const QString& path, MovieInputDepth depth) {
    AVFormatContext* raw = nullptr;
    if (const int error = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    // Owned from here on, so the early return below releases it.
    Ffmpeg::InputContextPtr input(raw);
    if (depth == MovieInputDepth::streams)
        if (const int error = avformat_find_stream_info(raw, nullptr); error < 0)
            return std::unexpected(MovieError::fromAverror(error));
    return input;
}
