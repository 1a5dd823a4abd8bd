#include "media/movies/movie_writer.h"

#include "media/memory/frame_buffer_pool.h"
#include "media/movies/movie_salvage.h"
#include "platform/system/free_memory.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <QFile>
#include <QLoggingCategory>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcMovieWriter, "com.renholt.tamsel.video")

namespace {

// How far (in microseconds) one track may run ahead of the other in the
// muxer's queue before packets are written anyway.
constexpr std::int64_t kMaxInterleaveDelta = 1'000'000;

// Sound held back while it waits for its pictures, at most.
constexpr int kLongestHeldSoundSeconds = 3;
// How far (in 48 kHz samples) sound may lag behind the pictures before the
// gap is filled with silence.
constexpr std::int64_t kLongestSoundLag = AudioTrackEncoder::kSampleRate;

}  // namespace

MovieWriter::MovieWriter(MovieWriterSettings settings)
    : settings_(std::move(settings)), picture_(av_frame_alloc()), packet_(av_packet_alloc()) {}

MovieWriter::~MovieWriter() {
    output_.reset();  // writes out what the muxer has buffered
    if (fileCreated_ && !finished_ && !abandoned_) {
        // A movie that was never finished is deleted only when nothing in it
        // plays: a complete fragment is the user's recording, and what the
        // next start recovers.
        const auto salvage = MovieSalvage::inspect(settings_.path);
        if (salvage && salvage->isPlayable())
            qCWarning(lcMovieWriter).noquote() << "An unfinished movie is left for recovery:" << settings_.path;
        else
            QFile::remove(settings_.path);
    }
    // The frames a recording kept in flight are spare now.
    FrameBufferPool::instance().releaseSpare();
}

std::expected<std::unique_ptr<MovieWriter>, MovieError> MovieWriter::create(const MovieWriterSettings& settings) {
    const bool encodesPictures = settings.picture == MovieWriterSettings::Picture::encoded;
    if (encodesPictures &&
        (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2))
        return std::unexpected(MovieError::invalidSize(settings.width, settings.height));
    // The encoder's planes go back to the system when the movie is done.
    FreeMemory::returnLargeBlocksWhenFreed();
    // The encoder's threads and partly used buffers take ordinary pages.
    FreeMemory::keepPagesSmall();
    std::unique_ptr<MovieWriter> writer(new MovieWriter(settings));
    if (!writer->picture_ || !writer->packet_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));

    AVFormatContext* raw = nullptr;
    const QByteArray path = QFile::encodeName(settings.path);
    if (const int error = avformat_alloc_output_context2(&raw, nullptr, muxerName(settings.container), path.constData());
        error < 0 || !raw)
        return std::unexpected(MovieError::fromAverror(error));
    writer->output_.reset(raw);

    if (encodesPictures) {
        if (auto opened = writer->openVideo(); !opened) return std::unexpected(opened.error());
    } else if (settings.picture == MovieWriterSettings::Picture::copied) {
        auto opened = writer->openCopied(settings.copiedPicture);
        if (!opened) return std::unexpected(opened.error());
        writer->videoStream_ = *opened;
    }
    if (settings.withAudio && encodesPictures) {
        // A movie without sound is better than no movie: an audio track that
        // cannot be made is left out.
        if (auto opened = writer->openAudio(); !opened)
            qCWarning(lcMovieWriter) << "Recording without sound:" << opened.error().errorDescription();
    }
    // Tracks asked for one by one are the movie's content: one that cannot
    // be made fails the movie.
    for (const auto& track : settings.audioTracks)
        if (auto opened = writer->openAudioTrack(track); !opened) return std::unexpected(opened.error());
    for (const auto& copied : settings.copiedStreams) {
        auto opened = writer->openCopied(copied);
        if (!opened) return std::unexpected(opened.error());
        writer->copiedStreams_.push_back(*opened);
    }

    if (const int error = avio_open(&writer->output_->pb, path.constData(), AVIO_FLAG_WRITE); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    writer->fileCreated_ = true;
    // Fragments cut at key pictures: a movie cut short by a crash keeps every
    // complete fragment. The track headers are written with the first
    // fragment, once they can say where each track starts (reordered pictures
    // and the sound encoder's priming would otherwise shift one against the other).
    AVDictionary* options = nullptr;
    if (settings.fragmented) av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+delay_moov", 0);
    writer->output_->max_interleave_delta = kMaxInterleaveDelta;
    // Each fragment goes to the file as soon as it is cut, not when the
    // output buffer happens to fill. An ordinary movie is only whole at its
    // end, so its packets go out as the buffer fills.
    if (settings.fragmented) writer->output_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    const int error = avformat_write_header(writer->output_.get(), &options);
    av_dict_free(&options);
    if (error < 0) return std::unexpected(MovieError::fromAverror(error));
    if (auto flushed = writer->checkFile(); !flushed) return std::unexpected(flushed.error());
    return writer;
}

