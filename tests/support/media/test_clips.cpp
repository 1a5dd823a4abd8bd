/*
 * Makes test movies whose pictures and sound can be recognised again, and reads them back. make
 * hands a Plan to a Writer, which draws each picture's number as a grid of coloured cells and puts
 * short clicks into the sound. decodeFrames, displayRotation and clickTimes recover the numbers,
 * the turn and the click centres from a file. Both directions rest on the same grid and click
 * constants and on the same cell order, so drawCode and readCode must change together, as must
 * soundAt and clickTimes.
 */
#include "support/media/test_clips.h"

#include "media/movies/ffmpeg_handles.h"

#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TestClips {
namespace {

// Four by four cells hold the code: a red one, twelve for the bits, two green and a blue.
constexpr int kGrid = 4;
// Twelve bits tell the numbers 0 to 4095 apart; higher bits are dropped, so picture 4096 reads as
// 0.
constexpr int kBits = 12;
constexpr int kSoundFrame = 1024;      // samples per sound frame written
constexpr double kClickHalfWidth = 0.002;  // seconds either side of a click's centre
constexpr double kClickPitch = 2000;   // Hz of the burst inside a click
constexpr float kClickLevel = 0.9f;
// Lies well below the peak of 0.9, so a click that lost some level in coding is still found, and
// above the silence between clicks.
constexpr float kClickThreshold = 0.25f;

// The channels are in the order blue, green, red, alpha, as in the BGRA pictures these are drawn
// on.
const cv::Scalar kRed(0, 0, 255, 255);
const cv::Scalar kGreen(0, 255, 0, 255);
const cv::Scalar kBlue(255, 0, 0, 255);
const cv::Scalar kWhite(255, 255, 255, 255);
const cv::Scalar kBlack(0, 0, 0, 255);

struct Grid {
    cv::Point origin;
    int cell = 0;
    // Cells are numbered row by row from the top left: index 6 is column 2 of row 1.
    cv::Rect cellRect(int index) const {
        return {origin.x + (index % kGrid) * cell, origin.y + (index / kGrid) * cell, cell, cell};
    }
};

Grid gridOf(cv::Size size) {
    // The grid is the largest centred square, with cells rounded down to whole pixels. A 320x240
    // picture has its origin at (40, 0) and cells of 60, so cell 6 starts at (160, 60).
    const int side = std::min(size.width, size.height);
    return {cv::Point((size.width - side) / 2, (size.height - side) / 2), side / kGrid};
}

// Turns a picture `clockwise` degrees (a multiple of 90).
cv::Mat turned(const cv::Mat& picture, int clockwise) {
    cv::Mat result;
    // Brings negative turns into 0 to 359, since % keeps the sign in C++: -90 becomes 270.
    switch (((clockwise % 360) + 360) % 360) {
    case 90: cv::rotate(picture, result, cv::ROTATE_90_CLOCKWISE); break;
    case 180: cv::rotate(picture, result, cv::ROTATE_180); break;
    case 270: cv::rotate(picture, result, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    // Without a turn the result shares the pixels of the picture instead of copying them.
    default: result = picture; break;
    }
    return result;
}

// One sample of the click track at `seconds`.
float soundAt(const Plan& plan, double seconds) {
    for (const double click : plan.clicks) {
        const double offset = seconds - click;
        if (std::abs(offset) > kClickHalfWidth) continue;
        // The window falls smoothly from 1 at the centre to 0 at the edges, so the burst has no
        // hard start. At the centre the sample is 0.9; 1 ms away the window is 0.5 and the burst
        // has made two full turns, which gives 0.45. The shape is the same on both sides, and
        // clickTimes relies on that to find the centre.
        const double window = 0.5 * (1 + std::cos(std::numbers::pi * offset / kClickHalfWidth));
        return float(kClickLevel * window * std::cos(2 * std::numbers::pi * kClickPitch * offset));
    }
    return 0;
}

// Gives the turn as 0, 90, 180 or 270 degrees clockwise, or -1 when the track has no usable
// display matrix. The -1 lets displayRotation tell "no matrix" from "a matrix that does not turn".
int clockwiseTurn(const AVStream* stream) {
    std::size_t size = 0;
    const auto* matrix =
        reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(std::int32_t)) return -1;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise)) return 0;
    // The sign changes because the matrix is read counter-clockwise: a plan's rotation of 90 reads
    // as -90 and comes out as 90 again. Rounding takes up small errors from the matrix's
    // fixed-point numbers.
    const int clockwise = int(std::lround(-counterClockwise / 90.0)) * 90;
    return ((clockwise % 360) + 360) % 360;
}

