#pragma once

#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_error.h"

#include <QString>

#include <expected>

// How far a movie is read on opening: its container header alone (enough to
// list the tracks), or the streams probed too (durations, picture sizes and
// codec details filled in, as decoding and copying need).
enum class MovieInputDepth { header, streams };

// Opens a movie file for reading; the one way a movie's input is opened.
// The name goes to FFmpeg through QFile::encodeName, the file system's
// encoding as Qt knows it. A missing file or one that is not a movie is
// `failed` with FFmpeg's reason.
std::expected<Ffmpeg::InputContextPtr, MovieError> openMovieInput(const QString& path,
                                                                  MovieInputDepth depth = MovieInputDepth::streams);
