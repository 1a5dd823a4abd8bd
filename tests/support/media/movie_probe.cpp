/*
 * Reads a movie's facts back through libavformat and measures its sound. read takes names, sizes
 * and lengths from the track headers first, then walks the packets to count pictures and find
 * where picture and sound end. decodeSound turns a sound track into plain float samples, which
 * toneFrequency can then measure. Times are brought to seconds with each track's own time base, so
 * values from different tracks can be compared.
 */
#include "support/media/movie_probe.h"

#include "media/movies/ffmpeg_handles.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <QFile>

#include <algorithm>

std::optional<MovieProbe> MovieProbe::read(const QString& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return std::nullopt;
    // The opened context gets its owner at once, so the early returns below close it.
    Ffmpeg::InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return std::nullopt;

    MovieProbe probe;
    probe.container = QString::fromUtf8(input->iformat->name);
    if (const AVDictionaryEntry* brand = av_dict_get(input->metadata, "major_brand", nullptr, 0))
        probe.majorBrand = QString::fromUtf8(brand->value);
    // An unknown duration is a negative marker and reads as 0. Known ones count in AV_TIME_BASE
    // units: 2,500,000 is 2.5 s.
    probe.durationSeconds = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
    int videoIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        const AVStream* track = input->streams[i];
        const double start = track->start_time != AV_NOPTS_VALUE ? double(track->start_time) * av_q2d(track->time_base) : 0;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++probe.videoStreams;
            if (probe.videoStreams == 1) probe.videoStart = start;
        }
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++probe.audioStreams;
            if (probe.audioStreams == 1) probe.audioStart = start;
        }
        // The description of the picture comes from the first video track alone; further ones are
        // just counted.
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
            videoIndex = int(i);
            probe.videoCodec = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
            probe.videoProfile = parameters->profile;
            if (const char* format = av_get_pix_fmt_name(AVPixelFormat(parameters->format)))
                probe.pixelFormat = QString::fromUtf8(format);
            probe.width = parameters->width;
            probe.height = parameters->height;
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
            probe.audioCodec = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
            probe.audioSampleRate = parameters->sample_rate;
            probe.audioChannels = parameters->ch_layout.nb_channels;
            const AVStream* stream = input->streams[i];
            if (stream->duration > 0) probe.audioSeconds = double(stream->duration) * av_q2d(stream->time_base);
        }
    }
    // Without a video track the packets are not walked, so videoPackets and both end times stay 0.
    if (videoIndex < 0) return probe;

    const AVStream* stream = input->streams[videoIndex];
    Ffmpeg::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == videoIndex) ++probe.videoPackets;
        const AVStream* track = input->streams[packet->stream_index];
        if (packet->pts != AV_NOPTS_VALUE) {
            // The QuickTime reader leaves the length of reordered pictures
            // (B-pictures) open: such a picture shows for one frame interval.
            std::int64_t length = packet->duration;
            // One frame interval is brought to the track's units: at 30 pictures a second and a
            // time base of 1/600 the length is 20, so a picture at 100 ends at 120/600 = 0.2 s.
            if (length <= 0 && packet->stream_index == videoIndex && track->avg_frame_rate.num > 0)
                length = av_rescale_q(1, av_inv_q(track->avg_frame_rate), track->time_base);
            const double end = double(packet->pts + length) * av_q2d(track->time_base);
            // Packets come in decoding order, so with B-pictures the last one read need not be the
            // last one shown; hence the maximum.
            if (packet->stream_index == videoIndex) probe.videoEnd = std::max(probe.videoEnd, end);
            if (track->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) probe.audioEnd = std::max(probe.audioEnd, end);
        }
        // av_read_frame fills the same packet again, so its data must be let go after each round.
        av_packet_unref(packet.get());
    }
    if (stream->duration > 0) probe.videoSeconds = double(stream->duration) * av_q2d(stream->time_base);
    // The sound's last packet is a whole coder frame; the track's own length
    // leaves out the padding at its end, as a player does.
    if (probe.audioSeconds > 0) probe.audioEnd = probe.audioStart + probe.audioSeconds;
    return probe;
}

std::vector<float> MovieProbe::decodeSound(const QString& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return {};
    Ffmpeg::InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return {};
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) return {};
    Ffmpeg::CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), input->streams[index]->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return {};
    std::vector<float> samples;
    Ffmpeg::PacketPtr packet(av_packet_alloc());
    Ffmpeg::FramePtr frame(av_frame_alloc());
    // One packet may give no frame, one or several, so the decoder is emptied until it has nothing
    // more to give.
    const auto drain = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            for (int i = 0; i < frame->nb_samples; ++i) {
                switch (frame->format) {
                case AV_SAMPLE_FMT_FLTP: samples.push_back(reinterpret_cast<const float*>(frame->data[0])[i]); break;
                case AV_SAMPLE_FMT_FLT:
                    // Interleaved sound holds the channels side by side: with two channels, sample
                    // 3 of the first channel is at index 6. The planar cases have a separate array
                    // for each channel and index it directly.
                    samples.push_back(reinterpret_cast<const float*>(frame->data[0])[i * frame->ch_layout.nb_channels]);
                    break;
                // Dividing by 32768 brings 16-bit values into the range -1 to just under 1; 16384
                // becomes 0.5.
                case AV_SAMPLE_FMT_S16P: samples.push_back(reinterpret_cast<const qint16*>(frame->data[0])[i] / 32768.0f); break;
                default: break;
                }
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec.get(), packet.get()) >= 0) drain();
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that no more input comes, so it releases the frames it still
    // holds; without it the end of the sound could be missing.
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    return samples;
}

// Counts upward zero crossings and divides the whole periods between the first and the last by the
// time they span. Fewer than two crossings enclose no period, so the answer is then 0.
double MovieProbe::toneFrequency(const std::vector<float>& samples, int sampleRate) {
    if (samples.size() < 2 || sampleRate <= 0) return 0;
    // Only the loud part counts: silence at the edges has no crossings worth counting.
    std::size_t first = samples.size();
    std::size_t last = 0;
    int crossings = 0;
    // A crossing counts only after the wave has been clearly below zero, so
    // coding noise around silence adds none.
    constexpr float kArmBelow = -0.05f;
    bool armed = false;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i] < kArmBelow) armed = true;
        if (armed && samples[i - 1] < 0 && samples[i] >= 0) {
            armed = false;
            // An index equal to the size means that no crossing has been found yet; later
            // crossings move only the end.
            if (first == samples.size()) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2 || last <= first) return 0;
    // Crossings enclose one period fewer than their number. Three of them at samples 100, 200 and
    // 300 at 44,100 Hz give 2 * 44100 / 200 = 441 Hz.
    return double(crossings - 1) * sampleRate / double(last - first);
}
