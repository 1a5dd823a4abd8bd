/*
 * Carries a stream's description from one movie to another in two steps. from() copies what it
 * needs out of the source stream, so the result stays usable after the source is closed;
 * describe() later writes it into a stream of the output. FFmpeg failures in either step come back
 * as a MovieError.
 */
#include "media/movies/copied_stream.h"

#include <cstring>

void CopiedStream::ParametersDeleter::operator()(AVCodecParameters* parameters) const {
    // The call nulls the pointer it is given the address of, which here is only this function's
    // own parameter.
    avcodec_parameters_free(&parameters);
}

std::expected<CopiedStream, MovieError> CopiedStream::from(const AVStream& source) {
    std::unique_ptr<AVCodecParameters, ParametersDeleter> parameters(avcodec_parameters_alloc());
    if (!parameters) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    // A deep copy, codec extradata included, so nothing points into the source's context.
    if (const int error = avcodec_parameters_copy(parameters.get(), source.codecpar); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    // The source container's tag may mean nothing to the new one: the muxer
    // picks its own for the codec.
    parameters->codec_tag = 0;
    CopiedStream stream;
    stream.parameters_ = std::shared_ptr<const AVCodecParameters>(parameters.release(), ParametersDeleter{});
    stream.timeBase_ = source.time_base;
    stream.frameRate_ = source.avg_frame_rate;
    stream.disposition_ = source.disposition;
    std::size_t size = 0;
    const std::uint8_t* matrix =
        av_stream_get_side_data(&source, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // Nine 32-bit values make 36 bytes; shorter side data is ignored and the matrix stays unset.
    if (matrix && size >= 9 * sizeof(std::int32_t)) {
        std::array<std::int32_t, 9> values{};
        std::memcpy(values.data(), matrix, sizeof values);
        stream.displayMatrix_ = values;
    }
    return stream;
}

std::expected<void, MovieError> CopiedStream::describe(AVStream& stream) const {
    // A default-constructed value has no parameters and ends here, before the output stream is
    // touched.
    if (!parameters_) return std::unexpected(MovieError(MovieError::Kind::failed, QStringLiteral("No stream to copy.")));
    if (const int error = avcodec_parameters_copy(stream.codecpar, parameters_.get()); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    stream.time_base = timeBase_;
    stream.avg_frame_rate = frameRate_;
    stream.disposition = disposition_;
    if (displayMatrix_) {
        // The new block belongs to the output stream, which frees it.
        std::uint8_t* side = av_stream_new_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof *displayMatrix_);
        if (!side) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        std::memcpy(side, displayMatrix_->data(), sizeof *displayMatrix_);
    }
    return {};
}
