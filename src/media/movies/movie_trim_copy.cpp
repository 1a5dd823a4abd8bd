#include "media/movies/movie_trim_copy.h"

#include "media/movies/copied_stream.h"
#include "media/movies/ffmpeg_handles.h"
#include "media/movies/h264_samples.h"
#include "media/movies/movie_source.h"
#include "media/movies/movie_writer.h"
#include "media/movies/picture_damage.h"
#include "media/movies/stream_decoder.h"
#include "media/sound/range_sound_track.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr AVRational kRangeUnits{1, 600};

// libx264's name of an H.264 profile it encodes in 8-bit 4:2:0; none for the others.
const char* x264Profile(int profile) {
    switch (profile) {
    case FF_PROFILE_H264_BASELINE:
    case FF_PROFILE_H264_CONSTRAINED_BASELINE: return "baseline";
    case FF_PROFILE_H264_MAIN: return "main";
    case FF_PROFILE_H264_HIGH: return "high";
    default: return nullptr;
    }
}

}  // namespace

// One trim in progress: a first pass over the range's stored pictures plans
// the stretches, a second writes them.
class MovieTrimRun {
public:
    MovieTrimRun(MovieSource& source, const RangeCopyOptions& options) : source_(source), options_(options) {}

    std::expected<MovieTrimCopy::Outcome, MovieError> run();

private:
    // A stored picture of the range, in decode order from the seek.
    struct StoredPicture {
        std::int64_t pts = 0;
        std::int64_t dts = 0;
        bool idr = false;
    };
    // Which stored pictures are encoded and which copied, by their place in
    // decode order from the seek.
    struct Plan {
        std::size_t firstKey = 0;              // the first copied picture
        std::int64_t firstKeyPts = 0;          // and its time
        std::optional<std::size_t> copyEnd;    // the first picture not copied; none: to the file's end
        bool tail = false;                     // from copyEnd on, encoded to the cut-out
        std::int64_t headShift = 0;            // pts - dts of the first copied picture
        std::int64_t tailShift = 0;            // pts - dts of the tail's first picture
    };

    AVStream& video() const { return source_.stream(videoIndex_); }
    std::int64_t inVideo(std::int64_t units600) const {
        return av_rescale_q(units600, kRangeUnits, video().time_base);
    }
    // Looks at the source's tracks and opens its sound decoders;
    // needsTranscode when its pictures are not ones this copy can take,
    // `written` when the copy may go on.
    std::expected<MovieTrimCopy::Outcome, MovieError> open();
    std::expected<void, MovieError> seek();
    // Plans the stretches; none when the clip cannot be copied soundly.
    std::expected<std::optional<Plan>, MovieError> plan();
    std::optional<Plan> planFrom(const std::vector<StoredPicture>& pictures, bool reachedCutOut) const;
    std::expected<void, MovieError> openWriter();
    std::expected<void, MovieError> write(const Plan& plan);
    std::expected<void, MovieError> handleVideo(const Plan& plan, std::size_t place, AVPacket& packet);
    // Decodes a packet (null: the decoder's end) and encodes the pictures it
    // gives that belong to the copy.
    std::expected<void, MovieError> decode(const AVPacket* packet);
    std::expected<void, MovieError> encodeDecoded(AVFrame& frame);
    std::expected<void, MovieError> encode(AVFrame& frame, std::int64_t pts);
    // Ends the encoded stretch in progress: the decoder drained, what the
    // encoder holds written, the encoder let go.
    std::expected<void, MovieError> endEncodedStretch();
    std::expected<void, MovieError> openEncoder();
    std::expected<void, MovieError> drainEncoder();
    std::expected<void, MovieError> copy(AVPacket& packet);
    // Writes the picture held back, and holds `packet` (null: the last one,
    // which shows until the copy's pictures end).
    std::expected<void, MovieError> emit(AVPacket* packet);
    std::int64_t picturesEnd() const;
    bool endedEarly(int index, std::int64_t lastDts) const;
    bool finished() const;
    // A failure to read stream `index` found at `timestamp` (the range's
    // start when unknown), said as the moment from which the source is damaged.
    MovieError located(const MovieError& error, int index, std::int64_t timestamp) const;

