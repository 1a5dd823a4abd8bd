/*
 * Writes the first sound track of a clip into a new M4A file and returns its path. toM4a opens the
 * clip and creates the file, then write picks one of two routes: AAC packets are copied as they
 * are, while sound in another codec is decoded, turned into interleaved floats and encoded again.
 * Both routes read the Source's demuxer forward to its end, so one Source serves one export.
 * Failures travel back as MovieError, and a failed write removes the file.
 */
#include "media/audio_export.h"

#include "media/audio_buffer.h"
#include "media/copied_stream.h"
#include "media/ffmpeg_handles.h"
#include "media/movie_writer.h"
#include "platform/files/private_folder.h"

#include <QFile>
#include <QUuid>

namespace AudioExport {

namespace {

MovieError readFailed(int code) { return MovieError(MovieError::Kind::readFailed, Ffmpeg::errorText(code)); }

// The rates an AAC track can have; anything else is resampled to 48 kHz.
int aacRate(int rate) {
    // 44100 is kept, while 192000 matches no entry and gives 48000. The result only sets the rate
    // of the track; decoded buffers keep the rate of their frames.
    for (const int usable : {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000})
        if (rate == usable) return rate;
    return AudioTrackEncoder::kSampleRate;
}

// An open clip and the sound track chosen in it. The stream belongs to the input, so a reference
// from stream() lasts only as long as the input does, and index must have been set before the
// call.
struct Source {
    Ffmpeg::InputContextPtr input;
    int index = -1;
    AVStream& stream() const { return *input->streams[index]; }
};

std::expected<Source, MovieError> openSource(const QString& clip) {
    AVFormatContext* raw = nullptr;
    // On failure FFmpeg frees the context itself, so raw needs an owner only after this succeeds.
    if (const int error = avformat_open_input(&raw, QFile::encodeName(clip).constData(), nullptr, nullptr); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    Source source;
    source.input.reset(raw);
    // Reads ahead to fill in codec details that the container's header may leave out. The packets
    // read here are kept and still come out of av_read_frame.
    if (const int error = avformat_find_stream_info(raw, nullptr); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            source.index = int(i);
            break;
        }
    }
    if (source.index < 0) return std::unexpected(MovieError(MovieError::Kind::noAudioTrack));
    return source;
}

// Every packet of the sound track, unchanged.
std::expected<void, MovieError> copyPackets(Source& source, MovieWriter& writer) {
    const Ffmpeg::PacketPtr packet(av_packet_alloc());
    if (!packet) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    for (;;) {
        const int read = av_read_frame(source.input.get(), packet.get());
        if (read == AVERROR_EOF) return {};
        if (read < 0) return std::unexpected(readFailed(read));
        if (packet->stream_index != source.index) {
            // A packet holds a reference to its data, which has to be dropped before the packet is
            // filled again.
            av_packet_unref(packet.get());
            continue;
        }
        // Track 0 is the one copied stream that write put into the settings.
        if (auto written = writer.appendCopied(0, *packet); !written) return written;
    }
}

// Decodes the sound track and hands it, as interleaved float samples placed
// by their times, to the writer's AAC track.
class Reencoding {
public:
    // Keeps references only, so the source and the writer must outlive this object.
    Reencoding(Source& source, MovieWriter& writer) : source_(source), writer_(writer) {}

