#pragma once

#include "media/movies/movie_error.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <expected>
#include <memory>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;

// Reads still frames out of a movie file with FFmpeg, turned upright by the
// video track's display matrix and scaled to fit a maximum size. One reader
// belongs to one thread at a time.
class MovieFrameReader {
public:
    // Opens the movie and its best video stream; the error says why not.
    static std::expected<MovieFrameReader, MovieError> open(const QString& path);

    MovieFrameReader(MovieFrameReader&&) noexcept;
    MovieFrameReader& operator=(MovieFrameReader&&) noexcept;
    ~MovieFrameReader();

    // The duration in seconds; 0 when the file does not say (a movie still
    // being written).
    double durationSeconds() const;

    // The first frame at or after `seconds` − `tolerance`, fitting inside
    // `maxSize` (never enlarged); noFrame when no such frame can be decoded.
    std::expected<QImage, MovieError> frameAt(double seconds, QSize maxSize, double tolerance);
    // The frame on screen at `seconds`: the last one shown at or before it,
    // decoded forward from the key frame before it (the first frame for a
    // time before it), fitting inside `maxSize`; noFrame when none decodes.
    std::expected<QImage, MovieError> frameShownAt(double seconds, QSize maxSize);

private:
    struct FormatCloser {
        void operator()(AVFormatContext* context) const;
    };
    struct CodecCloser {
        void operator()(AVCodecContext* context) const;
    };

    MovieFrameReader() = default;
    // Decoded frames of the video stream from the key frame at or before
    // `wanted` (stream seconds), in presentation order, to `take`, until it
    // says stop; false when the stream ended first. When `exact`, a failed
    // seek gives no frame rather than frames from wherever reading stood.
    template <typename Take>
    bool decodeFrom(double wanted, bool exact, Take take);
    std::expected<QImage, MovieError> picture(const AVFrame* frame, QSize maxSize) const;
    double streamSeconds(double seconds) const;

    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder_;
    int streamIndex_ = -1;
    int rotationDegrees_ = 0;  // clockwise turn that makes the picture upright
};