// Writes one movie from a plan, which it holds by reference, so the plan must outlive it. The
// tracks have to exist before the header, the encoders must be emptied after the last input, and
// the trailer comes last.
class Writer {
public:
    explicit Writer(const Plan& plan) : plan_(plan), packet_(av_packet_alloc()) {}

    bool write(const QString& path) {
        AVFormatContext* raw = nullptr;
        const QByteArray file = QFile::encodeName(path);
        if (avformat_alloc_output_context2(&raw, nullptr, "mov", file.constData()) < 0 || !raw) return false;
        output_.reset(raw);
        if (plan_.video && !openVideo()) return false;
        for (int i = 0; i < (plan_.audioChannels > 0 ? plan_.audioTracks : 0); ++i)
            if (!openSound()) return false;
        if (avio_open(&output_->pb, file.constData(), AVIO_FLAG_WRITE) < 0) return false;
        AVDictionary* options = nullptr;
        // With this flag the muxer moves the index ahead of the media data when the trailer is
        // written.
        if (plan_.indexFirst) av_dict_set(&options, "movflags", "faststart", 0);
        const int header = avformat_write_header(output_.get(), &options);
        // The header call leaves the options it did not use in the dictionary, so it is freed here
        // whether that call succeeded or not.
        av_dict_free(&options);
        if (header < 0) return false;

        // Given frame times decide the number of pictures; otherwise it follows from length and
        // rate, 2 s at 30 giving 60. The sound's length comes from the plan's seconds either way.
        const int frames = !plan_.video                ? 0
                           : !plan_.frameTimes.empty() ? int(plan_.frameTimes.size())
                                                       : int(std::lround(plan_.seconds * plan_.frameRate));
        const std::int64_t samples = std::llround(plan_.seconds * plan_.audioRate);
        int frame = 0;
        std::int64_t sample = 0;
        // Pictures and sound in time order, as a camera would hand them over.
        while (frame < frames || (!sounds_.empty() && sample < samples)) {
            // A track that has run out gets a time beyond any real one, so the other is chosen
            // until it ends too.
            const double pictureTime = frame < frames ? frameTime(frame) : 1e18;
            const double soundTime = !sounds_.empty() && sample < samples ? double(sample) / plan_.audioRate : 1e18;
            // A tie goes to the picture. At 30 pictures a second and 44,100 Hz the order starts
            // with picture 0, then sound blocks at 0 and 0.023 s, then picture 1 at 0.033 s.
            if (pictureTime <= soundTime) {
                if (!writePicture(frame++)) return false;
            } else {
                // The AAC encoder takes blocks of 1024 samples, and just the last may be shorter;
                // the minimum cuts that one to what is left.
                const int count = int(std::min<std::int64_t>(kSoundFrame, samples - sample));
                for (auto& sound : sounds_)
                    if (!writeSound(sound, sample, count)) return false;
                sample += count;
            }
        }
        // Encoders hold input back, above all with B-pictures. A null frame makes them give up the
        // rest, which must be written before the trailer.
        if (video_ && !send(*video_, nullptr, *videoStream_)) return false;
        for (auto& sound : sounds_)
            if (!send(*sound.codec, nullptr, *sound.stream)) return false;
        // The trailer still writes to the file, so closing follows it. Closing flushes buffered
        // bytes, and a failure at that point also makes the result false.
        return av_write_trailer(output_.get()) >= 0 && avio_closep(&output_->pb) >= 0;
    }

private:
    struct Sound {
        Ffmpeg::CodecContextPtr codec;
        AVStream* stream = nullptr;
    };

    double frameTime(int index) const {
        return plan_.frameTimes.empty() ? index / plan_.frameRate : plan_.frameTimes[std::size_t(index)];
    }