    std::expected<void, MovieError> run(Ffmpeg::CodecContextPtr decoder) {
        decoder_ = std::move(decoder);
        const Ffmpeg::PacketPtr packet(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet || !frame_) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
        for (;;) {
            const int read = av_read_frame(source_.input.get(), packet.get());
            if (read == AVERROR_EOF) break;
            if (read < 0) return std::unexpected(readFailed(read));
            // A default-made result counts as success, so packets of other streams pass through
            // without being decoded.
            std::expected<void, MovieError> decoded;
            if (packet->stream_index == source_.index) decoded = decode(packet.get());
            // Released before the result is looked at, so success and failure both let go of the
            // data.
            av_packet_unref(packet.get());
            if (!decoded) return decoded;
        }
        // A null packet tells the decoder that the input has ended, and it hands out the frames it
        // still holds. Without this the last of the sound could be lost.
        return decode(nullptr);
    }

private:
    std::expected<void, MovieError> decode(const AVPacket* packet) {
        // The loop below empties the decoder after each packet, so it has room for the next one
        // here.
        if (const int sent = avcodec_send_packet(decoder_.get(), packet); sent < 0 && sent != AVERROR_EOF)
            return std::unexpected(readFailed(sent));
        for (;;) {
            const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
            // EAGAIN means that the decoder wants another packet, EOF that it is fully drained;
            // both end this round normally.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
            if (received < 0) return std::unexpected(readFailed(received));
            auto appended = append(*frame_);
            av_frame_unref(frame_.get());
            if (!appended) return appended;
        }
    }

    std::expected<void, MovieError> append(const AVFrame& frame) {
        // A rate of zero would also make the time base below invalid.
        if (frame.nb_samples <= 0 || frame.sample_rate <= 0) return {};
        if (!interleaver_) {
            if (auto made = makeInterleaver(frame); !made) return made;
        }
        const int channels = frame.ch_layout.nb_channels;
        AudioBuffer buffer;
        buffer.format = AudioBuffer::SampleFormat::float32;
        buffer.sampleRate = frame.sample_rate;
        buffer.channels = channels;
        // Room for the whole frame: 1024 stereo samples take 1024 × 2 × 4 = 8192 bytes.
        buffer.samples = QByteArray(qsizetype(frame.nb_samples) * channels * qsizetype(sizeof(float)), Qt::Uninitialized);
        auto* output = reinterpret_cast<std::uint8_t*>(buffer.samples.data());
        const int converted = swr_convert(interleaver_.get(), &output, frame.nb_samples,
                                          const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        if (converted < 0) return std::unexpected(MovieError::fromAverror(converted));
        // The array starts uninitialised, so whatever the conversion did not fill is cut off.
        buffer.samples.truncate(qsizetype(converted) * channels * qsizetype(sizeof(float)));
        // The sound keeps its place from the track's first sample on, so a
        // gap in the source stays a gap.
        const std::int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
        // A frame without a time follows directly on the one before it.
        std::int64_t at = nextSample_;
        if (pts != AV_NOPTS_VALUE) {
            // With a time base of 1/1000 and a rate of 44100, a pts of 1500 is sample 66150. If
            // the first frame had pts 500, sample 22050, this one lands at 44100, one second in.
            const std::int64_t sample = av_rescale_q(pts, source_.stream().time_base, AVRational{1, frame.sample_rate});
            if (firstSample_ == AV_NOPTS_VALUE) firstSample_ = sample;
            at = sample - firstSample_;
        }
        nextSample_ = at + converted;
        return writer_.appendAudio(0, buffer, at);
    }

    std::expected<void, MovieError> makeInterleaver(const AVFrame& frame) {
        SwrContext* raw = nullptr;
        AVChannelLayout layout{};
        // A layout can own memory, so this copy is released below as soon as the converter has
        // been set up, whether that worked or not.
        if (const int error = av_channel_layout_copy(&layout, &frame.ch_layout); error < 0)
            return std::unexpected(MovieError::fromAverror(error));
        // Layout and rate are the same on both sides, so nothing is mixed or resampled here;
        // samples only become packed floats.
        const int made = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLT, frame.sample_rate, &layout,
                                             AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&layout);
        interleaver_.reset(raw);
        if (made < 0) return std::unexpected(MovieError::fromAverror(made));
        if (const int error = swr_init(interleaver_.get()); error < 0)
            return std::unexpected(MovieError::fromAverror(error));
        return {};
    }

