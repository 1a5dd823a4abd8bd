#pragma once

#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_error.h"

#include <expected>

// A decoder's thread count that lets it use as many as it finds useful.
inline constexpr int kThreadsTheDecoderChooses = 0;

// Opens a decoder for one stream of a movie being read, its packets timed in
// the stream's time base, on `threads` threads.
// A missing decoder is noDecoder; one that refuses the stream is noDecoder
// with FFmpeg's reason.
std::expected<Ffmpeg::CodecContextPtr, MovieError> openStreamDecoder(const AVStream& stream, int threads);
