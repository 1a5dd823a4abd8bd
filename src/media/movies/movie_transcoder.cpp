#include "media/movies/movie_transcoder.h"

#include "media/movies/ffmpeg_handles.h"
#include "media/movies/frame_colour.h"
#include "media/movies/movie_input.h"
#include "media/movies/movie_writer.h"
#include "media/movies/stream_decoder.h"
#include "media/sound/audio_buffer.h"
#include "media/sound/audio_stream_decoder.h"

#include <QFile>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr AVRational kRangeUnits{1, 600};

MovieError readFailed(int code) { return MovieError(MovieError::Kind::readFailed, Ffmpeg::errorText(code)); }

// Clockwise quarter turns in degrees from a display matrix.
int clockwiseDegrees(const std::int32_t* matrix) {
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise)) return 0;
    const int clockwise = int(std::lround(-counterClockwise / 90.0)) * 90;
    return ((clockwise % 360) + 360) % 360;
}

}  // namespace

struct MovieTranscoder::State {
    QString path;
    Ffmpeg::InputContextPtr input;
    int video = -1;
    std::vector<int> audio;
    int rotation = 0;
    std::optional<std::array<std::int32_t, 9>> matrix;
};

// One copy in progress.
class TranscodeRun {
public:
    TranscodeRun(MovieTranscoder::State& source, const MovieTranscoder::Options& options)
        : source_(source), options_(options), packet_(av_packet_alloc()), frame_(av_frame_alloc()) {}

    std::expected<void, MovieError> run();

private:
    AVStream& stream(int index) const { return *source_.input->streams[index]; }
    std::int64_t inStream(std::int64_t units600, int index) const {
        return av_rescale_q(units600, kRangeUnits, stream(index).time_base);
    }
    std::expected<void, MovieError> openWriter();
    std::expected<void, MovieError> seek();
    std::expected<void, MovieError> decodeVideo(const AVPacket* packet);
    struct Sound;
    std::expected<void, MovieError> decodeSound(Sound& sound, const AVPacket* packet);
    std::expected<void, MovieError> writeSound(Sound& sound, const AudioStreamDecoder::Decoded& decoded);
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

    MovieTranscoder::State& source_;
    const MovieTranscoder::Options& options_;
    Ffmpeg::PacketPtr packet_;
    Ffmpeg::FramePtr frame_;
    Ffmpeg::CodecContextPtr videoDecoder_;
    // One source sound track, re-encoded into track `track` of the copy.
    struct Sound {
        int index = -1;  // the source stream
        int track = 0;
        // Interleaved float at the track's own rate; a damaged packet, or a
        // frame the decoder had to patch up, fails the copy.
        std::optional<AudioStreamDecoder> decoder;
        std::int64_t start = 0;   // the range in the track's samples
        std::int64_t length = 0;
        bool done = false;        // a frame past the range's end was decoded
        bool started = false;     // sound was written
    };
    std::vector<Sound> sounds_;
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
};