    Source& source_;
    MovieWriter& writer_;
    Ffmpeg::CodecContextPtr decoder_;
    Ffmpeg::FramePtr frame_;
    Ffmpeg::SwrContextPtr interleaver_;
    // Position of the first frame that has a time, in samples at the frame's rate; AV_NOPTS_VALUE
    // until one arrives.
    std::int64_t firstSample_ = AV_NOPTS_VALUE;
    // Where the last appended frame ended, counted from the start of the track.
    std::int64_t nextSample_ = 0;
};

std::expected<Ffmpeg::CodecContextPtr, MovieError> openDecoder(const AVStream& stream) {
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!decoder) return std::unexpected(MovieError(MovieError::Kind::noDecoder));
    Ffmpeg::CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec) return std::unexpected(MovieError(MovieError::Kind::outOfMemory));
    // Must come before the decoder is opened, as it brings the rate, the layout and any setup data
    // stored outside the packets.
    if (const int error = avcodec_parameters_to_context(codec.get(), stream.codecpar); error < 0)
        return std::unexpected(MovieError::fromAverror(error));
    // Gives the unit of the packets' times, which the decoder needs to shift a frame's time when
    // it drops leading samples.
    codec->pkt_timebase = stream.time_base;
    if (const int error = avcodec_open2(codec.get(), decoder, nullptr); error < 0)
        return std::unexpected(MovieError(MovieError::Kind::noDecoder, Ffmpeg::errorText(error)));
    return codec;
}

std::expected<void, MovieError> write(Source& source, const QString& path) {
    const AVStream& stream = source.stream();
    MovieWriterSettings settings;
    settings.path = path;
    settings.container = MovieContainer::m4a;
    settings.picture = MovieWriterSettings::Picture::none;
    settings.fragmented = false;
    const bool copying = stream.codecpar->codec_id == AV_CODEC_ID_AAC;
    Ffmpeg::CodecContextPtr decoder;
    if (copying) {
        auto copied = CopiedStream::from(stream);
        if (!copied) return std::unexpected(copied.error());
        settings.copiedStreams.push_back(std::move(*copied));
    } else {
        // Opened before the writer is made, because the decoder's rate and channel count settle
        // the settings of the AAC track.
        auto opened = openDecoder(stream);
        if (!opened) return std::unexpected(opened.error());
        decoder = std::move(*opened);
        // Speech needs no more than two channels.
        const int channels = decoder->ch_layout.nb_channels > 1 ? 2 : 1;
        // The bit rate grows with the channels: mono gets 64 kb/s and stereo 128 kb/s, and a 5.1
        // source counts as stereo.
        settings.audioTracks.push_back({{aacRate(decoder->sample_rate), channels, 64'000 * channels}, 0});
    }
    auto writer = MovieWriter::create(settings);
    if (!writer) return std::unexpected(writer.error());
    if (copying) {
        if (auto copied = copyPackets(source, **writer); !copied) return copied;
    } else {
        Reencoding reencoding(source, **writer);
        if (auto encoded = reencoding.run(std::move(decoder)); !encoded) return encoded;
    }
    // Reached only when the whole track went through; an earlier failure returns without finishing
    // the file.
    return (*writer)->finish();
}

}  // namespace

std::expected<QString, MovieError> toM4a(const QString& clip, const QString& folder) {
    // Opened before the file is created, so a clip without sound leaves nothing behind in the
    // folder.
    auto source = openSource(clip);
    if (!source) return std::unexpected(source.error());
    const QString path = folder + QLatin1Char('/') + QLatin1String(kNamePrefix) +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') +
                         toRaw(MovieContainer::m4a);
    // A failure here returns without removing anything, since write has not yet touched the path.
    if (auto created = PrivateFolder::createFile(path); !created)
        return std::unexpected(MovieError(MovieError::Kind::failed, created.error().errorDescription()));
    // The writer lives inside write, so it is already gone when a failed file is removed below.
    auto written = write(*source, path);
    if (!written) {
        // Half an export is no use to anyone, and holds the clip's sound.
        QFile::remove(path);
        return std::unexpected(written.error());
    }
    return path;
}

}  // namespace AudioExport
