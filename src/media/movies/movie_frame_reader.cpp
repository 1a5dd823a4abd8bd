/*
 * Decodes single pictures of a movie's video track at given times. open() sets up the demuxer, the
 * decoder and the rotation that the other methods rely on. Both frame methods turn the time into
 * stream time, let decodeFrom() seek and feed them frames, keep one, and pass it to picture() for
 * scaling, colour and turning. They share one read position and one decoder, so calls on the same
 * reader must not overlap.
 */
#include "media/movies/movie_frame_reader.h"

#include "media/movies/frame_colour.h"
#include "media/movies/movie_input.h"
#include "media/movies/stream_decoder.h"

#include <QTransform>

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>

namespace {

// Gives the clockwise turn as 0, 90, 180 or 270. A counter-clockwise 90 becomes -90, and the last
// line brings that to 270, since % keeps the sign in C++.
int displayRotation(const AVStream* stream) {
    size_t size = 0;
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise)) return 0;
    const int clockwise = int(std::lround(-counterClockwise / 90.0)) * 90;
    return ((clockwise % 360) + 360) % 360;
}

// The size that fits `source` inside `box`, keeping its shape and never
// growing it; at least one pixel each way.
QSize fitted(QSize source, QSize box) {
    // An empty box means no limit.
    if (box.isEmpty() || (source.width() <= box.width() && source.height() <= box.height())) return source;
    // A very flat picture can round to nothing: 4000 × 10 in 100 × 100 scales to 100 × 0, then is
    // raised to 100 × 1.
    return source.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

}  // namespace

void MovieFrameReader::FormatCloser::operator()(AVFormatContext* context) const {
    Ffmpeg::InputContextDeleter()(context);
}
void MovieFrameReader::CodecCloser::operator()(AVCodecContext* context) const {
    Ffmpeg::CodecContextDeleter()(context);
}

MovieFrameReader::MovieFrameReader(MovieFrameReader&&) noexcept = default;
MovieFrameReader& MovieFrameReader::operator=(MovieFrameReader&&) noexcept = default;
MovieFrameReader::~MovieFrameReader() = default;