std::expected<void, MovieError> TranscodeRun::run() {
    if (!packet_ || !frame_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    if (source_.video >= 0) {
        auto decoder = openStreamDecoder(stream(source_.video), kThreadsTheDecoderChooses);
        if (!decoder) return std::unexpected(decoder.error());
        videoDecoder_ = std::move(*decoder);
    } else {
        videoDone_ = true;
    }
    for (const int index : source_.audio) {
        AudioStreamDecoder::Options decoding;
        decoding.damage = AudioStreamDecoder::Damage::failIfMended;
        decoding.threads = kThreadsTheDecoderChooses;
        auto decoder = AudioStreamDecoder::open(stream(index), decoding);
        if (!decoder) return std::unexpected(decoder.error());
        Sound sound;
        sound.index = index;
        sound.track = int(sounds_.size());
        const int rate = decoder->sourceRate();
        sound.start = av_rescale_q(options_.start600, kRangeUnits, AVRational{1, rate});
        sound.length = av_rescale_q(options_.end600, kRangeUnits, AVRational{1, rate}) - sound.start;
        sound.decoder = std::move(*decoder);
        sounds_.push_back(std::move(sound));
    }
    if (auto opened = openWriter(); !opened) return opened;
    if (auto sought = seek(); !sought) return sought;

    bool atEnd = false;
    while (!finished()) {
        const int read = av_read_frame(source_.input.get(), packet_.get());
        if (read == AVERROR_EOF) {
            atEnd = true;
            break;
        }
        if (read < 0) return std::unexpected(readFailed(read));
        const int index = packet_->stream_index;
        const bool corrupt = packet_->flags & AV_PKT_FLAG_CORRUPT;
        if (packet_->dts != AV_NOPTS_VALUE) lastDts_[index] = packet_->dts;
        std::expected<void, MovieError> handled;
        const auto sound = std::ranges::find(sounds_, index, &Sound::index);
        if ((index == source_.video || sound != sounds_.end()) && corrupt)
            handled = std::unexpected(readFailed(AVERROR_INVALIDDATA));
        else if (index == source_.video && !videoDone_)
            handled = decodeVideo(packet_.get());
        else if (sound != sounds_.end() && !sound->done)
            handled = decodeSound(*sound, packet_.get());
        av_packet_unref(packet_.get());
        if (!handled) return handled;
    }
    if (atEnd) {
        if (source_.video >= 0 && endedEarly(source_.video)) return std::unexpected(readFailed(AVERROR_EOF));
        for (const Sound& sound : sounds_)
            if (endedEarly(sound.index)) return std::unexpected(readFailed(AVERROR_EOF));
        if (videoDecoder_ && !videoDone_) {
            if (auto drained = decodeVideo(nullptr); !drained) return drained;
        }
        if (auto shown = writeShowingAtStart(); !shown) return shown;
        for (Sound& sound : sounds_)
            if (!sound.done) {
                if (auto drained = decodeSound(sound, nullptr); !drained) return drained;
            }
    }
    if (written_ == 0) return writer_->finish();
    return writer_->finish(picturesEnd());
}

std::int64_t TranscodeRun::picturesEnd() const {
    const AVStream& video = stream(source_.video);
    std::int64_t end = inStream(options_.end600, source_.video);
    if (video.duration > 0 && video.duration != AV_NOPTS_VALUE)
        end = std::min(end, (video.start_time != AV_NOPTS_VALUE ? video.start_time : 0) + video.duration);
    return end - inStream(options_.start600, source_.video);
}

std::expected<void, MovieError> TranscodeRun::writeShowingAtStart() {
    if (!beforeStart_) return {};
    const Ffmpeg::FramePtr showing = std::move(beforeStart_);
    if (written_ > 0) return {};
    return encodePicture(*showing, 0);
}

std::expected<void, MovieError> TranscodeRun::openWriter() {
    MovieWriterSettings settings;
    settings.path = options_.output;
    settings.container = MovieContainer::mov;
    settings.constantQuality = options_.constantQuality;
    settings.preset = options_.preset;
    // Nothing is live in a copy: the encoder may hold pictures back for a smaller file.
    settings.tuning = MovieWriterSettings::Tuning::exportCopy;
    if (source_.video >= 0) {
        const AVStream& video = stream(source_.video);
        QSize size(video.codecpar->width, video.codecpar->height);
        if (options_.upright && source_.rotation % 180 != 0) size.transpose();
        if (options_.outputSize) size = *options_.outputSize;
        settings.width = size.width() / 2 * 2;
        settings.height = size.height() / 2 * 2;
        settings.timeBase = video.time_base;
        const AVRational rate = video.avg_frame_rate.num > 0 ? video.avg_frame_rate : video.r_frame_rate;
        settings.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30;
        if (!options_.upright) settings.displayMatrix = source_.matrix;
    } else {
        settings.picture = MovieWriterSettings::Picture::none;
    }
    // Each sound track keeps its rate and channels, at 128 kb/s a stereo pair.
    for (const Sound& sound : sounds_) {
        const int channels = sound.decoder->sourceChannels();
        settings.audioTracks.push_back({{sound.decoder->sourceRate(), channels, 64'000 * channels}, 0});
    }
    // A copy is written whole or not at all: one ordinary movie.
    settings.fragmented = false;
    auto writer = MovieWriter::create(settings);
    if (!writer) return std::unexpected(writer.error());
    writer_ = std::move(*writer);
    return {};
}

std::expected<void, MovieError> TranscodeRun::seek() {
    if (options_.start600 <= 0) return {};
    // Back to the key picture at or before the start: the frames between it
    // and the start are decoded and dropped.
    const int index = source_.video >= 0 ? source_.video : (source_.audio.empty() ? -1 : source_.audio.front());
    if (index < 0) return {};
    if (const int error = av_seek_frame(source_.input.get(), index, inStream(options_.start600, index),
                                        AVSEEK_FLAG_BACKWARD);
        error < 0)
        return std::unexpected(readFailed(error));
    return {};
}

std::expected<void, MovieError> TranscodeRun::decodeVideo(const AVPacket* packet) {
    if (const int sent = avcodec_send_packet(videoDecoder_.get(), packet); sent < 0 && sent != AVERROR_EOF)
        return std::unexpected(readFailed(sent));
    for (;;) {
        const int received = avcodec_receive_frame(videoDecoder_.get(), frame_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
        if (received < 0) return std::unexpected(readFailed(received));
        auto written = writePicture(*frame_);
        av_frame_unref(frame_.get());
        if (!written) return written;
        if (videoDone_) return {};
    }
}

std::expected<void, MovieError> TranscodeRun::writePicture(const AVFrame& frame) {
    // A picture the decoder had to patch up is a damaged file, not a copy.
    if ((frame.flags & AV_FRAME_FLAG_CORRUPT) || frame.decode_error_flags != 0)
        return std::unexpected(readFailed(AVERROR_INVALIDDATA));
    const AVStream& video = stream(source_.video);
    const std::int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (pts == AV_NOPTS_VALUE) return {};
    if (av_compare_ts(pts, video.time_base, options_.start600, kRangeUnits) < 0) {
        beforeStart_.reset(av_frame_clone(&frame));
        if (!beforeStart_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        return {};
    }
    if (av_compare_ts(pts, video.time_base, options_.end600, kRangeUnits) >= 0) {
        videoDone_ = true;
        return writeShowingAtStart();
    }
    const std::int64_t startPts = av_rescale_q(options_.start600, kRangeUnits, video.time_base);
    if (pts > startPts) {
        if (auto shown = writeShowingAtStart(); !shown) return shown;
    }
    beforeStart_.reset();
    return encodePicture(frame, pts - startPts);
}

std::expected<void, MovieError> TranscodeRun::encodePicture(const AVFrame& frame, std::int64_t pts) {
    const bool turning = options_.upright && source_.rotation != 0;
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
                   source_.rotation == 90    ? cv::ROTATE_90_CLOCKWISE
                   : source_.rotation == 180 ? cv::ROTATE_180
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
    return videoDone_ && std::ranges::all_of(sounds_, &Sound::done);
}

std::expected<void, MovieError> TranscodeRun::decodeSound(Sound& sound, const AVPacket* packet) {
    if (auto sent = sound.decoder->send(packet); !sent) return sent;
    for (;;) {
        auto received = sound.decoder->receive();
        if (!received) return std::unexpected(received.error());
        if (!*received) return {};
        if (auto written = writeSound(sound, **received); !written) return written;
    }
}

std::expected<void, MovieError> TranscodeRun::writeSound(Sound& sound, const AudioStreamDecoder::Decoded& decoded) {
    if (!decoded.at) return {};
    // Where the stretch's first sample lands in the copy, in the track's samples.
    const std::int64_t first = *decoded.at - sound.start;
    if (first >= sound.length) {
        sound.done = true;
        return {};
    }
    if (first + decoded.frames <= 0) return {};

    // Cut to the sample at both ends of the range. The encoder would take
    // a small offset for jitter and keep it, so the cut is made here.
    const int channels = decoded.channels;
    const int skip = int(std::max<std::int64_t>(0, -first));
    const int count = std::max(0, int(std::min<std::int64_t>(decoded.frames, sound.length - first)) - skip);
    AudioBuffer buffer;
    buffer.format = AudioBuffer::SampleFormat::float32;
    buffer.sampleRate = decoded.sampleRate;
    buffer.channels = channels;
    const auto kept = decoded.samples.subspan(std::size_t(skip) * std::size_t(channels),
                                              std::size_t(count) * std::size_t(channels));
    buffer.samples = QByteArray(reinterpret_cast<const char*>(kept.data()), qsizetype(kept.size_bytes()));
    if (!sound.started && first + skip > 0) {
        // Sound that starts after the range does is placed with silence
        // before it, to the sample.
        const qsizetype frameBytes = channels * qsizetype(sizeof(float));
        buffer.samples.prepend(QByteArray(qsizetype(first + skip) * frameBytes, '\0'));
        sound.started = true;
        return writer_->appendAudio(sound.track, buffer, 0);
    }
    sound.started = true;
    return writer_->appendAudio(sound.track, buffer, first + skip);
}

bool TranscodeRun::endedEarly(int index) const {
    AVStream& track = stream(index);
    const std::int64_t end = inStream(options_.end600, index);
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

MovieTranscoder::MovieTranscoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
MovieTranscoder::MovieTranscoder(MovieTranscoder&&) noexcept = default;
MovieTranscoder& MovieTranscoder::operator=(MovieTranscoder&&) noexcept = default;
MovieTranscoder::~MovieTranscoder() = default;

std::expected<MovieTranscoder, MovieError> MovieTranscoder::open(const QString& path) {
    auto state = std::make_unique<State>();
    state->path = path;
    auto input = openMovieInput(path);
    if (!input) return std::unexpected(input.error());
    state->input = std::move(*input);
    const AVFormatContext* raw = state->input.get();
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVStream* stream = raw->streams[i];
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // cover art, not a track
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && state->video < 0) state->video = int(i);
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) state->audio.push_back(int(i));
    }
    if (state->video >= 0) {
        std::size_t size = 0;
        const auto* matrix = reinterpret_cast<const std::int32_t*>(
            av_stream_get_side_data(raw->streams[state->video], AV_PKT_DATA_DISPLAYMATRIX, &size));
        if (matrix && size >= 9 * sizeof(std::int32_t)) {
            std::array<std::int32_t, 9> copy{};
            std::memcpy(copy.data(), matrix, sizeof copy);
            state->matrix = copy;
            state->rotation = clockwiseDegrees(matrix);
        }
    }
    return MovieTranscoder(std::move(state));
}

double MovieTranscoder::durationSeconds() const {
    const AVFormatContext& input = *state_->input;
    if (input.duration != AV_NOPTS_VALUE && input.duration > 0) return double(input.duration) / AV_TIME_BASE;
    return 0;
}

bool MovieTranscoder::hasVideo() const { return state_->video >= 0; }

QSize MovieTranscoder::storedSize() const {
    if (state_->video < 0) return {};
    const AVCodecParameters& parameters = *state_->input->streams[state_->video]->codecpar;
    return {parameters.width, parameters.height};
}

QSize MovieTranscoder::uprightSize() const {
    const QSize stored = storedSize();
    return state_->rotation % 180 != 0 ? stored.transposed() : stored;
}

int MovieTranscoder::rotation() const { return state_->rotation; }

std::optional<std::array<std::int32_t, 9>> MovieTranscoder::displayMatrix() const { return state_->matrix; }

double MovieTranscoder::nominalFrameRate() const {
    if (state_->video < 0) return 0;
    const AVStream& stream = *state_->input->streams[state_->video];
    for (const AVRational rate : {stream.avg_frame_rate, stream.r_frame_rate})
        if (rate.num > 0 && rate.den > 0) return av_q2d(rate);
    return 0;
}

int MovieTranscoder::audioTrackCount() const { return int(state_->audio.size()); }

std::expected<void, MovieError> MovieTranscoder::transcode(const Options& options) {
    std::expected<void, MovieError> result;
    {
        TranscodeRun run(*state_, options);
        result = run.run();
    }
    // The writer keeps a partly written movie for recovery; a copy that
    // failed is no use to anyone.
    if (!result) QFile::remove(options.output);
    return result;
}
