#pragma once

#include "support/media/test_clips.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include <opencv2/core/mat.hpp>

#include <optional>

// Clips for the trim strip's tests, each frame carrying its number.
namespace TrimClipFiles {

inline QString make(const QTemporaryDir& dir, const QString& name, TestClips::Plan shape) {
    const QString path = dir.filePath(name);
    return TestClips::make(path, shape) ? path : QString();
}

// The number coded in a thumbnail, read the right way up.
inline std::optional<int> code(const QImage& thumbnail) {
    QImage bgra = thumbnail.convertToFormat(QImage::Format_ARGB32);
    const cv::Mat mat(bgra.height(), bgra.width(), CV_8UC4, bgra.bits(), static_cast<size_t>(bgra.bytesPerLine()));
    return TestClips::readCode(mat);
}

// Cuts the file off where the first key picture at or after `seconds`
// begins, so that no picture from there on can be decoded, and gives that
// picture's time; nothing when there is no such picture.
inline std::optional<double> cutAtKeyFrame(const QString& path, double seconds) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0) return std::nullopt;
    avformat_find_stream_info(format, nullptr);
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    int64_t cut = -1;
    double cutTime = 0;
    while (cut < 0 && av_read_frame(format, packet) >= 0) {
        const AVStream* stream = format->streams[packet->stream_index];
        if (packet->stream_index == video && (packet->flags & AV_PKT_FLAG_KEY) && packet->pts != AV_NOPTS_VALUE &&
            double(packet->pts) * av_q2d(stream->time_base) >= seconds - 1e-6)
        {
            cut = packet->pos;
            cutTime = double(packet->pts) * av_q2d(stream->time_base);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    if (cut <= 0) return std::nullopt;
    QFile file(path);
    if (!file.resize(cut)) return std::nullopt;
    return cutTime;
}

}  // namespace TrimClipFiles