std::expected<void, MovieError> MovieWriter::openVideo() {
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder) return std::unexpected(MovieError(MovieError::Kind::noVideoEncoder));
    video_.reset(avcodec_alloc_context3(encoder));
    if (!video_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));

    const AVRational rate = av_d2q(settings_.frameRate, 1'000'000);
    video_->width = settings_.width;
    video_->height = settings_.height;
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    video_->time_base = settings_.timeBase;
    video_->framerate = rate;
    video_->bit_rate = settings_.constantQuality ? 0 : settings_.bitRate;
    video_->profile = FF_PROFILE_H264_HIGH;
    video_->thread_count = settings_.threads > 0 ? settings_.threads
                                                 : std::clamp(av_cpu_count() * 3 / 2, 1, kMaxEncoderThreads);
    video_->color_range = AVCOL_RANGE_MPEG;
    video_->colorspace = AVCOL_SPC_BT709;
    video_->color_primaries = AVCOL_PRI_BT709;
    video_->color_trc = AVCOL_TRC_BT709;
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(video_->priv_data, "preset", settings_.preset.toUtf8().constData(), 0);
    av_opt_set(video_->priv_data, "profile", "high", 0);
    if (settings_.constantQuality) av_opt_set_int(video_->priv_data, "crf", *settings_.constantQuality, 0);
    if (settings_.tuning == MovieWriterSettings::Tuning::exportCopy) {
        // The preset decides the look-ahead and key pictures; the encoder
        // works on several whole pictures at once. No B-pictures: a copy
        // keeps each picture's own time and length (a still screen's lie
        // seconds apart), and once pictures are reordered the QuickTime
        // track's length, counted in decode times, no longer ends where the
        // last picture does.
        video_->max_b_frames = 0;
        video_->thread_type = FF_THREAD_FRAME;
        return openVideoStream(*encoder, rate);
    }
    // Key pictures are asked for by time (encode()), one a second, so every
    // second starts a fragment however few pictures it holds; the encoder's
    // own limit only backs that up.
    video_->gop_size = 2 * std::max(1, int(std::lround(settings_.frameRate)));
    // Nothing held back: pictures leave the encoder in the order they came
    // (no B-pictures), the rate control looks at none ahead, and no picture
    // waits for a look-ahead thread.
    video_->max_b_frames = 0;
    av_opt_set_int(video_->priv_data, "rc-lookahead", 0, 0);
    // Rated by its own length, a picture waits in the encoder until the next
    // one says how long it showed; rated as one frame interval, none waits.
    av_opt_set(video_->priv_data, "x264-params",
               settings_.picturesRatedAsFrames ? "sync-lookahead=0:force-cfr=1" : "sync-lookahead=0", 0);
    video_->thread_type =
        settings_.threading == MovieWriterSettings::Threading::slices ? FF_THREAD_SLICE : FF_THREAD_FRAME;
    return openVideoStream(*encoder, rate);
}