    MovieSource& source_;
    const RangeCopyOptions& options_;
    int videoIndex_ = -1;
    std::int64_t startPts_ = 0;
    std::int64_t endPts_ = 0;
    QByteArray sourceParameterSets_;
    Ffmpeg::PacketPtr packet_{av_packet_alloc()};
    Ffmpeg::PacketPtr encoded_{av_packet_alloc()};  // apart from packet_, which may hold a read packet meanwhile
    Ffmpeg::PacketPtr held_{av_packet_alloc()};
    Ffmpeg::FramePtr frame_{av_frame_alloc()};
    Ffmpeg::CodecContextPtr decoder_;
    Ffmpeg::CodecContextPtr encoder_;
    std::vector<RangeSoundTrack> sounds_;
    std::unique_ptr<MovieWriter> writer_;
    Ffmpeg::FramePtr showingAtStart_;  // the newest picture before the cut-in
    std::int64_t dtsShift_ = 0;        // of the encoded stretch in progress
    std::int64_t encodedUntil_ = 0;    // the encoded stretch in progress ends before this pts (source time)
    std::int64_t lastPts_ = AV_NOPTS_VALUE;  // the latest picture time handed to emit()
    bool encodedBefore_ = false;       // the picture written last was encoded
    bool pictureWritten_ = false;
    bool videoDone_ = false;
    PictureDamage damage_;
};

std::expected<MovieTrimCopy::Outcome, MovieError> MovieTrimCopy::write(MovieSource& source,
                                                                      const RangeCopyOptions& options) {
    std::expected<Outcome, MovieError> result;
    {
        MovieTrimRun run(source, options);
        result = run.run();
    }
    // The writer keeps a partly written movie for recovery; a copy that
    // failed is no use to anyone. A clip left to the transcode was never written.
    if (!result) QFile::remove(options.output);
    return result;
}

