#include "media/movie_salvage.h"

#include <QFile>
#include <QtEndian>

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
    if (size == 1) {
        const QByteArray large = file.read(8);
        if (large.size() < 8) return std::nullopt;
        size = std::int64_t(qFromBigEndian<quint64>(large.constData()));
        headerSize = 16;
    } else if (size == 0) {
        return std::nullopt;  // "to the end of the file": a box its writer never closed
    }
    if (size < headerSize || size > fileSize - offset) return std::nullopt;
    return Box{header.mid(4, 4), offset, offset + size};
}

}  // namespace

std::expected<MovieSalvage, MovieError> MovieSalvage::inspect(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(MovieError(MovieError::Kind::failed, file.errorString()));
    const std::int64_t fileSize = file.size();

    MovieSalvage salvage;
    salvage.container = QStringLiteral("mp4");
    bool hasHeader = false;
    bool inFragment = false;  // a fragment's header read, its media not yet
    std::int64_t offset = 0;
    while (const auto box = readBox(file, offset, fileSize)) {
        offset = box->end;
        if (box->type == "ftyp") {
            file.seek(box->start + 8);
            if (file.read(4) == "qt  ") salvage.container = QStringLiteral("mov");
        } else if (box->type == "moov") {
            hasHeader = true;
        } else if (box->type == "moof") {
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
