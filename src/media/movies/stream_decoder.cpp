/*
 * Opens a decoder for one stream from its stored parameters; the owning handle frees the context
 * on an early return.
 */
#include "media/movies/stream_decoder.h"

std::expected<Ffmpeg::CodecContextPtr, MovieError> openStreamDecoder(const AVStream& stream, int threads) {
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!decoder) return std::unexpected(MovieError(MovieError::Kind::noDecoder));
    Ffmpeg::CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    if (const int error = avcodec_parameters_to_context(codec.get(), stream.codecpar); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    codec->pkt_timebase = stream.time_base;
    // Must be set before opening, which starts the threads; 0 lets FFmpeg pick the count.
    codec->thread_count = threads;
    // A decoder that won't open counts as none, with FFmpeg's reason attached.
    if (const int error = avcodec_open2(codec.get(), decoder, nullptr); error < 0)
        return std::unexpected(MovieError(MovieError::Kind::noDecoder, Ffmpeg::errorText(error)));
    return codec;
}