std::expected<MovieTrimCopy::Outcome, MovieError> MovieTrimRun::run() {
    if (!packet_ || !encoded_ || !held_ || !frame_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    if (auto opened = open(); !opened || *opened != MovieTrimCopy::Outcome::written) return opened;
    auto planned = plan();
    if (!planned) return std::unexpected(planned.error());
    if (!*planned) return MovieTrimCopy::Outcome::needsTranscode;
    if (auto written = write(**planned); !written) return std::unexpected(written.error());
    return MovieTrimCopy::Outcome::written;
}

std::expected<MovieTrimCopy::Outcome, MovieError> MovieTrimRun::open() {
    videoIndex_ = source_.videoIndex();
    if (videoIndex_ < 0) return MovieTrimCopy::Outcome::needsTranscode;
    const AVCodecParameters& parameters = *video().codecpar;
    auto parameterSets = H264Samples::parameterSetsAsNalUnits(parameters);
    if (parameters.codec_id != AV_CODEC_ID_H264 || parameters.format != AV_PIX_FMT_YUV420P ||
        !x264Profile(parameters.profile) || parameters.width % 2 || parameters.height % 2 || !parameterSets)
        return MovieTrimCopy::Outcome::needsTranscode;
    sourceParameterSets_ = *parameterSets;
    startPts_ = inVideo(options_.start600);
    endPts_ = inVideo(options_.end600);
    int track = 0;
    for (const int index : source_.audioIndices()) {
        auto sound = RangeSoundTrack::open(source_.stream(index), track++, options_.start600, options_.end600);
        if (!sound) return std::unexpected(sound.error());
        sounds_.push_back(std::move(*sound));
    }
    return MovieTrimCopy::Outcome::written;
}

std::expected<void, MovieError> MovieTrimRun::seek() {
    // Back to the key picture at or before the cut-in (the file's start when
    // there is none), the same place on both passes.
    if (const int error = av_seek_frame(&source_.input(), videoIndex_, startPts_, AVSEEK_FLAG_BACKWARD); error < 0)
        return std::unexpected(MovieError::readFailed(error));
    return {};
}

std::expected<std::optional<MovieTrimRun::Plan>, MovieError> MovieTrimRun::plan() {
    if (auto sought = seek(); !sought) return std::unexpected(sought.error());
    std::vector<StoredPicture> pictures;
    std::int64_t lastDts = AV_NOPTS_VALUE;
    for (;;) {
        const int read = av_read_frame(&source_.input(), packet_.get());
        if (read == AVERROR_EOF) break;
        // Data the demuxer cannot read is left to the transcode, which says
        // from where on the clip is damaged.
        if (read < 0) return std::nullopt;
        const AVPacket& packet = *packet_;
        if (packet.stream_index != videoIndex_) {
            av_packet_unref(packet_.get());
            continue;
        }
        if (packet.pts == AV_NOPTS_VALUE || packet.dts == AV_NOPTS_VALUE || (packet.flags & AV_PKT_FLAG_CORRUPT)) {
            av_packet_unref(packet_.get());
            return std::nullopt;
        }
        const bool idr = (packet.flags & AV_PKT_FLAG_KEY) && H264Samples::holdsIdrSlice(packet);
        pictures.push_back({packet.pts, packet.dts, idr});
        lastDts = packet.dts;
        av_packet_unref(packet_.get());
        // The first picture past the cut-out, in decode order, ends the scan.
        if (pictures.back().pts >= endPts_) return planFrom(pictures, true);
    }
    // A file whose index promises pictures it does not hold is left to the
    // transcode, which says it is damaged.
    if (endedEarly(videoIndex_, lastDts)) return std::nullopt;
    return planFrom(pictures, false);
}

std::optional<MovieTrimRun::Plan> MovieTrimRun::planFrom(const std::vector<StoredPicture>& pictures,
                                                         bool reachedCutOut) const {
    const auto firstKey = std::ranges::find_if(pictures, [this](const StoredPicture& picture) {
        return picture.idr && picture.pts >= startPts_ && picture.pts < endPts_;
    });
    if (firstKey == pictures.end()) return std::nullopt;
    Plan plan;
    plan.firstKey = std::size_t(firstKey - pictures.begin());
    plan.firstKeyPts = firstKey->pts;
    plan.headShift = firstKey->pts - firstKey->dts;
    // Every picture decoded before the first copied one shows before it, and
    // none after it shows before it: the groups are closed.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if ((i < plan.firstKey) != (pictures[i].pts < firstKey->pts)) return std::nullopt;
    if (reachedCutOut && !pictures.back().idr) {
        // The cut-out falls inside a group: from its key picture on, encoded.
        const auto tailKey = std::find_if(pictures.rbegin(), pictures.rend(), [](const StoredPicture& picture) { return picture.idr; });
        const std::size_t tail = std::size_t(pictures.rend() - tailKey) - 1;
        for (std::size_t i = plan.firstKey; i < pictures.size(); ++i)
            if ((i < tail) != (pictures[i].pts < pictures[tail].pts)) return std::nullopt;
        plan.copyEnd = tail;
        plan.tail = true;
        plan.tailShift = pictures[tail].pts - pictures[tail].dts;
    } else if (reachedCutOut) {
        plan.copyEnd = pictures.size() - 1;
    }
    return plan;
}

std::expected<void, MovieError> MovieTrimRun::openWriter() {
    MovieWriterSettings settings;
    settings.path = options_.output;
    settings.container = MovieContainer::mov;
    settings.picture = MovieWriterSettings::Picture::copied;
    auto copied = CopiedStream::from(video());
    if (!copied) return std::unexpected(copied.error());
    settings.copiedPicture = std::move(*copied);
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

std::expected<void, MovieError> MovieTrimRun::write(const Plan& plan) {
    auto decoder = openStreamDecoder(video(), kThreadsTheDecoderChooses);
    if (!decoder) return std::unexpected(decoder.error());
    decoder_ = std::move(*decoder);
    if (auto opened = openWriter(); !opened) return opened;
    if (auto sought = seek(); !sought) return sought;
    dtsShift_ = plan.headShift;
    encodedUntil_ = plan.firstKeyPts;

    std::size_t place = 0;  // of the next video packet, in decode order from the seek
    std::vector<std::int64_t> lastDts(source_.input().nb_streams, AV_NOPTS_VALUE);
    bool atEnd = false;
    while (!finished()) {
        const int read = av_read_frame(&source_.input(), packet_.get());
        if (read == AVERROR_EOF) {
            atEnd = true;
            break;
        }
        if (read < 0) {
            const std::int64_t readTo = lastDts[std::size_t(videoIndex_)];
            return std::unexpected(
                located(MovieError::readFailed(read), videoIndex_, readTo != AV_NOPTS_VALUE ? readTo : startPts_));
        }
        AVPacket& packet = *packet_;
        const int index = packet.stream_index;
        const std::int64_t at = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (packet.dts != AV_NOPTS_VALUE) lastDts[std::size_t(packet.stream_index)] = packet.dts;
        const auto sound = std::ranges::find(sounds_, packet.stream_index, &RangeSoundTrack::streamIndex);
        const bool ours = packet.stream_index == videoIndex_ || sound != sounds_.end();
        std::expected<void, MovieError> handled;
        if (ours && (packet.flags & AV_PKT_FLAG_CORRUPT))
            handled = std::unexpected(MovieError::readFailed(AVERROR_INVALIDDATA));
        else if (packet.stream_index == videoIndex_ && !videoDone_) handled = handleVideo(plan, place++, packet);
        else if (sound != sounds_.end() && !sound->done()) handled = sound->decode(&packet, *writer_);
        av_packet_unref(packet_.get());
        if (!handled) return std::unexpected(located(handled.error(), index, at));
    }
    // Where each track's data ends as read: a failure at its end is damage from there on.
    const auto readTo = [&](int index) {
        const std::int64_t dts = lastDts[std::size_t(index)];
        return dts != AV_NOPTS_VALUE ? dts : av_rescale_q(options_.start600, kRangeUnits, source_.stream(index).time_base);
    };
    if (atEnd) {
        for (const RangeSoundTrack& sound : sounds_)
            if (endedEarly(sound.streamIndex(), lastDts[std::size_t(sound.streamIndex())]))
                return std::unexpected(
                    located(MovieError::readFailed(AVERROR_EOF), sound.streamIndex(), readTo(sound.streamIndex())));
        for (RangeSoundTrack& sound : sounds_)
            if (!sound.done()) {
                if (auto drained = sound.decode(nullptr, *writer_); !drained)
                    return std::unexpected(located(drained.error(), sound.streamIndex(), readTo(sound.streamIndex())));
            }
    }
    // The tail's last pictures, still in the decoder and the encoder.
    if (auto ended = endEncodedStretch(); !ended)
        return std::unexpected(located(ended.error(), videoIndex_, readTo(videoIndex_)));
    if (auto last = emit(nullptr); !last) return last;
    if (!pictureWritten_) return writer_->finish();
    return writer_->finish(picturesEnd());
}

std::expected<void, MovieError> MovieTrimRun::handleVideo(const Plan& plan, std::size_t place, AVPacket& packet) {
    if (place < plan.firstKey) return decode(&packet);  // the head, to the first copied picture
    if (place == plan.firstKey) {
        if (packet.pts != plan.firstKeyPts)
            return std::unexpected(MovieError(MovieError::Kind::failed, QStringLiteral("The movie changed while it was copied.")));
        if (auto ended = endEncodedStretch(); !ended) return ended;
    }
    if (!plan.copyEnd || place < *plan.copyEnd) return copy(packet);
    if (!plan.tail) {
        videoDone_ = true;
        return {};
    }
    if (place == *plan.copyEnd) {
        dtsShift_ = plan.tailShift;
        encodedUntil_ = endPts_;
    }
    // A picture decoded from a packet whose decode time is past the range
    // would show after it: the tail's last pictures come from the decoder
    // as it is drained, and what follows the range is never decoded.
    if (packet.dts != AV_NOPTS_VALUE && packet.dts >= endPts_) {
        videoDone_ = true;
        return {};
    }
    return decode(&packet);
}

std::expected<void, MovieError> MovieTrimRun::decode(const AVPacket* packet) {
    if (const int sent = avcodec_send_packet(decoder_.get(), packet); sent < 0 && sent != AVERROR_EOF)
        return std::unexpected(damage_.decoderFailed(sent, packet));
    for (;;) {
        const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
        if (received < 0) return std::unexpected(damage_.decoderFailed(received, packet));
        auto encoded = encodeDecoded(*frame_);
        av_frame_unref(frame_.get());
        if (!encoded) return encoded;
    }
}

std::expected<void, MovieError> MovieTrimRun::encodeDecoded(AVFrame& frame) {
    const std::int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (!damage_.decodedWhole(frame, pts)) return std::unexpected(MovieError::readFailed(AVERROR_INVALIDDATA));
    if (pts == AV_NOPTS_VALUE) return {};
    if (pts < startPts_) {
        showingAtStart_.reset(av_frame_clone(&frame));
        if (!showingAtStart_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        return {};
    }
    if (pts >= encodedUntil_) {
        if (encodedUntil_ == endPts_) videoDone_ = true;
        return {};
    }
    if (showingAtStart_ && pts > startPts_ && !pictureWritten_) {
        const Ffmpeg::FramePtr showing = std::move(showingAtStart_);
        if (auto encoded = encode(*showing, 0); !encoded) return encoded;
    }
    showingAtStart_.reset();
    return encode(frame, pts - startPts_);
}

std::expected<void, MovieError> MovieTrimRun::encode(AVFrame& frame, std::int64_t pts) {
    if (!encoder_) {
        if (auto opened = openEncoder(); !opened) return opened;
    }
    frame.pts = pts;
    frame.pict_type = AV_PICTURE_TYPE_NONE;
    if (const int error = avcodec_send_frame(encoder_.get(), &frame); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    pictureWritten_ = true;
    return drainEncoder();
}

std::expected<void, MovieError> MovieTrimRun::endEncodedStretch() {
    if (auto drained = decode(nullptr); !drained) return drained;
    avcodec_flush_buffers(decoder_.get());
    // The picture on show at the cut-in, when no picture of the range's own
    // came before the first copied one.
    if (showingAtStart_ && !pictureWritten_ && encodedUntil_ > startPts_) {
        const Ffmpeg::FramePtr showing = std::move(showingAtStart_);
        if (auto encoded = encode(*showing, 0); !encoded) return encoded;
    }
    showingAtStart_.reset();
    if (!encoder_) return {};
    if (const int error = avcodec_send_frame(encoder_.get(), nullptr); error < 0 && error != AVERROR_EOF)
        return std::unexpected(MovieError::fromAverror(error));
    auto drained = drainEncoder();
    encoder_.reset();
    return drained;
}

std::expected<void, MovieError> MovieTrimRun::openEncoder() {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return std::unexpected(MovieError(MovieError::Kind::noVideoEncoder));
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    const AVStream& stream = video();
    const AVCodecParameters& source = *stream.codecpar;
    AVCodecContext& encoder = *encoder_;
    encoder.width = source.width;
    encoder.height = source.height;
    encoder.pix_fmt = AV_PIX_FMT_YUV420P;
    encoder.sample_aspect_ratio = source.sample_aspect_ratio;
    encoder.time_base = stream.time_base;
    encoder.framerate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    encoder.level = source.level;
    encoder.color_range = source.color_range;
    encoder.colorspace = source.color_space;
    encoder.color_primaries = source.color_primaries;
    encoder.color_trc = source.color_trc;
    encoder.chroma_sample_location = source.chroma_location;
    // Pictures leave in the order they came, so each keeps the decode time
    // its place gives it; whole pictures on the threads.
    encoder.max_b_frames = 0;
    encoder.thread_type = FF_THREAD_FRAME;
    encoder.thread_count = std::clamp(av_cpu_count() * 3 / 2, 1, MovieWriter::kMaxEncoderThreads);
    av_opt_set(encoder.priv_data, "preset", options_.preset.toUtf8().constData(), 0);
    av_opt_set(encoder.priv_data, "profile", x264Profile(source.profile), 0);
    av_opt_set_int(encoder.priv_data, "crf", options_.constantQuality, 0);
    // No global header: the parameter sets go with the stretch's first
    // picture, in samples of four-byte NAL lengths like the source's.
    av_opt_set(encoder.priv_data, "x264-params", "annexb=0", 0);
    if (const int error = avcodec_open2(&encoder, codec, nullptr); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    return {};
}

std::expected<void, MovieError> MovieTrimRun::drainEncoder() {
    for (;;) {
        const int error = avcodec_receive_packet(encoder_.get(), encoded_.get());
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return {};
        if (error < 0) return std::unexpected(MovieError::fromAverror(error));
        // Back into the source's time, where the copied pictures are timed,
        // with the decode delay of the stored pictures around the stretch.
        encoded_->pts += startPts_;
        encoded_->dts = encoded_->pts - dtsShift_;
        encodedBefore_ = true;
        if (auto emitted = emit(encoded_.get()); !emitted) return emitted;
    }
}

std::expected<void, MovieError> MovieTrimRun::copy(AVPacket& packet) {
    if (encodedBefore_ && (packet.flags & AV_PKT_FLAG_KEY)) {
        // After an encoded stretch the decoder holds its parameter sets: the
        // source's go again before its first copied picture.
        Ffmpeg::PacketPtr joined(av_packet_alloc());
        if (!joined || av_new_packet(joined.get(), int(sourceParameterSets_.size()) + packet.size) < 0)
            return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        std::memcpy(joined->data, sourceParameterSets_.constData(), std::size_t(sourceParameterSets_.size()));
        std::memcpy(joined->data + sourceParameterSets_.size(), packet.data, std::size_t(packet.size));
        if (const int error = av_packet_copy_props(joined.get(), &packet); error < 0)
            return std::unexpected(MovieError::fromAverror(error));
        av_packet_unref(&packet);
        av_packet_move_ref(&packet, joined.get());
    }
    encodedBefore_ = false;
    pictureWritten_ = true;
    return emit(&packet);
}

std::expected<void, MovieError> MovieTrimRun::emit(AVPacket* packet) {
    if (held_->data) {
        if (!packet && held_->pts >= lastPts_) {
            // The last picture shows until the copy's pictures end.
            const std::int64_t end = picturesEnd() + startPts_;
            if (end > held_->pts) held_->duration = end - held_->pts;
        }
        held_->pts -= startPts_;
        held_->dts -= startPts_;
        held_->pos = -1;
        if (auto written = writer_->appendCopiedPicture(*held_); !written) return written;
        av_packet_unref(held_.get());
    }
    if (!packet) return {};
    lastPts_ = std::max(lastPts_ == AV_NOPTS_VALUE ? packet->pts : lastPts_, packet->pts);
    av_packet_move_ref(held_.get(), packet);
    return {};
}

std::int64_t MovieTrimRun::picturesEnd() const { return source_.picturesEndBy(endPts_) - startPts_; }

bool MovieTrimRun::endedEarly(int index, std::int64_t lastDts) const {
    AVStream& track = source_.stream(index);
    const std::int64_t end = av_rescale_q(options_.end600, kRangeUnits, track.time_base);
    for (int i = avformat_index_get_entries_count(&track) - 1; i >= 0; --i) {
        const AVIndexEntry* entry = avformat_index_get_entry(&track, i);
        if (entry && entry->timestamp < end) return lastDts == AV_NOPTS_VALUE || lastDts < entry->timestamp;
    }
    return false;
}

MovieError MovieTrimRun::located(const MovieError& error, int index, std::int64_t timestamp) const {
    return damage_.located(source_, error, index,
                           timestamp != AV_NOPTS_VALUE
                               ? timestamp
                               : av_rescale_q(options_.start600, kRangeUnits, source_.stream(index).time_base));
}

bool MovieTrimRun::finished() const {
    return videoDone_ && std::ranges::all_of(sounds_, &RangeSoundTrack::done);
}
