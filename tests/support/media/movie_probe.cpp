#include "support/media/movie_probe.h"

#include "media/ffmpeg_handles.h"

#include <QFile>

std::optional<MovieProbe> MovieProbe::read(const QString& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return std::nullopt;
    Ffmpeg::InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return std::nullopt;

    MovieProbe probe;
    probe.container = QString::fromUtf8(input->iformat->name);
    if (const AVDictionaryEntry* brand = av_dict_get(input->metadata, "major_brand", nullptr, 0))
        probe.majorBrand = QString::fromUtf8(brand->value);
    probe.durationSeconds = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
    int videoIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
            videoIndex = int(i);
            probe.videoCodec = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
            probe.videoProfile = parameters->profile;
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
    if (videoIndex < 0) return probe;

    const AVStream* stream = input->streams[videoIndex];
    Ffmpeg::PacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == videoIndex) ++probe.videoPackets;
        av_packet_unref(packet.get());
    }
    if (stream->duration > 0) probe.videoSeconds = double(stream->duration) * av_q2d(stream->time_base);
    return probe;
}
