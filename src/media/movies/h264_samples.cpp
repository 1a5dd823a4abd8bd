/*
 * Walks the two byte layouts of H.264 in MP4: length-prefixed NAL units in a packet, and the avcC
 * record in a track's extradata. Both walks check each length against the bytes left before using
 * it.
 */
#include "media/movies/h264_samples.h"

namespace {

constexpr int kNalLengthBytes = 4;
constexpr int kIdrSlice = 5;

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

}  // namespace

bool H264Samples::holdsIdrSlice(const AVPacket& packet) {
    const std::uint8_t* at = packet.data;
    std::size_t left = packet.data ? std::size_t(packet.size) : 0;
    // More than four bytes must remain, so that a length and at least one byte of its unit can be
    // read.
    while (left > kNalLengthBytes) {
        const std::size_t length = bigEndian32(at);
        at += kNalLengthBytes;
        left -= kNalLengthBytes;
        if (length == 0 || length > left) return false;
        // The low five bits are the unit's type: 0x65 & 0x1f is 5.
        if ((at[0] & 0x1f) == kIdrSlice) return true;
        at += length;
        left -= length;
    }
    return false;
}

std::optional<QByteArray> H264Samples::parameterSetsAsNalUnits(const AVCodecParameters& parameters) {
    const std::uint8_t* record = parameters.extradata;
    const std::size_t size = record ? std::size_t(parameters.extradata_size) : 0;
    // The low two bits hold the length size minus one, so 3 means four bytes.
    if (size < 7 || record[0] != 1 || (record[4] & 0x03) != kNalLengthBytes - 1) return std::nullopt;
    QByteArray units;
    std::size_t at = 5;
    // Appends `count` sets, widening each two-byte length to four: 00 1a becomes 00 00 00 1a. It
    // moves `at` along and returns false on an empty or cut-off set.
    const auto take = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (at + 2 > size) return false;
            const std::size_t length = std::size_t(record[at]) << 8 | record[at + 1];
            at += 2;
            if (length == 0 || at + length > size) return false;
            const std::uint8_t prefix[kNalLengthBytes] = {0, 0, std::uint8_t(length >> 8), std::uint8_t(length)};
            units.append(reinterpret_cast<const char*>(prefix), kNalLengthBytes);
            units.append(reinterpret_cast<const char*>(record + at), qsizetype(length));
            at += length;
        }
        return true;
    };
    const int sequenceSets = record[at++] & 0x1f;
    // The last test guards the read of the picture set count that follows.
    if (sequenceSets == 0 || !take(sequenceSets) || at >= size) return std::nullopt;
    const int pictureSets = record[at++];
    if (pictureSets == 0 || !take(pictureSets)) return std::nullopt;
    return units;
}
