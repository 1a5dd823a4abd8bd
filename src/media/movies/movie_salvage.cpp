/*
 * Works out how much of an unfinished fragmented movie can be kept, and cuts the rest away.
 * inspect() walks the top-level boxes in file order, reading them with readBox(), and stops at the
 * first one that is broken or incomplete. cut() runs that walk, shortens the file to the length
 * found, and has FFmpeg's demuxer measure what is left.
 */
#include "media/movies/movie_salvage.h"

#include "media/movies/ffmpeg_handles.h"
#include "media/movies/movie_input.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QtEndian>

#include <algorithm>

#include <optional>

namespace {

struct Box {
    QByteArray type;
    std::int64_t start = 0;
    std::int64_t end = 0;  // past its last byte
};

// The box at `offset`, or nothing when its header or body runs past the file.
std::optional<Box> readBox(QFile& file, std::int64_t offset, std::int64_t fileSize) {
    if (offset + 8 > fileSize || !file.seek(offset)) return std::nullopt;
    const QByteArray header = file.read(8);
    if (header.size() < 8) return std::nullopt;
    std::int64_t size = qFromBigEndian<quint32>(header.constData());
    std::int64_t headerSize = 8;
    // A 32-bit size of 1 means that the real size follows the type as 64 bits, making the header
    // 16 bytes.
    if (size == 1) {
        const QByteArray large = file.read(8);
        if (large.size() < 8) return std::nullopt;
        size = std::int64_t(qFromBigEndian<quint64>(large.constData()));
        headerSize = 16;
    } else if (size == 0) {
        return std::nullopt;  // "to the end of the file": a box its writer never closed
    }
    // Refusing sizes below the header's keeps inspect() moving forward. Comparing with `fileSize -
    // offset` avoids the overflow that `offset + size` could hit, and a 64-bit size too big for
    // the signed type is negative here and fails too.
    if (size < headerSize || size > fileSize - offset) return std::nullopt;
    return Box{header.mid(4, 4), offset, offset + size};
}

// How long the pictures of a movie file play, as its demuxer reads the
// fragments' own times; 0 when it cannot tell.
double picturesSeconds(const QString& path) {
    const auto opened = openMovieInput(path);
    if (!opened) return 0;
    AVFormatContext* input = opened->get();
    const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return 0;
    const AVStream* stream = input->streams[video];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) return double(stream->duration) * av_q2d(stream->time_base);
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0) return double(input->duration) / AV_TIME_BASE;
    return 0;
}

}  // namespace

std::expected<MovieSalvage, MovieError> MovieSalvage::inspect(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(MovieError(MovieError::Kind::failed, file.errorString()));
    const std::int64_t fileSize = file.size();

    MovieSalvage salvage;
    bool hasHeader = false;
    bool inFragment = false;  // a fragment's header read, its media not yet
    std::int64_t offset = 0;
    // After a `moov`, take a `moof` at 1000–1200, its `mdat` at 1200–5000, and a second `moof` at
    // 5000–5200 whose `mdat` is cut short: the walk ends with one fragment and 5000 bytes kept. A
    // `moof` alone moves nothing, as its media may be missing.
    while (const auto box = readBox(file, offset, fileSize)) {
        offset = box->end;
        if (box->type == "ftyp") {
            file.seek(box->start + 8);
            if (file.read(4) == "qt  ") salvage.container = MovieContainer::mov;
        } else if (box->type == "moov") {
            hasHeader = true;
        } else if (box->type == "moof") {
            // Without a `moov` before it, a fragment can't be decoded, so it isn't counted.
            inFragment = hasHeader;
        } else if (box->type == "mdat" && inFragment) {
            inFragment = false;
            ++salvage.fragments;
            salvage.keptBytes = box->end;
        } else if (salvage.fragments > 0 && !inFragment) {
            salvage.keptBytes = box->end;  // the index a finished writer adds at the end
        }
    }
    if (salvage.fragments == 0) salvage.keptBytes = 0;
    return salvage;
}

std::expected<MovieSalvage, MovieError> MovieSalvage::cut(const QString& path) {
    auto salvage = inspect(path);
    if (!salvage || !salvage->isPlayable()) return salvage;
    QFile file(path);
    if (salvage->keptBytes < file.size() && !file.resize(salvage->keptBytes))
        return std::unexpected(MovieError(MovieError::Kind::failed, file.errorString()));
    // Measured after the cut, so that the lost tail isn't counted; 0 means unknown, not a failure.
    salvage->keptSeconds = picturesSeconds(path);
    return salvage;
}

// Minutes are the largest unit: 3661 gives "61 minutes and 1 second", and a negative length gives
// "0 seconds".
QString MovieSalvage::lengthWords(int seconds) {
    seconds = std::max(0, seconds);
    const auto unit = [](int count, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    if (seconds < 60) return unit(seconds, "second", "seconds");
    const QString minutes = unit(seconds / 60, "minute", "minutes");
    if (seconds % 60 == 0) return minutes;
    return minutes + QStringLiteral(" and ") + unit(seconds % 60, "second", "seconds");
}
