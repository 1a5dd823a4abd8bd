#pragma once

#include "media/movies/movie_error.h"
#include "media/movies/range_copy_options.h"

#include <opencv2/core/mat.hpp>

#include <QSize>

#include <expected>
#include <functional>
#include <optional>

class MovieSource;

// Copies a time range of a movie into a new one through MovieWriter: every
// picture decoded, converted to BGRA, handed to a callback and encoded again
// (H.264 High 4:2:0, constant quality), every sound track decoded and
// encoded again as AAC at its own rate and channel count. Pictures keep the
// source's timing, shifted by the range's start, so a clip of varying frame
// rate stays one. Re-encoding cuts at any frame, where a copy of the stored
// packets could cut only at key pictures.
//
// Failures are told apart: reading the source (MovieError::Kind::readFailed,
// saying from which moment of the clip on its data is damaged or missing:
// a decode error, or the data ending before the container's index says it
// does), a missing decoder (noDecoder), and everything the writer reports.
class MovieTranscoder {
public:
    // Returns the picture to write for one decoded BGRA picture (its own
    // rows, or a view the writer reads before the next call).
    using FrameCallback = std::function<cv::Mat(const cv::Mat& bgra)>;

    struct Options {
        RangeCopyOptions copy;  // the file, the range and the encoder's settings
        // Decoded pictures are turned upright by the display matrix before the
        // callback and the copy has no matrix; otherwise they go as stored and
        // the copy keeps the source's matrix.
        bool upright = false;
        std::optional<QSize> outputSize;  // of the copy's pictures (made even); none: the source's
        // None: the pictures as decoded (those already in the copy's own
        // 4:2:0 BT.709 format go to the encoder without a BGRA round trip).
        FrameCallback frame;
        // After each picture is written, with the count written so far.
        std::function<void(int written)> progress;
    };

    // Writes the copy of `source`, read from the range's start whatever was
    // read of it before; on failure the output file is gone.
    static std::expected<void, MovieError> transcode(MovieSource& source, const Options& options);
};
