#include "imaging/codecs/plain_still.h"

#include "imaging/codecs/heif_handles.h"

#include <QByteArray>
#include <QColorSpace>
#include <QFile>

#include <array>
#include <cstdint>

namespace {

// The markers before the first scan fit well within this: quantisation and
// Huffman tables and the frame header take a few kilobytes; a file whose
// scan starts later carries something else, which rules a copy out anyway.
constexpr qint64 kJpegHeaderLimit = 64 * 1024;

int byteAt(const QByteArray& bytes, qsizetype at) { return static_cast<std::uint8_t>(bytes.at(at)); }

int wordAt(const QByteArray& bytes, qsizetype at) { return byteAt(bytes, at) << 8 | byteAt(bytes, at + 1); }

bool isSrgb(const QByteArray& iccProfile) {
    return !iccProfile.isEmpty() && QColorSpace::fromIccProfile(iccProfile) == QColorSpace(QColorSpace::SRgb);
}

// Walks the segments from SOI to the first SOS. JFIF's APP0, an sRGB ICC
// profile (APP2, in numbered chunks), tables, restart intervals and one
// Huffman-coded 8-bit frame of one or three components are all a plain JPEG
// holds; any other APPn (Exif, XMP, Adobe's transform) or comment, another
// profile or none, arithmetic coding or another kind of frame is not plain.
std::optional<PlainStill> readJpeg(const QByteArray& bytes) {
    if (bytes.size() < 4 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8) return std::nullopt;
    static const QByteArray kIccTag("ICC_PROFILE\0", 12);
    std::optional<QSize> frame;
    QByteArray iccProfile;
    int iccChunks = 0;
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (byteAt(bytes, at) != 0xFF) return std::nullopt;
        const int marker = byteAt(bytes, at + 1);
        if (marker == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        const int length = wordAt(bytes, at + 2);
        if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
        const qsizetype body = at + 4;
        switch (marker) {
        case 0xDA:  // the first scan: the header is complete
            if (!frame || !isSrgb(iccProfile)) return std::nullopt;
            return PlainStill{PlainStill::Codec::jpeg, *frame};
        case 0xE2: {
            // Chunk n of m, in order: its number, the count, then the profile's bytes.
            if (length < 2 + 14 || bytes.mid(body, kIccTag.size()) != kIccTag) return std::nullopt;
            if (byteAt(bytes, body + 12) != ++iccChunks || byteAt(bytes, body + 13) < iccChunks) return std::nullopt;
            iccProfile += bytes.mid(body + 14, length - 2 - 14);
            break;
        }
        case 0xC0:
        case 0xC1:
        case 0xC2: {
            if (frame || length < 8) return std::nullopt;
            const int precision = byteAt(bytes, body);
            const int height = wordAt(bytes, body + 1);
            const int width = wordAt(bytes, body + 3);
            const int components = byteAt(bytes, body + 5);
            if (precision != 8 || height == 0 || width == 0 || (components != 1 && components != 3)) return std::nullopt;
            frame = QSize(width, height);
            break;
        }
        case 0xE0:  // JFIF
        case 0xDB:  // quantisation tables
        case 0xC4:  // Huffman tables
        case 0xDD:  // restart interval
            break;
        default: return std::nullopt;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<PlainStill> readHeif(const QString& path, const QByteArray& start) {
    // HEVC-coded: "heic" or "heix" (AV1, "avif", is another format to the export).
    const heif_brand2 brand =
        heif_read_main_brand(reinterpret_cast<const std::uint8_t*>(start.constData()), static_cast<int>(start.size()));
    if (brand != heif_fourcc('h', 'e', 'i', 'c') && brand != heif_fourcc('h', 'e', 'i', 'x')) return std::nullopt;
    Heif::ContextPtr context(heif_context_alloc());
    if (!context) return std::nullopt;
    if (heif_context_read_from_file(context.get(), path.toLocal8Bit().constData(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    if (heif_context_get_number_of_top_level_images(context.get()) != 1) return std::nullopt;
    heif_image_handle* raw = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok) return std::nullopt;
    const Heif::HandlePtr primary(raw);
    // Turns and mirrors (irot, imir) are part of the picture every reader
    // shows, not metadata: a copy shows what an upright encoding would.
    if (heif_image_handle_has_alpha_channel(primary.get()) || heif_image_handle_has_depth_image(primary.get()) ||
        heif_image_handle_get_number_of_metadata_blocks(primary.get(), nullptr) != 0 ||
        heif_image_handle_get_luma_bits_per_pixel(primary.get()) != 8 ||
        heif_image_handle_get_chroma_bits_per_pixel(primary.get()) != 8)
        return std::nullopt;
    // Labelled sRGB (BT.709 primaries and the sRGB curve), as the encoder
    // writes its pictures, or unlabelled, as it wrote them before it named
    // its colours.
    switch (heif_image_handle_get_color_profile_type(primary.get())) {
    case heif_color_profile_type_not_present: break;
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx* rawNclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(primary.get(), &rawNclx).code != heif_error_Ok) return std::nullopt;
        const Heif::NclxPtr nclx(rawNclx);
        if (!nclx || nclx->color_primaries != heif_color_primaries_ITU_R_BT_709_5 ||
            nclx->transfer_characteristics != heif_transfer_characteristic_IEC_61966_2_1)
            return std::nullopt;
        break;
    }
    default: return std::nullopt;  // an ICC profile
    }
    const QSize size(heif_image_handle_get_width(primary.get()), heif_image_handle_get_height(primary.get()));
    if (size.isEmpty()) return std::nullopt;
    return PlainStill{PlainStill::Codec::heif, size};
}

}  // namespace

std::optional<PlainStill> PlainStill::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray start = file.read(kJpegHeaderLimit);
    file.close();
    if (start.startsWith("\xFF\xD8")) return readJpeg(start);
    // An ISO box file names its brand in its first box, "ftyp".
    if (start.size() >= 12 && start.mid(4, 4) == "ftyp") return readHeif(path, start);
    return std::nullopt;
}