std::expected<void, MovieError> MovieWriter::openVideoStream(const AVCodec& encoder, AVRational rate) {
    if (const int error = avcodec_open2(video_.get(), &encoder, nullptr); error < 0)
        return std::unexpected(MovieError::fromAverror(error));

    videoStream_ = avformat_new_stream(output_.get(), nullptr);
    if (!videoStream_) return std::unexpected(MovieError(MovieError::Kind::videoTrackRejected));
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = rate;
    if (const int error = avcodec_parameters_from_context(videoStream_->codecpar, video_.get()); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    if (settings_.displayMatrix) {
        // The muxer writes it into the track header, where players look.
        auto* matrix = av_stream_new_side_data(videoStream_, AV_PKT_DATA_DISPLAYMATRIX, sizeof *settings_.displayMatrix);
        if (!matrix) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        std::memcpy(matrix, settings_.displayMatrix->data(), sizeof *settings_.displayMatrix);
    }

    pictureDuration_ = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), video_->time_base));
    picture_->format = AV_PIX_FMT_YUV420P;
    picture_->width = settings_.width;
    picture_->height = settings_.height;
    return {};
}

std::expected<void, MovieError> MovieWriter::writablePicture() {
    // Made on first use: pictures handed over in the movie's format at its
    // size never need it.
    const int error = picture_->buf[0] ? av_frame_make_writable(picture_.get()) : av_frame_get_buffer(picture_.get(), 0);
    if (error < 0) return std::unexpected(MovieError::fromAverror(error));
    return {};
}

