#include "media/movies/movie_transcoder.h"

#include "media/movies/ffmpeg_handles.h"
#include "media/movies/frame_colour.h"
#include "media/movies/movie_source.h"
#include "media/movies/movie_writer.h"
#include "media/movies/picture_damage.h"
#include "media/movies/stream_decoder.h"
#include "media/sound/range_sound_track.h"

#include <QFile>

#include <opencv2/core.hpp>

#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr AVRational kRangeUnits{1, 600};

// One copy in progress.
class TranscodeRun {
public:
    TranscodeRun(MovieSource& source, const MovieTranscoder::Options& options)
        : source_(source), options_(options), range_(options.copy), packet_(av_packet_alloc()),
          frame_(av_frame_alloc()) {}

    std::expected<void, MovieError> run();

private:
    AVStream& stream(int index) const { return source_.stream(index); }
    std::int64_t inStream(std::int64_t units600, int index) const {
        return av_rescale_q(units600, kRangeUnits, stream(index).time_base);
    }
    std::expected<void, MovieError> read();
    std::expected<void, MovieError> openWriter();
    std::expected<void, MovieError> seek();
    std::expected<void, MovieError> decodeVideo(const AVPacket* packet);
    // A picture decoded from this packet or a later one would show after the
    // range: its decode time is past the range's end.
    bool pastTheRange(const AVPacket& packet) const;
    // The pictures the decoder still holds written, and no more read: what
    // follows the range is never decoded, so damage there does not matter.
    std::expected<void, MovieError> endVideo();
    bool finished() const;
    std::expected<void, MovieError> writePicture(const AVFrame& frame);
    // Encodes one picture at `pts` in the copy's time.
    std::expected<void, MovieError> encodePicture(const AVFrame& frame, std::int64_t pts);
    // The picture on show when the range starts, at the copy's first moment,
    // unless a picture of the range's own is there already.
    std::expected<void, MovieError> writeShowingAtStart();
    // Where the copy's pictures end, in the source's video time base from
    // the range's start: the range's end, or the source's pictures' end
    // when they end sooner.
    std::int64_t picturesEnd() const;
    // The container's index lists samples in the range that were never read.
    bool endedEarly(int index) const;
    // A failure to read stream `index` found at `timestamp` (the range's
    // start when unknown), said as the moment from which the source is damaged.
    MovieError located(const MovieError& error, int index, std::int64_t timestamp) const;
    // The latest moment read of any stream, as a time of the picture track
    // (of the first sound track without one); the range's start before any.
    std::int64_t furthestRead(int index) const;

    MovieSource& source_;
    const MovieTranscoder::Options& options_;
    const RangeCopyOptions& range_;
    Ffmpeg::PacketPtr packet_;
    Ffmpeg::FramePtr frame_;
    Ffmpeg::CodecContextPtr videoDecoder_;
    std::vector<RangeSoundTrack> sounds_;
    std::unique_ptr<MovieWriter> writer_;
    Ffmpeg::SwsContextPtr scaler_;
    cv::Mat decodedRows_;  // decoded_ and one row to spare
    cv::Mat decoded_;
    cv::Mat upright_;
    std::map<int, std::int64_t> lastDts_;  // by stream: the last sample read
    bool videoDone_ = false;
    int written_ = 0;
    // The newest picture before the range's start: a still screen shows it
    // well into the range.
    Ffmpeg::FramePtr beforeStart_;
    PictureDamage damage_;
};