    // Containers with this flag, such as mov, keep the codec's headers in the track description,
    // and the encoder has to know that before it is opened.
    bool globalHeader() const { return output_->oformat->flags & AVFMT_GLOBALHEADER; }

    bool openVideo() {
        const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
        if (!encoder) return false;
        video_.reset(avcodec_alloc_context3(encoder));
        // A quarter turn swaps the sides: a plan of 320x240 turned by 90 is stored as 240x320, and
        // the display matrix turns it back.
        const bool sideways = plan_.rotation % 180 != 0;
        stored_ = sideways ? plan_.size.transposed() : plan_.size;
        video_->width = stored_.width();
        video_->height = stored_.height();
        video_->pix_fmt = AV_PIX_FMT_YUV420P;
        const AVRational rate = av_d2q(plan_.frameRate, 100'000);
        video_->framerate = rate;
        // Frames of their own times are placed to 1/600 s.
        video_->time_base = plan_.frameTimes.empty() ? av_inv_q(rate) : AVRational{1, 600};
        // Asks for a key picture about once a second, and for an interval of at least 1 at rates
        // that round to 0.
        video_->gop_size = std::max(1, int(std::lround(plan_.frameRate)));
        video_->max_b_frames = plan_.bPictures ? 2 : 0;
        video_->color_range = AVCOL_RANGE_MPEG;
        video_->colorspace = AVCOL_SPC_BT709;
        video_->color_primaries = AVCOL_PRI_BT709;
        video_->color_trc = AVCOL_TRC_BT709;
        if (globalHeader()) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(video_->priv_data, "preset", "superfast", 0);
        av_opt_set(video_->priv_data, "crf", "20", 0);
        if (avcodec_open2(video_.get(), encoder, nullptr) < 0) return false;
        videoStream_ = avformat_new_stream(output_.get(), nullptr);
        if (!videoStream_) return false;
        videoStream_->time_base = video_->time_base;
        videoStream_->avg_frame_rate = rate;
        if (avcodec_parameters_from_context(videoStream_->codecpar, video_.get()) < 0) return false;
        if (plan_.rotation != 0) {
            auto* matrix = reinterpret_cast<std::int32_t*>(
                av_stream_new_side_data(videoStream_, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            if (!matrix) return false;
            av_display_rotation_set(matrix, plan_.rotation);  // clockwise here, counter-clockwise when read
        }
        // Works on the stored size, since writePicture turns the picture before converting it.
        scaler_.reset(sws_getContext(stored_.width(), stored_.height(), AV_PIX_FMT_BGRA, stored_.width(),
                                     stored_.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) return false;
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Full-range BGRA goes to limited-range BT.709, matching the colour tags set on the
        // encoder; swscale's default matrix is BT.601 and would shift the colours. 1 << 16 is 1.0
        // in fixed point, leaving contrast and saturation as they are.
        sws_setColorspaceDetails(scaler_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        return true;
    }

    bool openSound() {
        const AVCodec* encoder =
            avcodec_find_encoder(plan_.soundCodec == Plan::SoundCodec::aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_S16LE);
        if (!encoder) return false;
        Sound sound;
        sound.codec.reset(avcodec_alloc_context3(encoder));
        // AAC takes planar floats and PCM interleaved 16-bit values; writeSound chooses its layout
        // by this format.
        sound.codec->sample_fmt = plan_.soundCodec == Plan::SoundCodec::aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
        sound.codec->sample_rate = plan_.audioRate;
        sound.codec->time_base = AVRational{1, plan_.audioRate};
        sound.codec->bit_rate = 64'000LL * plan_.audioChannels;
        av_channel_layout_default(&sound.codec->ch_layout, plan_.audioChannels);
        if (globalHeader()) sound.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(sound.codec.get(), encoder, nullptr) < 0) return false;
        sound.stream = avformat_new_stream(output_.get(), nullptr);
        if (!sound.stream) return false;
        sound.stream->time_base = sound.codec->time_base;
        if (avcodec_parameters_from_context(sound.stream->codecpar, sound.codec.get()) < 0) return false;
        sounds_.push_back(std::move(sound));
        return true;
    }

    bool writePicture(int index) {
        cv::Mat upright(plan_.size.height(), plan_.size.width(), CV_8UC4, cv::Scalar(128, 128, 128, 255));
        if (plan_.paint) plan_.paint(upright, index);
        // The code is drawn after the plan's own painting, so nothing the plan paints can cover
        // it.
        drawCode(upright, index);
        // Stored turned back, so that the display matrix shows it upright.
        const cv::Mat stored = turned(upright, -plan_.rotation);
        const Ffmpeg::FramePtr frame(av_frame_alloc());
        // Format and size must be set before av_frame_get_buffer, which works out the planes from
        // them.
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = stored.cols;
        frame->height = stored.rows;
        if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
        const std::uint8_t* planes[4] = {stored.data, nullptr, nullptr, nullptr};
        const int strides[4] = {int(stored.step[0]), 0, 0, 0};
        sws_scale(scaler_.get(), planes, strides, 0, stored.rows, frame->data, frame->linesize);
        // The stamp is in the encoder's time base: the index at a steady rate, otherwise 1/600 s,
        // so a frame at 0.25 s gets 150.
        frame->pts = plan_.frameTimes.empty() ? index : std::llround(frameTime(index) * 600);
        return send(*video_, frame.get(), *videoStream_);
    }

    bool writeSound(Sound& sound, std::int64_t first, int count) {
        const Ffmpeg::FramePtr frame(av_frame_alloc());
        frame->format = sound.codec->sample_fmt;
        frame->sample_rate = plan_.audioRate;
        frame->nb_samples = count;
        av_channel_layout_copy(&frame->ch_layout, &sound.codec->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
        const int channels = plan_.audioChannels;
        for (int i = 0; i < count; ++i) {
            // The time counts from the start of the track, not of the block, so a click across two
            // blocks continues without a seam. All channels get the same value.
            const float value = soundAt(plan_, double(first + i) / plan_.audioRate);
            for (int channel = 0; channel < channels; ++channel) {
                if (frame->format == AV_SAMPLE_FMT_FLTP)
                    reinterpret_cast<float*>(frame->data[channel])[i] = value;
                else
                    reinterpret_cast<std::int16_t*>(frame->data[0])[i * channels + channel] =
                        std::int16_t(std::lround(value * 32767));
            }
        }
        // The encoder's time base is one sample, so the position of the block's first sample is
        // its time stamp.
        frame->pts = first;
        return send(*sound.codec, frame.get(), *sound.stream);
    }

    // Passes one frame to an encoder and writes whatever packets it has ready, perhaps none. A
    // null frame starts the final emptying, after which that encoder takes no more input.
    bool send(AVCodecContext& codec, const AVFrame* frame, AVStream& stream) {
        if (avcodec_send_frame(&codec, frame) < 0) return false;
        for (;;) {
            const int received = avcodec_receive_packet(&codec, packet_.get());
            // Both answers are a normal end: the first asks for more input, the second says that
            // the encoder is empty.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
            if (received < 0) return false;
            // The muxer may choose another time base for the track when it writes the header.
            // Stamp 1 at 1/30 becomes 512 at 1/15360; unscaled it would be far too early.
            av_packet_rescale_ts(packet_.get(), codec.time_base, stream.time_base);
            packet_->stream_index = stream.index;
            // The call takes over the packet's data and leaves the packet blank, so it can be used
            // again without an unref.
            if (av_interleaved_write_frame(output_.get(), packet_.get()) < 0) return false;
        }
    }

    const Plan& plan_;
    Ffmpeg::OutputContextPtr output_;
    Ffmpeg::CodecContextPtr video_;
    AVStream* videoStream_ = nullptr;
    QSize stored_;
    Ffmpeg::SwsContextPtr scaler_;
    std::vector<Sound> sounds_;
    Ffmpeg::PacketPtr packet_;
};

// Gives the opened file with its track details read, or null when either step fails; the owner
// closes the file on the second failure.
Ffmpeg::InputContextPtr openInput(const QString& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return nullptr;
    Ffmpeg::InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
    return input;
}

Ffmpeg::CodecContextPtr openDecoder(const AVStream& stream) {
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!decoder) return nullptr;
    Ffmpeg::CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0) return nullptr;
    // 0 lets the decoder choose its number of threads. It may then hold more frames back, so
    // callers must end with a null packet to get the last ones.
    codec->thread_count = 0;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return nullptr;
    return codec;
}

}  // namespace

bool make(const QString& path, const Plan& plan) {
    if ((!plan.video && plan.audioChannels <= 0) || plan.seconds <= 0) return false;
    Writer writer(plan);
    const bool written = writer.write(path);
    // A failed write may leave part of a movie behind, which a test could take for a real one.
    if (!written) QFile::remove(path);
    return written;
}

void drawCode(cv::Mat& bgra, int index) {
    const Grid grid = gridOf(bgra.size());
    // A picture with a side under 4 pixels has no room for cells and is left as it is.
    if (grid.cell <= 0) return;
    cv::rectangle(bgra, grid.cellRect(0), kRed, cv::FILLED);
    for (int bit = 0; bit < kBits; ++bit) {
        // The highest bit comes first. Number 5 ends in 101, so cells 10 and 12 turn white and the
        // other bit cells black.
        const bool set = (index >> (kBits - 1 - bit)) & 1;
        cv::rectangle(bgra, grid.cellRect(1 + bit), set ? kWhite : kBlack, cv::FILLED);
    }
    cv::rectangle(bgra, grid.cellRect(13), kGreen, cv::FILLED);
    cv::rectangle(bgra, grid.cellRect(14), kGreen, cv::FILLED);
    cv::rectangle(bgra, grid.cellRect(15), kBlue, cv::FILLED);
}

std::optional<int> readCode(const cv::Mat& bgra) {
    if (bgra.empty() || bgra.type() != CV_8UC4) return std::nullopt;
    const Grid grid = gridOf(bgra.size());
    // Smaller cells would leave too few pixels in the middle part measured below.
    if (grid.cell < 4) return std::nullopt;
    const auto middle = [&](int index) {
        const cv::Rect cell = grid.cellRect(index);
        // Measures the middle half of a cell, as coding smears colours across cell borders.
        const cv::Rect inner(cell.x + cell.width / 4, cell.y + cell.height / 4, cell.width / 2, cell.height / 2);
        return cv::mean(bgra(inner));
    };
    const cv::Scalar corner = middle(0);
    // The red corner shows that the picture is upright. A quarter turn brings a black or white bit
    // cell here and a half turn the blue one, and all of these fail the test.
    if (corner[2] < 150 || corner[1] > 110 || corner[0] > 110) return std::nullopt;
    int code = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const cv::Scalar cell = middle(1 + bit);
        const double light = (cell[0] + cell[1] + cell[2]) / 3;
        // A cell that is neither clearly dark nor clearly light makes the whole code unreadable
        // rather than giving a wrong number.
        if (light > 90 && light < 160) return std::nullopt;
        // Rebuilds the number from the highest bit down: the bits 1, 0, 1 give 1, 2, 5.
        code = code * 2 + (light >= 160 ? 1 : 0);
    }
    return code;
}

std::vector<DecodedFrame> decodeFrames(const QString& path, bool upright) {
    const Ffmpeg::InputContextPtr input = openInput(path);
    if (!input) return {};
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return {};
    const AVStream* stream = input->streams[index];
    const Ffmpeg::CodecContextPtr codec = openDecoder(*stream);
    if (!codec) return {};
    // A track without a display matrix gives -1, which counts as no turn here.
    const int turn = std::max(0, clockwiseTurn(stream));

    std::vector<DecodedFrame> frames;
    Ffmpeg::SwsContextPtr scaler;
    const Ffmpeg::PacketPtr packet(av_packet_alloc());
    const Ffmpeg::FramePtr frame(av_frame_alloc());
    const auto drain = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            // The call may return the same context or free it and make a new one, so ownership is
            // given up before it and taken back after it. A change of frame size in mid-track is
            // handled this way too.
            scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                              AVPixelFormat(frame->format), frame->width, frame->height,
                                              AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
            // A row to spare: swscale's vector code may write past the last row's end.
            const cv::Mat padded(frame->height + 1, frame->width, CV_8UC4);
            const cv::Mat bgra = padded.rowRange(0, frame->height);
            std::uint8_t* planes[4] = {bgra.data, nullptr, nullptr, nullptr};
            const int strides[4] = {int(bgra.step[0]), 0, 0, 0};
            if (scaler) sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
            DecodedFrame decoded;
            // The size is that of the stored picture, even when the code is read from the upright
            // one.
            decoded.size = bgra.size();
            const std::int64_t stamp = frame->best_effort_timestamp;
            decoded.seconds = stamp == AV_NOPTS_VALUE ? 0 : double(stamp) * av_q2d(stream->time_base);
            // A frame whose code cannot be read stays in the list with an empty code, so the
            // number of frames is still right.
            decoded.code = readCode(upright ? turned(bgra, turn) : bgra);
            frames.push_back(decoded);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec.get(), packet.get()) >= 0) drain();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    // Orders by time; frames with equal times, among them those without a stamp at 0, keep the
    // order in which they were decoded.
    std::ranges::stable_sort(frames, {}, &DecodedFrame::seconds);
    return frames;
}