std::expected<void, MovieError> MovieWriter::openAudio() {
    auto encoder = AudioTrackEncoder::open(output_->oformat->flags & AVFMT_GLOBALHEADER, settings_.audioChannels,
                                           settings_.audioBitRate);
    if (!encoder) return std::unexpected(encoder.error());
    AVStream* stream = avformat_new_stream(output_.get(), nullptr);
    if (!stream) return std::unexpected(MovieError(MovieError::Kind::audioTrackRejected));
    stream->time_base = (*encoder)->codec().time_base;
    if (const int error = avcodec_parameters_from_context(stream->codecpar, &(*encoder)->codec()); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    audioStream_ = stream;
    audio_ = std::move(*encoder);
    return {};
}

std::expected<void, MovieError> MovieWriter::openAudioTrack(const MovieWriterSettings::AudioTrack& track) {
    auto encoder = AudioTrackEncoder::open(output_->oformat->flags & AVFMT_GLOBALHEADER, track.format);
    if (!encoder) return std::unexpected(encoder.error());
    (*encoder)->startAt(track.startSample);
    AVStream* stream = avformat_new_stream(output_.get(), nullptr);
    if (!stream) return std::unexpected(MovieError(MovieError::Kind::audioTrackRejected));
    stream->time_base = (*encoder)->codec().time_base;
    if (const int error = avcodec_parameters_from_context(stream->codecpar, &(*encoder)->codec()); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    audioTracks_.push_back({std::move(*encoder), stream});
    return {};
}

std::expected<AVStream*, MovieError> MovieWriter::openCopied(const CopiedStream& source) {
    AVStream* stream = avformat_new_stream(output_.get(), nullptr);
    if (!stream) return std::unexpected(MovieError(MovieError::Kind::failed, QStringLiteral("The stream could not be added.")));
    if (auto described = source.describe(*stream); !described) return std::unexpected(described.error());
    return stream;
}

std::expected<void, MovieError> MovieWriter::usable() const {
    if (abandoned_) return std::unexpected(MovieError(MovieError::Kind::failed, QStringLiteral("The movie was abandoned.")));
    if (finished_) return std::unexpected(MovieError(MovieError::Kind::failed, QStringLiteral("The movie is finished.")));
    return {};
}

std::expected<void, MovieError> MovieWriter::appendAudio(int track, const AudioBuffer& buffer,
                                                        std::int64_t startSample) {
    if (auto ok = usable(); !ok) return ok;
    if (track < 0 || track >= int(audioTracks_.size()))
        return std::unexpected(MovieError(MovieError::Kind::audioTrackRejected));
    EncodedTrack& target = audioTracks_[std::size_t(track)];
    return target.encoder->append(buffer, startSample, [this, &target](AVPacket& packet) {
        return writePacket(packet, target.encoder->codec(), *target.stream);
    });
}

std::expected<void, MovieError> MovieWriter::appendCopiedPicture(AVPacket& packet) {
    if (auto ok = usable(); !ok) return ok;
    if (settings_.picture != MovieWriterSettings::Picture::copied)
        return std::unexpected(MovieError(MovieError::Kind::videoTrackRejected));
    return writeCopied(packet, settings_.copiedPicture.timeBase(), *videoStream_);
}

std::expected<void, MovieError> MovieWriter::appendCopied(int stream, AVPacket& packet) {
    if (auto ok = usable(); !ok) return ok;
    if (stream < 0 || stream >= int(copiedStreams_.size()))
        return std::unexpected(MovieError(MovieError::Kind::failed, QStringLiteral("No such copied stream.")));
    return writeCopied(packet, settings_.copiedStreams[std::size_t(stream)].timeBase(),
                       *copiedStreams_[std::size_t(stream)]);
}

std::expected<void, MovieError> MovieWriter::writeCopied(AVPacket& packet, AVRational timeBase, AVStream& stream) {
    av_packet_rescale_ts(&packet, timeBase, stream.time_base);
    packet.stream_index = stream.index;
    packet.pos = -1;
    // Takes the packet's reference whether or not it succeeds.
    if (const int error = av_interleaved_write_frame(output_.get(), &packet); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    return checkFile();
}

std::expected<void, MovieError> MovieWriter::appendVideo(const cv::Mat& bgra, std::int64_t pts) {
    if (abandoned_) return std::unexpected(MovieError(MovieError::Kind::failed, QStringLiteral("The movie was abandoned.")));
    if (!video_) return std::unexpected(MovieError(MovieError::Kind::videoTrackRejected));
    if (bgra.empty() || bgra.type() != CV_8UC4) return std::unexpected(MovieError(MovieError::Kind::emptyPicture));
    if (lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_) pts = lastPts_ + 1;

    // A picture one pixel larger (odd sizes) is cut, not scaled.
    cv::Mat source = bgra;
    if (source.cols - settings_.width == 1 || source.rows - settings_.height == 1)
        source = source(cv::Rect(0, 0, std::min(source.cols, settings_.width), std::min(source.rows, settings_.height)));

    if (auto writable = writablePicture(); !writable) return writable;
    if (!converter_.convertInto(source, settings_.width, settings_.height, picture_->data, picture_->linesize))
        return std::unexpected(MovieError(MovieError::Kind::conversionFailed));
    return encodePicture(pts);
}

std::expected<void, MovieError> MovieWriter::appendVideo(const cv::Mat& luma, const cv::Mat& u, const cv::Mat& v,
                                                        std::int64_t pts) {
    if (abandoned_) return std::unexpected(MovieError(MovieError::Kind::failed, QStringLiteral("The movie was abandoned.")));
    if (!video_) return std::unexpected(MovieError(MovieError::Kind::videoTrackRejected));
    const cv::Size chroma((luma.cols + 1) / 2, (luma.rows + 1) / 2);
    if (luma.empty() || luma.type() != CV_8UC1 || u.type() != CV_8UC1 || v.type() != CV_8UC1 || u.size() != chroma ||
        v.size() != chroma)
        return std::unexpected(MovieError(MovieError::Kind::emptyPicture));
    if (lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_) pts = lastPts_ + 1;
    // Planes of the movie's size that keep their memory alive go to the
    // encoder as they are: it copies them into its own picture on the call.
    if (luma.cols == settings_.width && luma.rows == settings_.height && luma.u && u.u && v.u)
        return encodeShared(luma, u, v, pts);
    if (auto writable = writablePicture(); !writable) return writable;

    // A picture one pixel larger (odd sizes) is cut, as a BGRA one is; the
    // planes start at the same corner, so cutting is copying less.
    const bool cut = (luma.cols == settings_.width || luma.cols - settings_.width == 1) &&
                     (luma.rows == settings_.height || luma.rows - settings_.height == 1);
    const std::uint8_t* planes[4] = {luma.data, u.data, v.data, nullptr};
    const int strides[4] = {int(luma.step[0]), int(u.step[0]), int(v.step[0]), 0};
    if (cut) {
        av_image_copy(picture_->data, picture_->linesize, planes, strides, AV_PIX_FMT_YUV420P, settings_.width,
                      settings_.height);
    } else {
        planarScaler_.reset(sws_getCachedContext(planarScaler_.release(), luma.cols, luma.rows, AV_PIX_FMT_YUV420P,
                                                 settings_.width, settings_.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                                 nullptr, nullptr, nullptr));
        if (!planarScaler_) return std::unexpected(MovieError(MovieError::Kind::conversionFailed));
        sws_scale(planarScaler_.get(), planes, strides, 0, luma.rows, picture_->data, picture_->linesize);
    }
    return encodePicture(pts);
}

std::expected<void, MovieError> MovieWriter::encodePicture(std::int64_t pts) {
    picture_->pts = pts;
    return encode(*picture_);
}

std::expected<void, MovieError> MovieWriter::encodeShared(const cv::Mat& luma, const cv::Mat& u, const cv::Mat& v,
                                                         std::int64_t pts) {
    const Ffmpeg::FramePtr frame(av_frame_alloc());
    if (!frame) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = settings_.width;
    frame->height = settings_.height;
    frame->pts = pts;
    const cv::Mat* planes[3] = {&luma, &u, &v};
    for (int i = 0; i < 3; ++i) {
        const cv::Mat& plane = *planes[i];
        // Each reference holds a copy of the matrix, so the planes' memory
        // stays until the encoder lets go of the picture.
        auto holder = std::make_unique<cv::Mat>(plane);
        frame->buf[i] = av_buffer_create(
            plane.data, plane.step[0] * std::size_t(plane.rows),
            [](void* opaque, std::uint8_t*) { std::unique_ptr<cv::Mat>(static_cast<cv::Mat*>(opaque)).reset(); },
            holder.get(), AV_BUFFER_FLAG_READONLY);
        if (!frame->buf[i]) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        holder.release();  // owned by the buffer reference now
        frame->data[i] = plane.data;
        frame->linesize[i] = int(plane.step[0]);
    }
    return encode(*frame);
}

std::expected<void, MovieError> MovieWriter::encode(AVFrame& picture) {
    lastPts_ = picture.pts;
    // A key picture once a second of movie time: a screen that stands still
    // is written sparsely, and a count of pictures would leave it without a
    // fragment for a long time.
    const std::int64_t second = av_rescale_q(1, AVRational{1, 1}, video_->time_base);
    const bool live = settings_.tuning == MovieWriterSettings::Tuning::live;
    if (live && (lastKeyPts_ == AV_NOPTS_VALUE || picture.pts - lastKeyPts_ >= second)) {
        picture.pict_type = AV_PICTURE_TYPE_I;
        lastKeyPts_ = picture.pts;
        // The sound held up to this picture goes into the fragment it ends:
        // the muxer starts a movie only once every track has something.
        if (settings_.fragmented && audio_) {
            const std::int64_t start =
                av_rescale_q(picture.pts, video_->time_base, AVRational{1, AudioTrackEncoder::kSampleRate});
            if (auto encoded = encodeHeldSound(start, false); !encoded) return encoded;
        }
    } else {
        picture.pict_type = AV_PICTURE_TYPE_NONE;
    }
    if (const int error = avcodec_send_frame(video_.get(), &picture); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    if (auto drained = drainVideo(); !drained) return drained;
    return keepSoundAlong();
}

std::expected<void, MovieError> MovieWriter::keepSoundAlong() {
    // The muxer writes no fragment until every track has something, so a
    // sound track left empty would keep the whole movie in memory and off
    // the disk. Sound that lags far behind the pictures is filled with
    // silence; sound that comes later than that is lost, not the movie.
    if (!audio_ || !heldSound_.empty()) return {};
    const std::int64_t lagging = picturesEnd() - kLongestSoundLag;
    const auto sink = [this](AVPacket& packet) { return writePacket(packet, audio_->codec(), *audioStream_); };
    return appendSilence(lagging, sink);
}

std::expected<void, MovieError> MovieWriter::appendSilence(std::int64_t until,
                                                          const AudioTrackEncoder::PacketSink& sink) {
    AudioBuffer silence;
    silence.format = AudioBuffer::SampleFormat::float32;
    silence.sampleRate = AudioTrackEncoder::kSampleRate;
    // As many channels as the track, so the resampler keeps its settings.
    silence.channels = audio_->channels();
    for (std::int64_t at = audio_->samplesWritten(); at < until; at = audio_->samplesWritten()) {
        const std::int64_t count = std::min<std::int64_t>(until - at, AudioTrackEncoder::kSampleRate / 10);
        silence.samples = QByteArray(qsizetype(count) * silence.channels * qsizetype(sizeof(float)), '\0');
        if (auto padded = audio_->append(silence, at, sink); !padded) return padded;
        if (audio_->samplesWritten() <= at) break;
    }
    return {};
}

std::expected<void, MovieError> MovieWriter::drainVideo() {
    for (;;) {
        const int error = avcodec_receive_packet(video_.get(), packet_.get());
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return {};
        if (error < 0) return std::unexpected(MovieError::fromAverror(error));
        packet_->duration = pictureDuration_;
        if (!settings_.fragmented) {
            // Held until the next picture or the finish: the last one's
            // length is only known then.
            if (heldPicture_) {
                // It shows until this one: a longer length would stretch the movie's.
                if (heldPicture_->pts != AV_NOPTS_VALUE && packet_->pts > heldPicture_->pts)
                    heldPicture_->duration = packet_->pts - heldPicture_->pts;
                if (auto written = writePacket(*heldPicture_, *video_, *videoStream_); !written) return written;
            } else {
                heldPicture_.reset(av_packet_alloc());
                if (!heldPicture_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
            }
            av_packet_move_ref(heldPicture_.get(), packet_.get());
            continue;
        }
        const bool startsFragment = packet_->flags & AV_PKT_FLAG_KEY;
        auto written = writePacket(*packet_, *video_, *videoStream_);
        if (!written) return written;
        if (startsFragment) {
            if (auto cut = cutFragment(); !cut) return cut;
        }
    }
}

std::expected<void, MovieError> MovieWriter::cutFragment() {
    // The key picture and what waits with it to be interleaved go out now,
    // so the muxer ends the fragment before it: it would otherwise hold them
    // until the sound caught up with the picture, which on a still screen is
    // when the next picture comes, and a crash would lose that second too.
    if (const int error = av_interleaved_write_frame(output_.get(), nullptr); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    return checkFile();
}

std::expected<void, MovieError> MovieWriter::writePacket(AVPacket& packet, const AVCodecContext& codec,
                                                        AVStream& stream) {
    av_packet_rescale_ts(&packet, codec.time_base, stream.time_base);
    packet.stream_index = stream.index;
    // Takes the packet's reference whether or not it succeeds.
    if (const int error = av_interleaved_write_frame(output_.get(), &packet); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    return checkFile();
}

std::expected<void, MovieError> MovieWriter::checkFile() const {
    // The file's own failures (a full disk, a folder gone) stick to its context.
    if (output_->pb && output_->pb->error < 0) return std::unexpected(MovieError::fromAverror(output_->pb->error));
    return {};
}

std::expected<void, MovieError> MovieWriter::appendAudio(const AudioBuffer& buffer, std::int64_t startSample) {
    if (abandoned_) return std::unexpected(MovieError(MovieError::Kind::failed, QStringLiteral("The movie was abandoned.")));
    if (!audio_ || !buffer.isValid()) return {};
    heldSound_.push_back({buffer, startSample});
    heldSoundFrames_ += buffer.frameCount();
    return encodeHeldSound(picturesEnd(), false);
}

std::int64_t MovieWriter::picturesEnd() const {
    if (lastPts_ == AV_NOPTS_VALUE) return 0;
    return av_rescale_q(lastPts_ + pictureDuration_, video_->time_base, AVRational{1, AudioTrackEncoder::kSampleRate});
}

std::expected<void, MovieError> MovieWriter::encodeHeldSound(std::int64_t until, bool cut) {
    const auto sink = [this](AVPacket& packet) { return writePacket(packet, audio_->codec(), *audioStream_); };
    while (!heldSound_.empty()) {
        HeldSound& next = heldSound_.front();
        // Sound waits for the pictures it goes with, so that a movie whose last
        // pictures were dropped does not end in sound alone; more than a few
        // seconds of it goes on regardless.
        const bool overdue = heldSoundFrames_ > std::int64_t(AudioTrackEncoder::kSampleRate) * kLongestHeldSoundSeconds;
        const std::int64_t length =
            av_rescale(next.buffer.frameCount(), AudioTrackEncoder::kSampleRate, std::max(1, next.buffer.sampleRate));
        // Until the last picture, only sound that ends before the pictures do;
        // at the end, sound that starts before they end.
        if (!overdue && (cut ? next.startSample >= until : next.startSample + length > until)) break;
        if (cut && !overdue) {
            // The part past the last picture is left out.
            const std::int64_t keep =
                av_rescale(until - next.startSample, next.buffer.sampleRate, AudioTrackEncoder::kSampleRate);
            if (keep < next.buffer.frameCount()) {
                heldSoundFrames_ -= next.buffer.frameCount() - keep;
                next.buffer.samples.truncate(qsizetype(keep) * next.buffer.bytesPerSample() * next.buffer.channels);
            }
        }
        heldSoundFrames_ -= next.buffer.frameCount();
        const HeldSound sound = std::move(next);
        heldSound_.pop_front();
        if (!sound.buffer.isValid()) continue;
        if (auto appended = audio_->append(sound.buffer, sound.startSample, sink); !appended) return appended;
    }
    return {};
}

void MovieWriter::abandon() {
    if (finished_ || abandoned_) return;
    abandoned_ = true;
    // What the output buffer still holds may not fit either; a torn box at
    // the end is what the salvage cuts off.
    if (output_ && output_->pb) avio_closep(&output_->pb);
}

std::expected<void, MovieError> MovieWriter::finish(std::optional<std::int64_t> lastPictureEnds) {
    if (finished_) return {};
    if (abandoned_) return std::unexpected(MovieError(MovieError::Kind::failed, QStringLiteral("The movie was abandoned.")));
    if (video_) {
        if (const int error = avcodec_send_frame(video_.get(), nullptr); error < 0 && error != AVERROR_EOF)
            return std::unexpected(MovieError::fromAverror(error));
        if (auto drained = drainVideo(); !drained) return drained;
    }
    if (heldPicture_ && heldPicture_->size > 0) {
        if (lastPictureEnds && heldPicture_->pts != AV_NOPTS_VALUE && *lastPictureEnds > heldPicture_->pts)
            heldPicture_->duration = *lastPictureEnds - heldPicture_->pts;
        if (auto written = writePacket(*heldPicture_, *video_, *videoStream_); !written) return written;
    }
    for (EncodedTrack& track : audioTracks_) {
        auto flushed = track.encoder->finish(
            [this, &track](AVPacket& packet) { return writePacket(packet, track.encoder->codec(), *track.stream); });
        if (!flushed) return flushed;
    }
    if (audio_) {
        // The sound up to the last picture; sound that stopped before the
        // pictures (the microphone went, say) ends in silence, so both tracks
        // end together.
        const std::int64_t end = picturesEnd();
        if (auto encoded = encodeHeldSound(end, true); !encoded) return encoded;
        heldSound_.clear();
        const auto sink = [this](AVPacket& packet) { return writePacket(packet, audio_->codec(), *audioStream_); };
        if (auto padded = appendSilence(end, sink); !padded) return padded;
        auto flushed = audio_->finish([this](AVPacket& packet) {
            return writePacket(packet, audio_->codec(), *audioStream_);
        });
        if (!flushed) return flushed;
    }
    if (const int error = av_write_trailer(output_.get()); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    if (auto written = checkFile(); !written) return written;
    if (const int error = avio_closep(&output_->pb); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    finished_ = true;
    return {};
}