std::expected<void, MovieError> TranscodeRun::run() {
    if (!packet_ || !frame_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    if (source_.hasVideo()) {
        auto decoder = openStreamDecoder(stream(source_.videoIndex()), kThreadsTheDecoderChooses);
        if (!decoder) return std::unexpected(decoder.error());
        videoDecoder_ = std::move(*decoder);
    } else {
        videoDone_ = true;
    }
    for (const int index : source_.audioIndices()) {
        auto sound = RangeSoundTrack::open(stream(index), int(sounds_.size()), range_.start600, range_.end600);
        if (!sound) return std::unexpected(sound.error());
        sounds_.push_back(std::move(*sound));
    }
    if (auto opened = openWriter(); !opened) return opened;
    if (auto sought = seek(); !sought) return sought;
    if (auto copied = read(); !copied) return copied;
    if (written_ == 0) return writer_->finish();
    return writer_->finish(picturesEnd());
}

std::expected<void, MovieError> TranscodeRun::read() {
    const int video = source_.videoIndex();
    bool atEnd = false;
    while (!finished()) {
        const int read = av_read_frame(&source_.input(), packet_.get());
        if (read == AVERROR_EOF) {
            atEnd = true;
            break;
        }
        const int first = video >= 0 ? video : sounds_.front().streamIndex();
        if (read < 0) return std::unexpected(located(MovieError::readFailed(read), first, furthestRead(first)));
        const int index = packet_->stream_index;
        const bool corrupt = packet_->flags & AV_PKT_FLAG_CORRUPT;
        const std::int64_t at = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        if (packet_->dts != AV_NOPTS_VALUE) lastDts_[index] = packet_->dts;
        std::expected<void, MovieError> handled;
        const auto sound = std::ranges::find(sounds_, index, &RangeSoundTrack::streamIndex);
        if ((index == video || sound != sounds_.end()) && corrupt)
            handled = std::unexpected(MovieError::readFailed(AVERROR_INVALIDDATA));
        else if (index == video && !videoDone_)
            handled = pastTheRange(*packet_) ? endVideo() : decodeVideo(packet_.get());
        else if (sound != sounds_.end() && !sound->done())
            handled = sound->decode(packet_.get(), *writer_);
        av_packet_unref(packet_.get());
        if (!handled) return std::unexpected(located(handled.error(), index, at));
    }
    if (!atEnd) return {};
    if (video >= 0 && endedEarly(video))
        return std::unexpected(located(MovieError::readFailed(AVERROR_EOF), video, furthestRead(video)));
    for (const RangeSoundTrack& sound : sounds_)
        if (endedEarly(sound.streamIndex())) {
            const int index = sound.streamIndex();
            const auto read = lastDts_.find(index);
            return std::unexpected(located(MovieError::readFailed(AVERROR_EOF), index,
                                           read != lastDts_.end() ? read->second : inStream(range_.start600, index)));
        }
    if (videoDecoder_ && !videoDone_) {
        if (auto drained = decodeVideo(nullptr); !drained)
            return std::unexpected(located(drained.error(), video, furthestRead(video)));
    }
    if (auto shown = writeShowingAtStart(); !shown) return shown;
    for (RangeSoundTrack& sound : sounds_)
        if (!sound.done()) {
            if (auto drained = sound.decode(nullptr, *writer_); !drained)
                return std::unexpected(located(drained.error(), sound.streamIndex(), furthestRead(sound.streamIndex())));
        }
    return {};
}

MovieError TranscodeRun::located(const MovieError& error, int index, std::int64_t timestamp) const {
    return damage_.located(source_, error, index,
                           timestamp == AV_NOPTS_VALUE ? inStream(range_.start600, index) : timestamp);
}

std::int64_t TranscodeRun::furthestRead(int index) const {
    std::int64_t furthest = inStream(range_.start600, index);
    for (const auto& [stream, dts] : lastDts_)
        furthest = std::max(furthest, av_rescale_q(dts, this->stream(stream).time_base, this->stream(index).time_base));
    return furthest;
}

std::int64_t TranscodeRun::picturesEnd() const {
    const int video = source_.videoIndex();
    return source_.picturesEndBy(inStream(range_.end600, video)) - inStream(range_.start600, video);
}

std::expected<void, MovieError> TranscodeRun::writeShowingAtStart() {
    if (!beforeStart_) return {};
    const Ffmpeg::FramePtr showing = std::move(beforeStart_);
    if (written_ > 0) return {};
    return encodePicture(*showing, 0);
}

std::expected<void, MovieError> TranscodeRun::openWriter() {
    MovieWriterSettings settings;
    settings.path = range_.output;
    settings.container = MovieContainer::mov;
    settings.constantQuality = range_.constantQuality;
    settings.preset = range_.preset;
    // Nothing is live in a copy: the encoder may hold pictures back for a smaller file.
    settings.tuning = MovieWriterSettings::Tuning::exportCopy;
    if (source_.hasVideo()) {
        const AVStream& video = stream(source_.videoIndex());
        QSize size = source_.storedSize();
        if (options_.upright && source_.rotation() % 180 != 0) size.transpose();
        if (options_.outputSize) size = *options_.outputSize;
        settings.width = size.width() / 2 * 2;
        settings.height = size.height() / 2 * 2;
        settings.timeBase = video.time_base;
        const AVRational rate = video.avg_frame_rate.num > 0 ? video.avg_frame_rate : video.r_frame_rate;
        settings.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30;
        if (!options_.upright) settings.displayMatrix = source_.displayMatrix();
    } else {
        settings.picture = MovieWriterSettings::Picture::none;
    }
    // Each sound track keeps its rate and channels, at 128 kb/s a stereo pair.
    for (const RangeSoundTrack& sound : sounds_)
        settings.audioTracks.push_back({{sound.rate(), sound.channels(), 64'000 * sound.channels()}, 0});
    // A copy is written whole or not at all: one ordinary movie.
    settings.fragmented = false;
    auto writer = MovieWriter::create(settings);
    if (!writer) return std::unexpected(writer.error());
    writer_ = std::move(*writer);
    return {};
}

std::expected<void, MovieError> TranscodeRun::seek() {
    // Back to the key picture at or before the start: the frames between it
    // and the start are decoded and dropped. From the source's first packet
    // when the range starts there, since the source may have been read
    // before (a plain trim that declined it).
    const int index = source_.hasVideo() ? source_.videoIndex()
                                         : (source_.audioIndices().empty() ? -1 : source_.audioIndices().front());
    if (index < 0) return {};
    if (const int error = av_seek_frame(&source_.input(), index, inStream(std::max<std::int64_t>(range_.start600, 0), index),
                                        AVSEEK_FLAG_BACKWARD);
        error < 0)
        return std::unexpected(MovieError::readFailed(error));
    return {};
}

std::expected<void, MovieError> TranscodeRun::decodeVideo(const AVPacket* packet) {
    if (const int sent = avcodec_send_packet(videoDecoder_.get(), packet); sent < 0 && sent != AVERROR_EOF)
        return std::unexpected(damage_.decoderFailed(sent, packet));
    for (;;) {
        const int received = avcodec_receive_frame(videoDecoder_.get(), frame_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
        if (received < 0) return std::unexpected(damage_.decoderFailed(received, packet));
        auto written = writePicture(*frame_);
        av_frame_unref(frame_.get());
        if (!written) return written;
        if (videoDone_) return {};
    }
}

bool TranscodeRun::pastTheRange(const AVPacket& packet) const {
    return packet.dts != AV_NOPTS_VALUE &&
           av_compare_ts(packet.dts, stream(source_.videoIndex()).time_base, range_.end600, kRangeUnits) >= 0;
}

std::expected<void, MovieError> TranscodeRun::endVideo() {
    auto drained = decodeVideo(nullptr);
    videoDone_ = true;
    if (!drained) return drained;
    return writeShowingAtStart();
}

std::expected<void, MovieError> TranscodeRun::writePicture(const AVFrame& frame) {
    const AVStream& video = stream(source_.videoIndex());
    const std::int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (!damage_.decodedWhole(frame, pts)) return std::unexpected(MovieError::readFailed(AVERROR_INVALIDDATA));
    if (pts == AV_NOPTS_VALUE) return {};
    if (av_compare_ts(pts, video.time_base, range_.start600, kRangeUnits) < 0) {
        beforeStart_.reset(av_frame_clone(&frame));
        if (!beforeStart_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        return {};
    }
    if (av_compare_ts(pts, video.time_base, range_.end600, kRangeUnits) >= 0) {
        videoDone_ = true;
        return writeShowingAtStart();
    }
    const std::int64_t startPts = av_rescale_q(range_.start600, kRangeUnits, video.time_base);
    if (pts > startPts) {
        if (auto shown = writeShowingAtStart(); !shown) return shown;
    }
    beforeStart_.reset();
    return encodePicture(frame, pts - startPts);
}

std::expected<void, MovieError> TranscodeRun::encodePicture(const AVFrame& frame, std::int64_t pts) {
    const bool turning = options_.upright && source_.rotation() != 0;
    const FrameColour colour = frameColour(frame);
    if (!options_.frame && !turning && frame.format == AV_PIX_FMT_YUV420P && colour.matrix == SWS_CS_ITU709 &&
        !colour.fullRange) {
        // Pictures that pass unchanged and are already in the copy's own
        // format (4:2:0, BT.709, limited range) skip the round trip through
        // BGRA: the same pixels for two conversions fewer.
        const cv::Mat luma(frame.height, frame.width, CV_8UC1, frame.data[0], std::size_t(frame.linesize[0]));
        const cv::Mat u((frame.height + 1) / 2, (frame.width + 1) / 2, CV_8UC1, frame.data[1],
                        std::size_t(frame.linesize[1]));
        const cv::Mat v((frame.height + 1) / 2, (frame.width + 1) / 2, CV_8UC1, frame.data[2],
                        std::size_t(frame.linesize[2]));
        if (auto appended = writer_->appendVideo(luma, u, v, pts); !appended) return appended;
        ++written_;
        if (options_.progress) options_.progress(written_);
        return {};
    }

    scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height, AVPixelFormat(frame.format),
                                       frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                       nullptr));
    if (!scaler_) return std::unexpected(MovieError(MovieError::Kind::conversionFailed));
    readInOwnColours(*scaler_, frame);
    // A row to spare: swscale's vector code may write a little past the end
    // of a row whose width is not a multiple of its vectors.
    if (decodedRows_.rows != frame.height + 1 || decodedRows_.cols != frame.width)
        decodedRows_.create(frame.height + 1, frame.width, CV_8UC4);
    decoded_ = decodedRows_.rowRange(0, frame.height);
    std::uint8_t* planes[4] = {decoded_.data, nullptr, nullptr, nullptr};
    const int strides[4] = {int(decoded_.step[0]), 0, 0, 0};
    sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);

    const cv::Mat* picture = &decoded_;
    if (turning) {
        cv::rotate(decoded_, upright_,
                   source_.rotation() == 90    ? cv::ROTATE_90_CLOCKWISE
                   : source_.rotation() == 180 ? cv::ROTATE_180
                                             : cv::ROTATE_90_COUNTERCLOCKWISE);
        picture = &upright_;
    }
    const cv::Mat rendered = options_.frame ? options_.frame(*picture) : *picture;
    if (auto appended = writer_->appendVideo(rendered, pts); !appended) return appended;
    ++written_;
    if (options_.progress) options_.progress(written_);
    return {};
}

bool TranscodeRun::finished() const {
    return videoDone_ && std::ranges::all_of(sounds_, &RangeSoundTrack::done);
}

bool TranscodeRun::endedEarly(int index) const {
    AVStream& track = stream(index);
    const std::int64_t end = inStream(range_.end600, index);
    const int entries = avformat_index_get_entries_count(&track);
    std::int64_t lastInRange = AV_NOPTS_VALUE;
    for (int i = entries - 1; i >= 0; --i) {
        const AVIndexEntry* entry = avformat_index_get_entry(&track, i);
        if (entry && entry->timestamp < end) {
            lastInRange = entry->timestamp;
            break;
        }
    }
    if (lastInRange == AV_NOPTS_VALUE) return false;
    const auto read = lastDts_.find(index);
    return read == lastDts_.end() || read->second < lastInRange;
}

}  // namespace

std::expected<void, MovieError> MovieTranscoder::transcode(MovieSource& source, const Options& options) {
    std::expected<void, MovieError> result;
    {
        TranscodeRun run(source, options);
        result = run.run();
    }
    // The writer keeps a partly written movie for recovery; a copy that
    // failed is no use to anyone.
    if (!result) QFile::remove(options.copy.output);
    return result;
}
