#pragma once

#include "media/movies/ffmpeg_functions.h"
#include "media/movies/movie_error.h"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

// A stream of another movie as MovieWriter copies it: its codec parameters,
// time base, frame rate, disposition and display matrix, taken from the
// source when it is opened. Its packets then go into the new movie unchanged
// (no decoding, no re-encoding), keeping their times. A plain value: copies
// share the parameters, which are never changed after they are taken.
class CopiedStream {
public:
    CopiedStream() = default;

    static std::expected<CopiedStream, MovieError> from(const AVStream& source);

    bool isValid() const { return parameters_ != nullptr; }
    const AVCodecParameters& parameters() const { return *parameters_; }
    AVRational timeBase() const { return timeBase_; }
    AVRational frameRate() const { return frameRate_; }
    int disposition() const { return disposition_; }
    // How a player turns the stored picture (FFmpeg's 3 × 3 display matrix),
    // when the source says.
    const std::optional<std::array<std::int32_t, 9>>& displayMatrix() const { return displayMatrix_; }

    // Fills `stream`, a new stream of an output movie, with this one's description.
    std::expected<void, MovieError> describe(AVStream& stream) const;

private:
    struct ParametersDeleter {
        void operator()(AVCodecParameters* parameters) const;
    };

    std::shared_ptr<const AVCodecParameters> parameters_;
    AVRational timeBase_{0, 1};
    AVRational frameRate_{0, 1};
    int disposition_ = 0;
    std::optional<std::array<std::int32_t, 9>> displayMatrix_;
};
