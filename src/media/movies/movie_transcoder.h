#pragma once

#include "media/movies/movie_error.h"

#include <opencv2/core/mat.hpp>

#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

// Copies a time range of a movie into a new one through MovieWriter: every
// picture decoded, converted to BGRA, handed to a callback and encoded again
// (H.264 High 4:2:0, constant quality), every sound track decoded and
// encoded again as AAC at its own rate and channel count. Pictures keep the
// source's timing, shifted by the range's start, so a clip of varying frame
// rate stays one. Re-encoding cuts at any frame, where a copy of the stored
// packets could cut only at key pictures.
//
// Failures are told apart: opening and probing the source (open()), reading
// it (MovieError::Kind::readFailed with FFmpeg's text: a decode error, or the
// data ending before the container's index says it does), a missing decoder
// (noDecoder), and everything the writer reports. Used on one thread only.
class MovieTranscoder {
public:
    // Opens the source and reads what it holds.
    static std::expected<MovieTranscoder, MovieError> open(const QString& path);

    MovieTranscoder(MovieTranscoder&&) noexcept;
    MovieTranscoder& operator=(MovieTranscoder&&) noexcept;
    ~MovieTranscoder();

    // The clip's length in seconds; 0 when the file does not say.
    double durationSeconds() const;
    bool hasVideo() const;
    // The picture as stored, and as shown after the display matrix's turn.
    QSize storedSize() const;
    QSize uprightSize() const;
    // Clockwise degrees (0, 90, 180, 270) the display matrix turns the stored
    // picture by; the matrix itself, when the track has one.
    int rotation() const;
    std::optional<std::array<std::int32_t, 9>> displayMatrix() const;
    // Frames a second as the track declares them (its average rate, else its
    // base rate); 0 when it declares none.
    double nominalFrameRate() const;
    int audioTrackCount() const;

    // Returns the picture to write for one decoded BGRA picture (its own
    // rows, or a view the writer reads before the next call).
    using FrameCallback = std::function<cv::Mat(const cv::Mat& bgra)>;

    struct Options {
        QString output;  // the movie file to create (QuickTime)
        // The range in 1/600 s of the clip's time: frames presented at or
        // after `start` and before `end` are kept and moved back by `start`.
        std::int64_t start600 = 0;
        std::int64_t end600 = 0;
        // Decoded pictures are turned upright by the display matrix before the
        // callback and the copy has no matrix; otherwise they go as stored and
        // the copy keeps the source's matrix.
        bool upright = false;
        std::optional<QSize> outputSize;  // of the copy's pictures (made even); none: the source's
        int constantQuality = 18;   // libx264's crf
        QString preset = QStringLiteral("veryfast");  // libx264's speed preset
        // None: the pictures as decoded (those already in the copy's own
        // 4:2:0 BT.709 format go to the encoder without a BGRA round trip).
        FrameCallback frame;
        // After each picture is written, with the count written so far.
        std::function<void(int written)> progress;
    };

    // Writes the copy; on failure the output file is gone.
    std::expected<void, MovieError> transcode(const Options& options);

private:
    struct State;
    friend class TranscodeRun;  // one copy in progress, in the source file
    explicit MovieTranscoder(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};