std::optional<int> displayRotation(const QString& path) {
    const Ffmpeg::InputContextPtr input = openInput(path);
    if (!input) return std::nullopt;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return std::nullopt;
    const int turn = clockwiseTurn(input->streams[index]);
    if (turn < 0) return std::nullopt;
    return turn;
}

std::vector<double> clickTimes(const QString& path, int track) {
    const Ffmpeg::InputContextPtr input = openInput(path);
    if (!input) return {};
    int index = -1;
    // The counter moves on for sound tracks alone, since the type is tested first. Track 1 is thus
    // the second sound track, wherever it stands among the streams.
    for (unsigned i = 0, seen = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && int(seen++) == track) {
            index = int(i);
            break;
        }
    if (index < 0) return {};
    const AVStream* stream = input->streams[index];
    const Ffmpeg::CodecContextPtr codec = openDecoder(*stream);
    if (!codec) return {};

    std::vector<double> clicks;
    // A click still open is held between its first and last loud sample, with -1 for none. Both
    // live outside drain, so a click that spans two decoded frames stays whole.
    double firstLoud = -1;
    double lastLoud = -1;
    const auto close = [&] {
        // The click's shape is symmetric, so its centre is midway: loud from 1.999 to 2.001 s
        // gives 2.0.
        if (firstLoud >= 0) clicks.push_back((firstLoud + lastLoud) / 2);
        firstLoud = lastLoud = -1;
    };
    const Ffmpeg::PacketPtr packet(av_packet_alloc());
    const Ffmpeg::FramePtr frame(av_frame_alloc());
    const auto drain = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            const std::int64_t stamp = frame->best_effort_timestamp;
            const double start = stamp == AV_NOPTS_VALUE ? 0 : double(stamp) * av_q2d(stream->time_base);
            const int channels = frame->ch_layout.nb_channels;
            for (int i = 0; i < frame->nb_samples; ++i) {
                float value = 0;
                switch (frame->format) {
                case AV_SAMPLE_FMT_FLTP: value = reinterpret_cast<const float*>(frame->data[0])[i]; break;
                case AV_SAMPLE_FMT_FLT: value = reinterpret_cast<const float*>(frame->data[0])[i * channels]; break;
                case AV_SAMPLE_FMT_S16P: value = reinterpret_cast<const std::int16_t*>(frame->data[0])[i] / 32768.0f; break;
                case AV_SAMPLE_FMT_S16:
                    value = reinterpret_cast<const std::int16_t*>(frame->data[0])[i * channels] / 32768.0f;
                    break;
                default: break;
                }
                const double at = start + double(i) / frame->sample_rate;
                if (std::abs(value) >= kClickThreshold) {
                    // A click's loud samples lie within its own width.
                    if (firstLoud >= 0 && at - lastLoud > 4 * kClickHalfWidth) close();
                    if (firstLoud < 0) firstLoud = at;
                    lastLoud = at;
                }
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec.get(), packet.get()) >= 0) drain();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    // A click is closed when the next one begins, so the last needs closing here, after the
    // decoder has given up its final samples.
    close();
    return clicks;
}

}  // namespace TestClips