std::expected<MovieFrameReader, MovieError> MovieFrameReader::open(const QString& path) {
    MovieFrameReader reader;
    auto input = openMovieInput(path);
    if (!input) return std::unexpected(input.error());
    // The two owners have different deleter types, so the context is released from one and adopted
    // by the other.
    reader.format_.reset(input->release());
    const AVCodec* codec = nullptr;
    // `codec` only serves the check below; openStreamDecoder makes the decoder from the stream.
    reader.streamIndex_ = av_find_best_stream(reader.format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (reader.streamIndex_ < 0 || !codec) return std::unexpected(MovieError(MovieError::Kind::noVideoTrack));
    const AVStream& stream = *reader.format_->streams[reader.streamIndex_];
    constexpr int kOneThread = 1;  // callers decode many files side by side
    auto decoder = openStreamDecoder(stream, kOneThread);
    if (!decoder) return std::unexpected(decoder.error());
    reader.decoder_.reset(decoder->release());
    reader.rotationDegrees_ = displayRotation(&stream);
    return reader;
}

// Prefers the container's duration, in microseconds (2500000 is 2.5 s), then the stream's, in its
// own time base; 0 means neither is known.
double MovieFrameReader::durationSeconds() const {
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        return double(format_->duration) / AV_TIME_BASE;
    const AVStream* stream = format_->streams[streamIndex_];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return double(stream->duration) * av_q2d(stream->time_base);
    return 0;
}

double MovieFrameReader::streamSeconds(double seconds) const {
    const AVStream* stream = format_->streams[streamIndex_];
    const double timeBase = av_q2d(stream->time_base);
    // A stream need not start at zero: with a start of 126000 at 1/90000 (1.4 s), asking for 2 s
    // gives 3.4 s. Negative times count as the start.
    const double startSeconds = stream->start_time != AV_NOPTS_VALUE ? double(stream->start_time) * timeBase : 0.0;
    return startSeconds + std::max(0.0, seconds);
}

// Hands frames to `take` in the order the decoder gives them until it returns false. The result is
// true when `take` stopped it, false at the end of the stream or after a failed exact seek. The
// frame is only valid during the call, so `take` must clone what it keeps.
template <typename Take>
bool MovieFrameReader::decodeFrom(double wanted, bool exact, Take take) {
    AVStream* stream = format_->streams[streamIndex_];
    const double timeBase = av_q2d(stream->time_base);
    // Lands on a key frame at or before the time, so the frames up to the wanted one have to be
    // decoded and passed over.
    const int sought = av_seek_frame(format_.get(), streamIndex_, int64_t(wanted / timeBase), AVSEEK_FLAG_BACKWARD);
    // Where the seek fails the reading goes on from wherever the last one
    // stopped, perhaps without a key frame to start from.
    if (sought < 0 && exact) return false;
    // Drops frames left from the previous position and lets a decoder that was drained by an
    // earlier call accept packets again.
    avcodec_flush_buffers(decoder_.get());

    const Ffmpeg::PacketPtr packet(av_packet_alloc());
    const Ffmpeg::FramePtr frame(av_frame_alloc());
    bool draining = false;
    for (;;) {
        if (!draining) {
            const int read = av_read_frame(format_.get(), packet.get());
            if (read < 0) {
                draining = true;
                // The null packet makes the decoder give out the frames it still holds back. It is
                // sent once, after the end of the file or a read error.
                avcodec_send_packet(decoder_.get(), nullptr);
            } else {
                if (packet->stream_index == streamIndex_) avcodec_send_packet(decoder_.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        // One packet can yield no frame or several, so the decoder is emptied before the next
        // packet goes in.
        for (;;) {
            const int received = avcodec_receive_frame(decoder_.get(), frame.get());
            if (received < 0) {
                if (draining) return false;  // drained to the end
                break;                       // wants more input, or skipped a damaged packet
            }
            const int64_t stamp = frame->best_effort_timestamp;
            // A frame without a time stamp counts as being exactly at the wanted time.
            const double at = stamp == AV_NOPTS_VALUE ? wanted : double(stamp) * timeBase;
            const bool more = take(frame.get(), at);
            av_frame_unref(frame.get());
            if (!more) return true;
        }
    }
}

// Takes the first frame not earlier than the time less the tolerance. With frames at 0, 0.04 and
// 0.08, asking for 0.05 gives 0.04 with a tolerance of 0.02, but 0.08 with none.
std::expected<QImage, MovieError> MovieFrameReader::frameAt(double seconds, QSize maxSize, double tolerance) {
    const double wanted = streamSeconds(seconds);
    Ffmpeg::FramePtr chosen;
    decodeFrom(wanted, false, [&](const AVFrame* frame, double at) {
        if (at < wanted - tolerance) return true;
        chosen.reset(av_frame_clone(frame));
        return false;
    });
    if (!chosen) return std::unexpected(MovieError(MovieError::Kind::noFrame));
    return picture(chosen.get(), maxSize);
}

std::expected<QImage, MovieError> MovieFrameReader::frameShownAt(double seconds, QSize maxSize) {
    // Frame times and the asked time are worked out in different ways
    // (a stamp times a time base, a fraction of a duration): a frame that
    // starts within this of the time counts as on screen at it.
    constexpr double kSameTime = 1e-4;
    // Keeps replacing `shown` until a frame starts later: with frames at 0, 0.04 and 0.08, asking
    // for 0.05 gives 0.04. Past the last frame, that last one remains.
    const double wanted = streamSeconds(seconds);
    Ffmpeg::FramePtr shown;
    decodeFrom(wanted, true, [&](const AVFrame* frame, double at) {
        // If even the first frame starts later, it is kept instead of returning nothing.
        if (at > wanted + kSameTime && shown) return false;
        shown.reset(av_frame_clone(frame));
        return at <= wanted + kSameTime;
    });
    if (!shown) return std::unexpected(MovieError(MovieError::Kind::noFrame));
    return picture(shown.get(), maxSize);
}

std::expected<QImage, MovieError> MovieFrameReader::picture(const AVFrame* chosen, QSize maxSize) const {
    QSize source(chosen->width, chosen->height);
    // Stretches the width for pixels that are not square: 720 × 576 at 16:15 becomes 768 × 576.
    if (chosen->sample_aspect_ratio.num > 0 && chosen->sample_aspect_ratio.den > 0)
        source.setWidth(int(std::lround(source.width() * av_q2d(chosen->sample_aspect_ratio))));
    const bool quarterTurn = rotationDegrees_ == 90 || rotationDegrees_ == 270;
    // Scaling comes before turning, so for a quarter turn the box is turned instead: 100 × 200
    // becomes 200 × 100.
    const QSize box = quarterTurn ? maxSize.transposed() : maxSize;
    const QSize target = fitted(source, box);
    const Ffmpeg::SwsContextPtr scaler(sws_getContext(chosen->width, chosen->height, AVPixelFormat(chosen->format), target.width(),
                                       target.height(), AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler) return std::unexpected(MovieError(MovieError::Kind::conversionFailed));
    // Must come before sws_scale, which converts with the settings in force at that time.
    readInOwnColours(*scaler, *chosen);
    // A row to spare: swscale's vector code may write past the end of a row
    // whose width is not a multiple of its vectors, which on the last row
    // would be past the picture's memory.
    QImage padded(target.width(), target.height() + 1, QImage::Format_ARGB32);
    uint8_t* planes[4] = {padded.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(padded.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler.get(), chosen->data, chosen->linesize, 0, chosen->height, planes, strides);
    // Cuts off the spare row and drops the alpha channel.
    QImage image = padded.copy(0, 0, target.width(), target.height()).convertToFormat(QImage::Format_RGB32);
    // A positive angle turns clockwise in Qt's image coordinates, matching displayRotation().
    if (rotationDegrees_ != 0) image = image.transformed(QTransform().rotate(rotationDegrees_));
    return image;
}
